// Build step: turns a character-to-readings dictionary into the table of pinyin
// initials the title search uses.
//
// Input: a Go source file whose entries read `0x6E56: "hú",` (code point, then
// the readings with tone marks, separated by commas). Output: a C++ source with
// one entry per character, sorted by code point, holding a bit for the first
// letter of every reading ('a' is bit 0). Characters whose readings have no
// usable initial are left out, so they match only as themselves.
//
//   make_initials_table DICTIONARY OUTPUT
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/utf8.h"

namespace {

// The letter a reading starts with: tone-marked vowels and syllabic consonants lose their mark.
char Initial(char32_t first) {
    if (first >= 'a' && first <= 'z') return static_cast<char>(first);
    if (first >= 'A' && first <= 'Z') return static_cast<char>(first - 'A' + 'a');
    switch (first) {
        case 0x0101:
        case 0x00E1:
        case 0x01CE:
        case 0x00E0:  // ā á ǎ à
            return 'a';
        case 0x014D:
        case 0x00F3:
        case 0x01D2:
        case 0x00F2:  // ō ó ǒ ò
            return 'o';
        case 0x0113:
        case 0x00E9:
        case 0x011B:
        case 0x00E8:  // ē é ě è
        case 0x00EA:
        case 0x1EBF:
        case 0x1EC1:  // ê ế ề
            return 'e';
        case 0x1E3F:  // ḿ
            return 'm';
        case 0x0144:
        case 0x0148:
        case 0x01F9:  // ń ň ǹ
            return 'n';
        default:
            return 0;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_initials_table DICTIONARY OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "make_initials_table: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;
    std::string line;
    while (std::getline(in, line)) {
        const auto hex = line.find("0x");
        const auto colon = line.find(':');
        const auto open = line.find('"');
        const auto close = line.rfind('"');
        if (hex == std::string::npos || colon == std::string::npos || open == std::string::npos ||
            close <= open || colon < hex || open < colon) {
            continue;
        }
        const std::uint32_t code =
            static_cast<std::uint32_t>(std::stoul(line.substr(hex + 2, colon - hex - 2), nullptr, 16));
        const std::string readings = line.substr(open + 1, close - open - 1);
        std::uint32_t mask = 0;
        std::stringstream split(readings);
        std::string reading;
        while (std::getline(split, reading, ',')) {
            if (reading.empty()) continue;
            std::size_t at = 0;
            if (const char letter = Initial(lumora::NextCodePoint(reading, at))) {
                mask |= 1u << (letter - 'a');
            }
        }
        if (mask != 0) entries.emplace_back(code, mask);
    }
    if (entries.size() < 1000) {
        std::cerr << "make_initials_table: only " << entries.size() << " entries in " << argv[1]
                  << "; is it the right file?\n";
        return 1;
    }
    std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const auto& a, const auto& b) { return a.first == b.first; }),
                  entries.end());

    std::ostringstream out;
    out << "// Generated at build time by make_initials_table; do not edit.\n"
           "#include \"catalogue/pinyin/initials_table.h\"\n\n"
           "namespace lumora {\n\n"
           "const InitialsEntry kInitialsTable[] = {\n";
    for (const auto& [code, mask] : entries) out << "    {0x" << std::hex << code << ", 0x" << mask << "},\n";
    out << std::dec << "};\n\nconst std::size_t kInitialsTableSize = " << entries.size()
        << ";\n\n}  // namespace lumora\n";

    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << out.str();
    if (!file) {
        std::cerr << "make_initials_table: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}

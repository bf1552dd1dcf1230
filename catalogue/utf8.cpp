/*
 * Decodes and encodes UTF-8 one code point at a time, turning each malformed byte into U+FFFD
 * while always advancing. ValidUtf8 walks the text with NextCodePoint and copies well-formed
 * sequences byte for byte. It writes the replacement character only where a single byte was
 * rejected.
 */
#include "catalogue/utf8.h"

namespace lumora {

char32_t NextCodePoint(std::string_view text, size_t& at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    int length = 0;
    char32_t c = 0;
    char32_t smallest = 0;
    // C0 and C1 are left out as lead bytes because they could only start overlong two-byte forms;
    // F5 and above would exceed U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1F, smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0F, smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07, smallest = 0x10000;
    }
    // A stray continuation byte, or a sequence cut short at the end, moves on by one byte so that
    // the next byte is tried as a lead.
    if (length == 0 || at + static_cast<size_t>(length) > text.size()) {
        ++at;
        return kReplacementCharacter;
    }
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(at + static_cast<size_t>(i));
        if ((next & 0xC0) != 0x80) {
            ++at;
            return kReplacementCharacter;
        }
        c = (c << 6) | (next & 0x3F);
    }
    // Checked after assembly: E0 80 80 gives 0, below 0x800, and is refused; so are ED A0 80
    // (U+D800) and F4 90 80 80 (above U+10FFFF).
    if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++at;
        return kReplacementCharacter;
    }
    at += static_cast<size_t>(length);
    return c;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string ValidUtf8(std::string_view text, int* replaced) {
    int count = 0;
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const size_t from = at;
        const char32_t c = NextCodePoint(text, at);
        // A real U+FFFD in the input decodes from three bytes, so the one-byte test tells it from
        // a rejected byte; it is copied and not counted.
        if (c == kReplacementCharacter && at - from == 1 && static_cast<unsigned char>(text[from]) >= 0x80) {
            ++count;
            AppendUtf8(out, c);
        } else {
            out.append(text.substr(from, at - from));
        }
    }
    if (replaced != nullptr) *replaced = count;
    return out;
}

}  // namespace lumora

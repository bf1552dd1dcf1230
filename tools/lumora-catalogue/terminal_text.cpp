/*
 * Shown decodes UTF-8 one code point at a time with NextCodePoint, copies printable characters
 * through unchanged, and turns everything IsTerminalControl flags, and every malformed byte, into
 * visible escapes.
 */
#include "tools/lumora-catalogue/terminal_text.h"

#include <cstdio>

#include "catalogue/utf8.h"

namespace lumora::tool {

bool IsTerminalControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x061C || c == 0x200E || c == 0x200F || c == 0x2028 ||
           c == 0x2029 || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::string Shown(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();) {
        const size_t from = at;
        const char32_t c = NextCodePoint(utf8, at);
        // A replacement character read from a single byte marks malformed input; a genuine U+FFFD
        // spans three bytes and is copied as text.
        const bool malformed = c == kReplacementCharacter && at - from == 1;
        char escaped[16];
        if (malformed || c < 0x80) {
            const auto byte = static_cast<unsigned char>(utf8[from]);
            if (!malformed && !IsTerminalControl(c)) {
                out.push_back(static_cast<char>(byte));
                continue;
            }
            // For example, the escape byte 0x1B becomes the four characters "\x1b".
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
        } else if (IsTerminalControl(c)) {
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
        } else {
            out.append(utf8.substr(from, at - from));
            continue;
        }
        out += escaped;
    }
    return out;
}

}  // namespace lumora::tool

#include "tools/lumora-catalogue/json.h"

#include <cstdio>

#include "catalogue/utf8.h"
#include "tools/lumora-catalogue/terminal_text.h"

namespace lumora::tool {

void AppendJsonString(std::string& out, std::string_view text) {
    out.push_back('"');
    for (size_t at = 0; at < text.size();) {
        const size_t from = at;
        char32_t c = NextCodePoint(text, at);
        // JSON is UTF-8 throughout: a malformed byte is written as what it was read as.
        if (c == kReplacementCharacter && at - from == 1) {
            out += "\\ufffd";
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                // What a terminal would act on stays escaped when the report is shown as it is.
                if (IsTerminalControl(c)) {
                    char escaped[16];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                    out += escaped;
                } else {
                    out.append(text.substr(from, at - from));
                }
        }
    }
    out.push_back('"');
}

}  // namespace lumora::tool

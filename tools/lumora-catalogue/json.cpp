/*
 * Builds JSON text in one string as the calls arrive. Every value-producing call first runs Value,
 * which uses the stack of open containers to add the separator and, inside Lines containers, a
 * line break and indent. Key sets keyed_ so that the value following it skips that step. Strings
 * go through AppendString, which escapes as JSON requires and also escapes terminal controls.
 */
#include "tools/lumora-catalogue/json.h"

#include <cstdio>

#include "catalogue/utf8.h"
#include "tools/lumora-catalogue/terminal_text.h"

namespace lumora::tool {
namespace {

// Walks the text by code point and copies the original bytes of each ordinary one.
void AppendString(std::string& out, std::string_view text) {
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

}  // namespace

// After a Key, the value sits on the key's line with no separator. At top level no separator is
// needed. Otherwise the indent is two blanks for each open container.
void JsonWriter::Value() {
    if (keyed_) {
        keyed_ = false;
        return;
    }
    if (open_.empty()) return;
    Open& open = open_.back();
    // Lines and compact containers use "," because a line break or nothing follows it; Inline
    // containers use ", ".
    if (!open.empty) out_ += compact_ || open.layout == Layout::Lines ? "," : ", ";
    open.empty = false;
    if (open.layout == Layout::Lines) {
        out_ += '\n';
        out_.append(2 * open_.size(), ' ');
    }
}

// The container is itself a value of its parent, so Value runs before the bracket is written.
JsonWriter& JsonWriter::Begin(char bracket, Layout layout) {
    Value();
    out_ += bracket;
    open_.push_back({layout, bracket == '{' ? '}' : ']', true});
    return *this;
}

JsonWriter& JsonWriter::Object(Layout layout) {
    return Begin('{', layout);
}

JsonWriter& JsonWriter::Array(Layout layout) {
    return Begin('[', layout);
}

// Requires an open container. An empty Lines container closes on its own line, giving "[]" or
// "{}"; otherwise the closing bracket goes on a new line at the parent's indent, counted after the
// pop.
JsonWriter& JsonWriter::End() {
    const Open open = open_.back();
    open_.pop_back();
    if (open.layout == Layout::Lines && !open.empty) {
        out_ += '\n';
        out_.append(2 * open_.size(), ' ');
    }
    out_ += open.close;
    return *this;
}

JsonWriter& JsonWriter::Key(std::string_view name) {
    Value();
    AppendString(out_, name);
    out_ += compact_ ? ":" : ": ";
    keyed_ = true;
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view utf8) {
    Value();
    AppendString(out_, utf8);
    return *this;
}

JsonWriter& JsonWriter::StringOrNull(std::string_view utf8) {
    return utf8.empty() ? Null() : String(utf8);
}

JsonWriter& JsonWriter::Number(long long value) {
    return NumberText(std::to_string(value));
}

JsonWriter& JsonWriter::NumberText(std::string_view written) {
    if (written.empty()) return Null();
    Value();
    out_ += written;
    return *this;
}

JsonWriter& JsonWriter::Null() {
    Value();
    out_ += "null";
    return *this;
}

}  // namespace lumora::tool

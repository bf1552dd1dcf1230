// Just enough JSON writing for the tool's reports. Every report lays its JSON out the same
// way: the outer containers one member a line, indented two blanks a level, and the rows in
// them on one line each ({"row": 1, "title": "A"}).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumora::tool {

class JsonWriter {
  public:
    enum class Layout {
        Inline,  // {"a": 1, "b": [2, 3]}
        Lines,   // each member on a line of its own; "[]" or "{}" when there is none
    };
    // `compact`: no blank after "," and ":", for JSON that stands in a line of another format.
    explicit JsonWriter(bool compact = false) : compact_(compact) {}

    JsonWriter& Object(Layout layout = Layout::Inline);
    JsonWriter& Array(Layout layout = Layout::Inline);
    JsonWriter& End();  // of the object or array opened last

    // The member the next value is of.
    JsonWriter& Key(std::string_view name);
    JsonWriter& String(std::string_view utf8);
    JsonWriter& StringOrNull(std::string_view utf8);  // null when empty
    JsonWriter& Number(long long value);
    JsonWriter& NumberText(std::string_view written);  // a number as the report formats it; null when empty
    JsonWriter& Null();

    JsonWriter& Field(std::string_view name, std::string_view utf8) { return Key(name).String(utf8); }
    JsonWriter& Field(std::string_view name, int value) { return Key(name).Number(value); }

    // What was written, ending in a line break when it is a whole report.
    const std::string& Text() const { return out_; }
    std::string Document() const { return out_ + "\n"; }

  private:
    struct Open {
        Layout layout;
        char close;
        bool empty;
    };
    void Value();  // what goes before a value: its separator and line break
    JsonWriter& Begin(char bracket, Layout layout);

    std::string out_;
    std::vector<Open> open_;
    bool keyed_ = false;  // a key was written and waits for its value
    bool compact_;
};

}  // namespace lumora::tool

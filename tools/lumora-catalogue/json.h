// Just enough JSON writing for the tool's reports.
#pragma once

#include <string>
#include <string_view>

namespace lumora::tool {

// Appends `text` (UTF-8) as a quoted JSON string.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace lumora::tool

// `lumora-catalogue guide`: what the programme guide says of each channel of a list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tools/lumora-catalogue/command.h"

namespace lumora::tool {

// "2026-07-14T19:30:00+08:00" (seconds optional; "Z" for UTC; a blank for the "T") as Unix
// seconds; none without an offset, as a time without one would mean what the machine's zone says.
std::optional<int64_t> ReadIsoTime(std::string_view text);
// Unix seconds as ISO 8601 in the process's local time, with its offset.
std::string IsoTime(int64_t when);

extern const Command kGuideCommand;

}  // namespace lumora::tool

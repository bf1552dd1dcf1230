// `lumora-catalogue probe`: which channels of a catalogue are alive. Planned in probe_plan.h,
// run in probe_run.h, reported in probe_report.h.
#pragma once

#include <span>
#include <string_view>

namespace lumora::tool {

inline constexpr int kExitAllAlive = 0;
inline constexpr int kExitSomeDead = 1;
inline constexpr int kExitProbeUsage = 2;
inline constexpr int kExitProbeFailed = 3;  // the catalogue cannot be read, or the pruned one written

int RunProbe(std::span<const std::string_view> args);

}  // namespace lumora::tool

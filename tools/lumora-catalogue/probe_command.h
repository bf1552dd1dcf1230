// `lumora-catalogue probe`: which channels of a catalogue are alive. Planned in probe_plan.h,
// run in probe_run.h, reported in probe_report.h.
#pragma once

#include "tools/lumora-catalogue/command.h"

namespace lumora::tool {

inline constexpr int kExitAllAlive = 0;
inline constexpr int kExitSomeDead = 1;
// 2 (kExitUsage): a wrong command line
inline constexpr int kExitProbeFailed = 3;  // the catalogue cannot be read, or the pruned one written

extern const Command kProbeCommand;

}  // namespace lumora::tool

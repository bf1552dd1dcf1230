// PLACEHOLDER until this module is written: every function aborts. Delete this file
// when the real implementation lands (the build picks up every .cpp of the folder).
#include <cstdlib>

#include "app/program.h"
#include "catalogue/browse.h"

namespace lumora {

void TakeLabelRects(Program&) { std::abort(); }
void ShowPage(Program&) { std::abort(); }
void CategoryClick(Program&, int) { std::abort(); }
void CategoryMouseDown(Program&, int) { std::abort(); }
void CmdNextClick(Program&) { std::abort(); }
void CmdUpClick(Program&) { std::abort(); }
void RevealSweepTick(Program&) { std::abort(); }
void HoverTick(Program&) { std::abort(); }
bool PointInRect(platform::Point, const LabelRectEntry&) { std::abort(); }
void ChannelMouseDown(Program&, int, std::int16_t) { std::abort(); }
void ChannelMouseUp(Program&, int, std::int16_t) { std::abort(); }
void WireNavigation(Program&) { std::abort(); }

}  // namespace lumora

// PLACEHOLDER until this module is written: every function aborts. Delete this file
// when the real implementation lands (the build picks up every .cpp of the folder).
#include <cstdlib>

#include "app/program.h"
#include "window/display_mode.h"

namespace lumora {

void SwitchDisplayMode(Program&) { std::abort(); }
void EnterMiniMode(Program&, MiniVariant) { std::abort(); }
void ImgSwitchMouseDown(Program&) { std::abort(); }
void ImgSwitchMouseUp(Program&) { std::abort(); }
void MpSwitchClick(Program&) { std::abort(); }
std::int16_t TwipsToStoredPixels(std::int32_t) { std::abort(); }
void WireDisplayMode(Program&) { std::abort(); }

}  // namespace lumora

// PLACEHOLDER until this module is written: every function aborts. Delete this file
// when the real implementation lands (the build picks up every .cpp of the folder).
#include <cstdlib>

#include "app/program.h"
#include "window/layout.h"

namespace lumora {

void InitialLayout(FrmMain&) { std::abort(); }
void AlignCaptionButtons(FrmMain&) { std::abort(); }
void PlaceInPlayerFrame(FrmMain&, platform::Control&) { std::abort(); }
void ResizeLayout(Program&) { std::abort(); }
void ApplyCompactLayout(FrmMain&) { std::abort(); }
void ApplyFullLayout(FrmMain&) { std::abort(); }
void WireLayout(Program&) { std::abort(); }

}  // namespace lumora

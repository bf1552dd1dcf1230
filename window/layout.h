// Geometry of the main window: the load-time placement and the rules run on every size change.
#pragma once

#include "platform/ui.h"
#include "window/frm_main.h"

namespace lumora {

struct Program;

void InitialLayout(FrmMain& m);
void AlignCaptionButtons(FrmMain& m);
void PlaceInPlayerFrame(FrmMain& m, platform::Control& control);
void ResizeLayout(Program& program);  // every resize event of frmMain
void ApplyCompactLayout(FrmMain& m);
void ApplyFullLayout(FrmMain& m);

// Connects frmMain's Resize event.
void WireLayout(Program& program);

}  // namespace lumora

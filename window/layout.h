// Geometry of the main window: the load-time placement and the rules run on every size change.
#pragma once

#include "platform/ui.h"
#include "window/frm_main.h"

namespace lumora {

struct DisplayModeState;

void InitialLayout(FrmMain& m);
void AlignCaptionButtons(FrmMain& m);
void PlaceInPlayerFrame(FrmMain& m, platform::Control& control);
// Every resize event of frmMain; the display mode decides which layout follows the size.
void ResizeLayout(FrmMain& m, const DisplayModeState& mode);
void ApplyCompactLayout(FrmMain& m);
void ApplyFullLayout(FrmMain& m);

// Connects frmMain's Resize event.
void WireLayout(FrmMain& m, const DisplayModeState& mode);

}  // namespace lumora

// The frameless window's own caption strip: drag, minimise, close, press highlight.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/backend.h"
#include "platform/form.h"
#include "platform/ui.h"

namespace lumora {

struct FrmMain;

// What the caption strip asks of the rest of the program.
struct ChromeRequests {
    std::function<void()> Close;     // lblMax: the unload step, then the end
    std::function<void()> IconMenu;  // imgMain: the icon menu pops up
};

void AddSystemMenuStyle(platform::Form& window);
void BeginWindowDrag(platform::Backend& backend, FrmMain& m, std::int16_t button);  // lblMove MouseDown
void MinimiseMainWindow(FrmMain& m);                                                // lblMin Click, iconMin
void PressHighlightDown(platform::Label& label);
void PressHighlightUp(const FrmMain& m, platform::Label& label);

// Connects lblMove, lblMin, lblMax and imgMain.
void WireChrome(platform::Backend& backend, FrmMain& m, ChromeRequests requests);

}  // namespace lumora

// The frameless window's own caption strip: drag, minimise, close, press highlight.
#pragma once

#include <cstdint>

#include "platform/form.h"
#include "platform/ui.h"

namespace lumora {

struct Program;

void AddSystemMenuStyle(platform::Form& window);
void BeginWindowDrag(Program& program, std::int16_t button);  // lblMove MouseDown
void MinimiseMainWindow(Program& program);                   // lblMin Click, iconMin
void CloseProgram(Program& program);                         // lblMax Click
void PressHighlightDown(Program& program, platform::Label& label);
void PressHighlightUp(Program& program, platform::Label& label);

// Connects lblMove, lblMin, lblMax and imgMain (the icon menu pops up through the menus).
void WireChrome(Program& program);

}  // namespace lumora

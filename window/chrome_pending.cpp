// PLACEHOLDER until this module is written: every function aborts. Delete this file
// when the real implementation lands (the build picks up every .cpp of the folder).
#include <cstdlib>

#include "app/program.h"
#include "window/chrome.h"

namespace lumora {

void AddSystemMenuStyle(platform::Form&) { std::abort(); }
void BeginWindowDrag(Program&, std::int16_t) { std::abort(); }
void MinimiseMainWindow(Program&) { std::abort(); }
void CloseProgram(Program&) { std::abort(); }
void PressHighlightDown(Program&, platform::Label&) { std::abort(); }
void PressHighlightUp(Program&, platform::Label&) { std::abort(); }
void WireChrome(Program&) { std::abort(); }

}  // namespace lumora

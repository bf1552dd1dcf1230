// The caption strip of the frameless main window. Dragging goes through the
// window procedure as a caption press, so the window manager does the move
// and the boss-key procedure in front of it sees the message like any other.
#include "window/chrome.h"

#include "app/program.h"
#include "app/startup.h"
#include "menus/menus.h"
#include "platform/user32.h"

namespace lumora {

void AddSystemMenuStyle(platform::Form& window) {
    // Without a frame the window would lose its taskbar menu and its minimise command.
    const std::int32_t style = platform::GetWindowLongA(window, platform::GWL_STYLE);
    platform::SetWindowLongA(window, platform::GWL_STYLE,
                             style | platform::WS_SYSMENU | platform::WS_MINIMIZEBOX);
}

void BeginWindowDrag(Program& program, std::int16_t button) {
    if (button != platform::kLeftButton) return;
    program.backend.ReleaseCapture();
    program.main().form.SendMessage(platform::WM_NCLBUTTONDOWN, platform::HTCAPTION, 0);
}

void MinimiseMainWindow(Program& program) {
    program.main().form.SetState(platform::WindowState::Minimised);
}

void CloseProgram(Program& program) {
    // The unload step gives back the window procedure and the hot key; the program then ends.
    UnloadFrmMain(program);
}

void PressHighlightDown(Program&, platform::Label& label) {
    label.SetForeColor(colours::Yellow);
}

void PressHighlightUp(Program& program, platform::Label& label) {
    // The title's colour, not the button's own starting colour: after a first press the glyph stays in it.
    label.SetForeColor(program.main().lblMove->ForeColor());
}

void WireChrome(Program& program) {
    FrmMain& m = program.main();
    m.lblMove->MouseDown = [&program](std::int16_t button, std::int16_t, std::int32_t, std::int32_t) {
        BeginWindowDrag(program, button);
    };
    for (platform::Label* button : {m.lblMin, m.lblMax}) {
        button->MouseDown = [&program, button](std::int16_t, std::int16_t, std::int32_t, std::int32_t) {
            PressHighlightDown(program, *button);
        };
        button->MouseUp = [&program, button](std::int16_t, std::int16_t, std::int32_t, std::int32_t) {
            PressHighlightUp(program, *button);
        };
    }
    m.lblMin->Click = [&program] { MinimiseMainWindow(program); };
    m.lblMax->Click = [&program] { CloseProgram(program); };
    m.imgMain->Click = [&program] { PopupMenu(program.menus, "iconMenu"); };
}

}  // namespace lumora

// The caption strip of the frameless main window. Dragging goes through the
// window procedure as a caption press, so the window manager does the move
// and the boss-key procedure in front of it sees the message like any other.
#include "window/chrome.h"

#include <utility>

#include "platform/user32.h"
#include "window/frm_main.h"

namespace lumora {

void AddSystemMenuStyle(platform::Form& window) {
    // Without a frame the window would lose its taskbar menu and its minimise command.
    const std::int32_t style = platform::GetWindowLongA(window, platform::GWL_STYLE);
    platform::SetWindowLongA(window, platform::GWL_STYLE,
                             style | platform::WS_SYSMENU | platform::WS_MINIMIZEBOX);
}

void BeginWindowDrag(platform::Backend& backend, FrmMain& m, std::int16_t button) {
    if (button != platform::kLeftButton) return;
    backend.ReleaseCapture();
    m.form.SendMessage(platform::WM_NCLBUTTONDOWN, platform::HTCAPTION, 0);
}

void MinimiseMainWindow(FrmMain& m) {
    m.form.SetState(platform::WindowState::Minimised);
}

void PressHighlightDown(platform::Label& label) {
    label.SetForeColor(colours::Yellow);
}

void PressHighlightUp(const FrmMain& m, platform::Label& label) {
    // The title's colour, not the button's own starting colour: after a first press the glyph stays in it.
    label.SetForeColor(m.lblMove->ForeColor());
}

void WireChrome(platform::Backend& backend, FrmMain& m, ChromeRequests requests) {
    m.lblMove->MouseDown = [&backend, &m](std::int16_t button, std::int16_t, std::int32_t, std::int32_t) {
        BeginWindowDrag(backend, m, button);
    };
    for (platform::Label* button : {m.lblMin, m.lblMax}) {
        button->MouseDown = [button](std::int16_t, std::int16_t, std::int32_t, std::int32_t) {
            PressHighlightDown(*button);
        };
        button->MouseUp = [&m, button](std::int16_t, std::int16_t, std::int32_t, std::int32_t) {
            PressHighlightUp(m, *button);
        };
    }
    m.lblMin->Click = [&m] { MinimiseMainWindow(m); };
    // The unload step gives back the window procedure and the hot key; the program then ends.
    m.lblMax->Click = std::move(requests.Close);
    m.imgMain->Click = std::move(requests.IconMenu);
}

}  // namespace lumora

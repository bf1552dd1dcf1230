/*
 * Carries out the window-manager calls on a Form. Pixel arguments become twips at 15 per pixel,
 * only the style index of the window longs is stored, and the window procedure lives in the form's
 * own slot, where it is swapped and called.
 */
#include "platform/user32.h"

#include <cmath>
#include <utility>

namespace platform {

// For example, 22 twips is 1.47 pixels and gives 1, while 23 twips is 1.53 and gives 2.
std::int32_t TwipsToPixels(std::int32_t twips) {
    // Nearest whole pixel, halves to the even neighbour.
    return static_cast<std::int32_t>(std::nearbyint(static_cast<double>(twips) / 15.0));
}

std::int32_t GetWindowLongA(Form& form, std::int32_t index) {
    return index == GWL_STYLE ? form.Style() : 0;
}

std::int32_t SetWindowLongA(Form& form, std::int32_t index, std::int32_t value) {
    // Any other index leaves the form untouched and returns 0 as the previous value.
    if (index != GWL_STYLE) return 0;
    const std::int32_t previous = form.Style();
    form.SetStyle(value);
    return previous;
}

bool SetWindowPos(Form& form, std::int32_t insertAfter, std::int32_t x, std::int32_t y, std::int32_t cx,
                  std::int32_t cy, std::uint32_t flags) {
    if (insertAfter == HWND_TOPMOST) form.SetTopMost(true);
    if (insertAfter == HWND_NOTOPMOST) form.SetTopMost(false);
    // Pixels become twips here, the reverse of TwipsToPixels. For example, x = 10 puts the left
    // edge at 150 twips.
    form.SetBounds(x * 15, y * 15, cx * 15, cy * 15);
    if (flags & SWP_SHOWWINDOW) form.Show();
    return true;
}

WindowProc GetWindowProc(Form& form) {
    return form.WindowProcedure();
}

WindowProc SetWindowProc(Form& form, WindowProc proc) {
    WindowProc previous = form.WindowProcedure();
    form.SetWindowProcedure(std::move(proc));
    return previous;
}

std::int32_t CallWindowProcA(const WindowProc& proc, Form& form, std::uint32_t msg, std::int32_t wParam,
                             std::int32_t lParam) {
    // An empty procedure is never called; the result is 0.
    return proc ? proc(form, msg, wParam, lParam) : 0;
}

}  // namespace platform

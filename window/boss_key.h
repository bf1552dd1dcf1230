// The global boss key: Alt+1 hides the window and silences the player; the next press brings both back.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/form.h"

namespace lumora {

struct Program;

struct BossKey {
    std::int32_t hotKeyId = 0;
    std::int32_t hotKeyModifiers = 0;
    std::int32_t hotKeyVirtualKey = 0;
    platform::WindowProc previousWindowProc;
    std::int16_t savedVolume = 0;
    bool pageWasMuted = false;  // the page's own mute when the key hid the window
    // Told after the key hid or showed the window, so what the desktop sees of us follows.
    std::function<void()> shownOrHidden;
};

// Load: first half keeps the window procedure and installs ours; second half registers the key.
void InstallBossKeyProcedure(Program& program);
void InstallBossKeyRegistration(Program& program);
void RemoveBossKey(Program& program);
// Also takes WM_STARTEDAGAIN: a later start of the program shows the window the key hid.
std::int32_t HotKeyWindowProc(Program& program, platform::Form& window, std::uint32_t msg,
                              std::int32_t wParam, std::int32_t lParam);

}  // namespace lumora

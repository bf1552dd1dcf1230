// The global boss key: Alt+1 hides the window and silences the player; the next press brings both back.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/backend.h"
#include "platform/form.h"

namespace lumora {

struct FrmMain;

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
void InstallBossKeyProcedure(FrmMain& m, BossKey& key);
void InstallBossKeyRegistration(platform::Backend& backend, FrmMain& m, BossKey& key);
void RemoveBossKey(platform::Backend& backend, FrmMain& m, BossKey& key);
// Also takes WM_STARTEDAGAIN: a later start of the program shows the window the key hid.
std::int32_t HotKeyWindowProc(FrmMain& m, BossKey& key, platform::Form& window, std::uint32_t msg,
                              std::int32_t wParam, std::int32_t lParam);

}  // namespace lumora

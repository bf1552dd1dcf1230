// Alt+1 from anywhere hides the window and mutes the player and the page; the next press undoes that.
//
// The key arrives as WM_HOTKEY through a procedure put in front of the main window's own one.
// Every message of the window passes through it, so it tests the message first and always
// hands the message on, the hot key included.
#include "window/boss_key.h"

#include "platform/backend.h"
#include "platform/user32.h"
#include "window/frm_main.h"

namespace lumora {

namespace {

constexpr std::int32_t kBossKeyId = 1;

// lParam carries the key in its high half and the modifiers in its low half, each a signed 16-bit number.
bool IsBossKey(const BossKey& key, std::uint32_t msg, std::int32_t wParam, std::int32_t lParam) {
    if (msg != platform::WM_HOTKEY || wParam != key.hotKeyId) return false;
    const auto bits = static_cast<std::uint32_t>(lParam);
    const auto virtualKey = static_cast<std::int16_t>(bits >> 16);
    const auto modifiers = static_cast<std::int16_t>(bits & 0xFFFFU);
    return virtualKey == key.hotKeyVirtualKey && modifiers == key.hotKeyModifiers;
}

void HideWindowAndMute(FrmMain& m, BossKey& key) {
    platform::MediaPlayer& player = *m.MediaPlayer;
    if (player.FullScreen()) player.SetFullScreen(false);
    // Behind a hidden window no other source starts by itself.
    player.StayOnLine();
    m.form.Hide();
    key.savedVolume = static_cast<std::int16_t>(player.Volume());
    player.SetVolume(0);
    // A page in the frame (music, a game) runs on behind the hidden window, but silent.
    key.pageWasMuted = m.IE->AudioMuted();
    m.IE->SetAudioMuted(true);
    if (key.shownOrHidden) key.shownOrHidden();
}

void ShowWindowAndUnmute(FrmMain& m, BossKey& key) {
    m.form.Show();
    m.MediaPlayer->SetVolume(key.savedVolume);
    if (!key.pageWasMuted) m.IE->SetAudioMuted(false);
    if (key.shownOrHidden) key.shownOrHidden();
}

// A second start of the program brings this copy's window forward. Hidden by the key, it comes
// back exactly as the key's next press would bring it (with the sound); the stream goes on throughout.
void ShowForLaterStart(FrmMain& m, BossKey& key) {
    platform::Form& form = m.form;
    if (!form.Visible()) {
        ShowWindowAndUnmute(m, key);
    } else if (form.State() == platform::WindowState::Minimised) {
        form.SetState(platform::WindowState::Normal);
    }
}

}  // namespace

void InstallBossKeyProcedure(FrmMain& m, BossKey& key) {
    platform::Form& form = m.form;
    key.previousWindowProc = platform::GetWindowProc(form);
    platform::SetWindowProc(form, [&m, &key](platform::Form& window, std::uint32_t msg, std::int32_t wParam,
                                             std::int32_t lParam) {
        return HotKeyWindowProc(m, key, window, msg, wParam, lParam);
    });
}

void InstallBossKeyRegistration(platform::Backend& backend, FrmMain& m, BossKey& key) {
    key.hotKeyId = kBossKeyId;
    key.hotKeyModifiers = static_cast<std::int32_t>(platform::MOD_ALT);
    key.hotKeyVirtualKey = static_cast<std::int32_t>(platform::VK_1);
    // Another program may hold Alt+1 already; the player then simply runs without a boss key.
    (void)backend.RegisterHotKey(m.form, key.hotKeyId, static_cast<std::uint32_t>(key.hotKeyModifiers),
                                 static_cast<std::uint32_t>(key.hotKeyVirtualKey));
}

void RemoveBossKey(platform::Backend& backend, FrmMain& m, BossKey& key) {
    platform::SetWindowProc(m.form, key.previousWindowProc);
    (void)backend.UnregisterHotKey(m.form, key.hotKeyId);
}

std::int32_t HotKeyWindowProc(FrmMain& m, BossKey& key, platform::Form& window, std::uint32_t msg,
                              std::int32_t wParam, std::int32_t lParam) {
    if (IsBossKey(key, msg, wParam, lParam)) {
        // A minimised window is still a visible one: the key hides it rather than restoring it.
        if (m.form.Visible()) {
            HideWindowAndMute(m, key);
        } else {
            ShowWindowAndUnmute(m, key);
        }
    } else if (msg == platform::WM_STARTEDAGAIN) {
        ShowForLaterStart(m, key);
    }
    return platform::CallWindowProcA(key.previousWindowProc, window, msg, wParam, lParam);
}

}  // namespace lumora

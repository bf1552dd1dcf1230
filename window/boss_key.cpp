// Alt+1 from anywhere hides the window and mutes the player and the page; the next press undoes that.
//
// The key arrives as WM_HOTKEY through a procedure put in front of the main window's own one.
// Every message of the window passes through it, so it tests the message first and always
// hands the message on, the hot key included.
#include "window/boss_key.h"

#include "app/program.h"
#include "platform/backend.h"
#include "platform/user32.h"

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

void HideWindowAndMute(Program& p) {
    FrmMain& m = p.main();
    platform::MediaPlayer& player = *m.MediaPlayer;
    if (player.FullScreen()) player.SetFullScreen(false);
    // Behind a hidden window no other source starts by itself.
    player.StayOnLine();
    m.form.Hide();
    p.bossKey.savedVolume = static_cast<std::int16_t>(player.Volume());
    player.SetVolume(0);
    // A page in the frame (music, a game) runs on behind the hidden window, but silent.
    p.bossKey.pageWasMuted = m.IE->AudioMuted();
    m.IE->SetAudioMuted(true);
    if (p.bossKey.shownOrHidden) p.bossKey.shownOrHidden();
}

void ShowWindowAndUnmute(Program& p) {
    FrmMain& m = p.main();
    m.form.Show();
    m.MediaPlayer->SetVolume(p.bossKey.savedVolume);
    if (!p.bossKey.pageWasMuted) m.IE->SetAudioMuted(false);
    if (p.bossKey.shownOrHidden) p.bossKey.shownOrHidden();
}

// A second start of the program brings this copy's window forward. Hidden by the key, it comes
// back exactly as the key's next press would bring it (with the sound); the stream goes on throughout.
void ShowForLaterStart(Program& p) {
    platform::Form& form = p.main().form;
    if (!form.Visible()) {
        ShowWindowAndUnmute(p);
    } else if (form.State() == platform::WindowState::Minimised) {
        form.SetState(platform::WindowState::Normal);
    }
}

}  // namespace

void InstallBossKeyProcedure(Program& program) {
    platform::Form& form = program.main().form;
    program.bossKey.previousWindowProc = platform::GetWindowProc(form);
    platform::SetWindowProc(form, [&program](platform::Form& window, std::uint32_t msg, std::int32_t wParam,
                                             std::int32_t lParam) {
        return HotKeyWindowProc(program, window, msg, wParam, lParam);
    });
}

void InstallBossKeyRegistration(Program& program) {
    BossKey& key = program.bossKey;
    key.hotKeyId = kBossKeyId;
    key.hotKeyModifiers = static_cast<std::int32_t>(platform::MOD_ALT);
    key.hotKeyVirtualKey = static_cast<std::int32_t>(platform::VK_1);
    // Another program may hold Alt+1 already; the player then simply runs without a boss key.
    (void)program.backend.RegisterHotKey(program.main().form, key.hotKeyId,
                                         static_cast<std::uint32_t>(key.hotKeyModifiers),
                                         static_cast<std::uint32_t>(key.hotKeyVirtualKey));
}

void RemoveBossKey(Program& program) {
    platform::Form& form = program.main().form;
    platform::SetWindowProc(form, program.bossKey.previousWindowProc);
    (void)program.backend.UnregisterHotKey(form, program.bossKey.hotKeyId);
}

std::int32_t HotKeyWindowProc(Program& program, platform::Form& window, std::uint32_t msg,
                              std::int32_t wParam, std::int32_t lParam) {
    if (IsBossKey(program.bossKey, msg, wParam, lParam)) {
        // A minimised window is still a visible one: the key hides it rather than restoring it.
        if (program.main().form.Visible()) {
            HideWindowAndMute(program);
        } else {
            ShowWindowAndUnmute(program);
        }
    } else if (msg == platform::WM_STARTEDAGAIN) {
        ShowForLaterStart(program);
    }
    return platform::CallWindowProcA(program.bossKey.previousWindowProc, window, msg, wParam, lParam);
}

}  // namespace lumora

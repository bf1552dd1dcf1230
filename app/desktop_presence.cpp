/*
 * Connects the player and the boss key to the desktop's media controls. PresenceOf builds a
 * snapshot of what the desktop should see, and UpdateDesktopPresence sends it.
 * InstallDesktopPresence refreshes that snapshot when the player's state changes or the boss key
 * shows or hides the window. It also answers the desktop's requests with the same key handling and
 * commands the window itself uses. RemoveDesktopPresence clears both hooks and tells the desktop
 * nothing.
 */
#include "app/desktop_presence.h"

#include <algorithm>
#include <optional>
#include <string>

#include "app/guide_reading.h"
#include "app/program.h"
#include "platform/keys.h"
#include "playback/player_commands.h"
#include "window/keyboard.h"

namespace lumora {

namespace {

// Dereferences the main window and its player, so callers need both to exist.
platform::MediaPlayer& Player(Program& p) {
    return *p.main().MediaPlayer;
}

// Space: the player's own stop and play, as the key does it.
void PressStopOrPlay(Program& p) {
    (void)HandleKey(p.keyboardParts(), KeyPlace::Window, platform::VK_SPACE, 0);
}

}  // namespace

platform::DesktopPresence PresenceOf(Program& p) {
    FrmMain& m = p.main();
    platform::MediaPlayer& player = Player(p);
    platform::DesktopPresence presence;
    presence.listed = m.form.Visible();
    // A hidden window is only marked as not listed; every other field keeps its default.
    if (!presence.listed) return presence;
    const bool inFront = m.lblFull->Enabled() && player.Visible();
    // Unless lblFull is enabled and the player is visible, the desktop is told the player is
    // stopped.
    presence.activity = inFront ? player.Activity() : platform::PlayerActivity::Stopped;
    // windowShown is always true here, because a hidden window has already returned above.
    presence.keepAwake = KeepScreenAwake({player.Activity(), player.HasVideo(), inFront, true});
    presence.volume = player.Volume();
    const int row = p.browse.lastRow;
    if (row >= 0 && row < static_cast<int>(p.catalogue.ChannelCatalogue.size()))
        presence.title = p.catalogue.ChannelCatalogue[static_cast<std::size_t>(row)].title;
    // The programme on it, from the guide, with the channel as the album.
    if (std::optional<std::string> programme = ProgrammeOn(p, row)) {
        // The channel title moves to the album so that the programme can take the title.
        presence.album = std::move(presence.title);
        presence.title = std::move(*programme);
    }
    return presence;
}

void UpdateDesktopPresence(Program& p) {
    if (p.frmMain == nullptr || p.unloaded) return;
    p.backend.SetDesktopPresence(PresenceOf(p));
}

void InstallDesktopPresence(Program& p) {
    Player(p).StateChanged = [&p] { UpdateDesktopPresence(p); };
    p.bossKey.shownOrHidden = [&p] { UpdateDesktopPresence(p); };
    platform::DesktopRequests requests;
    requests.next = [&p] { Zap(p.playbackParts(), 1); };
    requests.previous = [&p] { Zap(p.playbackParts(), -1); };
    requests.playPause = [&p] { PressStopOrPlay(p); };
    requests.play = [&p] {
        // After a stop by the keys, Space plays again. Otherwise only a visible player that ended
        // or failed on its own is restarted.
        if (p.playerKeys.playerStopped) {
            PressStopOrPlay(p);
        } else if (Player(p).Activity() == platform::PlayerActivity::Stopped && Player(p).Visible()) {
            PlayCommand(p.main());  // after a failure or an end: the channel again from its start
        }
    };
    requests.stop = [&p] {
        // Space toggles, so it is pressed only while something plays and the keys have not already
        // stopped it.
        if (!p.playerKeys.playerStopped && Player(p).Activity() != platform::PlayerActivity::Stopped)
            PressStopOrPlay(p);
    };
    // For example, 130 becomes 100 and −5 becomes 0.
    requests.setVolume = [&p](int volume) { Player(p).SetVolume(std::clamp(volume, 0, 100)); };
    requests.raise = [&p] {
        platform::Form& form = p.main().form;
        if (!form.Visible()) return;  // the boss key's business, not the desktop's
        // A minimised window is restored before Show brings it forward.
        if (form.State() == platform::WindowState::Minimised) form.SetState(platform::WindowState::Normal);
        form.Show();
    };
    p.backend.SetDesktopRequests(std::move(requests));
    // Tells the desktop the current state at once, without waiting for the first change.
    UpdateDesktopPresence(p);
}

void RemoveDesktopPresence(Program& p) {
    Player(p).StateChanged = nullptr;
    p.bossKey.shownOrHidden = nullptr;
    p.backend.SetDesktopPresence({});
    p.backend.SetDesktopRequests({});
}

}  // namespace lumora

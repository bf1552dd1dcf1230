// The two embedded controls that share the player frame: a media player and a
// web browser. Their behaviour comes from a backend (libmpv and Qt WebEngine on
// the desktop, recorders in the headless backend); their place and visibility
// are ordinary control properties.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui.h"

namespace platform {

// What the player is doing, as the desktop around the window cares: nothing, on its way to
// playing (connecting, buffering, reconnecting), or playing.
enum class PlayerActivity { Stopped, Opening, Playing };

// The player's own user interface: Full, the picture with the player's control bar and status
// line; None, the picture alone.
enum class UiMode { Full, None };

class MediaPlayer : public Control {
  public:
    explicit MediaPlayer(std::string name) : Control(ControlKind::MediaPlayer, std::move(name), -1) {}

    // Assigning an address starts playing it at once; the empty text ends playback.
    virtual const std::string& URL() const = 0;
    virtual void SetURL(const std::string& address) = 0;

    // The player alone fills the screen. Setting may fail; the result says whether it took.
    virtual bool FullScreen() const = 0;
    virtual bool SetFullScreen(bool on) = 0;

    // Full at start.
    virtual platform::UiMode UiMode() const = 0;
    virtual void SetUiMode(platform::UiMode mode) = 0;

    // 0 to 100; 50 at start.
    virtual int Volume() const = 0;
    virtual void SetVolume(int volume) = 0;
    // Sound off without losing the volume, as the player's own mute button.
    virtual bool Muted() const = 0;
    virtual void SetMuted(bool muted) = 0;

    // controls.stop and controls.play: play starts the current address again from its start.
    virtual void Stop() = 0;
    virtual void Play() = 0;

    // A channel's address may hold several lines (sources), joined by "^": the player starts at
    // the first and moves on by itself when one fails. NextLine moves on by hand, after the last
    // to the first; false for a channel with one line. StayOnLine keeps the player from moving
    // on by itself until the user asks again.
    virtual bool NextLine() = 0;
    virtual void StayOnLine() = 0;

    // The programme the channel shows now (from the programme guide), said on the status line
    // while it plays; empty when none is known.
    virtual void SetProgramme(const std::string& title) = 0;

    // Catch-up: `address` (a programme of the channel's archive, from the current line's rule)
    // plays as a finite stream, the status line saying "回看 WHAT"; at its end, if it fails, or
    // when asked with the empty address, the current line plays live again. URL stays the
    // channel's. LineNumber: the current line, 1-based; 0 without a channel.
    virtual void PlayCatchup(const std::string& address, const std::string& what) = 0;
    virtual bool CatchupPlays() const = 0;
    virtual int LineNumber() const = 0;
    // Words over the picture for a few seconds while the player's bar is hidden.
    virtual void SayOverPicture(const std::string& text) = 0;

    virtual PlayerActivity Activity() const = 0;
    // The stream that plays has a picture (a radio channel has none).
    virtual bool HasVideo() const = 0;
    // Raised after the activity, the picture's presence or the volume changed.
    std::function<void()> StateChanged;
    void RaiseStateChanged() {
        if (StateChanged) StateChanged();
    }

    // The player's own mouse event: button code, shift state, x, y.
    MouseHandler PlayerMouseDown;
    void RaisePlayerMouseDown(std::int16_t button, std::int16_t shift, std::int32_t x, std::int32_t y) {
        if (PlayerMouseDown) PlayerMouseDown(button, shift, x, y);
    }
    // The mouse wheel turned over the picture: notches away from the user are positive.
    std::function<void(int notches)> PlayerWheel;
    void RaisePlayerWheel(int notches) {
        if (PlayerWheel && notches != 0) PlayerWheel(notches);
    }
};

class WebBrowser : public Control {
  public:
    explicit WebBrowser(std::string name) : Control(ControlKind::WebBrowser, std::move(name), -1) {}
    // The empty address shows a blank page.
    virtual void Navigate(const std::string& address) = 0;

    // The page's sound, on or off; a muted page runs on, only silent.
    virtual bool AudioMuted() const = 0;
    virtual void SetAudioMuted(bool muted) = 0;
};

}  // namespace platform

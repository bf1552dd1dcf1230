// The engine port: what a backend's media engine does for the player, and nothing of what the
// player decides. The player (SessionPlayer, session/session_player.h) owns the playback session
// and turns the system's requests into the session's calls; the session's requests come down
// here, and the engine's facts go back up through EngineEvents.
//
// An engine loads an address with its header fields, stops, sets the volume and the mute, shows
// the picture (blank, full screen or in its frame), the bar with its status line and the text
// over the picture, and reports what happened: the facts of its loads to the session, and what
// the user did in its own controls (the bar's buttons, a press or a double-click on the picture).
// A SessionClock runs the session's timers: the desktop's on the toolkit's timers, the
// headless backend's on its simulated clock.
//
// Threads: every call, both ways, is on the thread the system runs on. An engine whose library
// runs threads of its own posts what they report to that thread first.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "catalogue/stream_address.h"
#include "session/playback_session.h"
#include "session/player_status.h"

namespace lumora {

// What an engine reports to the player that owns it.
class EngineEvents {
  public:
    // The session that takes the engine's facts (PlaybackSession's "facts from the engine"). The
    // engine may tell several facts in a row; after each event it calls FactsTold.
    virtual PlaybackSession& Facts() = 0;
    // The facts of one engine event are in: the player re-reads what the system may see of them.
    virtual void FactsTold() = 0;

    // What the user did in the engine's own controls.
    virtual void PlayClicked() = 0;
    virtual void StopClicked() = 0;
    virtual void MuteClicked(bool muted) = 0;
    virtual void VolumeMoved(int volume) = 0;
    // A press on the picture, as the program's button code and shift state.
    virtual void PressedOnPicture(std::int16_t button, std::int16_t shift, int x, int y) = 0;
    virtual void DoubleClickedOnPicture() = 0;

    virtual ~EngineEvents() = default;
};

class MediaEngine {
  public:
    virtual ~MediaEngine() = default;

    // Set once by the player that owns the engine, before any other call; outlives the engine.
    virtual void Listen(EngineEvents& events) = 0;

    // Opens the stream with its header fields (for this load only); `load` comes back with the
    // facts about it.
    virtual void LoadStream(std::uint64_t load, const StreamAddress& stream) = 0;
    virtual void StopStream() = 0;
    // 0 to 100, clamped by the player.
    virtual void SetVolume(int volume) = 0;
    virtual void SetMuted(bool muted) = 0;

    // The picture fills the screen, or sits in its frame again; false when the desktop refused.
    // The user may leave full screen inside the engine: FullScreen says where the picture is.
    virtual bool FullScreen() const = 0;
    virtual bool SetFullScreen(bool on) = 0;
    // The bar with its buttons and status line, or the picture alone.
    virtual void ShowBar(bool shown) = 0;
    virtual void BlankPicture() = 0;
    virtual void ShowStatus(PlayerStatus status, int percent, const std::string& text) = 0;
    // The text over the picture; empty takes it away.
    virtual void DrawOverPicture(const std::string& text) = 0;

    // A line for the trace of tests and benchmarks ("retry 1", "status …").
    virtual void Note(const std::string& line) = 0;
    // What the system asked of the player, in words ("URL=…", "volume=50", "stop"), before the
    // player acts on it, for a backend that keeps a record of the requests.
    virtual void Asked(const std::string& request) = 0;
};

// The session's clock and its one-shot timers. Starting a running timer starts it again; a timer
// that runs out calls `ring` with its name.
class SessionClock {
  public:
    virtual ~SessionClock() = default;
    virtual std::int64_t NowMs() const = 0;
    virtual void StartTimer(SessionTimer timer, std::int64_t ms) = 0;
    virtual void StopTimer(SessionTimer timer) = 0;

    std::function<void(SessionTimer)> ring;
};

}  // namespace lumora

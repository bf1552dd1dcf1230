/*
 * Connects the system's media-player requests to the playback session and the engine. Most
 * requests are passed to the engine's Asked and then handed to the session. The session calls back
 * through the PlaybackHost overrides for loads, timers and status, and the engine reports through
 * EngineEvents. The clock's ring callback forwards timer firings to the session. The constructor
 * wires it, and the destructor stops the three timers before clearing it.
 */
#include "session/session_player.h"

#include <algorithm>
#include <utility>

namespace lumora {

SessionPlayer::SessionPlayer(std::string name, std::unique_ptr<MediaEngine> engine,
                             std::unique_ptr<SessionClock> clock)
    : MediaPlayer(std::move(name)), engine_(std::move(engine)), clock_(std::move(clock)) {
    // The lambda captures this; the destructor empties ring so the clock keeps no callback into a
    // destroyed player.
    clock_->ring = [this](SessionTimer timer) { session_.TimerFired(timer); };
    // Registers this object for the engine's reports, which arrive through the EngineEvents
    // overrides.
    engine_->Listen(*this);
    // The engine starts from the player's settings, not from its library's defaults.
    engine_->SetVolume(volume_);
    engine_->SetMuted(muted_);
    engine_->ShowBar(session_.BarShown());
}

SessionPlayer::~SessionPlayer() {
    for (const SessionTimer timer : {SessionTimer::Watchdog, SessionTimer::Retry, SessionTimer::OverPicture})
        clock_->StopTimer(timer);
    clock_->ring = nullptr;
}

// --- the system's requests -----------------------------------------------------------------------

void SessionPlayer::SetURL(const std::string& address) {
    engine_->Asked("URL=" + address);
    // PlayCatchup never touches url_, so URL() keeps the channel's full address while an archive
    // plays.
    url_ = address;
    session_.Open(address);
}

bool SessionPlayer::SetFullScreen(bool on) {
    engine_->Asked(std::string("fullScreen=") + (on ? "1" : "0"));
    // The request reaches Asked even when it is refused. A refusal returns false without asking
    // the engine.
    if (!FullScreenAllowed(on, Visible())) return false;
    return engine_->SetFullScreen(on);
}

platform::UiMode SessionPlayer::UiMode() const {
    // The mode is read from the session's bar flag: Full when the bar shows, None otherwise. Any
    // other mode passed to SetUiMode therefore reads back as None.
    return session_.BarShown() ? platform::UiMode::Full : platform::UiMode::None;
}

void SessionPlayer::SetUiMode(platform::UiMode mode) {
    const bool bar = mode == platform::UiMode::Full;
    session_.ShowBar(bar);
    engine_->ShowBar(bar);
    engine_->Asked(std::string("uiMode=") + (bar ? "full" : "none"));
}

void SessionPlayer::SetVolume(int volume) {
    // Clamping before Asked makes the recorded request show the applied value, so 130 gives
    // "volume=100". ApplyVolume clamps again for the bar's slider, which skips this method.
    volume = std::clamp(volume, 0, 100);
    engine_->Asked("volume=" + std::to_string(volume));
    ApplyVolume(volume);
    // Only this path raises a state change. Slider moves, mute clicks and SetMuted go through
    // Apply* and raise none.
    RaiseStateChanged();
}

// The bar's slider and mute button change the player's settings as the system's requests do, but
// are no request of the system's: the system reads them when it asks.
void SessionPlayer::ApplyVolume(int volume) {
    volume_ = std::clamp(volume, 0, 100);
    engine_->SetVolume(volume_);
}

void SessionPlayer::SetMuted(bool muted) {
    // Unlike SetVolume, a mute request is neither passed to Asked nor raises a state change.
    ApplyMute(muted);
}

void SessionPlayer::ApplyMute(bool muted) {
    muted_ = muted;
    engine_->SetMuted(muted);
}

void SessionPlayer::Stop() {
    engine_->Asked("stop");
    session_.Stop();
}

void SessionPlayer::Play() {
    engine_->Asked("play");
    session_.Play();
}

bool SessionPlayer::NextLine() {
    engine_->Asked("nextLine");
    return session_.NextLine();
}

void SessionPlayer::StayOnLine() {
    engine_->Asked("stayOnLine");
    session_.StayOnLine();
}

void SessionPlayer::SetProgramme(const std::string& title) {
    // Once any non-empty title arrives, guideSaid_ stays true even if a later title is empty.
    guideSaid_ = guideSaid_ || !title.empty();
    session_.SetProgramme(title);
}

void SessionPlayer::PlayCatchup(const std::string& address, const std::string& what) {
    engine_->Asked("catchup=" + address);
    session_.PlayCatchup(address, what);
}

platform::PlayerActivity SessionPlayer::Activity() const {
    if (session_.Status() == PlayerStatus::Playing) return platform::PlayerActivity::Playing;
    // Playing maps directly. Any other status the session counts as wanting to play reports
    // Opening, and the rest report Stopped.
    return WantsToPlay(session_.Status()) ? platform::PlayerActivity::Opening
                                          : platform::PlayerActivity::Stopped;
}

// --- the session's requests and the engine's reports ---------------------------------------------

void SessionPlayer::ShowStatus(PlayerStatus status, int percent, const std::string& text) {
    engine_->ShowStatus(status, percent, text);
    // Which line plays, the programme and the catch-up are only in the words.
    if (session_.LineCount() > 1 || guideSaid_ || session_.CatchupPlays()) engine_->Note("status " + text);
    RaiseStateChanged();
}

void SessionPlayer::FactsTold() {
    // A state change is raised only when HasVideo flips, so repeated reports with the same answer
    // stay silent.
    if (session_.HasVideo() == hadVideo_) return;
    hadVideo_ = session_.HasVideo();
    RaiseStateChanged();
}

}  // namespace lumora

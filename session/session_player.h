// The media player control as the system sees it, on both backends: the one place that turns the
// system's requests (a channel's lines, stop and play, volume and mute, full screen, the next
// line, staying on a line, the programme) into the playback session's calls, and the session's
// requests into an engine's (session/media_engine.h). A backend supplies only the engine and the
// clock; what the player does, says and reports is decided here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/media.h"
#include "session/media_engine.h"
#include "session/playback_session.h"

namespace lumora {

inline constexpr int kVolumeAtStart = 50;

class SessionPlayer : public platform::MediaPlayer, private PlaybackHost, private EngineEvents {
  public:
    SessionPlayer(std::string name, std::unique_ptr<MediaEngine> engine, std::unique_ptr<SessionClock> clock);
    ~SessionPlayer() override;
    SessionPlayer(const SessionPlayer&) = delete;
    SessionPlayer& operator=(const SessionPlayer&) = delete;

    const std::string& URL() const override { return url_; }
    void SetURL(const std::string& address) override;
    bool FullScreen() const override { return engine_->FullScreen(); }
    bool SetFullScreen(bool on) override;
    platform::UiMode UiMode() const override;
    void SetUiMode(platform::UiMode mode) override;
    int Volume() const override { return volume_; }
    void SetVolume(int volume) override;
    bool Muted() const override { return muted_; }
    void SetMuted(bool muted) override;
    void Stop() override;
    void Play() override;
    bool NextLine() override;
    void StayOnLine() override;
    void SetProgramme(const std::string& title) override;
    void PlayCatchup(const std::string& address, const std::string& what) override;
    bool CatchupPlays() const override { return session_.CatchupPlays(); }
    int LineNumber() const override { return session_.LineNumber(); }
    void SayOverPicture(const std::string& text) override { session_.SayOverPicture(text); }
    platform::PlayerActivity Activity() const override;
    bool HasVideo() const override { return session_.HasVideo(); }

    const PlaybackSession& session() const { return session_; }
    MediaEngine& Engine() { return *engine_; }

  private:
    // The session's requests.
    std::int64_t NowMs() const override { return clock_->NowMs(); }
    void LoadStream(std::uint64_t load, const StreamAddress& stream) override {
        engine_->LoadStream(load, stream);
    }
    void StopStream() override { engine_->StopStream(); }
    void BlankPicture() override { engine_->BlankPicture(); }
    void ShowStatus(PlayerStatus status, int percent, const std::string& text) override;
    void DrawOverPicture(const std::string& text) override { engine_->DrawOverPicture(text); }
    void StartTimer(SessionTimer timer, std::int64_t ms) override { clock_->StartTimer(timer, ms); }
    void StopTimer(SessionTimer timer) override { clock_->StopTimer(timer); }
    void Note(const std::string& line) override { engine_->Note(line); }

    // The engine's reports.
    PlaybackSession& Facts() override { return session_; }
    void FactsTold() override;
    void PlayClicked() override { Play(); }
    void StopClicked() override { Stop(); }
    void MuteClicked(bool muted) override { ApplyMute(muted); }
    void VolumeMoved(int volume) override { ApplyVolume(volume); }
    void PressedOnPicture(std::int16_t button, std::int16_t shift, int x, int y) override {
        RaisePlayerMouseDown(button, shift, x, y);
    }
    void DoubleClickedOnPicture() override { SetFullScreen(!FullScreen()); }

    void ApplyVolume(int volume);
    void ApplyMute(bool muted);

    std::unique_ptr<MediaEngine> engine_;
    std::unique_ptr<SessionClock> clock_;
    PlaybackSession session_{*this};
    std::string url_;
    int volume_ = kVolumeAtStart;
    bool muted_ = false;
    bool hadVideo_ = false;
    bool guideSaid_ = false;  // a programme was named: the status lines are traced from then on
};

}  // namespace lumora

// The media player control on libmpv: an adapter between mpv and the playback
// session (session/playback_session.h), which holds every rule of playing a
// channel. mpv's events become the session's facts; its requests become mpv
// commands and properties; its status goes to the status line. The widgets and
// the full screen are PlayerFrame's (platform/qt/player/player_frame.h).
//
// How we use libmpv (its client.h is the contract):
// - the core is created, configured before mpv_initialize (no user
//   configuration, no scripts, no external programs, no key or mouse input of
//   its own), and destroyed once, by one owner, after the renderer is freed;
// - mpv's wake-up callback only posts a call to the Qt thread, which drains
//   mpv_wait_event(h, 0) until it is empty and copies what it needs at once;
// - commands go as argument arrays, asynchronously, so the Qt thread never
//   waits for the core; the address is only ever an argument of loadfile;
// - every load gets its own reply id; mpv's answer names the playlist entry it
//   made, which the session uses to ignore the end of any older entry.
#include "platform/qt/player/mpv_player.h"

#include <malloc.h>

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "catalogue/stream_address.h"
#include "platform/backend.h"
#include "platform/mpv/mpv_core.h"
#include "platform/mpv/mpv_events.h"
#include "platform/qt/player/mpv_volume.h"
#include "platform/qt/player/player_frame.h"
#include "platform/qt/qt_hosted.h"
#include "platform/qt/trace.h"
#include "session/playback_session.h"

namespace platform::qt {
namespace {

using lumora::PlayerStatus;
using lumora::SessionTimer;
using mpv::CoreHandle;
using mpv::Event;
using mpv::EventKind;

constexpr int kVolumeAtStart = 50;
constexpr int kTrimAfterEndMs = 3000;  // how long a channel must play before memory is trimmed

// The player's core, started, with its log and the session's properties observed. Throws
// ControlCreationError when libmpv refuses.
CoreHandle CreatePlayerCore() {
    CoreHandle core = mpv::CreateCore();
    if (!core) throw ControlCreationError("libmpv: cannot create a player core");
    auto check = [](int rc, const std::string& what) {
        if (rc < 0) throw ControlCreationError("libmpv: " + what + ": " + mpv::ErrorText(rc));
    };
    std::vector<mpv::Option> options = mpv::ConfinedCoreOptions();
    const std::vector<mpv::Option> own = mpv::PlayerCoreOptions();
    options.insert(options.end(), own.begin(), own.end());
    for (const auto& [name, value] : options) {
        if (*value == '\0') continue;  // mpv's own default
        check(mpv::SetOption(core.get(), name, value), std::string("option ") + name + "=" + value);
    }
    check(mpv::RequireVerifiedTls(core.get()), "verify certificates");
    check(mpv::StartCore(core.get()), "initialise");
    check(mpv::AskForWarnings(core.get()), "log messages");
    check(mpv::ObserveSessionProperties(core.get()), "observe properties");
    check(mpv::AskBeforeEachEntry(core.get(), mpv::kEntryHook), "judge each entry");
    return core;
}

// --- the control ---------------------------------------------------------------------------------

class MpvPlayer final : public MediaPlayer, public QtHosted, private lumora::PlaybackHost {
  public:
    explicit MpvPlayer(std::string name);
    ~MpvPlayer() override;
    MpvPlayer(const MpvPlayer&) = delete;
    MpvPlayer& operator=(const MpvPlayer&) = delete;

    const std::string& URL() const override { return url_; }
    void SetURL(const std::string& address) override;
    bool FullScreen() const override { return frame_.FullScreen(); }
    bool SetFullScreen(bool on) override { return frame_.SetFullScreen(on); }
    platform::UiMode UiMode() const override {
        return session_.BarShown() ? platform::UiMode::Full : platform::UiMode::None;
    }
    void SetUiMode(platform::UiMode mode) override;
    int Volume() const override { return volume_; }
    void SetVolume(int volume) override;
    bool Muted() const override { return muted_; }
    void SetMuted(bool muted) override;
    void Stop() override;
    void Play() override;
    bool NextLine() override { return mpv_ && session_.NextLine(); }
    void StayOnLine() override { session_.StayOnLine(); }
    void SetProgramme(const std::string& title) override {
        guideSaid_ = guideSaid_ || !title.empty();
        session_.SetProgramme(title);
    }
    void PlayCatchup(const std::string& address, const std::string& what) override {
        if (mpv_) session_.PlayCatchup(address, what);
    }
    bool CatchupPlays() const override { return session_.CatchupPlays(); }
    int LineNumber() const override { return session_.LineNumber(); }
    void SayOverPicture(const std::string& text) override { session_.SayOverPicture(text); }
    PlayerActivity Activity() const override {
        if (session_.Status() == PlayerStatus::Playing) return PlayerActivity::Playing;
        return lumora::WantsToPlay(session_.Status()) ? PlayerActivity::Opening : PlayerActivity::Stopped;
    }
    bool HasVideo() const override { return session_.HasVideo(); }

    QWidget* HostWidget() override { return frame_.Host(); }
    void TearDown() override;

  private:
    static void Wakeup(void* self);
    PlayerFrame::Callbacks FrameCallbacks();
    void ApplyVolume(int volume);
    void ApplyMute(bool muted);
    void Command(std::initializer_list<const char*> args, std::uint64_t replyId = 0);

    // mpv's events, as facts for the session.
    void DrainEvents();
    void HandleEvent(const Event& event);
    void TraceStep(const Event& event);
    void JudgeEntry(const Event& event);
    void OnFrameShown();

    // The session's requests.
    std::int64_t NowMs() const override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void LoadStream(std::uint64_t load, const lumora::StreamAddress& stream) override;
    void StopStream() override { Command({"stop"}); }
    void BlankPicture() override { frame_.Blank(); }
    void ShowStatus(PlayerStatus status, int percent, const std::string& text) override {
        frame_.ShowStatusLine(status, percent, text);
        // Which line plays, and the programme, are only in the words.
        if (session_.LineCount() > 1 || guideSaid_ || session_.CatchupPlays()) TracePlayer("status " + text);
        RaiseStateChanged();
    }
    void DrawOverPicture(const std::string& text) override { frame_.DrawOverPicture(text); }
    void StartTimer(SessionTimer timer, std::int64_t ms) override {
        timers_[static_cast<std::size_t>(timer)]->start(static_cast<int>(ms));
    }
    void StopTimer(SessionTimer timer) override { timers_[static_cast<std::size_t>(timer)]->stop(); }
    void Note(const std::string& line) override { TracePlayer(line); }

    CoreHandle mpv_;
    // Receives the calls posted from mpv's threads; goes after the core is destroyed.
    std::unique_ptr<QObject> events_ = std::make_unique<QObject>();
    std::atomic<bool> drainQueued_{false};
    std::array<QTimer*, 3> timers_{};  // by SessionTimer
    QTimer* trimTimer_ = nullptr;
    lumora::PlaybackSession session_{*this};
    bool guideSaid_ = false;  // a programme was named: the status lines are traced from then on
    PlayerFrame frame_;

    std::string url_;
    std::string defaultUserAgent_;  // mpv's own, for streams that ask for none
    int volume_ = kVolumeAtStart;
    bool muted_ = false;
    std::int64_t startedEntry_ = -1;  // the entry libmpv started last: the one its load hook is about
    bool rendererReported_ = false;
    bool firstFrameShown_ = false;
    bool restartTraced_ = false;
    QElapsedTimer sinceLoad_;
    long framesShown_ = 0;
    QElapsedTimer sinceFrameTrace_;
};

MpvPlayer::MpvPlayer(std::string name)
    : MediaPlayer(std::move(name)),
      mpv_(CreatePlayerCore()),
      frame_(mpv_.get(), FrameCallbacks(), kVolumeAtStart) {
    for (const SessionTimer which :
         {SessionTimer::Watchdog, SessionTimer::Retry, SessionTimer::OverPicture}) {
        auto* timer = new QTimer(events_.get());
        timer->setSingleShot(true);
        if (which == SessionTimer::Watchdog) timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, events_.get(),
                         [this, which] { session_.TimerFired(which); });
        timers_[static_cast<std::size_t>(which)] = timer;
    }
    // A stream's decoders and buffers are freed when it ends, but the heap keeps their pages, so
    // the program would keep the high-water mark of every channel watched. They go back to the
    // system once the user has stayed on a channel for a while: trimming at once, in the middle
    // of a switch, made the next channel's first picture 10 ms later.
    trimTimer_ = new QTimer(events_.get());
    trimTimer_->setSingleShot(true);
    trimTimer_->setInterval(kTrimAfterEndMs);
    QObject::connect(trimTimer_, &QTimer::timeout, events_.get(), [] { malloc_trim(0); });
    ApplyVolume(volume_);
    defaultUserAgent_ = mpv::DefaultUserAgent(mpv_.get());
    mpv::SetWakeup(mpv_.get(), &MpvPlayer::Wakeup, this);
    Wakeup(this);  // what mpv queued before the callback was there
}

MpvPlayer::~MpvPlayer() {
    TearDown();
}

// The renderer belongs to the core and goes first; then the core, once. The widgets stay (black)
// until their windows go; every operation after this does nothing.
void MpvPlayer::TearDown() {
    if (!mpv_) return;
    for (QTimer* timer : timers_) timer->stop();
    frame_.FreeRenderer();
    mpv::SetWakeup(mpv_.get(), nullptr, nullptr);
    mpv_.reset();
}

void MpvPlayer::Wakeup(void* self) {
    auto* player = static_cast<MpvPlayer*>(self);
    if (player->drainQueued_.exchange(true)) return;
    QMetaObject::invokeMethod(
        player->events_.get(), [player] { player->DrainEvents(); }, Qt::QueuedConnection);
}

PlayerFrame::Callbacks MpvPlayer::FrameCallbacks() {
    PlayerFrame::Callbacks callbacks;
    callbacks.play = [this] { Play(); };
    callbacks.stop = [this] { Stop(); };
    callbacks.muteToggled = [this](bool on) { ApplyMute(on); };
    callbacks.volumeMoved = [this](int volume) { ApplyVolume(volume); };
    callbacks.frameShown = [this] { OnFrameShown(); };
    callbacks.pressed = [this](std::int16_t button, std::int16_t shift, int x, int y) {
        RaisePlayerMouseDown(button, shift, x, y);
    };
    return callbacks;
}

// --- the control's properties and methods --------------------------------------------------------

void MpvPlayer::SetURL(const std::string& address) {
    url_ = address;
    if (mpv_) session_.Open(address);
}

void MpvPlayer::Play() {
    if (mpv_) session_.Play();
}

void MpvPlayer::Stop() {
    if (mpv_) session_.Stop();
}

void MpvPlayer::SetUiMode(platform::UiMode mode) {
    session_.ShowBar(mode == platform::UiMode::Full);
    frame_.SetBarWanted(mode == platform::UiMode::Full);
}

void MpvPlayer::SetVolume(int volume) {
    volume = std::clamp(volume, 0, 100);
    frame_.ShowVolume(volume);
    ApplyVolume(volume);
    RaiseStateChanged();
}

void MpvPlayer::ApplyVolume(int volume) {
    volume_ = std::clamp(volume, 0, 100);
    TracePlayer("volume " + std::to_string(volume_));
    if (mpv_) mpv::SetVolumeAsync(mpv_.get(), MpvVolume(volume_));
}

void MpvPlayer::SetMuted(bool muted) {
    ApplyMute(muted);
}

void MpvPlayer::ApplyMute(bool muted) {
    muted_ = muted;
    TracePlayer(muted ? "mute on" : "mute off");
    if (mpv_) mpv::SetMuteAsync(mpv_.get(), muted);
    frame_.ShowMuted(muted);
}

// --- the session's requests ----------------------------------------------------------------------

void MpvPlayer::Command(std::initializer_list<const char*> args, std::uint64_t replyId) {
    if (!mpv_) return;
    const int rc = mpv::CommandAsync(mpv_.get(), args, replyId);
    if (rc < 0) TracePlayer(std::string("command ") + *args.begin() + " refused: " + mpv::ErrorText(rc));
}

void MpvPlayer::LoadStream(std::uint64_t load, const lumora::StreamAddress& stream) {
    if (!mpv_) return;
    firstFrameShown_ = false;
    restartTraced_ = false;
    // Set on every load, so one channel's header fields never reach the next.
    mpv::SetStreamHeaders(mpv_.get(), stream, defaultUserAgent_);
    // The video output is made with the first stream. Without it, sound still plays; a video ends
    // with "no video output" in the status.
    if (MpvVideoWindow* video = frame_.Video(); video && !rendererReported_) {
        rendererReported_ = true;
        if (!video->MakeRenderer())
            TracePlayer(std::string("renderer failed ") + mpv::ErrorText(video->rendererError));
    }
    sinceLoad_.start();
    TracePlayer("load " + stream.url);
    if (const int rc = mpv::LoadAsync(mpv_.get(), mpv::kLoadReplyBase + load, stream.url); rc < 0)
        TracePlayer(std::string("command loadfile refused: ") + mpv::ErrorText(rc));
}

// --- mpv's events --------------------------------------------------------------------------------

void MpvPlayer::DrainEvents() {
    drainQueued_ = false;
    while (mpv_) {
        const Event event = mpv::WaitEvent(mpv_.get(), 0);
        if (event.kind == EventKind::None) break;
        HandleEvent(event);
    }
    // mpv hands out log messages only when no other event waits, so the lines that explain a failed
    // load may come after its end: they are all in once the queue is empty.
    session_.FactsSettled();
}

void MpvPlayer::HandleEvent(const Event& event) {
    TraceStep(event);
    if (event.kind == EventKind::Hook) {
        JudgeEntry(event);
        return;
    }
    if (event.kind == EventKind::StartFile) startedEntry_ = event.entry;
    const bool hadVideo = session_.HasVideo();
    if (!mpv::TellSession(session_, event)) TracePlayer("load reply without an entry id");
    if (event.kind == EventKind::LogLine) TracePlayer("mpv [" + event.logPrefix + "] " + event.logText);
    if (session_.HasVideo() != hadVideo) RaiseStateChanged();
    if (event.kind == EventKind::EndFile) trimTimer_->start();
}

// libmpv waits in its hook until this answers; the session may also end the load from here (a
// load over its budget), which only queues commands.
void MpvPlayer::JudgeEntry(const Event& event) {
    if (event.reply == mpv::kEntryHook &&
        !session_.AdmitEntry(startedEntry_, mpv::EntryAddressAboutToOpen(mpv_.get()))) {
        mpv::RefuseEntryAboutToOpen(mpv_.get());
    }
    if (mpv_) mpv::ContinueHook(mpv_.get(), event.hook);
}

// The steps of a load up to its first picture, for timing a zap against mpv's own: when mpv's events
// were taken off its queue, in ms since the load was sent.
void MpvPlayer::TraceStep(const Event& event) {
    if (!TraceEnabled() || restartTraced_ || !sinceLoad_.isValid()) return;
    switch (event.kind) {
        case EventKind::StartFile:
        case EventKind::FileLoaded:
        case EventKind::VideoReconfig:
        case EventKind::PlaybackRestart: {
            restartTraced_ = event.kind == EventKind::PlaybackRestart;
            char ms[32];
            std::snprintf(ms, sizeof ms, " %.1f ms", static_cast<double>(sinceLoad_.nsecsElapsed()) / 1e6);
            TracePlayer(std::string("step ") + event.name + ms);
            break;
        }
        default:
            break;
    }
}

void MpvPlayer::OnFrameShown() {
    ++framesShown_;
    if (session_.EntryRunning() && !firstFrameShown_) {
        firstFrameShown_ = true;
        TracePlayer("first-frame " + std::to_string(sinceLoad_.elapsed()) + " ms");
        sinceFrameTrace_.start();
    }
    if (TraceEnabled() && sinceFrameTrace_.isValid() && sinceFrameTrace_.elapsed() >= 1000) {
        sinceFrameTrace_.restart();
        TracePlayer("frames " + std::to_string(framesShown_));
    }
}

}  // namespace

std::unique_ptr<platform::MediaPlayer> CreateMpvPlayer(std::string name) {
    return std::make_unique<MpvPlayer>(std::move(name));
}

}  // namespace platform::qt

extern "C" __attribute__((visibility("default"))) platform::MediaPlayer* lumora_create_media_player(
    const char* name, platform::qt::QtHosted** hosted) {
    try {
        auto* player = new platform::qt::MpvPlayer(name ? name : "");
        *hosted = player;
        return player;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumora: the media player did not start: %s\n", e.what());
        return nullptr;
    }
}
static_assert(std::is_same_v<decltype(&lumora_create_media_player), platform::qt::CreateMediaPlayerFunction>);

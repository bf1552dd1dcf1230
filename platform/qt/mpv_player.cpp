// The media player control on libmpv: video drawn by mpv's OpenGL renderer
// into a native child window, an optional control bar with a status line, and
// a full-screen window of its own.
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
//   made, and the end of any older entry (a channel the user already left) is
//   ignored, so a late "stopped" or "failed" cannot overwrite the new channel.
#include "platform/qt/mpv_player.h"

#include <malloc.h>
#include <mpv/client.h>

#include <QElapsedTimer>
#include <QPointer>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "catalogue/stream_address.h"
#include "platform/backend.h"
#include "catalogue/playable_address.h"
#include "platform/qt/mpv_fullscreen.h"
#include "platform/qt/mpv_osd.h"
#include "platform/qt/mpv_reconnect.h"
#include "platform/qt/mpv_status.h"
#include "platform/qt/mpv_video.h"
#include "platform/qt/mpv_volume.h"
#include "platform/qt/mpv_widgets.h"
#include "platform/qt/qt_hosted.h"
#include "platform/qt/trace.h"

namespace platform::qt {
namespace {

constexpr int kVolumeAtStart = 50;
// A stream that sends nothing usable for this long is given up as timed out.
constexpr int kNothingArrivesMs = 15000;
constexpr int kTrimAfterEndMs = 3000;  // how long a channel must play before memory is trimmed

// Reply ids: one per observed property, and kLoadReplyBase + n for the n-th load.
enum ReplyId : std::uint64_t {
    kPausedForCache = 1,
    kCacheBufferingState = 2,
    kDuration = 3,
    kFileSize = 4,
    kLoadReplyBase = 1000,
};

constexpr std::int64_t kNoEntry = -1;

// --- tracing for tests and benchmarks ------------------------------------------------------------

// One line per state change, with the monotonic clock so a benchmark can line it up with its own.
void Trace(const std::string& what) {
    if (!TraceEnabled()) return;
    const double now =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    std::fprintf(stderr, "player: %s t=%.6f\n", what.c_str(), now);
    std::fflush(stderr);
}

std::string TraceWord(PlayerStatus status, int percent, const std::string& text) {
    switch (status) {
        case PlayerStatus::Idle:
            return "idle";
        case PlayerStatus::Connecting:
            return "connecting";
        case PlayerStatus::Buffering:
            return "buffering " + std::to_string(percent);
        case PlayerStatus::Playing:
            return "playing";
        case PlayerStatus::Stopped:
            return "stopped";
        case PlayerStatus::Reconnecting:
            return "reconnecting";
        default:
            return "error " + text;
    }
}

// --- the core ------------------------------------------------------------------------------------

struct MpvDestroyer {
    void operator()(mpv_handle* handle) const { mpv_terminate_destroy(handle); }
};
using MpvHandle = std::unique_ptr<mpv_handle, MpvDestroyer>;

// The system's trusted authorities in one file, or "" to leave it to the TLS library.
const char* SystemCertificateBundle() {
    static constexpr const char* kBundle = "/etc/ssl/certs/ca-certificates.crt";
    std::error_code error;
    return std::filesystem::is_regular_file(kBundle, error) ? kBundle : "";
}

std::vector<std::pair<const char*, const char*>> CoreOptions() {
    const char* test = std::getenv("LUMORA_MPV_TEST");
    const bool underTest = test && std::string_view(test) == "1";
    std::vector<std::pair<const char*, const char*>> options{
        // Nothing of the user's mpv setup applies to us, and no script runs.
        {"config", "no"},
        {"load-scripts", "no"},
        {"osc", "no"},
        {"load-stats-overlay", "no"},
        {"load-osd-console", "no"},
        {"load-auto-profiles", "no"},
        // An address never makes mpv start another program (the web-video helper).
        {"ytdl", "no"},
        // Keys and mouse belong to Qt; mpv reads no terminal either.
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"input-cursor", "no"},
        {"terminal", "no"},
        {"osd-level", "0"},
        // Stay alive without a file; at the end of a file let go of it (the status says stopped).
        {"idle", "yes"},
        {"keep-open", "no"},
        // Keep the video output between channels, so a zap does not build it again (10 ms and more).
        {"force-window", "yes"},
        {"vo", "libmpv"},
        {"keepaspect", "yes"},
        {"audio-client-name", "Lumora"},
        // mpv's own player keeps up to 150 MiB of a stream ahead and 50 MiB already played, for
        // seeking. Nothing here seeks, and a channel left on all day would hold both: 20 s ahead
        // rides out a dropped connection (longer gaps are the reconnect loop's), nothing behind.
        {"cache-secs", "20"},
        {"demuxer-max-bytes", "32MiB"},
        {"demuxer-max-back-bytes", "0"},
        // https streams carry the list's cookies and credentials: libmpv checks no certificate
        // unless told to. Debian's GnuTLS finds the system store by itself; naming the bundle keeps
        // it found where that default is missing.
        {"tls-verify", "yes"},
        {"tls-ca-file", SystemCertificateBundle()},
        // No sound card and no GPU under the test display; users keep both.
        {"hwdec", underTest ? "no" : "auto-safe"},
        {"ao", underTest ? "null" : ""},
    };
    // Tests that measure the sound level have it written to a file instead of a sound card.
    const char* soundFile = underTest ? std::getenv("LUMORA_MPV_SOUND_FILE") : nullptr;
    if (soundFile && *soundFile) {
        options.insert(options.end(), {{"ao", "pcm"},
                                       {"ao-pcm-file", soundFile},
                                       {"ao-pcm-waveheader", "no"},
                                       {"audio-format", "s16"},
                                       {"audio-channels", "mono"}});
    }
    return options;
}

MpvHandle CreateCore() {
    // libmpv refuses to start under a numeric locale other than "C".
    std::setlocale(LC_NUMERIC, "C");
    MpvHandle core(mpv_create());
    if (!core) throw ControlCreationError("libmpv: cannot create a player core");
    auto check = [](int rc, const std::string& what) {
        if (rc < 0) throw ControlCreationError("libmpv: " + what + ": " + mpv_error_string(rc));
    };
    for (const auto& [name, value] : CoreOptions()) {
        if (*value == '\0') continue;  // mpv's own default
        check(mpv_set_option_string(core.get(), name, value), std::string("option ") + name + "=" + value);
    }
    check(mpv_initialize(core.get()), "initialise");
    // The reasons behind a failed load (404 or refused, ...) are only in the log.
    check(mpv_request_log_messages(core.get(), "warn"), "log messages");
    check(mpv_observe_property(core.get(), kPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG),
          "observe paused-for-cache");
    check(mpv_observe_property(core.get(), kCacheBufferingState, "cache-buffering-state", MPV_FORMAT_INT64),
          "observe cache-buffering-state");
    check(mpv_observe_property(core.get(), kDuration, "duration", MPV_FORMAT_DOUBLE), "observe duration");
    check(mpv_observe_property(core.get(), kFileSize, "file-size", MPV_FORMAT_INT64), "observe file-size");
    return core;
}

// --- the control ---------------------------------------------------------------------------------

class MpvPlayer final : public MediaPlayer, public QtHosted {
  public:
    explicit MpvPlayer(std::string name);
    ~MpvPlayer() override;
    MpvPlayer(const MpvPlayer&) = delete;
    MpvPlayer& operator=(const MpvPlayer&) = delete;

    const std::string& URL() const override { return url_; }
    void SetURL(const std::string& address) override;
    bool FullScreen() const override { return fullScreen_; }
    bool SetFullScreen(bool on) override;
    const std::string& UiMode() const override { return uiMode_; }
    void SetUiMode(const std::string& mode) override;
    int Volume() const override { return volume_; }
    void SetVolume(int volume) override;
    bool Muted() const override { return muted_; }
    void SetMuted(bool muted) override;
    void Stop() override;
    void Play() override;

    QWidget* HostWidget() override { return host_.data(); }
    void TearDown() override;

  private:
    static void Wakeup(void* self);
    void BuildWidgets();

    void Load(bool retry = false);
    void EndPlayback(PlayerStatus why, int mpvError = 0);
    void OnNothingArrives();
    void OnEntryEnded(PlayerStatus failure, int mpvError = 0);
    void Dropped(PlayerStatus failure, int mpvError);
    bool WillReconnect() const;
    void OnPlaying();
    void ToggleFullScreenByUser();
    void OnPointerIdle(bool idle);
    void ShowBar();
    void Command(std::initializer_list<const char*> args, std::uint64_t replyId = 0);

    void DrainEvents();
    void HandleEvent(const mpv_event& event);
    void OnLoadReply(const mpv_event& event);
    void OnStartFile(std::int64_t entry);
    void OnPlaybackRestart();
    void OnEndFile(const mpv_event_end_file& end);
    void OnPropertyChange(std::uint64_t id, const mpv_event_property& property);
    void OnFrameShown();
    bool IsCurrentEntry(std::int64_t entry) const { return entryBase_ != kNoEntry && entry >= entryBase_; }

    void ShowStatus(PlayerStatus status, int percent = 0, int mpvError = 0);
    void ApplyVolume(int volume);
    void ApplyMute(bool muted);
    void RestartWatchdog() { watchdog_->start(); }
    static std::int64_t NowMs() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    MpvHandle mpv_;
    // Receives the calls posted from mpv's threads; goes after the core is destroyed.
    std::unique_ptr<QObject> events_ = std::make_unique<QObject>();
    std::atomic<bool> drainQueued_{false};
    QTimer* watchdog_ = nullptr;
    QTimer* trimTimer_ = nullptr;
    QTimer* retryTimer_ = nullptr;
    ReconnectPlan reconnect_;
    std::unique_ptr<OnScreenText> osd_;
    std::unique_ptr<PointerIdleHider> idleHider_;

    // Qt may delete the host with the window before we go; the full-screen window is ours.
    QPointer<HostFrame> host_;
    QPointer<PlayerView> view_;  // lives in host_, or in the full-screen window while that is shown
    QPointer<FullScreenWindow> fullScreenWindow_;

    std::string url_;
    std::string defaultUserAgent_;  // mpv's own, for streams that ask for none
    std::string uiMode_ = "full";
    int volume_ = kVolumeAtStart;
    bool muted_ = false;
    bool fullScreen_ = false;
    bool rendererReported_ = false;

    // The current load: its reply id, the first playlist entry it made (entries it redirects to,
    // e.g. from a playlist file, come after it), and how far it got.
    std::uint64_t loadGeneration_ = 0;
    std::int64_t entryBase_ = kNoEntry;
    bool started_ = false;
    bool firstFrameShown_ = false;
    bool pausedForCache_ = false;
    bool durationKnown_ = false;
    bool sizeKnown_ = false;
    bool playedChannel_ = false;  // the current channel has played since the user chose it
    int cachePercent_ = 0;
    int failedWith_ = 0;  // the current entry failed with this mpv error; put into words after the drain
    QElapsedTimer sinceLoad_;
    LoadLog loadLog_;

    PlayerStatus status_ = PlayerStatus::Idle;
    std::string statusText_;
    long framesShown_ = 0;
    QElapsedTimer sinceFrameTrace_;
};

MpvPlayer::MpvPlayer(std::string name) : MediaPlayer(std::move(name)), mpv_(CreateCore()) {
    watchdog_ = new QTimer(events_.get());
    watchdog_->setSingleShot(true);
    watchdog_->setTimerType(Qt::PreciseTimer);
    watchdog_->setInterval(kNothingArrivesMs);
    // Armed while a channel connects or stalls, stopped by every picture, sound or end.
    QObject::connect(watchdog_, &QTimer::timeout, events_.get(), [this] { OnNothingArrives(); });
    retryTimer_ = new QTimer(events_.get());
    retryTimer_->setSingleShot(true);
    QObject::connect(retryTimer_, &QTimer::timeout, events_.get(), [this] { Load(/*retry=*/true); });
    // A stream's decoders and buffers are freed when it ends, but the heap keeps their pages, so
    // the program would keep the high-water mark of every channel watched. They go back to the
    // system once the user has stayed on a channel for a while: trimming at once, in the middle
    // of a switch, made the next channel's first picture 10 ms later.
    trimTimer_ = new QTimer(events_.get());
    trimTimer_->setSingleShot(true);
    trimTimer_->setInterval(kTrimAfterEndMs);
    QObject::connect(trimTimer_, &QTimer::timeout, events_.get(), [] { malloc_trim(0); });
    BuildWidgets();
    ApplyVolume(volume_);
    if (char* agent = mpv_get_property_string(mpv_.get(), "user-agent")) {
        defaultUserAgent_ = agent;
        mpv_free(agent);
    }
    mpv_set_wakeup_callback(mpv_.get(), &MpvPlayer::Wakeup, this);
    Wakeup(this);  // what mpv queued before the callback was there
}

MpvPlayer::~MpvPlayer() {
    TearDown();
    delete fullScreenWindow_.data();
    delete host_.data();
}

// The renderer belongs to the core and goes first; then the core, once. The widgets stay (black)
// until their windows go; every operation after this does nothing.
void MpvPlayer::TearDown() {
    if (!mpv_) return;
    watchdog_->stop();
    retryTimer_->stop();
    if (idleHider_) idleHider_->Stop();
    if (PlayerView* view = view_.data()) view->video->FreeRenderer();
    mpv_set_wakeup_callback(mpv_.get(), nullptr, nullptr);
    mpv_.reset();
}

void MpvPlayer::Wakeup(void* self) {
    auto* player = static_cast<MpvPlayer*>(self);
    if (player->drainQueued_.exchange(true)) return;
    QMetaObject::invokeMethod(
        player->events_.get(), [player] { player->DrainEvents(); }, Qt::QueuedConnection);
}

void MpvPlayer::BuildWidgets() {
    auto* host = new HostFrame();
    host->hidden = [this] {
        // The player cannot stay alone on the screen once its place in the window is gone.
        if (fullScreen_) SetFullScreen(false);
    };
    auto* hostLayout = new QVBoxLayout(host);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    hostLayout->setSpacing(0);
    auto* view = new PlayerView(mpv_.get(), host);
    hostLayout->addWidget(view);
    host_ = host;
    view_ = view;

    MpvVideoWindow* video = view->video;
    video->frameShown = [this] { OnFrameShown(); };
    // As in other players, a double-click on the picture enters or leaves full screen. Queued like
    // the press: the picture moves to another window, which must not happen inside its own event.
    video->doubleClicked = [this] {
        Trace("double-click");
        QMetaObject::invokeMethod(
            events_.get(), [this] { ToggleFullScreenByUser(); }, Qt::QueuedConnection);
    };
    osd_ = std::make_unique<OnScreenText>([this](const QString& text) {
        if (PlayerView* shown = view_.data()) shown->video->SetCaption(text);
        Trace(text.isEmpty() ? std::string("osd off") : "osd " + text.toStdString());
    });
    idleHider_ = std::make_unique<PointerIdleHider>();
    idleHider_->changed = [this](bool idle) { OnPointerIdle(idle); };
    video->mousePressed = [this](QMouseEvent& event) {
        const std::int16_t button = ButtonCode(event.button());
        if (button == 0) return;
        const std::int16_t shift = ShiftState(event.modifiers());
        const QPoint at = event.position().toPoint();
        Trace("mouse " + std::to_string(button));
        // Raised after the press has been handled: the program may open a menu or move the picture
        // into the full-screen window, which must not happen inside the window's own event.
        QMetaObject::invokeMethod(
            events_.get(), [this, button, shift, at] { RaisePlayerMouseDown(button, shift, at.x(), at.y()); },
            Qt::QueuedConnection);
    };

    view->volumeSlider->setValue(volume_);
    QObject::connect(view->playButton, &QToolButton::clicked, events_.get(), [this] { Play(); });
    QObject::connect(view->stopButton, &QToolButton::clicked, events_.get(), [this] { Stop(); });
    QObject::connect(view->muteButton, &QToolButton::toggled, events_.get(),
                     [this](bool on) { ApplyMute(on); });
    QObject::connect(view->volumeSlider, &QSlider::valueChanged, events_.get(),
                     [this](int v) { ApplyVolume(v); });
}

// --- the control's properties and methods --------------------------------------------------------

void MpvPlayer::SetURL(const std::string& address) {
    url_ = address;
    if (address.empty()) {
        EndPlayback(PlayerStatus::Stopped);
        return;
    }
    Load();
}

void MpvPlayer::Play() {
    if (!url_.empty()) Load();
}

void MpvPlayer::Stop() {
    EndPlayback(PlayerStatus::Stopped);
}

void MpvPlayer::SetUiMode(const std::string& mode) {
    if (mode != "full" && mode != "none") return;
    uiMode_ = mode;
    ShowBar();
    if (mode == "full") osd_->Clear();  // the status line says it now
}

// The bar shows in the "full" user interface, except in full screen while the mouse rests.
void MpvPlayer::ShowBar() {
    if (PlayerView* view = view_.data())
        view->bar->setVisible(uiMode_ == "full" && !(idleHider_ && idleHider_->Idle()));
}

void MpvPlayer::OnPointerIdle(bool idle) {
    ShowBar();
    Trace(idle ? "pointer hidden" : "pointer shown");
}

void MpvPlayer::ToggleFullScreenByUser() {
    SetFullScreen(!fullScreen_);
}

void MpvPlayer::SetVolume(int volume) {
    volume = std::clamp(volume, 0, 100);
    if (PlayerView* view = view_.data()) {
        const QSignalBlocker quiet(view->volumeSlider);
        view->volumeSlider->setValue(volume);
    }
    ApplyVolume(volume);
}

void MpvPlayer::ApplyVolume(int volume) {
    volume_ = std::clamp(volume, 0, 100);
    Trace("volume " + std::to_string(volume_));
    double value = MpvVolume(volume_);
    if (mpv_) mpv_set_property_async(mpv_.get(), 0, "volume", MPV_FORMAT_DOUBLE, &value);
}

void MpvPlayer::SetMuted(bool muted) {
    if (PlayerView* view = view_.data()) {
        const QSignalBlocker quiet(view->muteButton);
        view->muteButton->setChecked(muted);
    }
    ApplyMute(muted);
}

void MpvPlayer::ApplyMute(bool muted) {
    muted_ = muted;
    int flag = muted ? 1 : 0;
    Trace(muted ? "mute on" : "mute off");
    if (mpv_) mpv_set_property_async(mpv_.get(), 0, "mute", MPV_FORMAT_FLAG, &flag);
    if (PlayerView* view = view_.data()) view->ShowMuted(muted);
}

bool MpvPlayer::SetFullScreen(bool on) {
    if (on == fullScreen_) return true;
    HostFrame* host = host_.data();
    PlayerView* view = view_.data();
    if (!host || !view) return false;
    if (on) {
        // Hidden behind the browser there is nothing to show on the whole screen.
        if (!host->isVisible()) return false;
        FullScreenWindow* window = fullScreenWindow_.data();
        if (!window) {
            window = new FullScreenWindow();
            window->leave = [this] { SetFullScreen(false); };
            fullScreenWindow_ = window;
        }
        // The picture's native window follows the view only into a window that exists natively.
        window->winId();
        QScreen* screen = host->screen();
        window->layout()->addWidget(view);
        view->show();
        if (screen) window->setGeometry(screen->geometry());
        window->showFullScreen();
        window->raise();
        window->activateWindow();
        idleHider_->Start({window->windowHandle(), view->video});
    } else {
        idleHider_->Stop();
        host->layout()->addWidget(view);
        view->show();
        if (FullScreenWindow* window = fullScreenWindow_.data()) window->hide();
        if (host->isVisible()) host->window()->activateWindow();
    }
    fullScreen_ = on;
    Trace(on ? "fullscreen on" : "fullscreen off");
    return true;
}

// --- playback ------------------------------------------------------------------------------------

void MpvPlayer::Command(std::initializer_list<const char*> args, std::uint64_t replyId) {
    if (!mpv_) return;
    std::vector<const char*> argv(args);
    argv.push_back(nullptr);
    const int rc = mpv_command_async(mpv_.get(), replyId, argv.data());
    if (rc < 0) Trace(std::string("command ") + argv[0] + " refused: " + mpv_error_string(rc));
}

// retry: a try to bring back a live stream that dropped, not a channel the user chose.
void MpvPlayer::Load(bool retry) {
    if (!mpv_) return;
    retryTimer_->stop();
    if (!retry) {
        reconnect_.Reset();
        playedChannel_ = false;
    }
    ++loadGeneration_;
    entryBase_ = kNoEntry;
    started_ = false;
    firstFrameShown_ = false;
    pausedForCache_ = false;
    durationKnown_ = false;
    sizeKnown_ = false;
    cachePercent_ = 0;
    failedWith_ = 0;
    loadLog_.Clear();
    // The address may carry the header fields its server wants after a "|".
    const lumora::StreamAddress stream = lumora::SplitStreamAddress(url_);
    if (!lumora::IsPlayableAddress(stream.url)) {
        Trace("refused " + stream.url);
        EndPlayback(PlayerStatus::UnsupportedAddress);
        return;
    }
    // Set on every load, so one channel's header fields never reach the next.
    const std::string& userAgent = stream.userAgent.empty() ? defaultUserAgent_ : stream.userAgent;
    mpv_set_property_string(mpv_.get(), "user-agent", userAgent.c_str());
    mpv_set_property_string(mpv_.get(), "referrer", stream.referrer.c_str());
    // The video output is made with the first stream. Without it, sound still plays; a video ends
    // with "no video output" in the status.
    if (PlayerView* view = view_.data(); view && !rendererReported_) {
        rendererReported_ = true;
        if (!view->video->MakeRenderer())
            Trace(std::string("renderer failed ") + mpv_error_string(view->video->rendererError));
    }
    // The other fields (Origin, Cookie, ...) as a list node, since a value may hold a comma.
    std::vector<std::string> headerLines = lumora::ExtraHeaderLines(stream);
    std::vector<mpv_node> headerItems(headerLines.size());
    for (size_t i = 0; i < headerLines.size(); ++i) {
        headerItems[i].format = MPV_FORMAT_STRING;
        headerItems[i].u.string = headerLines[i].data();
    }
    mpv_node_list headerList{static_cast<int>(headerItems.size()), headerItems.data(), nullptr};
    mpv_node headerNode{};
    headerNode.format = MPV_FORMAT_NODE_ARRAY;
    headerNode.u.list = &headerList;
    mpv_set_property(mpv_.get(), "http-header-fields", MPV_FORMAT_NODE, &headerNode);
    sinceLoad_.start();
    Trace("load " + stream.url);
    Command({"loadfile", stream.url.c_str(), "replace"}, kLoadReplyBase + loadGeneration_);
    if (retry) {
        Trace("retry " + std::to_string(reconnect_.TriesMade()));
        ShowStatus(PlayerStatus::Reconnecting);
        watchdog_->setInterval(static_cast<int>(reconnect_.TryLimitMs(NowMs())));
    } else {
        ShowStatus(PlayerStatus::Connecting);
        watchdog_->setInterval(kNothingArrivesMs);
    }
    RestartWatchdog();
}

// Ends what is playing and forgets it, so its late events change nothing.
void MpvPlayer::EndPlayback(PlayerStatus why, int mpvError) {
    ++loadGeneration_;
    entryBase_ = kNoEntry;
    started_ = false;
    watchdog_->stop();
    retryTimer_->stop();
    reconnect_.Reset();
    Command({"stop"});
    ShowStatus(why, 0, mpvError);
}

// --- live streams that drop ----------------------------------------------------------------------

// A stream that had played and then stopped delivering is a drop, if it is live; so is any end of
// a try to bring one back.
bool MpvPlayer::WillReconnect() const {
    if (reconnect_.Active()) return true;
    return playedChannel_ && IsLiveStream(lumora::SplitStreamAddress(url_).url, durationKnown_ && sizeKnown_);
}

void MpvPlayer::OnNothingArrives() {
    if (WillReconnect())
        Dropped(PlayerStatus::TimedOut, 0);
    else
        EndPlayback(PlayerStatus::TimedOut);
}

// The current entry ended by itself: failure is what to say if it stays ended (Stopped at a
// plain end).
void MpvPlayer::OnEntryEnded(PlayerStatus failure, int mpvError) {
    if (WillReconnect()) {
        // An end without an error while bringing a stream back still means it is not back.
        Dropped(failure == PlayerStatus::Stopped ? PlayerStatus::CannotConnect : failure, mpvError);
        return;
    }
    watchdog_->stop();
    ShowStatus(failure, 0, mpvError);
}

// failure: how the stream or the last try ended, which the status shows once the tries run out.
void MpvPlayer::Dropped(PlayerStatus failure, int mpvError) {
    const auto wait = reconnect_.Next(NowMs());
    if (!wait) {
        Trace("reconnect gave up");
        EndPlayback(failure, mpvError);
        return;
    }
    // Forget the dead entry, so its late events change nothing, and wait before the next try.
    ++loadGeneration_;
    entryBase_ = kNoEntry;
    started_ = false;
    watchdog_->stop();
    Command({"stop"});
    ShowStatus(PlayerStatus::Reconnecting);
    retryTimer_->start(static_cast<int>(*wait));
}

void MpvPlayer::OnPlaying() {
    watchdog_->stop();
    playedChannel_ = true;
    if (reconnect_.Active()) {
        Trace("reconnected after " + std::to_string(reconnect_.TriesMade()) + " tries");
        reconnect_.Reset();
    }
    ShowStatus(PlayerStatus::Playing);
}

void MpvPlayer::DrainEvents() {
    drainQueued_ = false;
    while (mpv_) {
        const mpv_event* event = mpv_wait_event(mpv_.get(), 0);
        if (event->event_id == MPV_EVENT_NONE) break;
        HandleEvent(*event);
    }
    // mpv hands out log messages only when no other event waits, so the lines that explain a failed
    // load may come after its end: they are all in once the queue is empty.
    if (failedWith_ != 0) {
        const int error = std::exchange(failedWith_, 0);
        OnEntryEnded(FailureOfEndedFile(error, loadLog_), error);
    }
}

void MpvPlayer::HandleEvent(const mpv_event& event) {
    switch (event.event_id) {
        case MPV_EVENT_COMMAND_REPLY:
            if (event.reply_userdata == kLoadReplyBase + loadGeneration_) OnLoadReply(event);
            break;
        case MPV_EVENT_START_FILE:
            OnStartFile(static_cast<const mpv_event_start_file*>(event.data)->playlist_entry_id);
            break;
        case MPV_EVENT_FILE_LOADED:
            if (started_ && status_ == PlayerStatus::Connecting)
                ShowStatus(PlayerStatus::Buffering, cachePercent_);
            break;
        case MPV_EVENT_PLAYBACK_RESTART:
            OnPlaybackRestart();
            break;
        case MPV_EVENT_END_FILE:
            OnEndFile(*static_cast<const mpv_event_end_file*>(event.data));
            trimTimer_->start();
            break;
        case MPV_EVENT_PROPERTY_CHANGE:
            OnPropertyChange(event.reply_userdata, *static_cast<const mpv_event_property*>(event.data));
            break;
        case MPV_EVENT_LOG_MESSAGE: {
            const auto* message = static_cast<const mpv_event_log_message*>(event.data);
            std::string_view text(message->text);
            if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
            loadLog_.Add(message->prefix, text);
            Trace(std::string("mpv [") + message->prefix + "] " + std::string(text));
            break;
        }
        default:
            break;
    }
}

void MpvPlayer::OnLoadReply(const mpv_event& event) {
    if (event.error < 0) {  // mpv refused the load itself
        watchdog_->stop();
        failedWith_ = event.error;
        return;
    }
    // mpv answers loadfile with the id of the playlist entry it made.
    const auto* reply = static_cast<const mpv_event_command*>(event.data);
    if (reply && reply->result.format == MPV_FORMAT_NODE_MAP && reply->result.u.list) {
        const mpv_node_list& map = *reply->result.u.list;
        for (int i = 0; i < map.num; ++i) {
            if (std::string_view(map.keys[i]) == "playlist_entry_id" &&
                map.values[i].format == MPV_FORMAT_INT64)
                entryBase_ = map.values[i].u.int64;
        }
    }
    if (entryBase_ == kNoEntry) Trace("load reply without an entry id");
}

void MpvPlayer::OnStartFile(std::int64_t entry) {
    if (!IsCurrentEntry(entry)) return;
    started_ = true;
    firstFrameShown_ = false;
    if (status_ != PlayerStatus::Connecting && status_ != PlayerStatus::Reconnecting) {
        // The next entry of a playlist the address led to.
        ShowStatus(PlayerStatus::Connecting);
        RestartWatchdog();
    }
}

void MpvPlayer::OnPlaybackRestart() {
    if (!started_) return;
    if (pausedForCache_) {
        ShowStatus(PlayerStatus::Buffering, cachePercent_);
        return;
    }
    OnPlaying();
}

void MpvPlayer::OnEndFile(const mpv_event_end_file& end) {
    if (!IsCurrentEntry(end.playlist_entry_id)) return;  // a channel the user already left
    switch (end.reason) {
        case MPV_END_FILE_REASON_EOF:
            started_ = false;
            OnEntryEnded(PlayerStatus::Stopped);
            break;
        case MPV_END_FILE_REASON_STOP:
            started_ = false;
            watchdog_->stop();
            ShowStatus(PlayerStatus::Stopped);
            break;
        case MPV_END_FILE_REASON_ERROR:
            started_ = false;
            watchdog_->stop();
            failedWith_ = end.error;
            break;
        case MPV_END_FILE_REASON_REDIRECT:  // the entries it led to follow, with higher ids
        case MPV_END_FILE_REASON_QUIT:
        default:
            break;
    }
}

void MpvPlayer::OnPropertyChange(std::uint64_t id, const mpv_event_property& property) {
    switch (id) {
        case kPausedForCache: {
            const bool paused = property.format == MPV_FORMAT_FLAG && *static_cast<int*>(property.data) != 0;
            if (paused == pausedForCache_) break;
            pausedForCache_ = paused;
            if (!started_) break;
            if (paused) {
                ShowStatus(PlayerStatus::Buffering, cachePercent_);
                RestartWatchdog();
            } else if (status_ == PlayerStatus::Buffering) {
                OnPlaying();
            }
            break;
        }
        case kDuration:
            // A live stream has none; its end is a drop, not the end of the programme. Once known it
            // stays known: mpv drops the property again as the file ends.
            if (started_ && property.format == MPV_FORMAT_DOUBLE) durationKnown_ = true;
            break;
        case kFileSize:
            // A broadcast over HTTP is sent without a length (its duration is only guessed).
            if (started_ && property.format == MPV_FORMAT_INT64) sizeKnown_ = true;
            break;
        case kCacheBufferingState: {
            if (property.format != MPV_FORMAT_INT64) break;
            const int percent = static_cast<int>(
                std::clamp<std::int64_t>(*static_cast<std::int64_t*>(property.data), 0, 100));
            const bool progress = percent > cachePercent_;
            cachePercent_ = percent;
            if (started_ && status_ == PlayerStatus::Buffering) {
                ShowStatus(PlayerStatus::Buffering, percent);
                if (progress) RestartWatchdog();  // slow, but something arrives
            }
            break;
        }
        default:
            break;
    }
}

void MpvPlayer::OnFrameShown() {
    ++framesShown_;
    if (started_ && !firstFrameShown_) {
        firstFrameShown_ = true;
        Trace("first-frame " + std::to_string(sinceLoad_.elapsed()) + " ms");
        sinceFrameTrace_.start();
    }
    if (TraceEnabled() && sinceFrameTrace_.isValid() && sinceFrameTrace_.elapsed() >= 1000) {
        sinceFrameTrace_.restart();
        Trace("frames " + std::to_string(framesShown_));
    }
}

void MpvPlayer::ShowStatus(PlayerStatus status, int percent, int mpvError) {
    PlayerView* view = view_.data();
    if (view && (status == PlayerStatus::Connecting || status == PlayerStatus::Stopped ||
                 status == PlayerStatus::Reconnecting || IsFailure(status)))
        view->video->ShowBlack();
    std::string text = StatusText(status, percent, mpvError);
    if (status == status_ && text == statusText_) return;
    status_ = status;
    statusText_ = std::move(text);
    // Without the bar there is no status line: failures and reconnecting go over the picture.
    if (uiMode_ != "full" && ShowsOverPicture(status))
        osd_->Show(statusText_);
    else if (status != PlayerStatus::Buffering)
        osd_->Clear();
    if (view) view->status->setText(QString::fromStdString(statusText_));
    Trace(TraceWord(status, percent, statusText_));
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

#include "platform/qt/player/deferred_player.h"

#include <QPalette>
#include <QTimer>
#include <QWidget>
#include <array>
#include <chrono>
#include <optional>
#include <utility>

#include "platform/backend.h"
#include "platform/qt/deferred_load.h"
#include "platform/qt/player/mpv_player.h"
#include "platform/qt/player/status_trace.h"
#include "platform/qt/qt_hosted.h"
#include "platform/qt/trace.h"
#include "session/session_player.h"

namespace platform::qt {

namespace {

using lumora::PlayerStatus;
using lumora::SessionTimer;

// A black frame that says nothing on a right click, as the player's own frame does.
QWidget* BlackFrame() {
    auto* frame = new QWidget;
    frame->setAutoFillBackground(true);
    QPalette black = frame->palette();
    black.setColor(QPalette::Window, Qt::black);
    frame->setPalette(black);
    frame->setContextMenuPolicy(Qt::PreventContextMenu);
    return frame;
}

// The session's timers on Qt's, in the program: they run while the engine's library loads.
class QtSessionClock final : public lumora::SessionClock {
  public:
    QtSessionClock() {
        for (const SessionTimer which :
             {SessionTimer::Watchdog, SessionTimer::Retry, SessionTimer::OverPicture}) {
            auto* timer = new QTimer(&owner_);
            timer->setSingleShot(true);
            if (which == SessionTimer::Watchdog) timer->setTimerType(Qt::PreciseTimer);
            QObject::connect(timer, &QTimer::timeout, &owner_, [this, which] {
                if (ring) ring(which);
            });
            timers_[static_cast<std::size_t>(which)] = timer;
        }
    }

    std::int64_t NowMs() const override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void StartTimer(SessionTimer timer, std::int64_t ms) override {
        timers_[static_cast<std::size_t>(timer)]->start(static_cast<int>(ms));
    }
    void StopTimer(SessionTimer timer) override { timers_[static_cast<std::size_t>(timer)]->stop(); }

  private:
    QObject owner_;
    std::array<QTimer*, 3> timers_{};  // by SessionTimer
};

// Until the library is there, what the player asks is remembered and carried out once it is:
// the settings, the stream to open (unless stopped since), and what the frame should say.
class DeferredEngine final : public lumora::MediaEngine, public QtHosted {
  public:
    DeferredEngine(std::filesystem::path programFolder, std::function<void()> playerFailed)
        : plugin_(BlackFrame(), std::move(programFolder), {kMediaPlayerPluginFile, kMediaPlayerEntry},
                  DeferredPlugin::Turn::AtExposure,
                  {.beforeLoad = nullptr,
                   .create = [this](void* entry) { return Create(entry); },
                   .ready = [this] { Replay(); },
                   .failed = std::move(playerFailed)}) {}

    // The real engine goes first: it owns its widgets, which may live in the frame.
    ~DeferredEngine() override { real_.reset(); }

    DeferredEngine(const DeferredEngine&) = delete;
    DeferredEngine& operator=(const DeferredEngine&) = delete;

    void Listen(lumora::EngineEvents& events) override { events_ = &events; }
    void LoadStream(std::uint64_t load, const lumora::StreamAddress& stream) override {
        if (real_) return real_->LoadStream(load, stream);
        pendingLoad_.emplace(load, stream);
    }
    void StopStream() override {
        if (real_) return real_->StopStream();
        pendingLoad_.reset();
    }
    void SetVolume(int volume) override {
        volume_ = volume;
        if (real_) real_->SetVolume(volume);
    }
    void SetMuted(bool muted) override {
        muted_ = muted;
        if (real_) real_->SetMuted(muted);
    }
    // Nothing plays before the engine is there, so there is nothing to show on the whole screen.
    bool FullScreen() const override { return real_ && real_->FullScreen(); }
    bool SetFullScreen(bool on) override { return real_ ? real_->SetFullScreen(on) : !on; }
    void ShowBar(bool shown) override {
        barShown_ = shown;
        if (real_) real_->ShowBar(shown);
    }
    void BlankPicture() override {
        if (real_) real_->BlankPicture();
    }
    // While it stands in, the trace says what the status line will say, as the engine's would.
    void ShowStatus(PlayerStatus status, int percent, const std::string& text) override {
        status_ = {status, percent, text};
        if (real_) return real_->ShowStatus(status, percent, text);
        TracePlayer(StatusTraceWord(status, percent, text));
    }
    void DrawOverPicture(const std::string& text) override {
        overPicture_ = text;
        if (real_) real_->DrawOverPicture(text);
    }
    void Note(const std::string& line) override { TracePlayer(line); }
    void Asked(const std::string&) override {}

    QWidget* HostWidget() override { return plugin_.Frame(); }
    void TearDown() override {
        if (hosted_) hosted_->TearDown();
    }

  private:
    struct Status {
        PlayerStatus status = PlayerStatus::Idle;
        int percent = 0;
        std::string text;
    };

    QWidget* Create(void* entry) {
        QtHosted* hosted = nullptr;
        lumora::MediaEngine* engine = nullptr;
        if (auto create = reinterpret_cast<CreateMediaEngineFunction>(entry))
            engine = create(events_, &hosted);
        if (engine == nullptr || hosted == nullptr) {
            delete engine;
            return nullptr;
        }
        real_.reset(engine);
        hosted_ = hosted;
        return hosted->HostWidget();
    }

    // What the player asked in the meantime, in the order it reached this engine.
    void Replay() {
        TracePlayer("player plug-in ready");
        real_->SetVolume(volume_);
        real_->SetMuted(muted_);
        real_->ShowBar(barShown_);
        if (pendingLoad_) real_->LoadStream(pendingLoad_->first, pendingLoad_->second);
        pendingLoad_.reset();
        if (!status_.text.empty()) real_->ShowStatus(status_.status, status_.percent, status_.text);
        if (!overPicture_.empty()) real_->DrawOverPicture(overPicture_);
    }

    DeferredPlugin plugin_;
    lumora::EngineEvents* events_ = nullptr;
    std::unique_ptr<lumora::MediaEngine> real_;
    QtHosted* hosted_ = nullptr;
    std::optional<std::pair<std::uint64_t, lumora::StreamAddress>> pendingLoad_;
    int volume_ = lumora::kVolumeAtStart;
    bool muted_ = false;
    bool barShown_ = true;
    Status status_;
    std::string overPicture_;
};

// The system's player, with the engine's widget for the backend to place.
class QtSessionPlayer final : public lumora::SessionPlayer, public QtHosted {
  public:
    QtSessionPlayer(std::string name, std::unique_ptr<DeferredEngine> engine)
        : SessionPlayer(std::move(name), std::move(engine), std::make_unique<QtSessionClock>()) {}

    QWidget* HostWidget() override { return Deferred().HostWidget(); }
    void TearDown() override { Deferred().TearDown(); }

  private:
    DeferredEngine& Deferred() { return static_cast<DeferredEngine&>(Engine()); }
};

}  // namespace

std::unique_ptr<MediaPlayer> CreateDeferredPlayer(std::string name,
                                                  const std::filesystem::path& programFolder,
                                                  std::function<void()> playerFailed) {
    if (!PluginPresent(programFolder, kMediaPlayerPluginFile)) {
        throw ControlCreationError("the media player's library is missing");
    }
    return std::make_unique<QtSessionPlayer>(
        std::move(name), std::make_unique<DeferredEngine>(programFolder, std::move(playerFailed)));
}

}  // namespace platform::qt

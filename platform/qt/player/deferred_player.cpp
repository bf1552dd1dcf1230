/*
 * Stands in as the MediaPlayer until the plug-in library's entry has produced the real player.
 * Until then it shows a black frame, keeps each setting in its own field and answers the getters
 * from those fields. After that, every call goes through to the real player. DeferredPlugin drives
 * the hand-over through the callbacks given in the constructor: create turns the library entry
 * into the real player and its widget, ready replays the kept settings, and failed reports to the
 * caller. CreateDeferredPlayer refuses at once when the library file is absent.
 */
#include "platform/qt/player/deferred_player.h"

#include <QPalette>
#include <QWidget>

#include "platform/backend.h"
#include "platform/qt/deferred_load.h"
#include "platform/qt/player/mpv_player.h"
#include "platform/qt/qt_hosted.h"
#include "platform/qt/trace.h"

namespace platform::qt {

namespace {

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

class DeferredPlayer final : public MediaPlayer, public QtHosted {
  public:
    // MediaPlayer receives name before name_ moves from it, because base classes are initialised
    // before members.
    DeferredPlayer(std::string name, std::filesystem::path programFolder, std::function<void()> playerFailed)
        : MediaPlayer(name),
          name_(std::move(name)),
          plugin_(BlackFrame(), std::move(programFolder), {kMediaPlayerPluginFile, kMediaPlayerEntry},
                  DeferredPlugin::Turn::AtExposure,
                  {.beforeLoad = nullptr,
                   .create = [this](void* entry) { return Create(entry); },
                   .ready = [this] { Replay(); },
                   .failed = std::move(playerFailed)}) {}

    // The real player goes first: it owns its widgets, which may live in the frame.
    ~DeferredPlayer() override { real_.reset(); }

    DeferredPlayer(const DeferredPlayer&) = delete;
    DeferredPlayer& operator=(const DeferredPlayer&) = delete;

    // Each getter answers from the real player once it exists, and from the kept field before
    // that. Each setter stores the value either way, so Replay still has it.
    const std::string& URL() const override { return real_ ? real_->URL() : url_; }
    void SetURL(const std::string& address) override {
        url_ = address;
        if (real_) real_->SetURL(address);
    }
    // Nothing plays before the player is there, so there is nothing to show on the whole screen.
    bool FullScreen() const override { return real_ && real_->FullScreen(); }
    // Without the real player, leaving full screen succeeds (true) and entering it fails (false).
    bool SetFullScreen(bool on) override { return real_ ? real_->SetFullScreen(on) : !on; }
    platform::UiMode UiMode() const override { return real_ ? real_->UiMode() : uiMode_; }
    void SetUiMode(platform::UiMode mode) override {
        uiMode_ = mode;
        if (real_) real_->SetUiMode(mode);
    }
    int Volume() const override { return real_ ? real_->Volume() : volume_; }
    void SetVolume(int volume) override {
        volume_ = volume;
        if (real_) real_->SetVolume(volume);
    }
    bool Muted() const override { return real_ ? real_->Muted() : muted_; }
    void SetMuted(bool muted) override {
        muted_ = muted;
        if (real_) real_->SetMuted(muted);
    }
    void Stop() override {
        if (real_) real_->Stop();
    }
    PlayerActivity Activity() const override { return real_ ? real_->Activity() : PlayerActivity::Stopped; }
    bool HasVideo() const override { return real_ && real_->HasVideo(); }
    void Play() override {
        if (real_) real_->Play();
    }
    bool NextLine() override { return real_ && real_->NextLine(); }
    void SetProgramme(const std::string& title) override {
        programme_ = title;
        if (real_) real_->SetProgramme(title);
    }
    void StayOnLine() override {
        if (real_) real_->StayOnLine();
    }
    // Nothing plays before the player is there: no line, no archive, nothing over the picture.
    void PlayCatchup(const std::string& address, const std::string& what) override {
        if (real_) real_->PlayCatchup(address, what);
    }
    bool CatchupPlays() const override { return real_ && real_->CatchupPlays(); }
    int LineNumber() const override { return real_ ? real_->LineNumber() : 0; }
    void SayOverPicture(const std::string& text) override {
        if (real_) real_->SayOverPicture(text);
    }

    QWidget* HostWidget() override { return plugin_.Frame(); }
    // hosted_ is set only by a successful Create, so before that there is nothing to tear down.
    void TearDown() override {
        if (hosted_) hosted_->TearDown();
    }

  private:
    // Returns the real player's widget, or null when the entry is null or the factory returns no
    // player or no hosted side. A player without a hosted side is deleted rather than kept. real_
    // owns the player; hosted_ is not owned and is never deleted here.
    QWidget* Create(void* entry) {
        QtHosted* hosted = nullptr;
        MediaPlayer* player = nullptr;
        if (auto create = reinterpret_cast<CreateMediaPlayerFunction>(entry))
            player = create(name_.c_str(), &hosted);
        if (player == nullptr || hosted == nullptr) {
            delete player;
            return nullptr;
        }
        real_.reset(player);
        hosted_ = hosted;
        real_->PlayerMouseDown = [this](std::int16_t button, std::int16_t shift, std::int32_t x,
                                        std::int32_t y) { RaisePlayerMouseDown(button, shift, x, y); };
        real_->PlayerWheel = [this](int notches) { RaisePlayerWheel(notches); };
        real_->StateChanged = [this] { RaiseStateChanged(); };
        return hosted->HostWidget();
    }

    // What the program set in the meantime, in the order it would have reached the player.
    void Replay() {
        TracePlayer("player plug-in ready");
        // Replay dereferences real_ without a check, so it may only run after Create has
        // succeeded. Values equal to the real player's are not sent again: if 30 was set and the
        // real player reports 50, SetVolume(30) goes out; if it reports 30, nothing is sent.
        if (volume_ != real_->Volume()) real_->SetVolume(volume_);
        if (muted_ != real_->Muted()) real_->SetMuted(muted_);
        if (uiMode_ != real_->UiMode()) real_->SetUiMode(uiMode_);
        // An empty programme or address counts as never set and is not replayed.
        if (!programme_.empty()) real_->SetProgramme(programme_);
        if (!url_.empty()) real_->SetURL(url_);
    }

    std::string name_;
    std::string programme_;
    DeferredPlugin plugin_;
    std::unique_ptr<MediaPlayer> real_;
    QtHosted* hosted_ = nullptr;
    std::string url_;
    // These defaults are what the getters report until the real player exists: full interface,
    // volume 50, sound on.
    platform::UiMode uiMode_ = platform::UiMode::Full;
    int volume_ = 50;
    bool muted_ = false;
};

}  // namespace

std::unique_ptr<MediaPlayer> CreateDeferredPlayer(std::string name,
                                                  const std::filesystem::path& programFolder,
                                                  std::function<void()> playerFailed) {
    // Only the file's presence is checked here; whether the library actually comes up is learned
    // later.
    if (!PluginPresent(programFolder, kMediaPlayerPluginFile)) {
        throw ControlCreationError("the media player's library is missing");
    }
    return std::make_unique<DeferredPlayer>(std::move(name), programFolder, std::move(playerFailed));
}

}  // namespace platform::qt

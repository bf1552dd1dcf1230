// An in-memory backend: a simulated clock, an event queue, and recorders for
// everything the system asks of the machine, so tests drive every timer,
// nested event pass and window-system reply exactly.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "session/playback_session.h"

namespace platform::headless {

class HeadlessBackend;

// The player runs the same playback session as the desktop's, on the simulated clock. What its
// engine would report comes from the test: every load meets `server`, and the test ends or stalls
// the stream that plays.
class HeadlessPlayer : public MediaPlayer, private lumora::PlaybackHost {
  public:
    HeadlessPlayer(std::string name, HeadlessBackend& backend);
    ~HeadlessPlayer() override;
    const std::string& URL() const override { return url_; }
    void SetURL(const std::string& address) override;
    bool FullScreen() const override { return fullScreen_; }
    bool SetFullScreen(bool on) override;
    platform::UiMode UiMode() const override {
        return session_.BarShown() ? platform::UiMode::Full : platform::UiMode::None;
    }
    void SetUiMode(platform::UiMode mode) override;
    int Volume() const override { return volume_; }
    void SetVolume(int volume) override;
    bool Muted() const override { return muted_; }
    void SetMuted(bool muted) override { muted_ = muted; }
    void Stop() override;
    void Play() override;
    bool NextLine() override;
    void StayOnLine() override;
    void SetProgramme(const std::string& title) override { session_.SetProgramme(title); }
    void PlayCatchup(const std::string& address, const std::string& what) override;
    bool CatchupPlays() const override { return session_.CatchupPlays(); }
    int LineNumber() const override { return session_.LineNumber(); }
    void SayOverPicture(const std::string& text) override { session_.SayOverPicture(text); }
    PlayerActivity Activity() const override;
    bool HasVideo() const override { return session_.HasVideo(); }

    // Test controls.
    bool failFullScreen = false;  // setting fullScreen reports an error and does not take
                                  // (it never takes while the player is hidden)
    bool playing = false;
    std::vector<std::string> urlHistory;  // every assignment, in order
    std::function<void(const std::string&)> onSetURL;

    // What the user does inside the player.
    void UserPressesEscape() { fullScreen_ = false; }

    // --- The stream, as the test plays it ---
    enum class Server {
        Silent,   // accepts the connection and sends nothing (no event is posted)
        Plays,    // the stream starts
        Refuses,  // the connection is refused
    };
    enum class Stream {
        LiveTs,   // MPEG-TS sent as a broadcast: no size, no duration
        LiveHls,  // a live playlist: a size (of the playlist), a duration that grows, no seeking
        Video,    // a video on demand: size, duration, seekable
    };
    Server server = Server::Silent;         // what each load meets, answered as the next event
    std::map<std::string, Server> servers;  // what a load of one address meets instead
    Stream stream = Stream::LiveTs;
    bool streamHasVideo = true;  // false: a radio channel, sound alone
    // The stream that plays ends by itself (a drop, or the end of a video), as the next event.
    void EndStream();
    // It stalls (the cache runs dry) or goes on.
    void StallStream(bool stalled);

    const lumora::PlaybackSession& session() const { return session_; }
    std::vector<std::string> loads;  // every address the engine was asked to open
    int stopsAsked = 0;
    int blankings = 0;

  private:
    // The session's requests.
    std::int64_t NowMs() const override;
    void LoadStream(std::uint64_t load, const lumora::StreamAddress& address) override;
    void StopStream() override;
    void BlankPicture() override { ++blankings; }
    void ShowStatus(lumora::PlayerStatus, int, const std::string&) override { RaiseStateChanged(); }
    void DrawOverPicture(const std::string&) override {}
    void StartTimer(lumora::SessionTimer timer, std::int64_t ms) override;
    void StopTimer(lumora::SessionTimer timer) override;
    void Note(const std::string&) override {}

    void Answer(std::uint64_t load, std::int64_t entry, const std::string& url);
    Server ServerFor(const std::string& url) const;

    HeadlessBackend& backend_;
    std::vector<std::string>& log_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for the events it posted
    lumora::PlaybackSession session_{*this};
    std::string url_;
    bool fullScreen_ = false;
    int volume_ = 50;
    bool muted_ = false;
    std::int64_t nextEntry_ = 1;
    std::int64_t playingEntry_ = -1;
};

class HeadlessBrowser : public WebBrowser {
  public:
    HeadlessBrowser(std::string name, std::vector<std::string>& log)
        : WebBrowser(std::move(name)), log_(log) {}
    void Navigate(const std::string& address) override;
    bool AudioMuted() const override { return audioMuted; }
    void SetAudioMuted(bool muted) override;
    std::vector<std::string> history;
    bool audioMuted = false;
    std::function<void(const std::string&)> onNavigate;  // runs inside Navigate; may throw to inject a fault

  private:
    std::vector<std::string>& log_;
};

class HeadlessBackend : public Backend, private ControlObserver, private FormObserver, private TimerObserver {
  public:
    HeadlessBackend();
    ~HeadlessBackend() override;

    void Realise(Form& form) override;
    std::unique_ptr<MediaPlayer> CreateMediaPlayer(Form& owner, std::string name) override;
    std::unique_ptr<WebBrowser> CreateWebBrowser(Form& owner, std::string name) override;
    void SetLateComponentFailure(std::function<void()> failed) override {
        lateComponentFailure = std::move(failed);
    }
    void DoEvents() override;
    int Run() override;
    [[noreturn]] void EndProgram(int status) override;
    void MessageBox(std::string_view text, std::string_view caption) override;
    void MessageBoxWithDetails(std::string_view text, std::string_view details,
                               std::string_view caption) override;
    bool Confirm(std::string_view text, std::string_view caption) override;
    std::optional<std::string> AskForChannelList(Form& owner, std::string_view explanation) override;
    // Runs the work at once on the calling thread, then its end: exact and in order.
    void RunInBackground(Form& owner, BackgroundWork work) override;
    void SetChannelListReceiver(std::function<void(const std::string& list)> receive) override {
        channelListReceiver = std::move(receive);
    }
    void ShellOpen(std::string_view target) override;
    void DiagnosticLine(std::string_view line) override;
    bool RegisterHotKey(Form& form, std::int32_t id, std::uint32_t modifiers,
                        std::uint32_t virtualKey) override;
    bool UnregisterHotKey(Form& form, std::int32_t id) override;
    bool HandStartToRunningCopy() override;
    void AcceptLaterStarts(Form& form) override;
    void BeginSystemMove(Form& form) override;
    bool ReleaseCapture() override;
    void PopupMenu(Form& owner, MenuItem& menu) override;
    Rect WorkAreaTwips(const Form& form) override;
    Point CursorPos() override { return cursor; }
    Point ScreenToClient(const Form& form, Point screen) override;
    void SetDesktopRequests(DesktopRequests requests) override { desktopRequests = std::move(requests); }
    void SetDesktopPresence(const DesktopPresence& presence) override;
    // Background work is queued as an event; what it returns is queued in turn when it has run.
    void RunQuietlyInBackground(std::function<BackgroundDone()> work) override;
    // The simulated clock from unixTimeAtStart.
    std::int64_t UnixTime() override { return unixTimeAtStart + now_ / 1000; }
    std::filesystem::path ProgramFolder() override { return programFolder; }
    std::filesystem::path UserCatalogueFile() override { return userCatalogue; }

    // --- Test controls ---
    // Queue an event; DoEvents or Advance runs it.
    void Post(std::function<void()> event) { queue_.push_back(std::move(event)); }
    std::size_t Pending() const { return queue_.size(); }
    // Moves the simulated clock forward, running queued events and the timer ticks that fall due, in time
    // order.
    void Advance(std::int64_t ms);
    std::int64_t Now() const { return now_; }
    // A one-shot call at dueMs on the simulated clock, for the backend's own parts (the player's
    // timers); setting the same owner and id again moves it. Advance runs it in time order.
    void SetAlarm(const void* owner, int id, std::int64_t dueMs, std::function<void()> ring);
    void CancelAlarm(const void* owner, int id);
    // Simulates the global key press; delivers WM_HOTKEY only for a matching registration.
    void PressHotKey(std::uint32_t modifiers, std::uint32_t virtualKey);
    // Another start of the program for the same user and display: WM_STARTEDAGAIN to the form
    // that accepts later starts; false when none does yet.
    bool StartAgain();
    // A mouse press, release and (left button) click on a control, as the toolkit raises them.
    static void ClickControl(Control& control, std::int16_t button = kLeftButton);
    // A key press where the keyboard focus is: the text box the program focused while it is
    // shown, otherwise the form.
    bool PressKey(Form& form, std::int16_t keyCode, std::int16_t shift = 0);
    // Types text at the end of the focused text box, one character at a time; false without one.
    bool Type(const std::string& utf8);
    TextBox* FocusedTextBox() const;
    // A left double-click as the toolkit raises it: a click, then DblClick and a second release.
    static void DoubleClickControl(Control& control);

    bool failMediaPlayer = false;
    bool failWebBrowser = false;
    bool failHotKey = false;       // another program holds the key
    bool anotherCopyRuns = false;  // a copy of the program already runs for this user and display
    int startsHandedOver = 0;
    Form* laterStarts = nullptr;  // the form that accepts later starts
    // The desktop: what it was told last, every change of it, and the handlers it may call.
    DesktopPresence desktop;
    std::vector<DesktopPresence> desktopChanges;
    DesktopRequests desktopRequests;
    int awakeRequests = 0;  // times the screen was asked to stay awake (each change to keepAwake)
    // Runs inside every browser navigation; may throw to inject a fault into the caller.
    std::function<void(const std::string&)> onNavigateHook;
    std::function<void()> onMessageBox;  // runs while the box is "open"
    // What the system does when a component fails after the window showed; a test calls it as a
    // backend that loads its components late would.
    std::function<void()> lateComponentFailure;
    Size screenPixels{1280, 1024};
    // The free part of the screen; empty: the whole screen.
    Rect workAreaPixels{};
    Point cursor{0, 0};
    std::int64_t unixTimeAtStart = 1784026800;  // 2026-07-14 19:00 in Beijing
    int backgroundRuns = 0;  // pieces of quiet background work begun (RunQuietlyInBackground)
    std::filesystem::path programFolder{"."};
    std::filesystem::path userCatalogue;  // empty: the user has no list of their own

    struct Box {
        std::string text, caption, details;
    };
    // The answers the user gives, in turn: to the channel-list dialog (nothing: cancelled) and to
    // a question (true: "确定"). Asked with no answer left, the dialog is cancelled and the
    // question answered "取消".
    std::deque<std::optional<std::string>> channelListAnswers;
    std::deque<bool> confirmAnswers;
    std::vector<std::string> questions;
    std::vector<std::string> backgroundWork;  // captions of the work run
    // Runs inside the work, on its progress, as a user pressing "取消" there would.
    std::function<void(WorkProgress&)> duringWork;
    // Where the system takes a dropped or handed-over list; a test calls it as a drop would.
    std::function<void(const std::string&)> channelListReceiver;
    std::vector<Box> messageBoxes;
    std::vector<std::string> shellOpened;
    std::vector<std::string> diagnostics;
    std::vector<std::string> popups;  // names of menus popped up
    std::vector<std::string> log;     // everything the system changed, in order
    int systemMoves = 0;
    int captureReleases = 0;
    std::vector<Form*> realised;
    struct HotKey {
        Form* form;
        std::uint32_t modifiers, key;
    };
    std::map<std::int32_t, HotKey> hotKeys;

  private:
    void ControlChanged(Control& control, Prop what) override;
    void FormGeometryChanged(Form&) override;
    void FormVisibilityChanged(Form&) override;
    void FormStateChanged(Form&) override;
    void FormStyleChanged(Form&) override;
    void FormCaptionChanged(Form&) override;
    void TimerChanged(Timer& timer) override;

    TextBox* focused_ = nullptr;
    std::deque<std::function<void()>> queue_;
    std::int64_t now_ = 0;
    std::map<Timer*, std::int64_t> due_;
    struct Alarm {
        std::int64_t due;
        std::function<void()> ring;
    };
    std::map<std::pair<const void*, int>, Alarm> alarms_;
};

std::string Describe(const Control& control);

}  // namespace platform::headless

#include "platform/qt/qt_backend.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <QTranslator>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "catalogue/user_catalogue.h"
#include "platform/qt/channel_list_ui.h"
#include "platform/qt/deferred_load.h"
#include "platform/qt/desktop_bus.h"
#include "platform/qt/keys/hot_keys.h"
#include "platform/qt/player/deferred_player.h"
#include "platform/qt/qt_hosted.h"
#include "platform/qt/single_copy.h"
#include "platform/qt/trace.h"
#include "platform/qt/web/web_browser.h"
#include "platform/qt/window/artwork.h"
#include "platform/qt/window/control_access.h"
#include "platform/qt/window/form_window.h"
#include "platform/qt/window/pointer_watch.h"
#include "platform/qt/window/screen_units.h"

namespace platform::qt {

namespace {

// How far below the program's own priority quiet background work runs (nice steps).
constexpr int kQuietWorkNice = 10;

// The name of the desktop entry (data/linux/), without ".desktop".
constexpr const char* kDesktopId = LUMORA_DESKTOP_ID;  // from the build (cmake/Settings.cmake)

QString MenuText(const std::string& caption) {
    // '&' would mark a mnemonic; captions show it as it is.
    return QString::fromStdString(caption).replace(QLatin1Char('&'), QLatin1String("&&"));
}

void AddMenuItems(QMenu& target, MenuItem& source, std::map<QAction*, MenuItem*>& actions) {
    for (const auto& item : source.Items()) {
        if (!item->Visible()) continue;
        if (item->IsSeparator()) {
            target.addSeparator();
        } else if (!item->Items().empty()) {
            AddMenuItems(*target.addMenu(MenuText(item->Caption())), *item, actions);
        } else {
            QAction* action = target.addAction(MenuText(item->Caption()));
            action->setEnabled(item->Enabled());
            actions[action] = item.get();
        }
    }
}

class QtBackend final : public Backend {
  public:
    QtBackend(int& argc, char** argv) {
        // Before any thread starts: the player's decoder and demuxer threads would each get a
        // heap arena of their own, and memory freed in them after a channel switch rarely goes back
        // to the system, so the program grew by about 110 MB over 150 switches. Two arenas keep
        // it to about 15 MB, at no cost to playback or zapping that we could measure.
        mallopt(M_ARENA_MAX, 2);
        // The global hot key and the window manager's states are X11's: in a Wayland session the
        // program runs through XWayland.
        SetForThisProgram("QT_QPA_PLATFORM", "xcb");
        // Chromium refuses to run its sandbox as root; only then is it switched off.
        if (geteuid() == 0) {
            SetForThisProgram("QTWEBENGINE_DISABLE_SANDBOX", "1");
            std::fputs("lumora: running as root: the web engine's sandbox is switched off\n", stderr);
        }
        // The web view draws through Qt Quick. With Quick's OpenGL renderer it would make the whole
        // window an OpenGL composition, redone in full for every step of the ticker strip (a
        // quarter of a core under Mesa's software renderer, against 3 % with plain pixels).
        // Pages are drawn in software by the engine anyway on machines without a GPU.
        SetForThisProgram("QT_QUICK_BACKEND", "software");
        // Through shared memory, every repaint of the window comes back as a completion event from
        // the X server that wakes Qt's reader thread and then the main loop: with the ticker strip
        // stepping 50 times a second, idle CPU was 2.5 % of a core, and 1.8 to 1.9 % with the
        // pictures sent over the connection. An animated page cost the same either way.
        SetForThisProgram("QT_XCB_NO_MITSHM", "1");
        // The desktop finds the program's entry, and with it the icon and the name, by the window's
        // class (X11: both halves of WM_CLASS; the instance half is read from here) or app id.
        SetForThisProgram("RESOURCE_NAME", kDesktopId);
        // The web engine sets this variable when it starts, on the Qt thread, while the player's
        // threads may be reading the environment (FFmpeg looks up its proxy variables at every
        // open). Adding a variable can move the whole environment under such a reader, which then
        // crashes; replacing one that is already there cannot. So it is there from the start, with
        // the value the engine gives it.
        SetForThisProgram("force_s3tc_enable", "true");
        QCoreApplication::setApplicationName(QString::fromLatin1(kDesktopId));
        app_ = std::make_unique<QApplication>(argc, argv);
        QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopId));
        // Qt's own words (the buttons of a message box, a text field's menu) in the desktop's
        // language; the program's own texts are Chinese already.
        if (qtWords_.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(&qtWords_);
        }
        // The web engine reports its set-up on every start; keep standard error for what matters.
        if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES")) {
            QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
        }
        // Qt sets the locale from the environment; libmpv needs C number formatting.
        std::setlocale(LC_NUMERIC, "C");
        // The program ends only through EndProgram, never because a window closed.
        QApplication::setQuitOnLastWindowClosed(false);
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(PictureImage(Picture::ProgramIcon))));
        InstallControlAccessibility();
        // A channel list a file manager opened the program with (Qt took its own options out).
        const QStringList arguments = QCoreApplication::arguments();
        for (qsizetype i = 1; i < arguments.size() && startList_.isEmpty(); ++i) {
            if (!arguments[i].startsWith(QLatin1Char('-'))) startList_ = ChannelListOf(arguments[i]);
        }
        hotKeys_ = std::make_unique<HotKeys>();
        singleCopy_ = std::make_unique<SingleCopy>();
        pointer_ = std::make_unique<PointerWatch>();
        firstPaint_ = std::make_unique<FirstExposure>([this] {
            painted_ = true;
            for (auto& work : waitingWork_) StartWork(std::move(work));
            waitingWork_.clear();
        });
        QObject::connect(app_.get(), &QCoreApplication::aboutToQuit, [this] { hotKeys_->UnregisterAll(); });
    }

    ~QtBackend() override {
        singleCopy_.reset();
        hotKeys_.reset();
        windows_.clear();
    }

    void Realise(Form& form) override { windows_.push_back(std::make_unique<FormWindow>(form)); }

    std::unique_ptr<MediaPlayer> CreateMediaPlayer(Form&, std::string name) override {
        return CreateDeferredPlayer(std::move(name), ProgramFolder(), [this] { ComponentFailedLater(); });
    }

    std::unique_ptr<WebBrowser> CreateWebBrowser(Form&, std::string name) override {
        return CreateQtWebBrowser(std::move(name), ProgramFolder(), [this] { ComponentFailedLater(); });
    }

    void SetLateComponentFailure(std::function<void()> failed) override { lateFailure_ = std::move(failed); }

    void DoEvents() override { QCoreApplication::processEvents(); }

    int Run() override { return QApplication::exec(); }

    [[noreturn]] void EndProgram(int status) override {
        // The player's video output goes before the windows it draws into; then everything goes at
        // once. The web engine's helpers end when their pipe to this process closes. A start from
        // now on finds no copy and runs.
        singleCopy_->Release();
        for (const auto& window : windows_) window->TearDownHostedControls();
        hotKeys_->UnregisterAll();
        desktop_.reset();  // the screen may sleep again, whichever way the program ends
        std::fflush(nullptr);
        std::_Exit(status);
    }

    void MessageBox(std::string_view text, std::string_view caption) override {
        QMessageBox box(QMessageBox::NoIcon,
                        QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())),
                        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QMessageBox::Ok);
        box.exec();
    }

    void MessageBoxWithDetails(std::string_view text, std::string_view details,
                               std::string_view caption) override {
        BoxWithDetailsIn(TopWindow(), text, details, caption);
    }

    bool Confirm(std::string_view text, std::string_view caption) override {
        return ConfirmIn(TopWindow(), text, caption);
    }

    std::optional<std::string> AskForChannelList(Form& owner, std::string_view explanation) override {
        return AskForChannelListIn(WindowOf(owner), explanation);
    }

    void RunInBackground(Form& owner, BackgroundWork work) override {
        StartInBackground(WindowOf(owner), std::move(work));
    }

    void SetChannelListReceiver(std::function<void(const std::string& list)> receive) override {
        receiveList_ = std::move(receive);
        const auto take = [this](const QString& given) {
            const QString list = ChannelListOf(given);
            if (!list.isEmpty() && receiveList_) receiveList_(list.toStdString());
        };
        for (const auto& window : windows_) window->dropped = take;
        singleCopy_->DeliverLaterLists(take);
        // The list this start was given, once the window is up.
        if (!startList_.isEmpty()) {
            QTimer::singleShot(0, app_.get(), [take, list = std::exchange(startList_, {})] { take(list); });
        }
    }

    void ShellOpen(std::string_view target) override {
        QProcess opener;
        opener.setProgram(QStringLiteral("xdg-open"));
        // An argument, never a command line: the address cannot become a command.
        opener.setArguments({QString::fromUtf8(target.data(), static_cast<qsizetype>(target.size()))});
        // The desktop's programs get the environment this program was given, not its own settings.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : ownSettings_) environment.remove(QString::fromLatin1(name));
        opener.setProcessEnvironment(environment);
        opener.startDetached();
    }

    void DiagnosticLine(std::string_view line) override {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
        std::fflush(stderr);
    }

    bool RegisterHotKey(Form& form, std::int32_t id, std::uint32_t modifiers,
                        std::uint32_t virtualKey) override {
        return hotKeys_->Register(form, id, modifiers, virtualKey);
    }

    bool UnregisterHotKey(Form& form, std::int32_t id) override { return hotKeys_->Unregister(form, id); }

    bool HandStartToRunningCopy() override { return singleCopy_->HandToRunningCopy(startList_); }

    void AcceptLaterStarts(Form& form) override {
        singleCopy_->DeliverLaterStarts([this, &form] {
            form.SendMessage(WM_STARTEDAGAIN, 0, 0);
            // The window the program showed (or kept shown) comes to the front.
            if (FormWindow* window = WindowOf(form); window && form.Visible()) {
                window->raise();
                window->activateWindow();
            }
        });
    }

    void BeginSystemMove(Form& form) override {
        if (FormWindow* window = WindowOf(form)) window->BeginSystemMove();
    }

    bool ReleaseCapture() override {
        if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
        return true;
    }

    void PopupMenu(Form& owner, MenuItem& menu) override {
        QMenu popup(WindowOf(owner));
        popup.setSeparatorsCollapsible(false);
        std::map<QAction*, MenuItem*> actions;
        AddMenuItems(popup, menu, actions);
        QAction* chosen = popup.exec(QCursor::pos());
        // The command runs once the menu is gone.
        if (chosen) actions.at(chosen)->RaiseClick();
    }

    Rect WorkAreaTwips(const Form& form) override { return AvailableAreaTwips(WindowOf(form)); }

    Point CursorPos() override { return pointer_->Position(); }

    Point ScreenToClient(const Form& form, Point screen) override {
        if (FormWindow* window = WindowOf(form)) return MapFromScreen(window->ClientArea(), screen);
        return {screen.x - ToPixels(form.Left()), screen.y - ToPixels(form.Top())};
    }

    void SetDesktopRequests(DesktopRequests requests) override { Desktop().SetRequests(std::move(requests)); }
    void SetDesktopPresence(const DesktopPresence& presence) override { Desktop().SetPresence(presence); }

    void RunQuietlyInBackground(std::function<BackgroundDone()> work) override {
        if (painted_) {
            StartWork(std::move(work));
        } else {
            waitingWork_.push_back(std::move(work));
        }
    }

    std::int64_t UnixTime() override { return static_cast<std::int64_t>(std::time(nullptr)); }

    std::filesystem::path ProgramFolder() override { return RunningProgramFolder(); }

    std::filesystem::path UserCatalogueFile() override { return lumora::UserCatalogueFile(); }

  private:
    // A thread of its own, detached: the program ends with _Exit, which takes the thread along
    // whatever it is doing, and nothing of it is written anywhere. Traced: how long the work took,
    // the longest the event loop waited meanwhile, and how long its result held the Qt thread.
    static void StartWork(std::function<BackgroundDone()> work) {
        // Made and deleted on the Qt thread (its timer is that thread's), whichever thread lets go
        // of the calls that carry it last.
        LoopWatch* const watch = TraceEnabled() ? new LoopWatch : nullptr;
        if (watch) TracePlayer("background work begins");
        std::thread([work = std::move(work), watch] {
            // Quiet work is never waited for: on a machine of few cores it gives way to the
            // user-interface thread and the player's, which a parse running at their priority
            // held off for 20-30 ms now and then.
            setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kQuietWorkNice);
            const auto began = std::chrono::steady_clock::now();
            BackgroundDone done = work();
            const double workMs = MsSince(began);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [done = std::move(done), watch, workMs] {
                    const auto handed = std::chrono::steady_clock::now();
                    if (done) done();
                    if (watch) {
                        TracePlayer("background work " + std::to_string(workMs) +
                                    " ms, longest event-loop wait " + std::to_string(watch->LongestMs()) +
                                    " ms, result " + std::to_string(MsSince(handed)) + " ms");
                        delete watch;
                    }
                },
                Qt::QueuedConnection);
        }).detach();
    }

    static double MsSince(std::chrono::steady_clock::time_point then) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - then).count();
    }

    // Ticks every millisecond on the Qt thread and keeps the longest time between two ticks: how long
    // the user-interface thread could not answer.
    class LoopWatch {
      public:
        LoopWatch() {
            timer_.setTimerType(Qt::PreciseTimer);
            QObject::connect(&timer_, &QTimer::timeout, [this] {
                const auto now = std::chrono::steady_clock::now();
                const double waited = std::chrono::duration<double, std::milli>(now - last_).count();
                longest_ = std::max(longest_, waited);
                last_ = now;
                // Each wait a user would feel, with its time, so a benchmark can tell whose it was.
                if (waited > kFeltMs) TracePlayer("event-loop stall " + std::to_string(waited) + " ms");
            });
            timer_.start(1);
        }
        double LongestMs() const { return longest_; }

      private:
        static constexpr double kFeltMs = 16;  // a frame at 60 Hz
        QTimer timer_;
        std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
        double longest_ = 0;
    };

    // The player or the web engine, loaded once the window is there, did not come up: what the
    // user is told, and whether the program goes on, is the system's to say.
    void ComponentFailedLater() {
        if (lateFailure_) lateFailure_();
    }

    // Sets a variable of the environment unless the user set it; children do not inherit it.
    void SetForThisProgram(const char* name, const char* value) {
        if (qEnvironmentVariableIsSet(name)) return;
        qputenv(name, value);
        ownSettings_.push_back(name);
    }

    DesktopBus& Desktop() {
        if (!desktop_) desktop_ = std::make_unique<DesktopBus>();
        return *desktop_;
    }

    // The window a box belongs over: the first form's, the main window.
    QWidget* TopWindow() const { return windows_.empty() ? nullptr : windows_.front().get(); }

    FormWindow* WindowOf(const Form& form) const {
        for (const auto& window : windows_) {
            if (&window->form() == &form) return window.get();
        }
        return nullptr;
    }

    std::vector<const char*> ownSettings_;
    QString startList_;  // a channel list given on the command line
    std::function<void(const std::string&)> receiveList_;
    std::function<void()> lateFailure_;
    std::unique_ptr<QApplication> app_;
    std::unique_ptr<HotKeys> hotKeys_;
    std::unique_ptr<DesktopBus> desktop_;
    std::unique_ptr<SingleCopy> singleCopy_;
    QTranslator qtWords_;
    std::unique_ptr<PointerWatch> pointer_;
    std::vector<std::unique_ptr<FormWindow>> windows_;
    std::unique_ptr<FirstExposure> firstPaint_;
    bool painted_ = false;
    std::vector<std::function<BackgroundDone()>> waitingWork_;
};

}  // namespace

std::unique_ptr<Backend> CreateBackend(int& argc, char** argv) {
    return std::make_unique<QtBackend>(argc, argv);
}

}  // namespace platform::qt

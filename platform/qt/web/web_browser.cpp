#include "platform/qt/web/web_browser.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string_view>

#include "platform/backend.h"
#include "platform/qt/deferred_load.h"
#include "platform/qt/qt_hosted.h"
#include "platform/qt/trace.h"
#include "platform/qt/web/own_files.h"
#include "platform/qt/web/web_engine.h"

namespace platform::qt {

namespace {

// The program's own pages, in the program's folder.
constexpr const char* kSiteFolder = "site";

// The helper process does the browser's work; without it the view would stay empty forever.
bool HelperProcessPresent() {
    QString path = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    if (path.isEmpty()) {
        path =
            QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/QtWebEngineProcess");
    }
    const QFileInfo helper(path);
    return helper.isFile() && helper.isExecutable();
}

// The engine, loaded after the application exists, warns that it would like an application-wide
// OpenGL context asked for before. It draws its pages in software without it, as it did here with
// it, and asking for it would load the OpenGL driver before the first window: the warning goes.
QtMessageHandler previousHandler = nullptr;

void DropLateLoadWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("Qt WebEngine seems to be initialized from a plugin"))) return;
    if (previousHandler) {
        previousHandler(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(message));
    }
}

class QtWebBrowser final : public WebBrowser, public QtHosted {
  public:
    QtWebBrowser(std::string name, std::filesystem::path ownFolder, std::function<void()> engineFailed)
        : WebBrowser(std::move(name)),
          ownFolder_(std::move(ownFolder)),
          // The media player, loaded at the same moment, goes first.
          plugin_(new Frame(this), ownFolder_, {kWebEnginePluginFile, kWebEngineEntry},
                  DeferredPlugin::Turn::AfterOthers,
                  {.beforeLoad = [] { previousHandler = qInstallMessageHandler(DropLateLoadWarning); },
                   .create = [this](void* entry) { return CreateEngine(entry); },
                   .ready = [this] { EngineReady(); },
                   .failed = std::move(engineFailed)}) {}

    // The engine's view goes before the engine; the window that hosts the frame may have deleted
    // it (and the view in it) already. The engine's library stays loaded until the process ends.
    ~QtWebBrowser() override { engine_.reset(); }

    QtWebBrowser(const QtWebBrowser&) = delete;
    QtWebBrowser& operator=(const QtWebBrowser&) = delete;

    // An address the browser may not show changes nothing: the page shown stays.
    void Navigate(const std::string& address) override {
        const QUrl url = BrowserAddress(address, ownFolder_ / kSiteFolder);
        if (url.isEmpty()) {
            if (TraceEnabled()) {
                std::fprintf(stderr, "browser: refused %s\n",
                             QUrl::fromUserInput(QString::fromStdString(address)).toEncoded().constData());
                std::fflush(stderr);
            }
            return;
        }
        blank_ = address.empty();
        address_ = url;
        if (engine_) engine_->Load(address_);
        ScheduleDiscard();
    }

    // Kept here too: a page muted before the engine is up is muted when it comes.
    bool AudioMuted() const override { return engine_ ? engine_->AudioMuted() : muted_; }

    void SetAudioMuted(bool muted) override {
        muted_ = muted;
        if (engine_) engine_->SetAudioMuted(muted);
        // The tests read the page's state back from here, as the engine holds it once it is up.
        if (TraceEnabled()) {
            std::fprintf(stderr, "browser: audio %s\n", AudioMuted() ? "muted" : "on");
            std::fflush(stderr);
        }
    }

    QWidget* HostWidget() override { return plugin_.Frame(); }

  private:
    // The frame the view goes into; it tells the control when it is shown or hidden.
    class Frame final : public QWidget {
      public:
        explicit Frame(QtWebBrowser* owner) : owner_(owner) {}

      protected:
        void hideEvent(QHideEvent*) override { owner_->ScheduleDiscard(); }

      private:
        QtWebBrowser* owner_;
    };

    QWidget* CreateEngine(void* entry) {
        WebEngineView* view = nullptr;
        if (auto create = reinterpret_cast<CreateWebEngineViewFunction>(entry))
            view = create((ownFolder_ / kSiteFolder).c_str());
        qInstallMessageHandler(previousHandler);
        if (view == nullptr) return nullptr;
        engine_.reset(view);
        return view->Widget();
    }

    void EngineReady() {
        if (muted_) engine_->SetAudioMuted(true);
        if (!address_.isEmpty()) engine_->Load(address_);
        ScheduleDiscard();
    }

    // While a blank page sits behind something else, its page process holds memory for nothing:
    // the engine may drop the page, once the view knows it is hidden. Any address brings it back.
    void ScheduleDiscard() {
        QWidget* const frame = plugin_.Frame();
        if (!engine_ || !blank_ || frame == nullptr) return;
        QTimer::singleShot(0, frame, [this, frame] {
            if (engine_ && blank_ && !frame->isVisible()) engine_->SetDiscarded(true);
        });
    }

    std::filesystem::path ownFolder_;
    DeferredPlugin plugin_;
    std::unique_ptr<WebEngineView> engine_;
    QUrl address_;
    bool blank_ = false;
    bool muted_ = false;
};

}  // namespace

std::unique_ptr<WebBrowser> CreateQtWebBrowser(std::string name, const std::filesystem::path& ownFolder,
                                               std::function<void()> engineFailed) {
    if (!HelperProcessPresent()) throw ControlCreationError("the web engine's helper process is missing");
    if (!PluginPresent(ownFolder, kWebEnginePluginFile)) {
        throw ControlCreationError("the web engine's library is missing");
    }
    return std::make_unique<QtWebBrowser>(std::move(name), ownFolder, std::move(engineFailed));
}

}  // namespace platform::qt

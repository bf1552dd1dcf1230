#include "platform/qt/web/web_browser.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLayout>
#include <QLibraryInfo>
#include <QPointer>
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
#include "platform/qt/web/native_page.h"
#include "platform/qt/web/native_view.h"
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

void TraceShown(const char* what, const QUrl& url) {
    if (!TraceEnabled()) return;
    std::fprintf(stderr, "browser: %s %s\n", what, url.toEncoded().constData());
    std::fflush(stderr);
}

// The notice page and the blank page are drawn without the engine (native_view.h); any other
// page, and a link followed from the notice page, is the engine's, which is loaded the first time
// one is shown. Whenever the notice page or a blank page is in front, the engine has nothing to
// do: its page is emptied and, out of sight, discarded.
class QtWebBrowser final : public WebBrowser, public QtHosted {
  public:
    QtWebBrowser(std::string name, std::filesystem::path ownFolder, std::function<void()> engineFailed)
        : WebBrowser(std::move(name)),
          ownFolder_(std::move(ownFolder)),
          siteFolder_(ownFolder_ / kSiteFolder),
          // The media player, loaded at the same moment, goes first.
          plugin_(new Frame(this), ownFolder_, {kWebEnginePluginFile, kWebEngineEntry},
                  DeferredPlugin::Turn::AfterOthers,
                  {.beforeLoad = [] { previousHandler = qInstallMessageHandler(DropLateLoadWarning); },
                   .create = [this](void* entry) { return CreateEngine(entry); },
                   .ready = [this] { EngineReady(); },
                   .failed = std::move(engineFailed)},
                  DeferredPlugin::Need::WhenAsked),
          firstPicture_(std::make_unique<FirstExposure>([this] { Exposed(); })) {}

    // The engine's view goes before the engine; the window that hosts the frame may have deleted
    // it (and the view in it) already. The engine's library stays loaded until the process ends.
    ~QtWebBrowser() override { engine_.reset(); }

    QtWebBrowser(const QtWebBrowser&) = delete;
    QtWebBrowser& operator=(const QtWebBrowser&) = delete;

    // An address the browser may not show changes nothing: the page shown stays.
    void Navigate(const std::string& address) override {
        const QUrl url = BrowserAddress(address, siteFolder_);
        if (url.isEmpty()) {
            TraceShown("refused", QUrl::fromUserInput(QString::fromStdString(address)));
            return;
        }
        Open(url);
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
    // The frame the views go into; it tells the control when it is shown or hidden.
    class Frame final : public QWidget {
      public:
        explicit Frame(QtWebBrowser* owner) : owner_(owner) {}

      protected:
        void hideEvent(QHideEvent*) override { owner_->ScheduleDiscard(); }

      private:
        QtWebBrowser* owner_;
    };

    static bool IsBlank(const QUrl& url) {
        return url.scheme() == QLatin1String("about") && url.path() == QLatin1String("blank");
    }

    // An address the browser may show, from the program or from a link in the notice page.
    void Open(const QUrl& url) {
        if (!MayShow(url)) {
            TraceShown("refused", url);
            return;
        }
        address_ = url;
        // Until the window has been on the screen, the page waits: making the view, reading the page
        // and laying it out held the window back by some tens of milliseconds. The engine waits
        // for the window anyway.
        if (firstPicture_) {
            if (!IsNativePage(url, siteFolder_) && !IsBlank(url)) plugin_.Ask();
            return;
        }
        NativePageView* const native = IsNativePage(url, siteFolder_) || IsBlank(url) ? Native() : nullptr;
        if (native != nullptr && IsNativePage(url, siteFolder_) && native->Show(url)) {
            ShowNative();
            TraceShown("loaded", url);
        } else if (native != nullptr && IsBlank(url)) {
            // A blank page needs no engine: a channel that plays clears the page this way.
            native->Clear();
            ShowNative();
        } else if (engine_) {
            ShowEngine();
        } else {
            // The notice page stays in front until the engine, loaded now, shows what was asked.
            plugin_.Ask();
        }
        ScheduleDiscard();
    }

    void Exposed() {
        firstPicture_.release()->deleteLater();  // this runs inside its call
        if (!address_.isEmpty()) Open(address_);
    }

    // Null once the window has deleted the frame (the program is ending).
    NativePageView* Native() {
        QWidget* const frame = plugin_.Frame();
        if (native_.isNull() && frame != nullptr) {
            native_ = new NativePageView(siteFolder_, [this](const QUrl& url) { Open(url); });
            frame->layout()->addWidget(native_);
        }
        return native_.data();
    }

    void ShowNative() {
        if (NativePageView* native = Native()) native->show();
        if (!engine_) return;
        if (QWidget* view = engine_->Widget()) view->hide();
        EngineHolds(QUrl(QStringLiteral("about:blank")));
    }

    void ShowEngine() {
        EngineHolds(address_);
        if (QWidget* view = engine_->Widget()) view->show();
        if (!native_.isNull()) {
            native_->hide();
            native_->Clear();
        }
    }

    void EngineHolds(const QUrl& url) {
        // A page emptied and discarded stays so until something else is shown.
        if (IsBlank(url) && IsBlank(engineAddress_)) return;
        engineAddress_ = url;
        engine_->Load(url);
    }

    QWidget* CreateEngine(void* entry) {
        WebEngineView* view = nullptr;
        if (auto create = reinterpret_cast<CreateWebEngineViewFunction>(entry))
            view = create(siteFolder_.c_str());
        qInstallMessageHandler(previousHandler);
        if (view == nullptr) return nullptr;
        engine_.reset(view);
        // Out of sight until it has something to show.
        view->Widget()->hide();
        return view->Widget();
    }

    void EngineReady() {
        if (muted_) engine_->SetAudioMuted(true);
        // What was asked for while the engine loaded, unless the native view shows it already (the
        // notice page or a blank page, asked for since).
        if (IsBlank(address_) || (!native_.isNull() && native_->Address() == address_)) {
            ShowNative();
        } else {
            ShowEngine();
        }
        ScheduleDiscard();
    }

    // While the engine's view is out of sight with an empty page in it, its page process holds
    // memory for nothing: the engine may drop the page, once the view knows it is hidden. Any
    // address brings it back.
    void ScheduleDiscard() {
        QWidget* const frame = plugin_.Frame();
        if (!engine_ || frame == nullptr) return;
        QTimer::singleShot(0, frame, [this] {
            QWidget* const view = engine_ ? engine_->Widget() : nullptr;
            if (view && IsBlank(engineAddress_) && !view->isVisible()) engine_->SetDiscarded(true);
        });
    }

    std::filesystem::path ownFolder_;
    std::filesystem::path siteFolder_;
    DeferredPlugin plugin_;
    QPointer<NativePageView> native_;  // in the frame, once a window of the program was on the screen
    std::unique_ptr<WebEngineView> engine_;
    QUrl address_;        // what the browser shows, or shows next once the engine is there
    QUrl engineAddress_;  // what the engine was last given
    bool muted_ = false;
    std::unique_ptr<FirstExposure> firstPicture_;  // until a window of the program was on the screen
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

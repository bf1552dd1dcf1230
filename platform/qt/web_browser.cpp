#include "platform/qt/web_browser.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <new>

#include "platform/backend.h"
#include "platform/qt/qt_hosted.h"
#include "platform/qt/web_engine.h"

namespace platform::qt {

namespace {

// If no window of the program is exposed by then, the engine is loaded anyway.
constexpr int kLoadAtTheLatestMs = 3000;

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

std::filesystem::path EngineLibrary(const std::filesystem::path& ownFolder) {
    return ownFolder / kWebEnginePluginFolder / kWebEnginePluginFile;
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

// Calls back once, on the first exposure of any window of the program, after that window's first
// picture: what loads then does not hold up the window's appearance.
class FirstExposure final : public QObject {
  public:
    explicit FirstExposure(std::function<void()> then) : then_(std::move(then)) {
        QCoreApplication::instance()->installEventFilter(this);
        QTimer::singleShot(kLoadAtTheLatestMs, this, [this] { Fire(); });
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && watched->isWindowType() &&
            static_cast<QWindow*>(watched)->isExposed()) {
            // The window paints in answer to this event; the call comes after it.
            QTimer::singleShot(0, this, [this] { Fire(); });
        }
        return false;
    }

  private:
    void Fire() {
        if (!then_) return;
        QCoreApplication::instance()->removeEventFilter(this);
        std::function<void()> then = std::move(then_);
        then_ = nullptr;
        then();
    }

    std::function<void()> then_;
};

class QtWebBrowser final : public WebBrowser, public QtHosted {
  public:
    QtWebBrowser(std::string name, std::filesystem::path ownFolder, std::function<void()> engineFailed)
        : WebBrowser(std::move(name)),
          ownFolder_(std::move(ownFolder)),
          engineFailed_(std::move(engineFailed)),
          frame_(new Frame(this)),
          starter_(std::make_unique<FirstExposure>([this] { StartEngine(); })) {
        auto* layout = new QVBoxLayout(frame_);
        layout->setContentsMargins(0, 0, 0, 0);
    }

    // The engine's view goes before the engine; the window that hosts the frame may have deleted
    // it (and the view in it) already. The engine's library stays loaded until the process ends.
    ~QtWebBrowser() override {
        engine_.reset();
        delete frame_.data();
    }

    QtWebBrowser(const QtWebBrowser&) = delete;
    QtWebBrowser& operator=(const QtWebBrowser&) = delete;

    void Navigate(const std::string& address) override {
        blank_ = address.empty();
        address_ = blank_ ? QUrl(QStringLiteral("about:blank"))
                          : QUrl::fromUserInput(QString::fromStdString(address));
        if (engine_) engine_->Load(address_);
        ScheduleDiscard();
    }

    QWidget* HostWidget() override { return frame_; }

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

    void StartEngine() {
        if (starter_) starter_.release()->deleteLater();  // this runs inside its call
        Frame* const frame = frame_.data();
        if (engine_ || frame == nullptr) return;
        const std::filesystem::path library = EngineLibrary(ownFolder_);
        WebEngineView* view = nullptr;
        previousHandler = qInstallMessageHandler(DropLateLoadWarning);
        // Never closed: the engine's library cannot be unloaded from a running program.
        if (void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            if (auto create = reinterpret_cast<CreateWebEngineViewFunction>(dlsym(handle, kWebEngineEntry))) {
                view = create(ownFolder_.c_str());
            }
        } else {
            std::fprintf(stderr, "lumora: the web engine did not load: %s\n", dlerror());
        }
        qInstallMessageHandler(previousHandler);
        if (!view) {
            if (engineFailed_) engineFailed_();
            return;
        }
        engine_.reset(view);
        frame->layout()->addWidget(view->Widget());
        if (!address_.isEmpty()) engine_->Load(address_);
        ScheduleDiscard();
    }

    // While a blank page sits behind something else, its page process holds memory for nothing:
    // the engine may drop the page, once the view knows it is hidden. Any address brings it back.
    void ScheduleDiscard() {
        Frame* const frame = frame_.data();
        if (!engine_ || !blank_ || frame == nullptr) return;
        QTimer::singleShot(0, frame, [this, frame] {
            if (engine_ && blank_ && !frame->isVisible()) engine_->SetDiscarded(true);
        });
    }

    std::filesystem::path ownFolder_;
    std::function<void()> engineFailed_;
    QPointer<Frame> frame_;
    std::unique_ptr<FirstExposure> starter_;
    std::unique_ptr<WebEngineView> engine_;
    QUrl address_;
    bool blank_ = false;
};

}  // namespace

std::unique_ptr<WebBrowser> CreateQtWebBrowser(std::string name, const std::filesystem::path& ownFolder,
                                               std::function<void()> engineFailed) {
    if (!HelperProcessPresent()) throw ControlCreationError("the web engine's helper process is missing");
    if (!QFileInfo(QString::fromStdString(EngineLibrary(ownFolder).string())).isReadable()) {
        throw ControlCreationError("the web engine's library is missing");
    }
    return std::make_unique<QtWebBrowser>(std::move(name), ownFolder, std::move(engineFailed));
}

}  // namespace platform::qt

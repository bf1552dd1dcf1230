#include <QFile>
#include <QPointer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <type_traits>

#include "platform/qt/trace.h"
#include "platform/qt/web/own_files.h"
#include "platform/qt/web/web_engine.h"

namespace platform::qt {

namespace {

void TraceRefused(const QUrl& url) {
    if (!TraceEnabled()) return;
    std::fprintf(stderr, "browser: refused %s\n", url.toEncoded().constData());
    std::fflush(stderr);
}

// The engine learns the schemes it serves once, when it starts: before the first profile.
void RegisterOwnScheme() {
    static const bool registered = [] {
        QWebEngineUrlScheme scheme(kOwnPageScheme);
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
        // Secure like https. Not a local scheme: the engine would treat the pages as local files,
        // which load none of their own files unless every page may read any local file.
        scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
        QWebEngineUrlScheme::registerScheme(scheme);
        return true;
    }();
    static_cast<void>(registered);
}

QByteArray MimeTypeOf(const std::filesystem::path& file) {
    static constexpr struct {
        const char* extension;
        const char* type;
    } kTypes[] = {
        {".htm", "text/html"},      {".html", "text/html"},        {".css", "text/css"},
        {".js", "text/javascript"}, {".json", "application/json"}, {".txt", "text/plain"},
        {".png", "image/png"},      {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},      {".svg", "image/svg+xml"},     {".ico", "image/x-icon"},
        {".webp", "image/webp"},    {".mp4", "video/mp4"},         {".mp3", "audio/mpeg"},
        {".wav", "audio/wav"},      {".ogg", "audio/ogg"},         {".woff2", "font/woff2"},
    };
    std::string extension = file.extension().string();
    for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (const auto& known : kTypes) {
        if (extension == known.extension) return known.type;
    }
    return "application/octet-stream";
}

// Serves the program's own pages: regular files inside the site folder, nothing else.
class OwnPages final : public QWebEngineUrlSchemeHandler {
  public:
    OwnPages(std::filesystem::path siteFolder, QObject* parent)
        : QWebEngineUrlSchemeHandler(parent), siteFolder_(std::move(siteFolder)) {}

    void requestStarted(QWebEngineUrlRequestJob* job) override {
        if (job->requestMethod() != "GET") {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        const std::filesystem::path file = OwnPageFile(job->requestUrl(), siteFolder_);
        if (file.empty()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        // The job owns the file and closes it when the engine is done with it.
        auto* device = new QFile(QString::fromStdString(file.string()), job);
        if (!device->open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::RequestFailed);
            return;
        }
        job->reply(MimeTypeOf(file), device);
    }

  private:
    std::filesystem::path siteFolder_;
};

// A page that may show itself and follow its links, and nothing more.
class UntrustedPage final : public QWebEnginePage {
  public:
    UntrustedPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl& origin, Feature feature) {
                    setFeaturePermission(origin, feature, PermissionDeniedByUser);
                });
        connect(this, &QWebEnginePage::fullScreenRequested, this,
                [](QWebEngineFullScreenRequest request) { request.reject(); });
        connect(this, &QWebEnginePage::quotaRequested, this,
                [](QWebEngineQuotaRequest request) { request.reject(); });
        connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
                [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
        connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
                [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
        // A link meant for a new window opens here, in the frame, if the frame may show it.
        connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
            const QUrl url = request.requestedUrl();
            if (MayShow(url)) {
                setUrl(url);
            } else {
                TraceRefused(url);
            }
        });
    }

  protected:
    // Every navigation, of the whole view or of an inline frame, by a link, a script, a form or a
    // redirect: anything else would go to the desktop's handler for its scheme.
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        if (MayShow(url)) return true;
        TraceRefused(url);
        return false;
    }

    // No dialogs of the page's own: they would be windows outside the frame.
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }
    QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override { return {}; }
};

class EngineView final : public WebEngineView {
  public:
    explicit EngineView(const std::filesystem::path& siteFolder)
        : profile_(std::make_unique<QWebEngineProfile>()), view_(new QWebEngineView) {
        // A profile without a storage name is off the record: nothing of a page stays on disk.
        profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        QObject::connect(profile_.get(), &QWebEngineProfile::downloadRequested,
                         [](QWebEngineDownloadRequest* download) { download->cancel(); });

        profile_->installUrlSchemeHandler(kOwnPageScheme, new OwnPages(siteFolder, profile_.get()));

        QWebEngineSettings* settings = profile_->settings();
        // No page reads a local file; the own pages are served from their scheme instead.
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
        settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
        settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
        settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
        settings->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
        settings->setAttribute(QWebEngineSettings::AllowWindowActivationFromJavaScript, false);
        settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
        // A link of a scheme the engine does not serve itself goes nowhere, never to the desktop.
        settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);

        view_->setPage(new UntrustedPage(profile_.get(), view_));
        if (TraceEnabled()) {
            QObject::connect(view_->page(), &QWebEnginePage::loadFinished, view_,
                             [view = view_.data()](bool ok) {
                                 std::fprintf(stderr, "browser: %s %s\n", ok ? "loaded" : "failed",
                                              view->url().toEncoded().constData());
                                 std::fflush(stderr);
                             });
        }
        view_->setContextMenuPolicy(Qt::NoContextMenu);
        view_->setAcceptDrops(false);
    }

    // The view (and the page it owns) must go before the profile. The window that hosts the
    // view may have deleted it already.
    ~EngineView() override { delete view_.data(); }

    EngineView(const EngineView&) = delete;
    EngineView& operator=(const EngineView&) = delete;

    QWidget* Widget() override { return view_; }

    // The engine runs a javascript: address given here in the page shown, without asking the page.
    void Load(const QUrl& url) override {
        if (!view_) return;
        if (!MayShow(url)) {
            TraceRefused(url);
            return;
        }
        SetDiscarded(false);
        view_->setUrl(url);
    }

    bool AudioMuted() const override { return view_ ? view_->page()->isAudioMuted() : muted_; }

    void SetAudioMuted(bool muted) override {
        muted_ = muted;
        if (view_) view_->page()->setAudioMuted(muted);
    }

    void SetDiscarded(bool discarded) override {
        if (!view_) return;
        QWebEnginePage* page = view_->page();
        using State = QWebEnginePage::LifecycleState;
        const State wanted = discarded ? State::Discarded : State::Active;
        // The engine refuses to discard a page that is on the screen.
        if (page->lifecycleState() == wanted || (discarded && page->isVisible())) return;
        page->setLifecycleState(wanted);
        // The engine may make the page's contents anew when it comes back; the sound stays as set.
        if (!discarded) page->setAudioMuted(muted_);
    }

  private:
    std::unique_ptr<QWebEngineProfile> profile_;
    QPointer<QWebEngineView> view_;
    bool muted_ = false;
};

}  // namespace
}  // namespace platform::qt

// The library's one entry point, looked up by name: see web_engine.h.
extern "C" __attribute__((visibility("default"))) platform::qt::WebEngineView* lumora_create_web_engine_view(
    const char* siteFolder) {
    try {
        platform::qt::RegisterOwnScheme();
        return new platform::qt::EngineView(std::filesystem::path(siteFolder ? siteFolder : ""));
    } catch (const std::exception&) {
        return nullptr;
    }
}
static_assert(
    std::is_same_v<decltype(&lumora_create_web_engine_view), platform::qt::CreateWebEngineViewFunction>);

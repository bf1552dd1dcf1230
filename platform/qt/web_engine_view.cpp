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
#include <QWebEngineView>
#include <filesystem>
#include <memory>
#include <new>
#include <type_traits>

#include "platform/qt/web_browser.h"
#include "platform/qt/web_engine.h"

namespace platform::qt {

namespace {

// A page that may show itself and follow its links, and nothing more.
class UntrustedPage final : public QWebEnginePage {
  public:
    UntrustedPage(QWebEngineProfile* profile, std::filesystem::path ownFolder, QObject* parent)
        : QWebEnginePage(profile, parent), ownFolder_(std::move(ownFolder)) {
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
        // A link meant for a new window opens here, in the frame, if it is a page of the web.
        connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
            const QUrl url = request.requestedUrl();
            if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) setUrl(url);
        });
    }

  protected:
    // Each document that fills the view decides, by where it comes from, whether local files are
    // open to it: only the program's own pages, which are made of several files, need that.
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        if (isMainFrame) {
            settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls,
                                     IsFileInside(url, ownFolder_));
        }
        return true;
    }

    // No dialogs of the page's own: they would be windows outside the frame.
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }
    QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override { return {}; }

  private:
    std::filesystem::path ownFolder_;
};

class EngineView final : public WebEngineView {
  public:
    explicit EngineView(const std::filesystem::path& ownFolder)
        : profile_(std::make_unique<QWebEngineProfile>()), view_(new QWebEngineView) {
        // A profile without a storage name is off the record: nothing of a page stays on disk.
        profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        QObject::connect(profile_.get(), &QWebEngineProfile::downloadRequested,
                         [](QWebEngineDownloadRequest* download) { download->cancel(); });

        QWebEngineSettings* settings = profile_->settings();
        // A local page calls no server; which local page may read files is decided per page.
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

        view_->setPage(new UntrustedPage(profile_.get(), ownFolder, view_));
        view_->setContextMenuPolicy(Qt::NoContextMenu);
        view_->setAcceptDrops(false);
    }

    // The view (and the page it owns) must go before the profile. The window that hosts the
    // view may have deleted it already.
    ~EngineView() override { delete view_.data(); }

    EngineView(const EngineView&) = delete;
    EngineView& operator=(const EngineView&) = delete;

    QWidget* Widget() override { return view_; }

    void Load(const QUrl& url) override {
        if (!view_) return;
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
    const char* ownFolder) {
    try {
        return new platform::qt::EngineView(std::filesystem::path(ownFolder ? ownFolder : ""));
    } catch (const std::exception&) {
        return nullptr;
    }
}
static_assert(
    std::is_same_v<decltype(&lumora_create_web_engine_view), platform::qt::CreateWebEngineViewFunction>);

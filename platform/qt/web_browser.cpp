#include "platform/qt/web_browser.h"

#include <QFileInfo>
#include <QLibraryInfo>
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
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string_view>

#include "platform/backend.h"
#include "platform/qt/qt_hosted.h"

namespace platform::qt {

namespace {

bool TraceEnabled() {
    static const bool enabled = [] {
        const char* value = std::getenv("LUMORA_PLAYER_TRACE");
        return value && std::string_view(value) == "1";
    }();
    return enabled;
}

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

class QtWebBrowser final : public WebBrowser, public QtHosted {
  public:
    QtWebBrowser(std::string name, const std::filesystem::path& ownFolder)
        : WebBrowser(std::move(name)),
          profile_(std::make_unique<QWebEngineProfile>()),
          view_(new QWebEngineView) {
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
    ~QtWebBrowser() override { delete view_.data(); }

    void Navigate(const std::string& address) override {
        if (address.empty()) {
            view_->setUrl(QUrl(QStringLiteral("about:blank")));
        } else {
            view_->setUrl(QUrl::fromUserInput(QString::fromStdString(address)));
        }
    }

    bool AudioMuted() const override { return view_ && view_->page()->isAudioMuted(); }

    void SetAudioMuted(bool muted) override {
        if (!view_) return;
        view_->page()->setAudioMuted(muted);
        // The tests read the page's state back from here, as the engine holds it.
        if (TraceEnabled()) {
            std::fprintf(stderr, "browser: audio %s\n", view_->page()->isAudioMuted() ? "muted" : "on");
            std::fflush(stderr);
        }
    }

    QWidget* HostWidget() override { return view_; }

  private:
    std::unique_ptr<QWebEngineProfile> profile_;
    QPointer<QWebEngineView> view_;
};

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

}  // namespace

bool IsFileInside(const QUrl& url, const std::filesystem::path& folder) {
    if (!url.isLocalFile() || folder.empty()) return false;
    std::error_code error;
    const std::filesystem::path file =
        std::filesystem::weakly_canonical(std::filesystem::path(url.toLocalFile().toStdString()), error);
    if (error) return false;
    const std::filesystem::path base = std::filesystem::weakly_canonical(folder, error);
    if (error) return false;
    const auto [baseEnd, fileAt] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
    return baseEnd == base.end() && fileAt != file.end();
}

std::unique_ptr<WebBrowser> CreateQtWebBrowser(std::string name, const std::filesystem::path& ownFolder) {
    if (!HelperProcessPresent()) throw ControlCreationError("the web engine's helper process is missing");
    try {
        return std::make_unique<QtWebBrowser>(std::move(name), ownFolder);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        throw ControlCreationError(e.what());
    }
}

}  // namespace platform::qt

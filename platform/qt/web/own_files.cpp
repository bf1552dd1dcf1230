#include "platform/qt/web/own_files.h"

#include <QString>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/qt/web/web_engine.h"

namespace platform::qt {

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

bool MayShow(const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return !url.host().isEmpty();
    if (scheme == QLatin1String(kOwnPageScheme)) return url.host() == QLatin1String(kOwnPageHost);
    // The empty page, and the document of an inline frame whose content is written in its parent.
    if (scheme == QLatin1String("about")) {
        return url.path() == QLatin1String("blank") || url.path() == QLatin1String("srcdoc");
    }
    // javascript:, data:, blob:, view-source:, file:, mailto: and every scheme the desktop may
    // hand to another program.
    return false;
}

QUrl OwnPageAddress(const QUrl& fileUrl, const std::filesystem::path& siteFolder) {
    if (!IsFileInside(fileUrl, siteFolder)) return {};
    std::error_code error;
    const std::filesystem::path file =
        std::filesystem::weakly_canonical(std::filesystem::path(fileUrl.toLocalFile().toStdString()), error);
    const std::filesystem::path base = std::filesystem::weakly_canonical(siteFolder, error);
    if (error) return {};
    QUrl own;
    own.setScheme(QLatin1String(kOwnPageScheme));
    own.setHost(QLatin1String(kOwnPageHost));
    own.setPath(QLatin1Char('/') + QString::fromStdString(file.lexically_relative(base).generic_string()));
    own.setQuery(fileUrl.query(QUrl::FullyEncoded), QUrl::StrictMode);
    own.setFragment(fileUrl.fragment(QUrl::FullyEncoded), QUrl::StrictMode);
    return own;
}

std::filesystem::path OwnPageFile(const QUrl& url, const std::filesystem::path& siteFolder) {
    if (url.scheme() != QLatin1String(kOwnPageScheme) || url.host() != QLatin1String(kOwnPageHost) ||
        siteFolder.empty()) {
        return {};
    }
    // The decoded path, put under the folder: ".." and links are resolved before the check.
    const QUrl asFile = QUrl::fromLocalFile(QString::fromStdString(siteFolder.string()) + url.path());
    if (!IsFileInside(asFile, siteFolder)) return {};
    std::error_code error;
    std::filesystem::path file =
        std::filesystem::canonical(std::filesystem::path(asFile.toLocalFile().toStdString()), error);
    if (error || !std::filesystem::is_regular_file(file, error)) return {};
    return file;
}

QUrl BrowserAddress(const std::string& address, const std::filesystem::path& siteFolder) {
    if (address.empty()) return QUrl(QStringLiteral("about:blank"));
    QUrl url = QUrl::fromUserInput(QString::fromStdString(address));
    // The program's own pages are named by their files; the engine gets them from their own scheme.
    if (url.isLocalFile()) url = OwnPageAddress(url, siteFolder);
    return MayShow(url) ? url : QUrl();
}

}  // namespace platform::qt

/*
 * Answers whether a local-file URL lies strictly below a folder once weakly_canonical has resolved
 * both paths; anything non-local or unresolvable answers false.
 */
#include <QUrl>
#include <algorithm>
#include <filesystem>

#include "platform/qt/web_browser.h"

namespace platform::qt {

bool IsFileInside(const QUrl& url, const std::filesystem::path& folder) {
    if (!url.isLocalFile() || folder.empty()) return false;
    std::error_code error;
    const std::filesystem::path file =
        std::filesystem::weakly_canonical(std::filesystem::path(url.toLocalFile().toStdString()), error);
    if (error) return false;
    const std::filesystem::path base = std::filesystem::weakly_canonical(folder, error);
    if (error) return false;
    // The comparison is by component, not by character: with base /srv/app, /srv/app/x is inside,
    // but neither /srv/application nor /srv/app itself is.
    const auto [baseEnd, fileAt] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
    return baseEnd == base.end() && fileAt != file.end();
}

}  // namespace platform::qt

/*
 * Tests whether a site address climbs above the site folder, and builds the file URLs used as the
 * site base.
 */
#include "catalogue/site_address.h"

#include <algorithm>

#include "catalogue/file_url.h"
#include "catalogue/stream_address.h"

namespace lumora {

bool LeavesSite(std::string_view address) {
    if (!IsSiteAddress(address)) return false;
    std::string url = SplitStreamAddress(address.substr(kSiteToken.size())).url;
    // The query or fragment is cut off before decoding, so an encoded %3F stays part of the path.
    url.resize(std::min(url.size(), url.find_first_of("?#")));
    const std::string path = PercentDecode(url);
    int depth = 0;
    // The loop runs up to and including size, so the segment after the last slash is read too.
    for (size_t at = 0; at <= path.size();) {
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        const std::string_view part = std::string_view(path).substr(at, end - at);
        if (part == "..") {
            // depth counts named segments entered: "@SITE@/a/../../x" reaches -1 at the second
            // "..".
            if (--depth < 0) return true;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        at = end + 1;
    }
    return false;
}

std::string SiteBaseFor(const std::filesystem::path& folder) {
    return FileUrl(folder / "site");
}

std::string ExistingSiteBase(const std::filesystem::path& siteFolder) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::canonical(siteFolder, error);
    return !error && std::filesystem::is_directory(folder) ? FileUrl(folder) : "";
}

}  // namespace lumora

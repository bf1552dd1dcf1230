// "@SITE@" at the start of an address stands for the program's own site folder, wherever the
// program and its list are. Catalogue rows and the build-time addresses use it; the player, the
// list checker, the prober and the importer all read it through these.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace lumora {

inline constexpr std::string_view kSiteToken = "@SITE@";

// The address names a file of the site folder.
inline bool IsSiteAddress(std::string_view address) {
    return address.starts_with(kSiteToken);
}

// `address` with its leading "@SITE@" replaced by `siteBase` (the file URL of the site folder);
// any other address as it is. Inline, so the player's plug-in, which carries its own copy of the
// address rule, needs nothing more of catalogue/.
inline std::string ResolveSiteAddress(std::string_view address, std::string_view siteBase) {
    if (!IsSiteAddress(address)) return std::string(address);
    std::string out(siteBase);
    out += address.substr(kSiteToken.size());
    return out;
}

// An "@SITE@" address whose path climbs out of the site folder ("@SITE@/../DEZUV.dll"): it names
// the program's own files, which no channel has any business opening. Read as the player reads
// it: percent-decoded, the header suffix and a query left aside.
bool LeavesSite(std::string_view address);

// The file URL of the folder "site" inside `folder` (the program's folder): the player's site base.
std::string SiteBaseFor(const std::filesystem::path& folder);
// The file URL of `siteFolder` as it is on disk (links resolved), or "" when it is no folder: for the
// tools, which look for the site beside a channel list and must not resolve "@SITE@" into nothing.
std::string ExistingSiteBase(const std::filesystem::path& siteFolder);

}  // namespace lumora

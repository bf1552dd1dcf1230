#include "app/program.h"

#include <string>

#include "catalogue/file_url.h"

namespace lumora {

std::string ResolveSiteAddress(const Program& program, std::string_view address) {
    constexpr std::string_view token = "@SITE@";
    std::string out(address);
    // Only a leading "@SITE@" is replaced. For example, "@SITE@/help.html" becomes siteBase
    // followed by "/help.html".
    if (out.rfind(token, 0) == 0) out.replace(0, token.size(), program.links.siteBase);
    return out;
}

std::string SiteBaseFor(const std::filesystem::path& programFolder) {
    return FileUrl(programFolder / "site");
}

}  // namespace lumora

#include "app/program.h"

#include <cstdio>
#include <string>

namespace lumora {

namespace {

// Percent-encodes what a file URL cannot carry as it is.
std::string FileUrl(const std::filesystem::path& path) {
    std::string url = "file://";
    for (unsigned char c : path.string()) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            url += buf;
        }
    }
    return url;
}

}  // namespace

std::string ResolveSiteAddress(const Program& program, std::string_view address) {
    constexpr std::string_view token = "@SITE@";
    std::string out(address);
    if (out.rfind(token, 0) == 0) out.replace(0, token.size(), program.links.siteBase);
    return out;
}

std::string SiteBaseFor(const std::filesystem::path& programFolder) {
    return FileUrl(programFolder / "site");
}

}  // namespace lumora

// Compiled once per build variant, each against its own generated settings header.
#include <lumora/settings.h>

#include <array>

#include "app/program.h"

namespace lumora {

namespace {

constexpr auto MakeLinks() {
    std::array<NamedLink, std::size(settings::ServiceLinkTable)> links{};
    for (std::size_t i = 0; i < links.size(); ++i) {
        links[i] = {settings::ServiceLinkTable[i].name, settings::ServiceLinkTable[i].url};
    }
    return links;
}

constexpr auto kServiceLinks = MakeLinks();

}  // namespace

const BuildSettings& TheBuildSettings() {
    static const BuildSettings settings{settings::NoticePageUrl, settings::PlayerDownloadUrl,
                                        settings::HomePageUrl,   settings::HelpPageUrl,
                                        settings::SupportMail,   kServiceLinks};
    return settings;
}

}  // namespace lumora

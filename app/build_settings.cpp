// Compiled once per build variant, each against its own generated settings header.
#include <lumora/settings.h>

#include <array>
#include <cstdlib>
#include <string>

#include "app/program.h"

namespace lumora {

namespace {

#ifdef LUMORA_TEST_SERVER
// The test build's addresses all lead to the local test server. The test environment may run it on
// another port (two environments side by side): LUMORA_SERVER_URL, when it names another local
// server, takes the compiled-in one's place. The product's builds have no such variable.
std::string OnTheTestServer(std::string_view url) {
    constexpr std::string_view compiled = LUMORA_TEST_SERVER;
    const char* const server = std::getenv("LUMORA_SERVER_URL");
    constexpr std::string_view local = "http://127.0.0.1:";
    if (server == nullptr || !std::string_view(server).starts_with(local) || !url.starts_with(compiled)) {
        return std::string(url);
    }
    return std::string(server) + std::string(url.substr(compiled.size()));
}

struct TestServerSettings {
    std::string notice = OnTheTestServer(settings::NoticePageUrl);
    std::string download = OnTheTestServer(settings::PlayerDownloadUrl);
    std::string home = OnTheTestServer(settings::HomePageUrl);
    std::string help = OnTheTestServer(settings::HelpPageUrl);
    std::array<std::string, std::size(settings::ServiceLinkTable)> urls;
    std::array<NamedLink, std::size(settings::ServiceLinkTable)> links{};

    TestServerSettings() {
        for (std::size_t i = 0; i < links.size(); ++i) {
            urls[i] = OnTheTestServer(settings::ServiceLinkTable[i].url);
            links[i] = {settings::ServiceLinkTable[i].name, urls[i]};
        }
    }
};
#else
constexpr auto MakeLinks() {
    std::array<NamedLink, std::size(settings::ServiceLinkTable)> links{};
    for (std::size_t i = 0; i < links.size(); ++i) {
        links[i] = {settings::ServiceLinkTable[i].name, settings::ServiceLinkTable[i].url};
    }
    return links;
}

constexpr auto kServiceLinks = MakeLinks();
#endif

}  // namespace

const BuildSettings& TheBuildSettings() {
#ifdef LUMORA_TEST_SERVER
    static const TestServerSettings server;
    static const BuildSettings settings{server.notice, server.download,       server.home,
                                        server.help,   settings::SupportMail, server.links};
#else
    static const BuildSettings settings{settings::NoticePageUrl, settings::PlayerDownloadUrl,
                                        settings::HomePageUrl,   settings::HelpPageUrl,
                                        settings::SupportMail,   kServiceLinks};
#endif
    return settings;
}

}  // namespace lumora

#include "catalogue/playable_address.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>

#include "catalogue/site_address.h"
#include "catalogue/stream_address.h"

namespace lumora {
namespace {

constexpr std::array<std::string_view, 15> kSchemes = {
    "http",  "https", "file", "rtmp", "rtmps", "rtmpt", "rtmpe", "rtsp",
    "rtsps", "mms",   "mmsh", "mmst", "udp",   "rtp",   "srt",
};

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Tab, CR, LF and NUL all count. Bytes 0x80 and above do not, so UTF-8 text passes.
bool HasControlByte(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

// Compares text, not path parts, so the prefix must be followed by '/'. For example, "/dev/null"
// and "/dev" are under "/dev", but "/devices" is not.
bool IsUnder(const std::filesystem::path& path, std::string_view folder) {
    const std::string text = path.string();
    return text == folder || (text.size() > folder.size() && text.compare(0, folder.size(), folder) == 0 &&
                              text[folder.size()] == '/');
}

// What follows "file://", as libmpv opens it: percent-decoded and taken whole as a path, a "?" or
// "#" included. A host is not understood but read as the first folder of a path relative to the
// working folder ("file://localhost/a" opens "./localhost/a"), so only "file:///PATH" passes.
bool IsRegularLocalFile(std::string_view rest) {
    if (rest.empty() || rest.front() != '/') return false;
    const std::string decoded = PercentDecode(rest);
    if (HasControlByte(decoded)) return false;  // a NUL byte included: it would cut the path short
    std::error_code error;
    // canonical follows links and fails when nothing is there. A link into /proc is therefore
    // judged by its target, and a missing file is refused.
    const std::filesystem::path real = std::filesystem::canonical(decoded, error);
    if (error) return false;
    for (std::string_view system : {"/proc", "/sys", "/dev"}) {
        if (IsUnder(real, system)) return false;
    }
    // stat follows links. S_ISREG refuses folders, pipes and devices.
    struct stat info {};
    return ::stat(real.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

AddressVerdict CheckPlayableAddress(std::string_view url) {
    if (HasControlByte(url)) return AddressVerdict::ControlCharacter;
    const size_t end = url.find("://");
    // end == 0 is an empty scheme, as in "://x".
    if (end == std::string_view::npos || end == 0) return AddressVerdict::NoScheme;
    const std::string scheme = Lower(url.substr(0, end));
    if (std::find(kSchemes.begin(), kSchemes.end(), scheme) == kSchemes.end())
        return AddressVerdict::SchemeNotAllowed;
    if (scheme == "file" && !IsRegularLocalFile(url.substr(end + 3))) return AddressVerdict::NotRegularFile;
    return AddressVerdict::Playable;
}

AddressVerdict CheckRowAddress(std::string_view address, std::string_view siteBase) {
    // The header suffix is split off before the check, so only the URL part is judged.
    if (!IsSiteAddress(address)) return CheckPlayableAddress(SplitStreamAddress(address).url);
    if (siteBase.empty()) {
        // With no base, resolving only shows the whole URL's bytes for the control-byte test. The
        // scheme and file are not judged.
        const std::string url = SplitStreamAddress(ResolveSiteAddress(address, "")).url;
        return HasControlByte(url) ? AddressVerdict::ControlCharacter : AddressVerdict::Playable;
    }
    return CheckPlayableAddress(SplitStreamAddress(ResolveSiteAddress(address, siteBase)).url);
}

std::optional<std::filesystem::path> LocalFileOf(std::string_view url) {
    const size_t end = url.find("://");
    if (end == std::string_view::npos || Lower(url.substr(0, end)) != "file") return std::nullopt;
    const std::string_view rest = url.substr(end + 3);
    if (rest.empty() || rest.front() != '/') return std::nullopt;
    std::error_code error;
    // Unlike IsRegularLocalFile, there is no control-byte or file-type test here: the path only
    // has to exist.
    std::filesystem::path real = std::filesystem::canonical(PercentDecode(rest), error);
    if (error) return std::nullopt;
    return real;
}

bool NamesOwnFiles(std::string_view url, const std::filesystem::path& list,
                   const std::filesystem::path& siteFolder) {
    const std::optional<std::filesystem::path> file = LocalFileOf(url);
    if (!file) return false;
    std::error_code error;
    // equivalent matches the same file however its path is written. An error leaves the result
    // false and falls through.
    if (!list.empty() && std::filesystem::equivalent(*file, list, error)) return true;
    if (siteFolder.empty()) return false;
    const std::filesystem::path site = std::filesystem::weakly_canonical(siteFolder, error);
    if (error) return false;
    // With siteFolder "/opt/app/site", anything under "/opt/app" is the program's own, except what
    // is under "/opt/app/site". weakly_canonical allows a tail that does not exist.
    return IsUnder(*file, site.parent_path().string()) && !IsUnder(*file, site.string());
}

bool IsShownPage(std::string_view address, std::string_view siteBase) {
    if (IsSiteAddress(address) && siteBase.empty()) return true;  // judged where the site is known
    const std::string url = ResolveSiteAddress(address, siteBase);
    if (HasControlByte(url)) return false;
    const size_t end = url.find("://");
    if (end == std::string::npos) {
        // What a browser makes of text without a scheme: a path is a local file, a name a host.
        if (url.empty() || url.front() == '/') return !url.empty() && IsShownPage("file://" + url, siteBase);
        // A name such as "example.org" is taken as a host. Any colon, as in "a:b", refuses it.
        return url.find(':') == std::string::npos;
    }
    const std::string scheme = Lower(std::string_view(url).substr(0, end));
    if (scheme == "http" || scheme == "https") {
        const std::string_view rest = std::string_view(url).substr(end + 3);
        return !rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#';
    }
    if (scheme != "file" || siteBase.empty()) return false;
    // A page's query and fragment are the browser's, not part of the file's name.
    const std::optional<std::filesystem::path> file = LocalFileOf(url.substr(0, url.find_first_of("?#")));
    const std::optional<std::filesystem::path> site = LocalFileOf(siteBase);
    if (!file || !site) return false;
    struct stat info {};
    // The file must lie strictly inside the site folder and be a regular file. The folder itself
    // is refused.
    return IsUnder(*file, site->string()) && *file != *site && ::stat(file->c_str(), &info) == 0 &&
           S_ISREG(info.st_mode);
}

std::string_view DescribeAddressVerdict(AddressVerdict verdict) {
    switch (verdict) {
        case AddressVerdict::Playable:
            return "playable";
        case AddressVerdict::NoScheme:
            return "not a URL with a scheme";
        case AddressVerdict::SchemeNotAllowed:
            return "scheme not allowed";
        case AddressVerdict::ControlCharacter:
            return "control character in the address";
        case AddressVerdict::NotRegularFile:
            return "not a regular local file";
    }
    // Reached only for a value outside the enum's named cases.
    return "not playable";
}

}  // namespace lumora

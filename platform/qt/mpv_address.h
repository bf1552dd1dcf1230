// Which stream addresses the player hands to libmpv at all.
#pragma once

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>

namespace platform::qt {

// Only network streams and local files. mpv also understands addresses that reach much further
// (fd:// and "-" read our own inputs, av://, lavf://, edl://, archive:// ... open devices, filters
// and other files), which an address from a channel list has no business using.
inline bool IsPlayableAddress(std::string_view address) {
    static constexpr std::array<std::string_view, 15> kSchemes = {
        "http",  "https", "file", "rtmp", "rtmps", "rtmpt", "rtmpe", "rtsp",
        "rtsps", "mms",   "mmsh", "mmst", "udp",   "rtp",   "srt",
    };
    const auto end = address.find("://");
    if (end == std::string_view::npos || end == 0) return false;
    std::string scheme(address.substr(0, end));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(kSchemes.begin(), kSchemes.end(), scheme) != kSchemes.end();
}

}  // namespace platform::qt

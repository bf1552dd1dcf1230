// Live streams that drop come back by themselves: which streams are live, and
// how many tries with which waits the player makes before it gives up.
//
// libavformat's own reconnect options were not enough here: in the version we
// build against they cover HTTP only (not RTMP, RTSP or UDP), have no limit on
// the number of tries, treat the end of any HTTP body as a drop once
// reconnect_at_eof is on (a finished video on demand would be fetched again),
// and tell mpv nothing while they wait, so the status could not say so. The
// player therefore loads the address again itself, within these limits.
#pragma once

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumora {

// Whether the end of this stream means it dropped rather than finished. Broadcast protocols never
// finish. Over HTTP only a stream with an end finishes (lengthKnown: see HasAnEnd in
// playback_session.h); MPEG-TS sent as a broadcast comes without a size. Local files never
// reconnect.
inline bool IsLiveStream(std::string_view address, bool lengthKnown) {
    const auto end = address.find("://");
    if (end == std::string_view::npos) return false;
    std::string scheme(address.substr(0, end));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static constexpr std::array<std::string_view, 12> kBroadcast = {
        "rtmp", "rtmps", "rtmpt", "rtmpe", "rtsp", "rtsps", "mms", "mmsh", "mmst", "udp", "rtp", "srt",
    };
    if (std::find(kBroadcast.begin(), kBroadcast.end(), scheme) != kBroadcast.end()) return true;
    if (scheme == "http" || scheme == "https") return !lengthKnown;
    return false;
}

// The tries after one drop: at most kTries, after growing waits, all within kWindowMs of the drop.
class ReconnectPlan {
  public:
    static constexpr int kTries = 3;
    static constexpr std::int64_t kWindowMs = 30000;
    static constexpr std::array<std::int64_t, kTries> kWaitsMs = {1000, 2000, 4000};
    // A try that connects to nothing is given up at the window's end, or after this long.
    static constexpr std::int64_t kTryLimitMs = 15000;
    // A try is not started without this much of the window left: it could not connect in time.
    static constexpr std::int64_t kShortestTryMs = 2000;

    bool Active() const { return active_; }
    int TriesMade() const { return tries_; }

    // The stream dropped, or the last try failed, at nowMs. Returns the wait before the next try,
    // or nothing when the tries are used up or no try could finish within the window.
    std::optional<std::int64_t> Next(std::int64_t nowMs) {
        if (!active_) {
            active_ = true;
            tries_ = 0;
            deadlineMs_ = nowMs + kWindowMs;
        }
        if (tries_ >= kTries) return std::nullopt;
        const std::int64_t wait = kWaitsMs[static_cast<std::size_t>(tries_)];
        if (nowMs + wait + kShortestTryMs > deadlineMs_) return std::nullopt;
        ++tries_;
        return wait;
    }

    // How long the try starting at nowMs may take to bring the stream back.
    std::int64_t TryLimitMs(std::int64_t nowMs) const {
        return std::clamp<std::int64_t>(deadlineMs_ - nowMs, 1, kTryLimitMs);
    }

    // The stream plays again, or the user chose something else.
    void Reset() {
        active_ = false;
        tries_ = 0;
    }

  private:
    bool active_ = false;
    int tries_ = 0;
    std::int64_t deadlineMs_ = 0;
};

}  // namespace lumora

// What the player's status line says, and the one place where the way mpv
// ended a file becomes words for the user.
//
// mpv reports a failed load with a small set of error codes; several causes
// share one code (a 404 and a refused connection are both "loading failed"),
// so the warnings mpv logged while opening the address tell them apart.
//
// Certificates of https (and other TLS) streams are verified; a refused one is
// a failure of its own, so the user can tell an untrusted server from a dead one.
#pragma once

#include <mpv/client.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <string>
#include <string_view>

namespace platform::qt {

enum class PlayerStatus {
    Idle,  // nothing asked yet: the status line is empty
    Connecting,
    Buffering,
    Playing,
    Stopped,
    Reconnecting,  // a live stream dropped; the player is bringing it back
    // Failures: playback has ended and the line says why.
    CannotConnect,
    NotFound,
    UnsupportedFormat,
    TimedOut,
    UnsupportedAddress,
    NoVideoOutput,
    CertificateNotTrusted,
    OtherFailure,
};

inline bool IsFailure(PlayerStatus status) {
    return status >= PlayerStatus::CannotConnect;
}

// The status line. percent is shown while buffering; mpvError names an error we have no words for.
inline std::string StatusText(PlayerStatus status, int percent = 0, int mpvError = 0) {
    switch (status) {
        case PlayerStatus::Idle:
            return "";
        case PlayerStatus::Connecting:
            return "正在连接…";
        case PlayerStatus::Buffering:
            return "正在缓冲 " + std::to_string(std::clamp(percent, 0, 100)) + "%";
        case PlayerStatus::Playing:
            return "正在播放";
        case PlayerStatus::Stopped:
            return "已停止";
        case PlayerStatus::Reconnecting:
            return "正在重新连接";
        case PlayerStatus::CannotConnect:
            return "无法连接";
        case PlayerStatus::NotFound:
            return "找不到该节目";
        case PlayerStatus::UnsupportedFormat:
            return "不支持的格式";
        case PlayerStatus::TimedOut:
            return "连接超时";
        case PlayerStatus::UnsupportedAddress:
            return "不支持的地址";
        case PlayerStatus::NoVideoOutput:
            return "无法显示视频";
        case PlayerStatus::CertificateNotTrusted:
            return "服务器证书不受信任";
        case PlayerStatus::OtherFailure:
            return std::string("播放失败（") + mpv_error_string(mpvError) + "）";
    }
    return "";
}

// The warnings and errors mpv logged since the current address was given to it.
class LoadLog {
  public:
    void Clear() { lines_.clear(); }
    void Add(std::string_view prefix, std::string_view text) {
        std::string line(prefix);
        line += ": ";
        line += text;
        std::transform(line.begin(), line.end(), line.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        lines_.push_back(std::move(line));
        if (lines_.size() > kKeep) lines_.pop_front();
    }
    bool Mentions(std::string_view needle) const {
        return std::any_of(lines_.begin(), lines_.end(), [needle](const std::string& line) {
            return line.find(needle) != std::string::npos;
        });
    }

  private:
    static constexpr std::size_t kKeep = 64;
    std::deque<std::string> lines_;
};

// Whether FFmpeg's TLS layer refused the server's certificate: not signed by a trusted authority,
// expired, or issued for another host. The wording is GnuTLS's (Debian's FFmpeg) and OpenSSL's.
inline bool RefusedCertificate(const LoadLog& log) {
    return log.Mentions("certificate failed verification") ||
           log.Mentions("unable to verify peer certificate") ||
           log.Mentions("certificate's owner does not match hostname") ||
           log.Mentions("certificate verify failed");
}

// Why a file ended in error, from mpv's error code and what it logged on the way.
inline PlayerStatus FailureOfEndedFile(int mpvError, const LoadLog& log) {
    switch (mpvError) {
        case MPV_ERROR_UNKNOWN_FORMAT:
        case MPV_ERROR_NOTHING_TO_PLAY:
            return PlayerStatus::UnsupportedFormat;
        case MPV_ERROR_VO_INIT_FAILED:
            return PlayerStatus::NoVideoOutput;
        case MPV_ERROR_LOADING_FAILED:
            break;
        default:
            return PlayerStatus::OtherFailure;
    }
    // Loading failed: the log says whether the server answered "no such thing", never answered, or
    // could not be reached at all. A refused certificate first: its connection was cut on purpose,
    // whatever else was logged. Then timeouts: a timed-out connection also logs "failed".
    if (RefusedCertificate(log)) return PlayerStatus::CertificateNotTrusted;
    if (log.Mentions("timed out") || log.Mentions("timeout")) return PlayerStatus::TimedOut;
    if (log.Mentions("http error 404") || log.Mentions("http error 410") ||
        log.Mentions("no such file or directory"))
        return PlayerStatus::NotFound;
    return PlayerStatus::CannotConnect;
}

}  // namespace platform::qt

/*
 * Turns a player status into the words of the status line and works out why a load failed. LoadLog
 * keeps the engine's recent warnings, lowercased. FailureOfEndedFile maps most error kinds
 * straight to a status. For LoadingFailed it searches that log in a fixed order: certificate
 * refusal, then timeout, then not-found, with CannotConnect as the fallback.
 */
#include "session/player_status.h"

#include <algorithm>
#include <cctype>

namespace lumora {

// percent is read only for Buffering and is clamped to 0..100, so 150 shows 100 and -5 shows 0.
// errorWords are read only for OtherFailure, inside full-width parentheses.
std::string StatusText(PlayerStatus status, int percent, std::string_view errorWords) {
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
            return "播放失败（" + std::string(errorWords) + "）";
    }
    // Reached only for a value outside the enumerators, such as a cast integer, which then reads
    // as an empty line like Idle.
    return "";
}

void LoadLog::Add(std::string_view prefix, std::string_view text) {
    std::string line(prefix);
    line += ": ";
    line += text;
    // Every kept line is lowercased byte by byte, so any needle given to Mentions must be
    // lowercase to match. Passing each byte as unsigned char keeps bytes above 127 valid for
    // tolower.
    std::transform(line.begin(), line.end(), line.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    lines_.push_back(std::move(line));
    // At most kKeep (64) lines are kept: the 65th Add drops the oldest, so early warnings of a
    // long load can fall out.
    if (lines_.size() > kKeep) lines_.pop_front();
}

// A plain substring test over the kept lines. An empty needle matches as soon as any line is kept.
bool LoadLog::Mentions(std::string_view needle) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [needle](const std::string& line) { return line.find(needle) != std::string::npos; });
}

// The wording is GnuTLS's (Debian's FFmpeg) and OpenSSL's.
bool RefusedCertificate(const LoadLog& log) {
    // Any one of the four phrasings is enough, and each phrase rescans the whole log.
    return log.Mentions("certificate failed verification") ||
           log.Mentions("unable to verify peer certificate") ||
           log.Mentions("certificate's owner does not match hostname") ||
           log.Mentions("certificate verify failed");
}

// None and Other both become OtherFailure; only LoadingFailed falls through to the log checks
// below.
PlayerStatus FailureOfEndedFile(EndError error, const LoadLog& log) {
    switch (error) {
        case EndError::UnknownFormat:
        case EndError::NothingToPlay:
            return PlayerStatus::UnsupportedFormat;
        case EndError::VideoOutputFailed:
            return PlayerStatus::NoVideoOutput;
        case EndError::LoadingFailed:
            break;
        case EndError::None:
        case EndError::Other:
            return PlayerStatus::OtherFailure;
    }
    // Loading failed: the log says whether the server answered "no such thing", never answered, or
    // could not be reached at all. A refused certificate first: its connection was cut on purpose,
    // whatever else was logged. Then timeouts: a timed-out connection also logs "failed".
    if (RefusedCertificate(log)) return PlayerStatus::CertificateNotTrusted;
    // Because this runs before the 404/410 test, a log holding both "timed out" and "http error
    // 404" gives TimedOut.
    if (log.Mentions("timed out") || log.Mentions("timeout")) return PlayerStatus::TimedOut;
    if (log.Mentions("http error 404") || log.Mentions("http error 410") ||
        log.Mentions("no such file or directory"))
        return PlayerStatus::NotFound;
    // A log that matches nothing, including an empty one, ends as CannotConnect.
    return PlayerStatus::CannotConnect;
}

}  // namespace lumora

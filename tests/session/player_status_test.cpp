// The status words, and how an entry's failure reads from the engine's error and log.
#include "session/player_status.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumora {
namespace {

// Each row pairs a status and percent with the expected text. The buffering rows show the percent
// clamped to 0..100, so 140 reads as 100 and -3 as 0. Only OtherFailure shows the extra words,
// inside the parentheses.
TEST(StatusText, EachStatusHasItsWords) {
    const struct {
        PlayerStatus status;
        int percent;
        // Extra detail for the text; every row but OtherFailure passes it empty.
        const char* words;
        const char* expected;
    } cases[] = {
        {PlayerStatus::Idle, 0, "", ""},
        {PlayerStatus::Connecting, 0, "", "正在连接…"},
        {PlayerStatus::Buffering, 37, "", "正在缓冲 37%"},
        {PlayerStatus::Buffering, 140, "", "正在缓冲 100%"},
        {PlayerStatus::Buffering, -3, "", "正在缓冲 0%"},
        {PlayerStatus::Playing, 0, "", "正在播放"},
        {PlayerStatus::Stopped, 0, "", "已停止"},
        {PlayerStatus::Reconnecting, 0, "", "正在重新连接"},
        {PlayerStatus::CannotConnect, 0, "", "无法连接"},
        {PlayerStatus::NotFound, 0, "", "找不到该节目"},
        {PlayerStatus::UnsupportedFormat, 0, "", "不支持的格式"},
        {PlayerStatus::TimedOut, 0, "", "连接超时"},
        {PlayerStatus::UnsupportedAddress, 0, "", "不支持的地址"},
        {PlayerStatus::NoVideoOutput, 0, "", "无法显示视频"},
        {PlayerStatus::CertificateNotTrusted, 0, "", "服务器证书不受信任"},
        {PlayerStatus::OtherFailure, 0, "audio output initialization failed",
         "播放失败（audio output initialization failed）"},
    };
    // Streaming the status number names the row that broke.
    for (const auto& tc : cases)
        EXPECT_EQ(StatusText(tc.status, tc.percent, tc.words), tc.expected) << static_cast<int>(tc.status);
}

// The log decides the status only for LoadingFailed: the same 404 line under Other stays
// OtherFailure, and a certificate line under UnknownFormat stays UnsupportedFormat. Among a failed
// load's lines, a certificate refusal outranks the other lines logged with it, and a timeout
// outranks both a "failed" and a 404. A LoadingFailed with an empty log falls back to
// CannotConnect.
TEST(FailureOfEndedFile, TheErrorKindAndTheLogNameTheFailure) {
    const struct {
        EndError error;
        // Each string is split at its first bar into the prefix and text given to Add.
        std::vector<std::string> log;  // "prefix|text"
        PlayerStatus expected;
    } cases[] = {
        {EndError::UnknownFormat, {}, PlayerStatus::UnsupportedFormat},
        {EndError::NothingToPlay, {}, PlayerStatus::UnsupportedFormat},
        {EndError::VideoOutputFailed, {}, PlayerStatus::NoVideoOutput},
        {EndError::Other, {"ffmpeg|HTTP error 404 Not Found"}, PlayerStatus::OtherFailure},
        {EndError::LoadingFailed, {"ffmpeg|HTTP error 404 Not Found"}, PlayerStatus::NotFound},
        {EndError::LoadingFailed, {"ffmpeg|http: HTTP error 410 Gone"}, PlayerStatus::NotFound},
        {EndError::LoadingFailed,
         {"file|Cannot open file: No such file or directory"},
         PlayerStatus::NotFound},
        {EndError::LoadingFailed,
         {"ffmpeg|tcp: Connection to tcp://127.0.0.1:9 failed: Connection refused"},
         PlayerStatus::CannotConnect},
        {EndError::LoadingFailed, {}, PlayerStatus::CannotConnect},
        // A timeout also logs "failed": the timeout wins.
        {EndError::LoadingFailed,
         {"ffmpeg|tcp: Connection to tcp://10.0.0.1:80 failed: Connection timed out"},
         PlayerStatus::TimedOut},
        {EndError::LoadingFailed,
         {"stream|Timeout while waiting for data", "ffmpeg|HTTP error 404"},
         PlayerStatus::TimedOut},
        // A refused certificate says so, whatever else the load logged (GnuTLS's and OpenSSL's words).
        {EndError::LoadingFailed,
         {"ffmpeg|tls: Peer certificate failed verification",
          "cplayer|Failed to open https://127.0.0.1:9443/a.ts."},
         PlayerStatus::CertificateNotTrusted},
        {EndError::LoadingFailed,
         {"ffmpeg|tls: The certificate's owner does not match hostname localhost"},
         PlayerStatus::CertificateNotTrusted},
        {EndError::LoadingFailed,
         {"ffmpeg|tls: Unable to verify peer certificate: Error in the certificate."},
         PlayerStatus::CertificateNotTrusted},
        {EndError::LoadingFailed,
         {"ffmpeg|tls: error:0A000086:SSL routines::certificate verify failed"},
         PlayerStatus::CertificateNotTrusted},
        // Other TLS trouble (no common protocol, a reset handshake) is not the certificate's.
        {EndError::LoadingFailed,
         {"ffmpeg|tls: A TLS fatal alert has been received."},
         PlayerStatus::CannotConnect},
        // Only a load that failed to open: what came and could not be read stays a format failure.
        {EndError::UnknownFormat,
         {"ffmpeg|tls: Peer certificate failed verification"},
         PlayerStatus::UnsupportedFormat},
    };
    // A fresh LoadLog per row keeps one row's lines from deciding the next.
    for (const auto& tc : cases) {
        LoadLog log;
        for (const std::string& line : tc.log) {
            // Without a bar, find gives npos, so the prefix is the whole line and bar + 1 wraps to
            // 0, making the text the whole line too; every row here has a bar.
            const auto bar = line.find('|');
            log.Add(line.substr(0, bar), line.substr(bar + 1));
        }
        // The error number and first log line identify which row failed.
        EXPECT_EQ(FailureOfEndedFile(tc.error, log), tc.expected)
            << static_cast<int>(tc.error) << " " << (tc.log.empty() ? "" : tc.log.front());
    }
}

TEST(LoadLog, KeepsTheLatestLinesOnly) {
    LoadLog log;
    log.Add("ffmpeg", "HTTP error 404 Not Found");
    for (int i = 0; i < 64; ++i) log.Add("demux", "line " + std::to_string(i));
    EXPECT_FALSE(log.Mentions("http error 404"));
    // The match is against the line written as prefix, colon, space, text.
    EXPECT_TRUE(log.Mentions("demux: line 63"));
    log.Clear();
    // After Clear nothing matches, not even a word that every demux line held.
    EXPECT_FALSE(log.Mentions("line"));
}

}  // namespace
}  // namespace lumora

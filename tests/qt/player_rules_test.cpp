// The player layer's rules that need no libmpv core: which streams come back after a drop and
// with which tries, how the system's volume becomes mpv's, and which words a failed load gets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/qt/mpv_reconnect.h"
#include "platform/qt/mpv_status.h"
#include "platform/qt/mpv_volume.h"

namespace platform::qt {
namespace {

TEST(LiveStream, BroadcastsAndHttpWithoutLengthReconnectFilesDoNot) {
    const struct {
        const char* address;
        bool lengthKnown;
        bool live;
    } cases[] = {
        {"rtmp://host/live/a", true, true},    {"RTSP://host/a", false, true},
        {"udp://239.0.0.1:1234", false, true}, {"srt://host:9000", false, true},
        {"http://host/live.ts", false, true},  {"https://host/live.m3u8", false, true},
        {"http://host/clip.mp4", true, false}, {"https://host/vod.m3u8", true, false},
        {"file:///srv/a.ts", false, false},    {"no scheme", false, false},
    };
    for (const auto& tc : cases)
        EXPECT_EQ(IsLiveStream(tc.address, tc.lengthKnown), tc.live) << tc.address << " " << tc.lengthKnown;
}

TEST(ReconnectPlan, ThreeTriesWithGrowingWaitsThenGivesUp) {
    ReconnectPlan plan;
    EXPECT_FALSE(plan.Active());
    std::vector<std::int64_t> waits;
    std::int64_t now = 100000;
    while (const auto wait = plan.Next(now)) {
        waits.push_back(*wait);
        now += *wait + 500;  // each try fails half a second after it starts
    }
    EXPECT_EQ(waits, (std::vector<std::int64_t>{1000, 2000, 4000}));
    EXPECT_TRUE(plan.Active());
    EXPECT_EQ(plan.TriesMade(), 3);
    // Once the stream plays again, a later drop gets its three tries again.
    plan.Reset();
    EXPECT_EQ(plan.Next(now), std::optional<std::int64_t>(1000));
}

TEST(ReconnectPlan, EveryTryEndsWithinTheWindowOfTheDrop) {
    ReconnectPlan plan;
    const std::int64_t drop = 5000;
    ASSERT_EQ(plan.Next(drop), std::optional<std::int64_t>(1000));
    // A try that hangs may take at most 15 s, and never beyond the window's end.
    EXPECT_EQ(plan.TryLimitMs(drop + 1000), 15000);
    EXPECT_EQ(plan.TryLimitMs(drop + 20000), 10000);
    // The first try hung for 15 s, the second for 10 s: the window is used up.
    ASSERT_EQ(plan.Next(drop + 16000), std::optional<std::int64_t>(2000));
    EXPECT_EQ(plan.TryLimitMs(drop + 18000), 12000);
    EXPECT_EQ(plan.Next(drop + 28500), std::nullopt);
}

TEST(Volume, FullIsFullFiftyIsAtMostSixDecibelsDownAndTheScaleRises) {
    EXPECT_DOUBLE_EQ(MpvVolume(100), 100.0);
    EXPECT_DOUBLE_EQ(MpvVolume(0), 0.0);
    EXPECT_DOUBLE_EQ(MpvVolume(150), 100.0);
    EXPECT_DOUBLE_EQ(MpvVolume(-5), 0.0);
    // mpv's gain is the cube of its volume over 100.
    const double gainAt50 = std::pow(MpvVolume(50) / 100.0, 3);
    const double dbAt50 = 20 * std::log10(gainAt50);
    EXPECT_GE(dbAt50, -6.0);
    EXPECT_LT(dbAt50, -3.0);
    EXPECT_NEAR(dbAt50, VolumeGainDb(50), 1e-9);
    for (int v = 1; v <= 100; ++v) EXPECT_GT(MpvVolume(v), MpvVolume(v - 1)) << v;
}

// What FFmpeg and mpv log on the way to a failed load (as mpv hands the lines over: prefix, text)
// decides the words. A refused certificate says so, whatever else the load logged.
TEST(FailedLoad, TheLogTellsAnUntrustedCertificateFromTheOtherFailures) {
    using Lines = std::vector<std::pair<const char*, const char*>>;
    const char* kOpenFailed = "Failed to open https://127.0.0.1:9443/a.ts.";
    const struct {
        Lines lines;
        PlayerStatus status;
    } cases[] = {
        {{{"ffmpeg", "tls: Peer certificate failed verification"}, {"cplayer", kOpenFailed}},
         PlayerStatus::CertificateNotTrusted},
        {{{"ffmpeg", "tls: The certificate's owner does not match hostname localhost"}},
         PlayerStatus::CertificateNotTrusted},
        {{{"ffmpeg", "tls: Unable to verify peer certificate: Error in the certificate."}},
         PlayerStatus::CertificateNotTrusted},
        {{{"ffmpeg", "tls: error:0A000086:SSL routines::certificate verify failed"}},
         PlayerStatus::CertificateNotTrusted},
        // A connection that was never made, timed out or found nothing stays what it was.
        {{{"ffmpeg", "tcp: Connection to tcp://127.0.0.1:9 failed: Connection refused"},
          {"cplayer", kOpenFailed}},
         PlayerStatus::CannotConnect},
        {{{"ffmpeg", "tcp: Connection to tcp://10.0.0.1:80 failed: Connection timed out"}},
         PlayerStatus::TimedOut},
        {{{"ffmpeg", "http: HTTP error 404 Not Found"}}, PlayerStatus::NotFound},
        // Other TLS trouble (no common protocol, a reset handshake) is not the certificate's.
        {{{"ffmpeg", "tls: A TLS fatal alert has been received."}}, PlayerStatus::CannotConnect},
        {{}, PlayerStatus::CannotConnect},
    };
    for (const auto& tc : cases) {
        LoadLog log;
        log.Add("ffmpeg", "an earlier line");
        for (const auto& [prefix, text] : tc.lines) log.Add(prefix, text);
        const std::string shown = tc.lines.empty() ? "(nothing logged)" : tc.lines.front().second;
        EXPECT_EQ(FailureOfEndedFile(MPV_ERROR_LOADING_FAILED, log), tc.status) << shown;
    }
    // Its own words, a failure like the others, and only for a load that failed to open.
    EXPECT_TRUE(IsFailure(PlayerStatus::CertificateNotTrusted));
    EXPECT_EQ(StatusText(PlayerStatus::CertificateNotTrusted), "服务器证书不受信任");
    LoadLog refused;
    refused.Add("ffmpeg", "tls: Peer certificate failed verification");
    EXPECT_EQ(FailureOfEndedFile(MPV_ERROR_UNKNOWN_FORMAT, refused), PlayerStatus::UnsupportedFormat);
}

}  // namespace
}  // namespace platform::qt

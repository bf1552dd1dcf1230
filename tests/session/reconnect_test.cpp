// Which streams come back after a drop, and with which tries.
#include "session/reconnect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace lumora {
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

}  // namespace
}  // namespace lumora

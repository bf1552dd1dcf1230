// The player layer's rules that need no libmpv core: how the system's volume becomes mpv's.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/qt/player/mpv_volume.h"

namespace platform::qt {
namespace {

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

}  // namespace
}  // namespace platform::qt

// The ticker in the started program: its first tick, and its life across the display modes.
#include <gtest/gtest.h>

#include "tests/support/fixture.h"
#include "window/display_mode.h"

namespace lumora {
namespace {

using testing::ProgramFixture;
using testing::RowsWithCounts;

TEST(TickerInTheProgram, FirstTickAfterStartMovesTheStripInFromTheRightEdge) {
    ProgramFixture f(RowsWithCounts({3}));
    ASSERT_EQ(f.Start(), -1);
    platform::PictureBox& strip = *f.main().picShow;
    EXPECT_EQ(strip.Left(), 8985);
    f.backend.Advance(10);
    EXPECT_EQ(strip.Left(), 8985 - 8);
}

TEST(TickerInTheProgram, KeepsMovingWhileHiddenAndWrapsAtTheNarrowerWindow) {
    ProgramFixture f(RowsWithCounts({3}));
    ASSERT_EQ(f.Start(), -1);
    FrmMain& m = f.main();
    platform::PictureBox& strip = *m.picShow;
    strip.SetLeft(500 - strip.Width() + 8 * 3);  // three ticks before the wrap

    SwitchDisplayMode(f.program->main(), f.program->mode);  // to the floating window, 6300 twips wide
    ASSERT_FALSE(strip.Visible());
    f.backend.Advance(20);
    EXPECT_EQ(strip.Left(), 500 - strip.Width() + 8);
    f.backend.Advance(10);
    EXPECT_EQ(strip.Left(), 6300);

    SwitchDisplayMode(f.program->main(), f.program->mode);
    EXPECT_TRUE(strip.Visible());
    EXPECT_EQ(strip.Left(), 6300);
    f.backend.Advance(10);
    EXPECT_EQ(strip.Left(), 6300 - 8);
}

}  // namespace
}  // namespace lumora

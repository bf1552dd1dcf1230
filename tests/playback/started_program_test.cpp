// Browsing and playing on a fully started program: every module wired, all timers running.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/user32.h"
#include "tests/support/fixture.h"

namespace lumora::testing {
namespace {

using platform::headless::HeadlessBackend;

// Counts the channel labels currently visible.
int VisibleChannelLabels(const FrmMain& m) {
    int n = 0;
    for (const platform::Label* label : m.lblUrl) n += label->Visible() ? 1 : 0;
    return n;
}

// With rows of 3, 22 and 2, category 1 fills a first page of 21 and a second page of 1 on the
// fully started program. The channel is opened through a full mouse click, after which the label
// is back at its place. The engine's right press then reaches the program's mpMedia menu, whose
// items pause, play and go full screen.
TEST(StartedProgram, BrowseAPageAndPlayAChannelByClicks) {
    ProgramFixture f(RowsWithCounts({3, 22, 2}));
    ASSERT_EQ(f.Start(), -1);
    FrmMain& m = f.main();
    const BrowseState& browse = f.program->browse;
    EXPECT_EQ(browse.revealStep, -1);
    EXPECT_FALSE(m.timerHK->Enabled());

    HeadlessBackend::ClickControl(*m.lblCaption[1]);
    EXPECT_EQ(VisibleChannelLabels(m), 21);
    HeadlessBackend::ClickControl(*m.cmdNext);
    EXPECT_EQ(VisibleChannelLabels(m), 1);
    EXPECT_EQ(m.lblUrl[0]->Caption(), "频道1-21");
    EXPECT_FALSE(m.cmdNext->Enabled());
    EXPECT_TRUE(m.cmdUp->Enabled());

    const std::int32_t left = m.lblUrl[0]->Left(), top = m.lblUrl[0]->Top();
    HeadlessBackend::ClickControl(*m.lblUrl[0]);
    EXPECT_EQ(m.lblMove->Caption(), "Lumora  频道1-21");
    EXPECT_EQ(f.player().URL(), "http://127.0.0.1/1/21");
    EXPECT_TRUE(m.MediaPlayer->Visible());
    EXPECT_FALSE(m.IE->Visible());
    EXPECT_TRUE(m.lblFull->Enabled());
    EXPECT_EQ(m.lblUrl[0]->Left(), left);
    EXPECT_EQ(m.lblUrl[0]->Top(), top);

    // The sweep started by the fills ends on its own among all the other timers.
    f.backend.Advance(1000);
    EXPECT_FALSE(m.timerHK->Enabled());
    EXPECT_EQ(browse.revealStep, -1);

    // The player's own right click reaches the program, and its menu drives the player.
    m.MediaPlayer->RaisePlayerMouseDown(platform::kRightButton, 0, 100, 100);
    EXPECT_EQ(f.backend.popups, std::vector<std::string>{"mpMedia"});
    MenuItemNamed(f.program->menus, "mpPause").RaiseClick();
    EXPECT_FALSE(f.engine().playing);
    MenuItemNamed(f.program->menus, "mpPLAY").RaiseClick();
    EXPECT_TRUE(f.engine().playing);
    MenuItemNamed(f.program->menus, "mpFullSize").RaiseClick();
    EXPECT_TRUE(f.player().FullScreen());
}

TEST(StartedProgram, HoverFollowsTheMouseOverTheShownWindow) {
    ProgramFixture f(RowsWithCounts({10}));
    ASSERT_EQ(f.Start(), -1);
    FrmMain& m = f.main();
    HeadlessBackend::ClickControl(*m.lblCaption[0]);

    const LabelRectEntry& r = f.program->browse.LabelRect[5];
    // Dividing the sum of two edges by 30 gives the rectangle's centre in pixels; the window's
    // place converted from twips makes the screen point.
    const platform::Point client{(r.left + r.right) / 30, (r.top + r.bottom) / 30};
    f.backend.cursor = {client.x + platform::TwipsToPixels(m.form.Left()),
                        client.y + platform::TwipsToPixels(m.form.Top())};
    f.backend.Advance(1000);
    for (int i = 0; i < kChannelLabels; ++i) {
        // Only label 5 turns black; every other label must keep lblMove's foreground colour.
        EXPECT_EQ(m.lblUrl[i]->ForeColor(), i == 5 ? colours::Black : m.lblMove->ForeColor())
            << "label " << i;
    }
}

}  // namespace
}  // namespace lumora::testing

// The caption strip and the layout in the started program, with the boss key, the display
// modes and the menus of the other modules around them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "menus/menus.h"
#include "platform/form.h"
#include "tests/support/fixture.h"
#include "window/display_mode.h"

namespace lumora {
namespace {

using platform::headless::HeadlessBackend;
using testing::ProgramFixture;
using testing::RowsWithCounts;

// The caption buttons' lefts, plus the tops of lblMax and lblMin; lblMin's top is the one that
// differs between the load (60) and the full layout (45).
struct Lefts {
    std::int32_t max, min, modeSwitch, icon;
    std::int32_t maxTop, minTop;
    friend bool operator==(const Lefts&, const Lefts&) = default;
};
std::ostream& operator<<(std::ostream& out, const Lefts& l) {
    return out << "lblMax " << l.max << "," << l.maxTop << " lblMin " << l.min << "," << l.minTop
               << " imgSwitch " << l.modeSwitch << " imgMain " << l.icon;
}
// Filled by position: four lefts first, then the two tops, as the struct declares them.
Lefts CaptionButtons(const FrmMain& m) {
    return {m.lblMax->Left(),  m.lblMin->Left(), m.imgSwitch->Left(),
            m.imgMain->Left(), m.lblMax->Top(),  m.lblMin->Top()};
}

std::vector<std::int32_t> Bounds(const platform::Control& c) {
    return {c.Left(), c.Top(), c.Width(), c.Height()};
}

// At the started width of 8985 the load chain gives 8985-310, 8985-590 and 8985-870, with lblMin
// at top 60. The two switches go to floating and back, which leaves the full-layout chain
// 8985-330, -570 and -810.
TEST(StartedProgram, CaptionBarAfterLoadAfterAReturnToFullAndAfterALaterResize) {
    ProgramFixture f(RowsWithCounts({3}));
    ASSERT_EQ(f.Start(), -1);
    FrmMain& m = f.main();
    ASSERT_EQ(m.form.Width(), 8985);
    EXPECT_EQ(Bounds(*m.lblMove), (std::vector<std::int32_t>{45, 45, 8895, 240}));
    EXPECT_EQ(CaptionButtons(m), (Lefts{8675, 8395, 8115, 75, 45, 60}));
    EXPECT_EQ(Bounds(*m.MediaPlayer), (std::vector<std::int32_t>{55, 1135, 8875, 4465}));
    EXPECT_EQ(Bounds(*m.IE), (std::vector<std::int32_t>{55, 1135, 8875, 4465}));

    SwitchDisplayMode(f.program->main(), f.program->mode);
    SwitchDisplayMode(f.program->main(), f.program->mode);
    ASSERT_EQ(m.form.Width(), 8985);
    EXPECT_EQ(Bounds(*m.lblMove), (std::vector<std::int32_t>{45, 45, 8895, 240}));
    EXPECT_EQ(CaptionButtons(m), (Lefts{8655, 8415, 8175, 80, 45, 45}));
    EXPECT_EQ(Bounds(*m.MediaPlayer), (std::vector<std::int32_t>{55, 1135, 8875, 4465}));
    EXPECT_EQ(Bounds(*m.IE), (std::vector<std::int32_t>{55, 1135, 8875, 4465}));

    // A click on lblMin and a restore to Normal run a later resize, which brings back the load
    // chain's lefts while keeping the full layout's tops and icon at 80.
    HeadlessBackend::ClickControl(*m.lblMin);
    m.form.StateChangedByWindowSystem(platform::WindowState::Normal);
    EXPECT_EQ(CaptionButtons(m), (Lefts{8675, 8395, 8115, 80, 45, 45}));
}

// The floating window at 420 x 320 pixels is 6300 wide, which is 15 twips a pixel. The content is
// W-80 by H-360 from 0,270, and the title is 0,15 and W-30 wide.
TEST(StartedProgram, FloatingWindowIsFilledAndKeepsItsMinimumSize) {
    ProgramFixture f(RowsWithCounts({3}));
    ASSERT_EQ(f.Start(), -1);
    FrmMain& m = f.main();
    SwitchDisplayMode(f.program->main(), f.program->mode);  // to the floating window, 420 x 320 pixels
    ASSERT_EQ(m.form.Width(), 6300);
    EXPECT_EQ(Bounds(*m.MediaPlayer), (std::vector<std::int32_t>{0, 270, 6220, 4440}));
    EXPECT_EQ(Bounds(*m.lblMove), (std::vector<std::int32_t>{0, 15, 6270, 240}));

    // Grown back to 1500 x 1200, the buttons sit at 1500-330, -570 and -810, with the icon at 40
    // and the tops at 15.
    m.form.ResizedByWindowSystem(900, 600);  // the user drags its border in too far
    EXPECT_EQ(m.form.Width(), 1500);
    EXPECT_EQ(m.form.Height(), 1200);
    EXPECT_EQ(Bounds(*m.MediaPlayer), (std::vector<std::int32_t>{0, 270, 1420, 840}));
    EXPECT_EQ(Bounds(*m.IE), (std::vector<std::int32_t>{0, 270, 1420, 840}));
    EXPECT_EQ(CaptionButtons(m), (Lefts{1170, 930, 690, 40, 15, 15}));
}

// A left-button press on the title starts one system move in full mode. In floating mode the
// title's caption is a single space: the left press adds one move and the right press adds none,
// so the count ends at 2.
TEST(StartedProgram, TitleDragsTheWindowInEveryModeThroughTheInstalledProcedure) {
    ProgramFixture f(RowsWithCounts({3}));
    ASSERT_EQ(f.Start(), -1);
    FrmMain& m = f.main();
    m.lblMove->RaiseMouseDown(platform::kLeftButton, 0, 10, 10);
    EXPECT_EQ(f.backend.systemMoves, 1);

    SwitchDisplayMode(f.program->main(), f.program->mode);
    ASSERT_EQ(m.lblMove->Caption(), " ");
    m.lblMove->RaiseMouseDown(platform::kLeftButton, 0, 10, 10);
    m.lblMove->RaiseMouseDown(platform::kRightButton, 0, 10, 10);
    EXPECT_EQ(f.backend.systemMoves, 2);
}

// The ways the program ends: the close glyph and the window's own unload run the unload step (the
// boss key given back, the window procedure restored) before the end; the icon menu's close ends
// at once and does nothing else.
TEST(StartedProgram, OnlyTheCloseGlyphAndTheUnloadRunTheUnloadStepBeforeTheEnd) {
    enum class How { CloseGlyph, IconMenu, Unload };
    struct Case {
        const char* what;
        How how;
        bool unloads;
    };
    for (const Case& c :
         {Case{"the close glyph", How::CloseGlyph, true}, Case{"the icon menu", How::IconMenu, false},
          Case{"the window's unload", How::Unload, true}}) {
        SCOPED_TRACE(c.what);
        ProgramFixture f(RowsWithCounts({3}));
        ASSERT_EQ(f.Start(), -1);
        FrmMain& m = f.main();
        // Cleared so the checks below see only what ending the program logs.
        f.backend.log.clear();
        int status = -1;
        try {
            switch (c.how) {
                case How::CloseGlyph:
                    HeadlessBackend::ClickControl(*m.lblMax);
                    break;
                case How::IconMenu:
                    MenuItemNamed(f.program->menus, "iconClose").RaiseClick();
                    break;
                case How::Unload:
                    m.form.Unload();
                    break;
            }
            // Reached only when no ProgramEnded was thrown by the action.
            ADD_FAILURE() << "the program did not end";
        } catch (const platform::ProgramEnded& ended) {
            status = ended.status;
        }
        EXPECT_EQ(status, 0);

        const auto& log = f.backend.log;
        // The boss key's release and the end are found by position, so their order can be
        // compared.
        const auto released = std::find(log.begin(), log.end(), "hotkey.unregister 1");
        const auto ended = std::find(log.begin(), log.end(), "end 0");
        ASSERT_NE(ended, log.end());
        EXPECT_EQ(released != log.end(), c.unloads);
        if (c.unloads) {
            EXPECT_LT(released - log.begin(), ended - log.begin());
        } else {
            // The icon menu's close logs exactly the end and nothing else.
            EXPECT_EQ(log, std::vector<std::string>{"end 0"});
        }
        // Hot key 1 stays registered only in the icon-menu case.
        EXPECT_EQ(f.backend.hotKeys.count(1), c.unloads ? 0U : 1U);
        // With its own procedure back, the window no longer reacts to the boss key's message.
        const auto lParam = static_cast<std::int32_t>((platform::VK_1 << 16) | platform::MOD_ALT);
        m.form.SendMessage(platform::WM_HOTKEY, 1, lParam);
        // When the unload step did not run, the installed procedure still handles the boss key and
        // hides the window.
        EXPECT_EQ(m.form.Visible(), c.unloads);
    }
}

}  // namespace
}  // namespace lumora

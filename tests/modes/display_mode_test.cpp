// The three display modes on the headless backend: every transition with its geometry and
// presentation, the remembered places, the mini placements, full screen, and the nested layout.
#include "window/display_mode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "menus/menus.h"
#include "platform/form.h"
#include "tests/support/fixture.h"

namespace lumora {
namespace {

using platform::Align;
using platform::Picture;
using platform::headless::HeadlessBackend;
using testing::ProgramFixture;
using testing::RowsWithCounts;

// Window bounds in twips.
struct Bounds {
    // Held in twips; Px converts the tests' pixel values at 15 twips per pixel.
    std::int32_t left, top, width, height;
    friend bool operator==(const Bounds&, const Bounds&) = default;
    // Lets gtest print a failing bounds comparison as left,top widthxheight.
    friend std::ostream& operator<<(std::ostream& os, const Bounds& b) {
        return os << b.left << "," << b.top << " " << b.width << "x" << b.height;
    }
};

Bounds BoundsOf(const platform::Form& f) {
    return {f.Left(), f.Top(), f.Width(), f.Height()};
}

// Pixels to twips at 15 per pixel, the ratio the transition test's screen comment also uses:
// Px(200, 200, 420, 320) is 3000, 3000, 6300, 4800.
constexpr Bounds Px(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
    return {left * 15, top * 15, width * 15, height * 15};
}

// What a nested layout run sees: the two flags and the window's size.
struct Seen {
    // In the expected runs each flag is 0 when clear and -1 when set.
    std::int16_t compact, mini;
    std::int32_t width, height;
    friend bool operator==(const Seen&, const Seen&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Seen& s) {
        return os << "{" << s.compact << "," << s.mini << " " << s.width << "x" << s.height << "}";
    }
};

enum class Mode { Full, Floating, Mini };

enum class Action { ImgSwitch, MpSwitch, MpMini, IconMini, UserPlaces };

// Names the action in SCOPED_TRACE messages; the final return covers a value outside the
// enumerators.
const char* Name(Action a) {
    switch (a) {
        case Action::ImgSwitch:
            return "imgSwitch click";
        case Action::MpSwitch:
            return "mpSwitch";
        case Action::MpMini:
            return "mpMini";
        case Action::IconMini:
            return "iconMini";
        case Action::UserPlaces:
            return "the user moves and sizes the window";
    }
    return "?";
}

// Every control of the full layout except the channel labels, whose visibility follows their captions.
std::vector<platform::Control*> FullLayoutFixedControls(FrmMain& m) {
    // Collected on each call, so the checks see whichever controls the arrays hold at that moment;
    // the three arrays are appended whole.
    std::vector<platform::Control*> controls{m.cmdUp, m.cmdNext, m.lblFull, m.picXS, m.picXS2, m.picShow};
    controls.insert(controls.end(), m.Shape.begin(), m.Shape.end());
    controls.insert(controls.end(), m.lblCaption.begin(), m.lblCaption.end());
    controls.insert(controls.end(), m.shapeBox.begin(), m.shapeBox.end());
    return controls;
}

class DisplayModeTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(fx.Start(), -1); }

    Program& p() { return *fx.program; }
    FrmMain& m() { return fx.main(); }
    platform::Form& form() { return m().form; }

    // userPlace is read only for UserPlaces and ignored by every other action, so the transition
    // test can pass each step's expected bounds to every step.
    void Do(Action action, const Bounds& userPlace = {}) {
        switch (action) {
            case Action::ImgSwitch:
                HeadlessBackend::ClickControl(*m().imgSwitch);
                break;
            case Action::MpSwitch:
                MenuItemNamed(p().menus, "mpSwitch").RaiseClick();
                break;
            case Action::MpMini:
                MenuItemNamed(p().menus, "mpMini").RaiseClick();
                break;
            case Action::IconMini:
                MenuItemNamed(p().menus, "iconMini").RaiseClick();
                break;
            case Action::UserPlaces:
                form().MovedByWindowSystem(userPlace.left, userPlace.top);
                form().ResizedByWindowSystem(userPlace.width, userPlace.height);
                break;
        }
    }

    // Until the first switch the button keeps its design tool tip.
    void ExpectPresentation(Mode mode, const std::string& fullTitle, bool switchedBefore = true) {
        // Floating and Mini are both compact; only Mini also sets MiniFlag and hides the two mini
        // menu items.
        const bool compact = mode != Mode::Full;
        const char* switchText = compact ? "返回到完整模式" : "切换到悬浮窗口";
        EXPECT_EQ(p().mode.CompactFlag, compact ? kTrue : kFalse);
        EXPECT_EQ(p().mode.MiniFlag, mode == Mode::Mini ? kTrue : kFalse);
        // A compact window has a thick frame and stays on top; a full window has neither.
        EXPECT_EQ((form().Style() & platform::WS_THICKFRAME) != 0, compact);
        EXPECT_EQ(form().TopMost(), compact);
        EXPECT_TRUE(form().Visible());
        // In a compact mode the title label holds a single space, left aligned; back in Full the
        // given title returns, centred.
        EXPECT_EQ(m().lblMove->Caption(), compact ? " " : fullTitle);
        EXPECT_EQ(m().lblMove->Alignment(), compact ? Align::Left : Align::Centre);
        EXPECT_EQ(m().imgSwitch->Picture(), compact ? Picture::SwitchOn : Picture::SwitchOnBak);
        // Before the first switch the button keeps its design tool tip. Afterwards the tool tip
        // matches the mpSwitch caption for the mode.
        EXPECT_EQ(m().imgSwitch->ToolTip(), switchedBefore ? switchText : "切换到外观模式");
        EXPECT_EQ(MenuItemNamed(p().menus, "mpSwitch").Caption(), switchText);
        EXPECT_EQ(MenuItemNamed(p().menus, "iconMini").Visible(), mode != Mode::Mini);
        EXPECT_EQ(MenuItemNamed(p().menus, "mpMini").Visible(), mode != Mode::Mini);
        EXPECT_EQ(fx.player().UiMode(), compact ? platform::UiMode::None : platform::UiMode::Full);
        // Describe names the failing control, which the loop alone would not.
        for (platform::Control* c : FullLayoutFixedControls(m())) {
            EXPECT_EQ(c->Visible(), !compact) << platform::headless::Describe(*c);
        }
    }

    ProgramFixture fx{RowsWithCounts({30, 5, 3})};
};

TEST_F(DisplayModeTest, EveryTransitionPlacesAndPresentsTheWindow) {
    // Screen 1280 x 1024 pixels: 19200 x 15360 twips.
    struct Step {
        Action action;
        Mode after;
        Bounds bounds;
    };
    // The full window's design size, placed at 1500, 3000 before the first step, so the first
    // return to Full has a known origin.
    const Bounds full{1500, 3000, 8985, 7215};
    const Bounds movedFloating = Px(50, 60, 500, 400);
    // The steps run in order on one program, so each expected bound depends on the places earlier
    // steps stored. The floating place is stored when Floating is left for Full, and the Full
    // origin each time Full is left; mini bounds come from the screen corner, the variant and the
    // mode left.
    const Step steps[] = {
        {Action::ImgSwitch, Mode::Floating, Px(200, 200, 420, 320)},  // the first floating window
        {Action::UserPlaces, Mode::Floating, movedFloating},
        {Action::MpSwitch, Mode::Full, full},
        {Action::ImgSwitch, Mode::Floating, movedFloating},  // remembered from the last floating phase
        {Action::IconMini, Mode::Mini, {19200 - 2250, 15360 - 2400, 2200, 1980}},
        {Action::ImgSwitch, Mode::Full, full},
        {Action::MpMini, Mode::Mini, {19200 - 2250, 15360 - 2400, 2000, 1850}},
        {Action::MpSwitch, Mode::Full, full},
        {Action::UserPlaces, Mode::Full, {300, 450, 8985, 7215}},
        {Action::IconMini, Mode::Mini, {19200 - 2450, 15360 - 2500, 2200, 1980}},
        {Action::MpSwitch, Mode::Full, {300, 450, 8985, 7215}},  // the origin is taken each time Full is left
        {Action::ImgSwitch, Mode::Floating, movedFloating},      // no mini phase touched the floating place
        {Action::MpMini, Mode::Mini, {19200 - 2250, 15360 - 2400, 2000, 1850}},
        {Action::ImgSwitch, Mode::Full, {300, 450, 8985, 7215}},
    };

    const std::string title = "Lumora  频道0-3";
    m().lblMove->SetCaption(title);
    form().MovedByWindowSystem(full.left, full.top);
    // Passing false checks the design tool tip, since no switch has happened yet.
    ExpectPresentation(Mode::Full, title, false);

    int n = 0;
    for (const Step& step : steps) {
        // Every step checks the same things, so the trace names the step and action that failed.
        SCOPED_TRACE(::testing::Message() << "step " << ++n << ": " << Name(step.action));
        Do(step.action, step.bounds);
        EXPECT_EQ(BoundsOf(form()), step.bounds);
        ExpectPresentation(step.after, title);
    }
    // The remembered floating place is held in pixels: Px(50, 60, 500, 400) comes back as 50, 60,
    // 500, 400.
    EXPECT_EQ(p().mode.FloatingRect.Left, 50);
    EXPECT_EQ(p().mode.FloatingRect.Top, 60);
    EXPECT_EQ(p().mode.FloatingRect.Width, 500);
    EXPECT_EQ(p().mode.FloatingRect.Height, 400);
}

TEST_F(DisplayModeTest, AMiniPhaseDoesNotKeepTheFloatingWindowsPlace) {
    // The window goes Floating, is moved, goes Mini, then Full, then Floating again; Floating was
    // never left for Full before, so the default first floating window returns.
    Do(Action::ImgSwitch);
    Do(Action::UserPlaces, Px(50, 60, 500, 400));
    Do(Action::IconMini);
    Do(Action::ImgSwitch);
    Do(Action::ImgSwitch);
    // Neither the move before the mini phase nor the mini window's place survives.
    EXPECT_EQ(BoundsOf(form()), Px(200, 200, 420, 320));
    // The title argument is not compared in a compact mode, where the label holds a space.
    ExpectPresentation(Mode::Floating, "Lumora 1.13");
}

// The mini window goes to the corner of the free part of the screen the window is on (above a
// panel, on a second monitor that does not start at 0, 0); its size and its margin follow the
// variant, and for the icon menu's variant also the mode it is entered from.
TEST(DisplayModeMini, PlacedInTheCornerOfTheWorkAreaByVariantAndMode) {
    struct Row {
        const char* what;
        platform::Rect workArea;  // pixels; empty: the whole screen of 1024 x 768 (15360 x 11520 twips)
        MiniVariant variant;
        bool fromFloating;
        Bounds expected;
    };
    // Work-area pixels times 15 give twips. The bottom panel leaves 996 rows, or 14940 twips, so
    // the icon window from Full sits at 19200 - 2450, 14940 - 2500. On the second monitor the left
    // edge is 19200, the width 28800 and the height 16200. The monitor above starts at -13500 and
    // is 13500 high, so its bottom edge is 0. IconMenu uses 2200 x 1980 with a margin of 2450,
    // 2500 from Full or 2250, 2400 from Floating. PlayerMenu always uses 2000 x 1850 and 2250,
    // 2400.
    const Row rows[] = {
        {"the whole screen, from Full",
         {},
         MiniVariant::IconMenu,
         false,
         {15360 - 2450, 11520 - 2500, 2200, 1980}},
        {"the whole screen, from Floating",
         {},
         MiniVariant::IconMenu,
         true,
         {15360 - 2250, 11520 - 2400, 2200, 1980}},
        {"the whole screen, from Full",
         {},
         MiniVariant::PlayerMenu,
         false,
         {15360 - 2250, 11520 - 2400, 2000, 1850}},
        {"the whole screen, from Floating",
         {},
         MiniVariant::PlayerMenu,
         true,
         {15360 - 2250, 11520 - 2400, 2000, 1850}},
        {"a panel 28 pixels high at the bottom",
         {0, 0, 1280, 996},
         MiniVariant::IconMenu,
         false,
         {19200 - 2450, 14940 - 2500, 2200, 1980}},
        {"a panel 40 pixels wide on the right",
         {0, 0, 1240, 1024},
         MiniVariant::PlayerMenu,
         false,
         {18600 - 2250, 15360 - 2400, 2000, 1850}},
        {"a second monitor right of the first",
         {1280, 0, 1920, 1080},
         MiniVariant::IconMenu,
         false,
         {19200 + 28800 - 2450, 16200 - 2500, 2200, 1980}},
        {"a monitor above the first",
         {0, -900, 1600, 900},
         MiniVariant::PlayerMenu,
         false,
         {24000 - 2250, -13500 + 13500 - 2400, 2000, 1850}},
    };
    for (const Row& row : rows) {
        const char* item = row.variant == MiniVariant::IconMenu ? "iconMini" : "mpMini";
        SCOPED_TRACE(::testing::Message() << item << ": " << row.what);
        ProgramFixture fx(RowsWithCounts({3}));
        ASSERT_EQ(fx.Start(), -1);
        // Set after Start and before the mini command, so only the placement sees these sizes.
        fx.backend.screenPixels = {1024, 768};
        fx.backend.workAreaPixels = row.workArea;
        // SwitchDisplayMode reaches Floating directly, without a click, for the rows that enter
        // mini from there.
        if (row.fromFloating) SwitchDisplayMode(fx.program->main(), fx.program->mode);
        MenuItemNamed(fx.program->menus, item).RaiseClick();
        EXPECT_EQ(BoundsOf(fx.main().form), row.expected);
        EXPECT_EQ(fx.program->mode.CompactFlag, kTrue);
        EXPECT_EQ(fx.program->mode.MiniFlag, kTrue);
    }
}

TEST(DisplayModeFullScreen, TheMenuCommandsLeaveFullScreenFirstAndTheButtonDoesNot) {
    struct Row {
        Action action;
        bool fromFloating;
        bool fullScreenAfter;
    };
    const Row rows[] = {
        {Action::ImgSwitch, false, true}, {Action::ImgSwitch, true, true}, {Action::MpSwitch, false, false},
        {Action::MpSwitch, true, false},  {Action::MpMini, false, false},  {Action::IconMini, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message()
                     << Name(row.action) << (row.fromFloating ? " from Floating" : " from Full"));
        ProgramFixture fx(RowsWithCounts({3}));
        ASSERT_EQ(fx.Start(), -1);
        Program& p = *fx.program;
        if (row.fromFloating) SwitchDisplayMode(p.main(), p.mode);
        // Taken after the optional switch, so the check below proves that the action still changed
        // the mode while full screen was on.
        const auto flagsBefore = std::pair(p.mode.CompactFlag, p.mode.MiniFlag);
        fx.main().MediaPlayer->SetVisible(true);  // a stream in front
        ASSERT_TRUE(fx.player().SetFullScreen(true));
        fx.backend.log.clear();

        switch (row.action) {
            case Action::ImgSwitch:
                HeadlessBackend::ClickControl(*fx.main().imgSwitch);
                break;
            case Action::MpSwitch:
                MenuItemNamed(p.menus, "mpSwitch").RaiseClick();
                break;
            case Action::MpMini:
                MenuItemNamed(p.menus, "mpMini").RaiseClick();
                break;
            case Action::IconMini:
                MenuItemNamed(p.menus, "iconMini").RaiseClick();
                break;
            // UserPlaces is in no row; the empty case keeps every enumerator covered.
            case Action::UserPlaces:
                break;
        }

        EXPECT_NE(std::pair(p.mode.CompactFlag, p.mode.MiniFlag), flagsBefore) << "the mode did not change";
        EXPECT_EQ(fx.player().FullScreen(), row.fullScreenAfter);
        const auto& log = fx.backend.log;
        if (row.fullScreenAfter) {
            // When full screen is kept, no entry leaving it appears anywhere in the log.
            EXPECT_EQ(std::count(log.begin(), log.end(), "player.fullScreen=0"), 0);
        } else {
            // Full screen is left before anything of the window changes.
            ASSERT_FALSE(log.empty());
            EXPECT_EQ(log.front(), "player.fullScreen=0");
        }
    }
}

TEST_F(DisplayModeTest, TheNestedLayoutSeesTheFlagsAsTheyStandAndTheSwitchDecidesLast) {
    std::vector<Seen> seen;
    // The program's own layout handler is kept and run after each record, so the layout still
    // happens.
    auto layout = form().Resize;
    form().Resize = [&] {
        seen.push_back({p().mode.CompactFlag, p().mode.MiniFlag, form().Width(), form().Height()});
        if (layout) layout();
    };

    Do(Action::ImgSwitch);
    // Entering Floating runs the layout three times with both flags still 0, so the nested
    // full-mode runs see Full and the flags change only after the resizes.
    EXPECT_EQ(seen, (std::vector<Seen>{{0, 0, 9085, 7215}, {0, 0, 8985, 7215}, {0, 0, 6300, 4800}}));
    // The compact layout applied after the move wins over what the nested full-mode layout placed.
    const platform::Control& player = *m().MediaPlayer;
    // The compact layout puts the player at 0, 270, with 80 twips less width and 360 less height
    // than the 6300 x 4800 window: 6220 x 4440.
    EXPECT_EQ(BoundsOf(form()), Px(200, 200, 420, 320));
    EXPECT_EQ(player.Left(), 0);
    EXPECT_EQ(player.Top(), 270);
    EXPECT_EQ(player.Width(), 6300 - 80);
    EXPECT_EQ(player.Height(), 4800 - 360);

    seen.clear();
    Do(Action::ImgSwitch);
    // One run on the way back, with CompactFlag still -1, so the switch clears the flag after the
    // resize.
    EXPECT_EQ(seen, (std::vector<Seen>{{-1, 0, 8985, 7215}}));
    // Back in the player frame of the full window.
    const platform::Shape& frame = *m().shapeBox[1];
    // The player sits 10 twips inside the frame on each side, so its size is the frame's minus 20;
    // the browser takes the same width.
    EXPECT_EQ(player.Left(), frame.Left() + 10);
    EXPECT_EQ(player.Top(), frame.Top() + 10);
    EXPECT_EQ(player.Width(), frame.Width() - 20);
    EXPECT_EQ(player.Height(), frame.Height() - 20);
    EXPECT_EQ(m().IE->Width(), frame.Width() - 20);

    seen.clear();
    Do(Action::IconMini);
    // From Full to Mini, MiniFlag is already set in the first run. CompactFlag turns -1 only in
    // the last two runs, which narrow the window to 2200 and then lower it to 1980.
    EXPECT_EQ(seen, (std::vector<Seen>{{0, -1, 9085, 7215},
                                       {0, -1, 8985, 7215},
                                       {0, -1, 6300, 4800},
                                       {-1, -1, 2200, 4800},
                                       {-1, -1, 2200, 1980}}));
    // The same insets as in Floating give 2120 x 1620.
    EXPECT_EQ(player.Width(), 2200 - 80);
    EXPECT_EQ(player.Height(), 1980 - 360);
}

TEST_F(DisplayModeTest, TheReturnToFullShowsChannelLabelsExactlyWhenTheyHaveACaption) {
    // A page of five channels, then some leftovers that the return must not disturb.
    for (int i = 0; i < 5; ++i) m().lblUrl[i]->SetCaption("频道1-" + std::to_string(i));
    // Captioned labels are shown, as a filled grid has them; the lines after this add leftovers of
    // each kind.
    for (auto* label : m().lblUrl) label->SetVisible(!label->Caption().empty());
    m().lblUrl[2]->SetVisible(false);  // captioned but hidden (e.g. mid-sweep)
    m().lblUrl[9]->SetVisible(true);   // empty but showing
    m().cmdUp->SetVisible(false);
    m().lblCaption[3]->SetVisible(false);
    m().cmdNext->SetEnabled(true);

    Do(Action::ImgSwitch);
    // In Floating every channel label is hidden, whatever its caption.
    for (auto* label : m().lblUrl) EXPECT_FALSE(label->Visible()) << platform::headless::Describe(*label);
    Do(Action::ImgSwitch);

    // After the return each label's visibility follows its caption alone: captioned label 2 is
    // shown again, empty label 9 is hidden, and the captions are untouched.
    for (int i = 0; i < kChannelLabels; ++i) {
        EXPECT_EQ(m().lblUrl[i]->Visible(), i < 5) << "lblUrl(" << i << ")";
        EXPECT_EQ(m().lblUrl[i]->Caption(), i < 5 ? "频道1-" + std::to_string(i) : "");
    }
    // All fixed controls come back, including cmdUp and lblCaption(3), which were hidden
    // beforehand.
    for (platform::Control* c : FullLayoutFixedControls(m())) {
        EXPECT_TRUE(c->Visible()) << platform::headless::Describe(*c);
    }
    // Enabled states are not reset here: cmdUp and lblFull end disabled, and cmdNext keeps the
    // enabled state set above.
    EXPECT_FALSE(m().cmdUp->Enabled());
    EXPECT_TRUE(m().cmdNext->Enabled());
    EXPECT_FALSE(m().lblFull->Enabled());
}

TEST_F(DisplayModeTest, PressingTheButtonShowsThePicturesOfTheCurrentModeAndOnlyTheClickSwitches) {
    struct Row {
        bool compact;
        Picture pressed, released;
    };
    // The first row is the full mode the program starts in; the second is compact.
    const Row rows[] = {{false, Picture::SwitchDownBak, Picture::SwitchOnBak},
                        {true, Picture::SwitchDown, Picture::SwitchOn}};
    platform::Image& button = *m().imgSwitch;
    for (const Row& row : rows) {
        // Switches only when the current mode differs from the row's, so the first row needs no
        // switch and the second needs one.
        if ((p().mode.CompactFlag != kFalse) != row.compact) SwitchDisplayMode(p().main(), p().mode);
        for (std::int16_t b : {platform::kLeftButton, platform::kRightButton, platform::kMiddleButton}) {
            SCOPED_TRACE(::testing::Message() << (row.compact ? "compact" : "full") << ", button " << b);
            // For any of the three buttons, down shows the current mode's pressed picture and up
            // shows the released one, while the mode stays put.
            button.RaiseMouseDown(b, 0, 0, 0);
            EXPECT_EQ(button.Picture(), row.pressed);
            button.RaiseMouseUp(b, 0, 0, 0);
            EXPECT_EQ(button.Picture(), row.released);
            EXPECT_EQ(p().mode.CompactFlag != kFalse, row.compact);
        }
    }
    // A left click: pressed and released of the old mode, then the released picture of the new one.
    HeadlessBackend::ClickControl(button);
    // The rows left the program compact; the click takes it back to Full.
    EXPECT_EQ(p().mode.CompactFlag, kFalse);
    EXPECT_EQ(button.Picture(), Picture::SwitchOnBak);
}

TEST(DisplayModeGeometry, RememberedPixelsAreTheNearestWholePixel) {
    struct Row {
        std::int32_t twips;
        std::int16_t pixels;
    };
    // Twips over 15, rounded to the nearest pixel: 7 is 0.47 and gives 0, 8 is 0.53 and gives 1,
    // and 8985 is exactly 599. Negatives mirror this, so -8 gives -1. 32767 * 15 + 15 is 32768
    // pixels, one past the int16 range, so it stays at 32767; the negative case is -32769 pixels
    // and stays at -32768.
    const Row rows[] = {
        {0, 0},
        {7, 0},
        {8, 1},
        {22, 1},
        {23, 2},
        {3000, 200},
        {8985, 599},
        {-7, 0},
        {-8, -1},
        {-3000, -200},
        // Far beyond any screen, a stored value saturates instead of wrapping to the other side.
        {32767 * 15 + 15, std::numeric_limits<std::int16_t>::max()},
        {-32768 * 15 - 15, std::numeric_limits<std::int16_t>::min()},
    };
    for (const Row& row : rows)
        EXPECT_EQ(TwipsToStoredPixels(row.twips), row.pixels) << row.twips << " twips";
}

}  // namespace
}  // namespace lumora

// The layout rules of the main window: the two chains of caption-button places,
// the minimum size with its nested runs, and the placements of each mode.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/window/main_window.h"

namespace lumora {
namespace {

using testing::MainWindow;

// A control's top-left corner; the defaulted equality lets EXPECT_EQ compare whole caption bars
// field by field.
struct Place {
    std::int32_t left = 0, top = 0;
    friend bool operator==(const Place&, const Place&) = default;
};

// The measured caption strip: lblMove's place and width, then the places of lblMax, lblMin,
// imgSwitch and imgMain. lblMove's height is not part of it, so the compact-mode test checks that
// separately.
struct CaptionBar {
    Place move;
    std::int32_t moveWidth = 0;
    Place max, min, modeSwitch, icon;
    friend bool operator==(const CaptionBar&, const CaptionBar&) = default;
};

// Printers for gtest, so a failed comparison shows the values under the controls' names instead of
// raw bytes.
std::ostream& operator<<(std::ostream& out, const Place& p) {
    return out << p.left << "," << p.top;
}
std::ostream& operator<<(std::ostream& out, const CaptionBar& c) {
    return out << "lblMove " << c.move << " w" << c.moveWidth << ", lblMax " << c.max << ", lblMin " << c.min
               << ", imgSwitch " << c.modeSwitch << ", imgMain " << c.icon;
}

Place PlaceOf(const platform::Control& c) {
    return {c.Left(), c.Top()};
}

// The braces fill CaptionBar by position, so their order has to match the struct's field order:
// move, moveWidth, max, min, modeSwitch, icon.
CaptionBar ReadCaptionBar(const FrmMain& m) {
    return {PlaceOf(*m.lblMove), m.lblMove->Width(),    PlaceOf(*m.lblMax),
            PlaceOf(*m.lblMin),  PlaceOf(*m.imgSwitch), PlaceOf(*m.imgMain)};
}

struct Rect {
    std::int32_t left = 0, top = 0, width = 0, height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};
std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << r.left << "," << r.top << " " << r.width << "x" << r.height;
}
// Left, top, width and height in that order, matching Rect's fields.
Rect RectOf(const platform::Control& c) {
    return {c.Left(), c.Top(), c.Width(), c.Height()};
}

// The player frame shapeBox(1) at 45,1125 8895x4485, inset by 10 twips on each side.
constexpr Rect kPlayerFrameInside{55, 1135, 8875, 4465};

// The width is set before Load, so the load's layout places the caption bar against this width;
// every expectation below is a function of it.
void LoadAndShow(MainWindow& w, std::int32_t width) {
    w.form().SetWidth(width);
    w.Load();
    w.form().Show();
}

// Loads first and then applies the full-mode layout, the one a switch back to full mode leaves.
void ReturnToFullLayout(MainWindow& w, std::int32_t width) {
    LoadAndShow(w, width);
    ApplyFullLayout(w.m());
}

// Each stage runs at two widths, with a fresh window each time. The load chain steps 280 apart
// (W-310, W-590, W-870) with lblMin 15 lower; the full layout steps 240 apart (W-330, W-570,
// W-810). At W 8985 after load this gives 8675, 8395 and 8115.
TEST(CaptionBarLayout, FollowsTheTitleChainAtLoadAndResizeAndTheWindowChainOnASwitch) {
    struct Case {
        const char* stage;
        std::function<void(MainWindow&, std::int32_t)> steps;
        std::function<CaptionBar(std::int32_t)> expected;  // of the window width W
    };
    const std::vector<Case> cases = {
        {"after load", LoadAndShow,
         [](std::int32_t W) {
             return CaptionBar{{45, 45}, W - 90, {W - 310, 45}, {W - 590, 60}, {W - 870, 45}, {75, 45}};
         }},
        {"after the full layout", ReturnToFullLayout,
         [](std::int32_t W) {
             // The full layout also lifts lblMin to 45 and moves imgMain from 75 to 80.
             return CaptionBar{{45, 45}, W - 90, {W - 330, 45}, {W - 570, 45}, {W - 810, 45}, {80, 45}};
         }},
        {"a later resize in full mode (restored from minimised)",
         [](MainWindow& w, std::int32_t width) {
             // A minimise followed by a restore to Normal makes the window system run a resize in
             // full mode.
             ReturnToFullLayout(w, width);
             w.form().StateChangedByWindowSystem(platform::WindowState::Minimised);
             w.form().StateChangedByWindowSystem(platform::WindowState::Normal);
         },
         [](std::int32_t W) {
             // The resize brings back the load chain's lefts, but lblMin's top of 45 and imgMain's
             // left of 80 stay as the full layout left them.
             return CaptionBar{{45, 45}, W - 90, {W - 310, 45}, {W - 590, 45}, {W - 870, 45}, {80, 45}};
         }},
        {"a later resize in full mode to another width: the buttons keep to the title",
         [](MainWindow& w, std::int32_t width) {
             ReturnToFullLayout(w, width);
             // The window grows by 600, yet the expectations still use the old width: the title
             // keeps its width and the buttons stay placed from it rather than from the window.
             w.form().ResizedByWindowSystem(width + 600, w.form().Height());
         },
         [](std::int32_t W) {
             return CaptionBar{{45, 45}, W - 90, {W - 310, 45}, {W - 590, 45}, {W - 870, 45}, {80, 45}};
         }},
    };
    // 8985 is the width the started program opens at; 6000 checks that the offsets hold at another
    // width.
    for (const std::int32_t width : {8985, 6000}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.stage) + ", W " + std::to_string(width));
            MainWindow w;
            c.steps(w, width);
            EXPECT_EQ(ReadCaptionBar(w.m()), c.expected(width));
        }
    }
}

// The minimum is 1500 x 1200. Setting the size from inside the Resize handler starts a nested run.
// For 1000 x 800 the width is raised first (run at 1500x800) and the height after it (run at
// 1500x1200).
TEST(ResizeLayout, KeepsTheMinimumSizeThroughNestedRuns) {
    struct Case {
        std::int32_t width, height;     // as the window system reports them
        std::vector<std::string> runs;  // the window's size as each ResizeLayout run starts, in order
    };
    const std::vector<Case> cases = {
        {1499, 5000, {"1499x5000", "1500x5000"}},
        // Exactly the minimum counts as too small and is set again; the size does not change, so no run
        // follows.
        {1500, 5000, {"1500x5000"}},
        {1501, 5000, {"1501x5000"}},
        {5000, 1199, {"5000x1199", "5000x1200"}},
        {5000, 1200, {"5000x1200"}},
        {5000, 1201, {"5000x1201"}},
        {1000, 800, {"1000x800", "1500x800", "1500x1200"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        MainWindow w;
        LoadAndShow(w, 8985);
        std::vector<std::string> runs;
        // Wraps the form's own Resize handler. The wrapper records the size each run starts at,
        // then calls the original, so the layout still happens and its nested runs are recorded
        // too.
        auto layout = w.form().Resize;
        w.form().Resize = [&] {
            runs.push_back(std::to_string(w.form().Width()) + "x" + std::to_string(w.form().Height()));
            layout();
        };
        w.form().ResizedByWindowSystem(c.width, c.height);
        EXPECT_EQ(runs, c.runs);
        // Each dimension ends at the reported size or at the minimum, whichever is larger.
        EXPECT_EQ(w.form().Width(), std::max(c.width, 1500));
        EXPECT_EQ(w.form().Height(), std::max(c.height, 1200));
    }
}

TEST(ResizeLayout, ChangesNothingWhileMinimisedAndLaysOutAgainOnRestore) {
    MainWindow w;
    LoadAndShow(w, 8985);
    // Only backend calls made after the load are compared below.
    const std::size_t mark = w.backend.log.size();

    w.form().SetState(platform::WindowState::Minimised);
    w.form().ResizedByWindowSystem(1000, 800);

    // While minimised, the resize makes no backend call; the only one logged is the state change
    // itself.
    EXPECT_EQ(std::vector<std::string>(w.backend.log.begin() + static_cast<std::ptrdiff_t>(mark),
                                       w.backend.log.end()),
              std::vector<std::string>{"frmMain.Minimised=1"});
    // The too-small size is left as reported until the window is restored.
    EXPECT_EQ(w.form().Width(), 1000);
    EXPECT_EQ(w.form().Height(), 800);

    // The restore lays the window out again, which grows it to the minimum.
    w.form().StateChangedByWindowSystem(platform::WindowState::Normal);
    EXPECT_EQ(w.form().Width(), 1500);
    EXPECT_EQ(w.form().Height(), 1200);
}

// In full mode a resize puts only MediaPlayer back into the player frame; IE moves only when
// ApplyFullLayout runs.
TEST(ResizeLayout, InFullModeReplacesThePlayerButNeverTheBrowser) {
    MainWindow w;
    LoadAndShow(w, 8985);
    // A place distinct from the frame, so the checks can tell whether a control was moved back.
    const Rect elsewhere{300, 400, 500, 600};
    w.m().MediaPlayer->Move(elsewhere.left, elsewhere.top, elsewhere.width, elsewhere.height);
    w.m().IE->Move(elsewhere.left, elsewhere.top, elsewhere.width, elsewhere.height);

    w.form().ResizedByWindowSystem(9300, 7500);
    EXPECT_EQ(RectOf(*w.m().MediaPlayer), kPlayerFrameInside);
    EXPECT_EQ(RectOf(*w.m().IE), elsewhere);

    ApplyFullLayout(w.m());
    EXPECT_EQ(RectOf(*w.m().MediaPlayer), kPlayerFrameInside);
    EXPECT_EQ(RectOf(*w.m().IE), kPlayerFrameInside);
}

// Compact content sits at 0,270 and measures W-80 by H-360: 1500x1200 gives 1420x840, and
// 6300x4800 gives 6220x4440. The caption bar moves to top 15, with title width W-30 and the icon
// at 40.
TEST(ResizeLayout, InACompactModeEverythingFollowsTheWindowSize) {
    struct Case {
        std::int32_t width, height;  // as the window system reports them
        Rect content;                // the player's and the browser's place
        std::int32_t W;              // the window width the caption bar follows
    };
    const std::vector<Case> cases = {
        {1500, 1200, {0, 270, 1420, 840}, 1500},  // the smallest window
        {1000, 800, {0, 270, 1420, 840}, 1500},   // too small: grown to the smallest first
        {1501, 1201, {0, 270, 1421, 841}, 1501},
        {6300, 4800, {0, 270, 6220, 4440}, 6300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        MainWindow w;
        LoadAndShow(w, 8985);
        // Setting the flag directly, without a mode switch, leaves the resize below as the only
        // layout run in compact mode.
        w.program.mode.CompactFlag = kTrue;
        w.form().ResizedByWindowSystem(c.width, c.height);

        EXPECT_EQ(RectOf(*w.m().MediaPlayer), c.content);
        EXPECT_EQ(RectOf(*w.m().IE), c.content);
        const std::int32_t W = c.W;
        EXPECT_EQ(ReadCaptionBar(w.m()),
                  (CaptionBar{{0, 15}, W - 30, {W - 330, 15}, {W - 570, 15}, {W - 810, 15}, {40, 15}}));
        EXPECT_EQ(w.m().lblMove->Height(), 240);
    }
}

}  // namespace
}  // namespace lumora

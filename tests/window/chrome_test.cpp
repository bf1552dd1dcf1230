// The caption strip of the frameless window: style bits, drag, press highlight, minimise.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/window/main_window.h"

namespace lumora {
namespace {

using testing::MainWindow;

// Each case ORs 0xA0000 into the starting style and keeps every other bit. For example, 0x12340001
// becomes 0x123E0001, because the 4 nibble gains the A bits and becomes E. WS_SYSMENU alone and
// WS_MINIMIZEBOX alone both grow to 0xA0000, so the two flags are added together. The top-bit case
// checks that a negative int32 keeps its sign bit.
TEST(AddSystemMenuStyle, AddsTheSystemMenuAndMinimiseBitsAndNothingElse) {
    struct Case {
        std::int32_t before, after;
    };
    const std::vector<Case> cases = {
        {0, 0xA0000},
        {platform::WS_SYSMENU, 0xA0000},
        {platform::WS_MINIMIZEBOX, 0xA0000},
        {0xA0000, 0xA0000},
        {platform::WS_THICKFRAME, 0xE0000},
        {0x12340001, 0x123E0001},
        {static_cast<std::int32_t>(0x80000000U), static_cast<std::int32_t>(0x800A0000U)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        MainWindow w;
        w.form().SetStyle(c.before);
        AddSystemMenuStyle(w.form());
        EXPECT_EQ(w.form().Style(), c.after);
        // A second call must leave the style unchanged, so the bits have to be ORed in rather than
        // toggled or added arithmetically.
        AddSystemMenuStyle(w.form());
        EXPECT_EQ(w.form().Style(), c.after);
    }
}

TEST(BeginWindowDrag, OnlyTheLeftButtonMovesTheWindowAsACaptionPress) {
    struct Case {
        std::int16_t button;
        int moves;
    };
    const std::vector<Case> cases = {
        {platform::kLeftButton, 1}, {platform::kRightButton, 0}, {platform::kMiddleButton, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        MainWindow w;
        // The press must reach the window procedure as a caption press, after the mouse capture is released.
        std::vector<std::string> messages;
        auto defaultProcedure = w.form().DefaultProcedure;
        // The wrapper records each message together with the release count read at the moment the
        // message arrives. It then forwards to the saved procedure, so normal handling still runs.
        w.form().DefaultProcedure = [&](platform::Form& f, std::uint32_t msg, std::int32_t wParam,
                                        std::int32_t lParam) {
            messages.push_back(std::to_string(msg) + " " + std::to_string(wParam) + " " +
                               std::to_string(lParam) + " after " +
                               std::to_string(w.backend.captureReleases) + " release(s)");
            return defaultProcedure(f, msg, wParam, lParam);
        };

        w.m().lblMove->RaiseMouseDown(c.button, 0, 100, 100);

        EXPECT_EQ(w.backend.systemMoves, c.moves);
        EXPECT_EQ(w.backend.captureReleases, c.moves);
        // A left press yields exactly one message, and its text shows the release count was
        // already 1, so the capture must be released before the send. Right and middle presses
        // yield no message, no move and no release.
        EXPECT_EQ(messages, c.moves ? std::vector<std::string>{"161 2 0 after 1 release(s)"}
                                    : std::vector<std::string>{});
    }
}

TEST(PressHighlight, YellowWhileAnyButtonIsDownThenTheTitleColour) {
    for (const char* name : {"lblMin", "lblMax"}) {
        for (const std::int16_t button :
             {platform::kLeftButton, platform::kRightButton, platform::kMiddleButton}) {
            SCOPED_TRACE(std::string(name) + " button " + std::to_string(button));
            MainWindow w;
            auto& label = static_cast<platform::Label&>(*w.form().Find(name));
            EXPECT_EQ(label.ForeColor(), (platform::Rgb{192, 255, 255}));

            label.RaiseMouseDown(button, 0, 0, 0);
            EXPECT_EQ(label.ForeColor(), (platform::Rgb{255, 255, 0}));
            label.RaiseMouseUp(button, 0, 0, 0);
            // Release does not restore the design colour 192,255,255 checked above. It takes the
            // title label's fore colour, as the next test shows.
            EXPECT_EQ(label.ForeColor(), (platform::Rgb{128, 255, 255}));
        }
    }
}

TEST(PressHighlight, ReleaseTakesTheTitleColourAsItIsThen) {
    MainWindow w;
    w.m().lblMove->SetForeColor(platform::Rgb{1, 2, 3});
    // ClickControl presses and releases the right button. The colour afterwards is whatever
    // lblMove holds at release time, not a fixed value.
    platform::headless::HeadlessBackend::ClickControl(*w.m().lblMax, platform::kRightButton);
    EXPECT_EQ(w.m().lblMax->ForeColor(), (platform::Rgb{1, 2, 3}));
}

TEST(MinimiseMainWindow, ClickOnTheMinusMinimisesAndLeavesItInTheTitleColour) {
    MainWindow w;
    w.Load();
    w.form().Show();
    platform::headless::HeadlessBackend::ClickControl(*w.m().lblMin);
    EXPECT_EQ(w.form().State(), platform::WindowState::Minimised);
    EXPECT_EQ(w.m().lblMin->ForeColor(), (platform::Rgb{128, 255, 255}));
    EXPECT_EQ(w.backend.log.back(), "frmMain.Minimised=1");
}

}  // namespace
}  // namespace lumora

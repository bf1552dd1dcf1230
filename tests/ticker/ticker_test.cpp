// The ticker on the headless clock: the scroll step and its wrap, the lamp, the switch.
#include "ticker/ticker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/program.h"
#include "platform/headless/headless_backend.h"
#include "window/frm_main.h"

namespace lumora {
namespace {

using platform::Rgb;

// kLit is the lamp's lit colour; kDark is both its dark colour and, as the switch test shows, the
// switch's colour while the ticker is off.
constexpr Rgb kLit{128, 255, 128};
constexpr Rgb kDark{0, 192, 192};
constexpr Rgb kTitleColour{128, 255, 255};

// frmMain with the ticker wired and started as the main window's load leaves it.
struct TickerWindow {
    TickerWindow() {
        program.frmMain = CreateFrmMain(backend);
        WireTicker(program.main(), program.ticker);
        backend.Realise(program.main().form);
        program.ticker.TickerOn = kTrue;
        // InitTicker runs last, with TickerOn already set, as the window's load leaves things.
        InitTicker(program.main());
    }

    FrmMain& m() { return program.main(); }
    std::int32_t StripLeft() { return m().picShow->Left(); }
    std::int32_t W() { return m().form.Width(); }
    void ClickSwitch(std::int16_t button = platform::kLeftButton) {
        platform::headless::HeadlessBackend::ClickControl(*m().lblXS, button);
    }
    platform::headless::HeadlessBackend backend;
    Program program{backend};  // ends before its backend
};

// The first tick comes 10 ms after start: 9 ms move nothing, the 10th moves 8 twips, and 100 ms
// more are ten more ticks, 11 in all, 88 twips.
TEST(Ticker, StartsAtTheRightEdgeAsWideAsItsTextAndFirstMovesEightTwips) {
    TickerWindow t;
    EXPECT_EQ(t.StripLeft(), 8985);
    EXPECT_EQ(t.m().picShow->Width(), t.m().lblShow->Width() + 300);
    EXPECT_GT(t.m().lblShow->Width(), 0);
    t.backend.Advance(9);
    EXPECT_EQ(t.StripLeft(), 8985);
    t.backend.Advance(1);
    EXPECT_EQ(t.StripLeft(), 8985 - 8);
    t.backend.Advance(100);
    EXPECT_EQ(t.StripLeft(), 8985 - 8 * 11);
}

// The rule: after the 8-twip step, a strip whose right edge (Left + width) is at 500 or less goes
// back to the window's width. Example: width 3000 and Left -2492 step to -2500, right edge 500, so
// Left becomes 8985; from -2491 the edge is 501 and Left stays -2499. The narrow strip steps from
// 408 to 400, edge 500, and wraps.
TEST(Ticker, WrapsOnTheStepThatLeavesTheRightEdgeAt500OrLess) {
    TickerWindow t;
    struct Case {
        const char* what;
        std::int32_t stripWidth, leftBefore;
        std::int32_t windowWidth;  // the window's width just before the tick
        std::int32_t leftAfter;
    };
    const std::vector<Case> cases = {
        {"right edge at 501 after the step", 3000, -2491, 8985, -2499},
        {"right edge at exactly 500 after the step", 3000, -2492, 8985, 8985},
        {"right edge at 499 after the step", 3000, -2493, 8985, 8985},
        {"the width is read at the wrap", 3000, -2492, 4500, 4500},
        {"no wrap, the width is not used", 3000, -2491, 4500, -2499},
        {"narrow strip", 100, 408, 8985, 8985},
        // 500 - 16777717 is -16777217 exactly but -16777216 in single precision: equal to the new Left.
        {"compared in single precision", 16777717, -16777208, 8985, 8985},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t.m().form.SetWidth(8985);
        t.m().picShow->SetWidth(c.stripWidth);
        t.m().picShow->SetLeft(c.leftBefore);
        // The window's width is set last, just before the tick, so a wrap reads this value.
        t.m().form.SetWidth(c.windowWidth);
        // The log length before the tick, so the check below counts only the changes the tick
        // makes.
        const std::size_t mark = t.backend.log.size();

        TickerScrollTick(t.m());

        EXPECT_EQ(t.StripLeft(), c.leftAfter);
        // The 10 ms path changes one property a tick, wrap or not.
        EXPECT_EQ(t.backend.log.size(), mark + 1);
    }
}

// Switching off parks the strip 200 twips past the window's width and stops the scroll; switching
// on leaves it there, and the ticks start again from the click: 24 ticks in 240 ms move it 192
// twips to W + 8, the 25th to W.
TEST(Ticker, ComesBackTwentyFiveTicksAfterSwitchingOffAndOn) {
    TickerWindow t;
    t.backend.Advance(200);
    t.ClickSwitch();
    EXPECT_EQ(t.StripLeft(), t.W() + 200);
    t.backend.Advance(2000);  // parked: nothing moves while off
    EXPECT_EQ(t.StripLeft(), t.W() + 200);

    t.ClickSwitch();
    EXPECT_EQ(t.StripLeft(), t.W() + 200);
    t.backend.Advance(240);
    EXPECT_EQ(t.StripLeft(), t.W() + 8);
    t.backend.Advance(10);
    EXPECT_EQ(t.StripLeft(), t.W());
}

// The parking place uses the window's width at the click: 6000 + 200.
TEST(Ticker, ParksBeyondTheWindowWidthAsItIsWhenSwitchedOff) {
    TickerWindow t;
    t.m().form.SetWidth(6000);
    t.ClickSwitch();
    EXPECT_EQ(t.StripLeft(), 6200);
}

// The lamp changes every 500 ms while on; switching off darkens it and stops it, and switching on
// starts the 500 ms count again from the click, so it stays dark until then.
TEST(Ticker, LampBlinksWhileOnStaysDarkWhileOffAndLightsAtTheFirstTickAfterOn) {
    TickerWindow t;
    EXPECT_EQ(t.m().shapeColor->FillColor(), kLit);
    t.backend.Advance(499);
    EXPECT_EQ(t.m().shapeColor->FillColor(), kLit);
    t.backend.Advance(1);
    EXPECT_EQ(t.m().shapeColor->FillColor(), kDark);
    t.backend.Advance(500);
    EXPECT_EQ(t.m().shapeColor->FillColor(), kLit);

    t.ClickSwitch();
    EXPECT_EQ(t.m().shapeColor->FillColor(), kDark);
    t.backend.Advance(3000);
    EXPECT_EQ(t.m().shapeColor->FillColor(), kDark);

    t.ClickSwitch();
    t.backend.Advance(499);
    EXPECT_EQ(t.m().shapeColor->FillColor(), kDark);
    t.backend.Advance(1);
    EXPECT_EQ(t.m().shapeColor->FillColor(), kLit);
    t.backend.Advance(500);
    EXPECT_EQ(t.m().shapeColor->FillColor(), kDark);
}

// The lamp tick lights the lamp from every colour but kLit, even one that is a single unit off.
TEST(Ticker, LampTickLightsAnyColourButLit) {
    TickerWindow t;
    for (const Rgb before : {kDark, Rgb{0, 0, 0}, Rgb{128, 255, 127}}) {
        t.m().shapeColor->SetFillColor(before);
        TickerLampTick(t.m());
        EXPECT_EQ(t.m().shapeColor->FillColor(), kLit);
    }
}

// Each button: the press turns the switch black, the release flips the ticker's state, its colour,
// its caption and both timers. A fresh window for each button, so each starts on.
TEST(Ticker, SwitchColoursAndCaptionsForAnyButton) {
    for (const std::int16_t button :
         {platform::kLeftButton, platform::kRightButton, platform::kMiddleButton}) {
        SCOPED_TRACE(button);
        TickerWindow t;
        platform::Label& sw = *t.m().lblXS;
        EXPECT_EQ(sw.ForeColor(), (Rgb{0, 255, 255}));
        EXPECT_EQ(sw.Caption(), "关闭实时信息");

        sw.RaiseMouseDown(button, 0, 0, 0);
        EXPECT_EQ(sw.ForeColor(), (Rgb{0, 0, 0}));
        sw.RaiseMouseUp(button, 0, 0, 0);
        EXPECT_EQ(sw.ForeColor(), (Rgb{0, 192, 192}));
        EXPECT_EQ(sw.Caption(), "打开实时信息");
        EXPECT_EQ(t.program.ticker.TickerOn, kFalse);
        EXPECT_FALSE(t.m().timerShow->Enabled());
        EXPECT_FALSE(t.m().timerColor->Enabled());

        sw.RaiseMouseDown(button, 0, 0, 0);
        EXPECT_EQ(sw.ForeColor(), (Rgb{0, 0, 0}));
        sw.RaiseMouseUp(button, 0, 0, 0);
        EXPECT_EQ(sw.ForeColor(), kTitleColour);
        EXPECT_EQ(sw.Caption(), "关闭实时信息");
        EXPECT_EQ(t.program.ticker.TickerOn, kTrue);
        EXPECT_TRUE(t.m().timerShow->Enabled());
        EXPECT_TRUE(t.m().timerColor->Enabled());
    }
}

}  // namespace
}  // namespace lumora

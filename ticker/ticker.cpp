// The information ticker: a strip that slides right to left beneath the two end
// boxes of the ticker row, a lamp that blinks while it runs, and a switch.
// The scroll step runs every 10 ms, so it makes exactly one property change a
// tick: the strip's Left, which a backend repaints as the strip area alone.
#include "ticker/ticker.h"

#include "window/frm_main.h"

namespace lumora {

namespace {

constexpr std::int32_t kScrollStep = 8;     // twips a tick
constexpr float kWrapLimit = 500.0F;        // the strip's right edge, from the window's left edge
constexpr std::int32_t kStripMargin = 300;  // added to the text's width
constexpr std::int32_t kParkingOffset = 200;

constexpr platform::Rgb kLampLit = colours::LightGreen;
constexpr platform::Rgb kLampDark = colours::Sea;  // the surround's fill: the lamp seems to go out
constexpr platform::Rgb kSwitchPressed = colours::Black;
constexpr platform::Rgb kSwitchOff = colours::Sea;

}  // namespace

void InitTicker(FrmMain& m) {
    m.picShow->SetLeft(m.form.Width());
    m.picShow->SetWidth(m.lblShow->Width() + kStripMargin);
}

void TickerScrollTick(FrmMain& m) {
    platform::PictureBox& strip = *m.picShow;
    std::int32_t left = strip.Left() - kScrollStep;
    // The wrap test is inclusive and done in single precision; the window's width is read only when it wraps.
    if (kWrapLimit - static_cast<float>(strip.Width()) >= static_cast<float>(left)) left = m.form.Width();
    strip.SetLeft(left);
}

void TickerLampTick(FrmMain& m) {
    platform::Shape& lamp = *m.shapeColor;
    lamp.SetFillColor(lamp.FillColor() == kLampLit ? kLampDark : kLampLit);
}

void TickerSwitchDown(FrmMain& m) {
    m.lblXS->SetForeColor(kSwitchPressed);
}

void TickerSwitchUp(FrmMain& m, TickerState& ticker) {
    platform::Label& sw = *m.lblXS;
    sw.SetForeColor(m.lblMove->ForeColor());
    if (ticker.TickerOn == kTrue) {
        ticker.TickerOn = kFalse;
        sw.SetForeColor(kSwitchOff);
        m.timerShow->SetEnabled(false);
        m.timerColor->SetEnabled(false);
        sw.SetCaption("打开实时信息");
        m.shapeColor->SetFillColor(kLampDark);
        m.picShow->SetLeft(m.form.Width() + kParkingOffset);
    } else {
        // The strip goes on from where it was parked; the lamp lights at the next lamp tick.
        ticker.TickerOn = kTrue;
        sw.SetForeColor(m.lblMove->ForeColor());
        m.timerShow->SetEnabled(true);
        m.timerColor->SetEnabled(true);
        sw.SetCaption("关闭实时信息");
    }
}

void WireTicker(FrmMain& m, TickerState& ticker) {
    m.timerShow->Tick = [&m] { TickerScrollTick(m); };
    m.timerColor->Tick = [&m] { TickerLampTick(m); };
    m.lblXS->MouseDown = [&m](std::int16_t, std::int16_t, std::int32_t, std::int32_t) {
        TickerSwitchDown(m);
    };
    m.lblXS->MouseUp = [&m, &ticker](std::int16_t, std::int16_t, std::int32_t, std::int32_t) {
        TickerSwitchUp(m, ticker);
    };
}

}  // namespace lumora

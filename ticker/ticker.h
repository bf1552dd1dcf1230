// The scrolling information ticker with its lamp and switch.
#pragma once

#include <cstdint>

namespace lumora {

struct FrmMain;

struct TickerState {
    std::int16_t TickerOn = 0;
};

void InitTicker(FrmMain& m);
void TickerScrollTick(FrmMain& m);                     // timerShow
void TickerLampTick(FrmMain& m);                       // timerColor
void TickerSwitchDown(FrmMain& m);                     // lblXS MouseDown, any button
void TickerSwitchUp(FrmMain& m, TickerState& ticker);  // lblXS MouseUp, any button

void WireTicker(FrmMain& m, TickerState& ticker);

}  // namespace lumora

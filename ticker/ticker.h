// The scrolling information ticker with its lamp and switch.
#pragma once

#include <cstdint>

namespace lumora {

struct Program;

struct TickerState {
    std::int16_t TickerOn = 0;
};

void InitTicker(Program& program);
void TickerScrollTick(Program& program);  // timerShow
void TickerLampTick(Program& program);    // timerColor
void TickerSwitchDown(Program& program);  // lblXS MouseDown, any button
void TickerSwitchUp(Program& program);    // lblXS MouseUp, any button

void WireTicker(Program& program);

}  // namespace lumora

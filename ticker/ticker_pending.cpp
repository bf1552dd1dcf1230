// PLACEHOLDER until this module is written: every function aborts. Delete this file
// when the real implementation lands (the build picks up every .cpp of the folder).
#include <cstdlib>

#include "app/program.h"
#include "ticker/ticker.h"

namespace lumora {

void InitTicker(Program&) { std::abort(); }
void TickerScrollTick(Program&) { std::abort(); }
void TickerLampTick(Program&) { std::abort(); }
void TickerSwitchDown(Program&) { std::abort(); }
void TickerSwitchUp(Program&) { std::abort(); }
void WireTicker(Program&) { std::abort(); }

}  // namespace lumora

// Where the features meet: what each asks of the others is filled in here, at the top.
#pragma once

#include "app/program.h"

namespace lumora {

// Hands the menus their commands and the addresses behind their link items.
void WireMenus(Program& program);

}  // namespace lumora

// Where the features meet: what each asks of the others is filled in here, at the top.
#pragma once

#include "app/program.h"
#include "window/chrome.h"

namespace lumora {

// Hands the menus their commands and the addresses behind their link items.
void WireMenus(Program& program);
// What the caption strip asks: closing through the unload step, and the icon menu.
ChromeRequests ChromeRequestsFor(Program& program);
// Hands the display modes what they ask of the search, the menus and the screen.
void WireDisplayModeRequests(Program& program);
// Hands the grid, the search field, playback and the keys what they ask of one another and of
// the menus.
void WireFeatureRequests(Program& program);

}  // namespace lumora

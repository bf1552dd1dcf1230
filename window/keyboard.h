// The main window's keys: moving a cursor over the channel grid, paging, categories and the
// search field here; the player's keys are asked of playback (KeyRequests).
#pragma once

#include <cstdint>
#include <functional>

#include "window/channel_grid.h"
#include "window/key_map.h"
#include "window/search_field.h"

namespace lumora {

struct DisplayModeState;

// What the keys ask of the player. The keys check first that the player is in front where it
// matters (Space, full screen, the next line).
struct KeyRequests {
    std::function<void()> StopOrPlay;
    std::function<void()> Mute;
    std::function<void(int steps)> StepVolume;  // +1 a step louder, -1 softer
    std::function<void()> FullScreen;
    std::function<void(int direction)> Zap;  // -1 the previous channel, +1 the next
    std::function<void()> NextLine;
    std::function<void()> ImportList;  // Ctrl+O: the channel-list dialog
};

// What the keys work on: the grid and the search field, the display mode (the grid's keys work
// only in the full window) and the requests.
struct Keyboard {
    ChannelGrid grid;
    SearchField search;
    const DisplayModeState& mode;
    const KeyRequests& requests;
};

// Handles a key; true when it was used.
bool HandleKey(const Keyboard& keyboard, KeyPlace place, std::int16_t keyCode, std::int16_t shift);

// Connects the window's keys and the search field's.
void WireKeyboard(const Keyboard& keyboard);

}  // namespace lumora

// Channel playback: the player and the browser sharing the player frame.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "window/channel_grid.h"

namespace lumora {

struct FrmMain;

// The player and the browser share the player frame. This puts one of them in front, the other
// emptied and hidden, with lblFull enabled exactly while the player is in front; whatever swaps
// the two goes through it.
enum class InFront { Player, Browser };
void PutInFront(FrmMain& main, InFront which);
// A page of a web service in the browser: the stream ends, and the blank page comes first.
void ShowServicePage(FrmMain& main, const std::string& address);

// State of the player's stop and play: whether Space (or the desktop's stop) stopped it.
struct PlayerKeysState {
    bool playerStopped = false;
};

// What playback asks of the rest of the program.
struct PlaybackRequests {
    // A channel, or another line of it, opened: the search field keeps the new title.
    std::function<void()> ChannelOpened;
    // The player's menu at the mouse pointer, its line item shown when the channel has other lines.
    std::function<void(bool otherLines)> PlayerMenu;
};

// What playback works on: the grid's parts (the form, the backend, the catalogue and the browse
// state, and the grid itself, which follows a zap), what "@SITE@" stands for, the player's stop
// state and its requests.
struct Playback {
    ChannelGrid grid;
    const std::string& siteBase;
    PlayerKeysState& keys;
    const PlaybackRequests& requests;
};

void OpenChannel(const Playback& pb, int labelIndex);  // lblUrl(i) Click
// Opens catalogue row `row` as a click on its label does, remembering it and its category for zapping.
void OpenRow(const Playback& pb, int row, int category);
void PlayStream(const Playback& pb, const std::string& address);
void ShowWebPage(const Playback& pb, const std::string& address);
// A channel or another line of it just opened: the player plays again.
void ChannelOpened(const Playback& pb);
void PlayerMouseEvent(const Playback& pb, std::int16_t button, std::int16_t shift, std::int32_t x,
                      std::int32_t y);

// Connects the channel labels' clicks, lblFull and the player's mouse event and wheel.
void WirePlayback(const Playback& pb);

}  // namespace lumora

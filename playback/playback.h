// Channel playback: the player and the browser sharing the player frame.
#pragma once

#include <cstdint>
#include <string>

namespace lumora {

struct Program;
struct FrmMain;

// The player and the browser share the player frame. This puts one of them in front, the other
// emptied and hidden, with lblFull enabled exactly while the player is in front; whatever swaps
// the two goes through it.
enum class InFront { Player, Browser };
void PutInFront(FrmMain& main, InFront which);

void OpenChannel(Program& program, int labelIndex);  // lblUrl(i) Click
// Opens catalogue row `row` as a click on its label does, remembering it and its category for zapping.
void OpenRow(Program& program, int row, int category);
void PlayStream(Program& program, const std::string& address);
void ShowWebPage(Program& program, const std::string& address);
void LblFullClick(Program& program);
void ToggleFullScreen(Program& program);
void StopCommand(Program& program);  // mpPause
void PlayCommand(Program& program);  // mpPLAY
// The channel that plays moves to its next line (source), after the last to the first; nothing
// for a channel with one line (mpLine, and the L key).
void NextLineCommand(Program& program);
// The player is in front with a channel of more than one line.
bool HasOtherLines(Program& program);
void PlayerMouseEvent(Program& program, std::int16_t button, std::int16_t shift, std::int32_t x,
                      std::int32_t y);

// Connects the channel labels' clicks, lblFull and the player's mouse event.
void WirePlayback(Program& program);

}  // namespace lumora

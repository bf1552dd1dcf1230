// The player's commands, as the menus, the keys and the desktop's media controls ask for them.
#pragma once

#include "playback/playback.h"

namespace lumora {

struct FrmMain;

void LblFullClick(FrmMain& main);
void ToggleFullScreen(FrmMain& main);
void StopCommand(FrmMain& main);  // mpPause
void PlayCommand(FrmMain& main);  // mpPLAY
// Space: stops the player, or plays it again when Space stopped it.
void StopOrPlay(const Playback& pb);
void ToggleMute(FrmMain& main);
// The volume `steps` steps of 5 up (or down, when negative), kept within 0..100: the + and - keys
// and the mouse wheel over the picture, a step a notch.
void StepVolume(FrmMain& main, int steps);
// The channel that plays moves to its next line (source), after the last to the first; nothing
// for a channel with one line (mpLine, and the L key).
void NextLineCommand(const Playback& pb);
// The player is in front with a channel of more than one line.
bool HasOtherLines(const FrmMain& main);
// Ctrl+Up / Ctrl+Down: the previous or next titled channel of the last opened one's category.
void Zap(const Playback& pb, int direction);

}  // namespace lumora

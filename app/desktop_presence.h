// What the desktop around the window sees of the player: its media controls (the keyboard's
// media keys, the desktop's media widget) and whether the screen is kept awake. The rules are
// here; the backend only speaks to the desktop.
//
// While the boss key hides the window nothing of this may give the program away: it leaves the
// media controls and lets the screen sleep, and comes back with the window.
#pragma once

#include "platform/backend.h"

namespace lumora {

struct Program;

// The facts the screen's wakefulness depends on.
struct AwakeFacts {
    platform::PlayerActivity activity = platform::PlayerActivity::Stopped;
    bool video = false;          // the stream has a picture
    bool playerInFront = false;  // not a web page
    bool windowShown = false;    // not hidden by the boss key
};

// The screen stays awake exactly while a picture plays where the user can see it.
inline bool KeepScreenAwake(const AwakeFacts& facts) {
    return facts.activity == platform::PlayerActivity::Playing && facts.video && facts.playerInFront &&
           facts.windowShown;
}

// What the desktop is told now.
platform::DesktopPresence PresenceOf(Program& program);
// Tells the backend (it acts on changes only).
void UpdateDesktopPresence(Program& program);

// At load: answers the media controls and follows the player. At unload: leaves the desktop.
void InstallDesktopPresence(Program& program);
void RemoveDesktopPresence(Program& program);

}  // namespace lumora

// What screen readers see of the controls the backend draws itself: a name (the caption, else the
// tool tip, else the name the program gave a picture), a role, and a press action that does what
// a click does.
#pragma once

namespace platform::qt {

// Once, after the application exists: accessibility asks this for every ControlWidget.
void InstallControlAccessibility();

}  // namespace platform::qt

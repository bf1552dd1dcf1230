// The few things the window manager must be told directly over X11 because
// Qt 6.4 would re-create the window (and destroy the video inside it) to do them.
#pragma once

#include <QRect>
#include <cstdint>
#include <optional>

class QWindow;
struct xcb_connection_t;

namespace platform::qt {

// Qt's own connection to the X server (null on another platform) and its root window.
xcb_connection_t* X11Connection();
std::uint32_t X11Root(xcb_connection_t* connection);

// Asks the window manager to keep the window above others, or to stop doing so
// (_NET_WM_STATE_ABOVE). Qt rewrites _NET_WM_STATE when it maps a window, so
// this must be repeated after every show.
void SetKeepAbove(QWindow& window, bool above);

// Sets the state the window manager gives the window at its next map (WM_HINTS
// initial_state): Qt leaves it Iconic after a minimise, so a window restored by
// the window manager, hidden and shown again would come back minimised.
void SetInitialStateIconic(QWindow& window, bool iconic);

// The window manager's work area of the current desktop (_NET_WORKAREA): the screen less its
// panels and docks, in the X server's own pixels. Empty when no window manager publishes it.
std::optional<QRect> X11WorkArea();

}  // namespace platform::qt

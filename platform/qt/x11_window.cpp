/*
 * Talks to the window manager over Qt's own xcb connection. Atoms are interned by name, and the
 * work area is read from root window properties. Keep-above is requested with a _NET_WM_STATE
 * client message sent to the root, and the initial map state is written into the window's
 * WM_HINTS. The functions that fetch the connection themselves return early when there is none, as
 * on another platform; X11Root expects a valid one.
 */
#include "platform/qt/x11_window.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform::qt {

namespace {

// Each call is a blocking round trip. With only_if_exists 0 the server creates the atom if it is
// new, and a failed reply yields XCB_ATOM_NONE.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// ICCCM WM_HINTS: nine 32-bit fields; flags bit 1 says initial_state is set.
constexpr std::uint32_t kStateHint = 1U << 1;
constexpr std::uint32_t kNormalState = 1;
constexpr std::uint32_t kIconicState = 3;

}  // namespace

xcb_connection_t* X11Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

std::uint32_t X11Root(xcb_connection_t* connection) {
    // The root window of the first screen in the connection setup.
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

std::optional<QRect> X11WorkArea() {
    xcb_connection_t* connection = X11Connection();
    if (!connection) return std::nullopt;
    const xcb_window_t root = X11Root(connection);
    const auto read = [&](const char* name) {
        // Reads up to 1024 32-bit values of a CARDINAL property of the root; the reply is freed
        // with free because xcb allocates it that way.
        const auto cookie =
            xcb_get_property(connection, 0, root, Atom(connection, name), XCB_ATOM_CARDINAL, 0, 1024);
        return std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)>(
            xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    };
    // Four values per desktop: x, y, width, height.
    const auto areas = read("_NET_WORKAREA");
    if (!areas || areas->format != 32) return std::nullopt;
    // The value length is in bytes, and each desktop takes 16 (four 32-bit values), so 32 bytes
    // give two desktops.
    const int count = xcb_get_property_value_length(areas.get()) / 16;
    if (count < 1) return std::nullopt;
    int desktop = 0;
    if (const auto current = read("_NET_CURRENT_DESKTOP");
        current && current->format == 32 && xcb_get_property_value_length(current.get()) >= 4) {
        desktop = static_cast<int>(*static_cast<const std::uint32_t*>(xcb_get_property_value(current.get())));
    }
    // A desktop number past the list, or one that turned negative in the cast, falls back to the
    // first desktop.
    if (desktop < 0 || desktop >= count) desktop = 0;
    // Desktop 1 starts at the fifth value, right after the four of desktop 0.
    const auto* value = static_cast<const std::uint32_t*>(xcb_get_property_value(areas.get())) + 4 * desktop;
    const QRect area(static_cast<int>(value[0]), static_cast<int>(value[1]), static_cast<int>(value[2]),
                     static_cast<int>(value[3]));
    if (area.isEmpty()) return std::nullopt;
    return area;
}

void SetKeepAbove(QWindow& window, bool above) {
    xcb_connection_t* connection = X11Connection();
    if (!connection) return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window.winId());
    message.type = Atom(connection, "_NET_WM_STATE");
    message.data.data32[0] = above ? 1 : 0;  // _NET_WM_STATE_ADD / _REMOVE
    message.data.data32[1] = Atom(connection, "_NET_WM_STATE_ABOVE");
    message.data.data32[2] = 0;
    message.data.data32[3] = 1;  // source: a normal application
    // The window manager receives requests about a window's state as a client message on the root
    // with the substructure masks. The flush sends it at once, since no reply is awaited to push
    // it out.
    xcb_send_event(connection, 0, X11Root(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

void SetInitialStateIconic(QWindow& window, bool iconic) {
    xcb_connection_t* connection = X11Connection();
    if (!connection) return;
    const auto id = static_cast<xcb_window_t>(window.winId());
    std::array<std::uint32_t, 9> hints{};
    const auto cookie = xcb_get_property(connection, 0, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    if (reply && reply->format == 32) {
        // The window's other hints (input, icon and the rest) are kept, copying at most nine
        // words; with no property they all start at zero.
        const int count = std::min<int>(xcb_get_property_value_length(reply.get()) / 4, 9);
        std::memcpy(hints.data(), xcb_get_property_value(reply.get()), static_cast<std::size_t>(count) * 4);
    }
    hints[0] |= kStateHint;
    hints[2] = iconic ? kIconicState : kNormalState;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9,
                        hints.data());
    xcb_flush(connection);
}

}  // namespace platform::qt

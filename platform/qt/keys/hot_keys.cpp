/*
 * Registers system-wide hot keys for forms and turns their presses into WM_HOTKEY messages sent to
 * the form. Register maps the virtual key to a keysym, its keycodes and X11 modifier bits. In a
 * Wayland session with a connected session bus it claims a per-id bus name and asks the shortcuts
 * portal; otherwise it grabs the keys on the root window, and PortalFailed falls back to that grab
 * later. Each Registration records what it holds (grab, bus name, portal session), so Release
 * undoes only those. Grabbed presses reach nativeEventFilter, portal activations reach a callback,
 * and both go through Deliver.
 */
#include "platform/qt/keys/hot_keys.h"

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/backend.h"
#include "platform/qt/keys/portal_shortcuts.h"
#include "platform/qt/x11_window.h"

namespace platform::qt {

namespace {

// xcb allocates its replies with malloc, so they are released with std::free.
template <class T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

// Virtual-key codes of the main keyboard's digits and letters are their ASCII codes, as are the keysyms.
xcb_keysym_t KeySymOf(std::uint32_t virtualKey) {
    // Any other key, lowercase letters included, gives XCB_NO_SYMBOL, which makes Register fail.
    if ((virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z')) {
        return virtualKey;
    }
    return XCB_NO_SYMBOL;
}

std::vector<std::uint8_t> KeyCodesOf(xcb_key_symbols_t* symbols, xcb_keysym_t keysym) {
    std::vector<std::uint8_t> codes;
    // The returned array ends at a zero keycode; a null array leaves the result empty.
    std::unique_ptr<xcb_keycode_t, decltype(&std::free)> list(xcb_key_symbols_get_keycode(symbols, keysym),
                                                              &std::free);
    for (xcb_keycode_t* code = list.get(); code && *code != XCB_NO_SYMBOL; ++code) codes.push_back(*code);
    return codes;
}

// The modifier bit Num Lock is mapped to, read from the server's modifier mapping.
std::uint16_t NumLockMask(xcb_connection_t* connection, xcb_key_symbols_t* symbols) {
    const std::vector<std::uint8_t> numLockCodes = KeyCodesOf(symbols, XK_Num_Lock);
    XcbReply<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr),
        &std::free);
    if (!mapping || numLockCodes.empty()) return 0;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int perModifier = mapping->keycodes_per_modifier;
    // The mapping holds eight rows (Shift, Lock, Control, Mod1 to Mod5) of keycodes_per_modifier
    // codes each; a Num Lock keycode found in row 4 (Mod2) gives 1 << 4 = 0x10.
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int k = 0; k < perModifier; ++k) {
            const xcb_keycode_t code = codes[modifier * perModifier + k];
            if (code != 0 &&
                std::find(numLockCodes.begin(), numLockCodes.end(), code) != numLockCodes.end()) {
                return static_cast<std::uint16_t>(1U << modifier);
            }
        }
    }
    return 0;
}

}  // namespace

std::vector<std::uint16_t> GrabCombinations(const X11Modifiers& m) {
    // Two combinations without a Num Lock bit, four with one; each is grabbed on every keycode.
    std::vector<std::uint16_t> combinations{m.wanted, static_cast<std::uint16_t>(m.wanted | m.lock)};
    if (m.numLock != 0) {
        combinations.push_back(static_cast<std::uint16_t>(m.wanted | m.numLock));
        combinations.push_back(static_cast<std::uint16_t>(m.wanted | m.lock | m.numLock));
    }
    return combinations;
}

bool StateMatches(std::uint16_t state, const X11Modifiers& m) {
    // Only the eight modifier bits count; the button bits above them say nothing about the key.
    const auto ignored = static_cast<std::uint16_t>(m.lock | m.numLock);
    // Example: Control held with Num Lock on as Mod2 gives state 0x14; masking out Lock 0x02 and
    // Mod2 0x10 leaves 0x04, which equals the wanted Control bit.
    return (state & 0xFF & ~ignored) == m.wanted;
}

std::uint16_t X11ModifierBits(std::uint32_t modifiers) {
    std::uint16_t bits = 0;
    // Each known flag sets one bit; any other bit of modifiers is dropped.
    if (modifiers & MOD_ALT) bits |= XCB_MOD_MASK_1;
    if (modifiers & MOD_CONTROL) bits |= XCB_MOD_MASK_CONTROL;
    if (modifiers & MOD_SHIFT) bits |= XCB_MOD_MASK_SHIFT;
    return bits;
}

HotKeys::HotKeys() {
    // A QCoreApplication must exist before construction; the filter sees every native event from
    // then on.
    QCoreApplication::instance()->installNativeEventFilter(this);
}

HotKeys::~HotKeys() {
    // The application may already be gone when this object is destroyed.
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

QString HotKeyBusName(std::int32_t id) {
    // The id is appended to the name, so id 3 ends in HotKey3 and every id has a name of its own.
    return QStringLiteral("org.lumora.Lumora.HotKey%1").arg(id);
}

bool HotKeys::Register(Form& form, std::int32_t id, std::uint32_t modifiers, std::uint32_t virtualKey) {
    xcb_connection_t* connection = X11Connection();
    const xcb_keysym_t keysym = KeySymOf(virtualKey);
    if (!connection || keysym == XCB_NO_SYMBOL) return false;
    // Registering an id again replaces the old registration, but only once the key is known to be
    // supported: an unsupported key returns above and leaves the old one in place.
    Unregister(form, id);

    std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(
        xcb_key_symbols_alloc(connection), &xcb_key_symbols_free);
    Registration registration{&form, id,    modifiers, virtualKey, KeyCodesOf(symbols.get(), keysym),
                              {},    false, false,     nullptr};
    registration.x11 = {X11ModifierBits(modifiers), XCB_MOD_MASK_LOCK,
                        NumLockMask(connection, symbols.get())};
    // The old registration is already gone here, so a key with no keycode on this keyboard ends
    // with none.
    if (registration.keyCodes.empty()) return false;

    const bool registered = InWaylandSession() && QDBusConnection::sessionBus().isConnected()
                                ? RegisterThroughPortal(registration)
                                : Grab(registration);
    // Only a held key is kept; the move invalidates any pointer into the local registration.
    if (registered) registrations_.push_back(std::move(registration));
    return registered;
}

bool HotKeys::RegisterThroughPortal(Registration& registration) {
    // The portal lets every program bind the same key, unlike the X server: the first copy of the
    // program takes a name on the session bus, and a copy that finds it taken goes without the key.
    // The bus gets the same time as the portal; a bus that does not answer leaves the key to the X grab.
    QDBusMessage request = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    // These are the standard D-Bus RequestName flag DO_NOT_QUEUE and reply PRIMARY_OWNER: the call
    // fails at once rather than waiting in line for the name.
    constexpr uint kDoNotQueue = 4, kPrimaryOwner = 1;
    request << HotKeyBusName(registration.id) << kDoNotQueue;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(request, QDBus::Block, kPortalTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        std::fprintf(
            stderr,
            "lumora: the session bus did not answer (%s); the boss key is grabbed from the X server\n",
            qPrintable(reply.errorMessage()));
        return Grab(registration);
    }
    // Another copy owns the name: no grab is tried, and the key stays with that copy.
    if (reply.arguments().value(0).toUInt() != kPrimaryOwner) return false;
    registration.busName = true;

    Form* form = registration.form;
    const std::int32_t id = registration.id;
    registration.portal = std::make_shared<PortalShortcut>(
        QStringLiteral("hotkey%1").arg(id), QStringLiteral("Hide or show Lumora"),
        PortalTrigger(registration.modifiers, registration.virtualKey), kPortalTimeoutMs,
        [this, form, id] {
            // Looked up by form and id on each activation because the registration moves into
            // registrations_ and may move again when the vector grows.
            if (Registration* r = Find(form, id)) Deliver(*r);
        },
        [this, form, id](const QString& why) { PortalFailed(form, id, why); });
    // Started once the registration is in its place: a portal that fails at once finds it there.
    QMetaObject::invokeMethod(
        registration.portal.get(),
        [portal = std::weak_ptr<PortalShortcut>(registration.portal)] {
            // The weak pointer means a registration released before the queued call runs is not
            // started.
            if (auto started = portal.lock()) started->Start();
        },
        Qt::QueuedConnection);
    return true;
}

void HotKeys::PortalFailed(Form* form, std::int32_t id, const QString& why) {
    Registration* registration = Find(form, id);
    if (!registration) return;
    // Grab marks the registration grabbed, so a later Release ungrabs it as well.
    const bool grabbed = Grab(*registration);
    // The elapsed time shows whether the portal refused or ran out its kPortalTimeoutMs.
    const qint64 waited = registration->portal ? registration->portal->ElapsedMs() : 0;
    std::fprintf(stderr,
                 "lumora: the desktop's shortcut portal did not bind the boss key (%s); %s (after %lld ms)\n",
                 qPrintable(why),
                 grabbed ? "it is grabbed from the X server instead, which sees it over XWayland windows only"
                         : "the X server refused the grab too: another program holds the key",
                 static_cast<long long>(waited));
    std::fflush(stderr);
}

HotKeys::Registration* HotKeys::Find(const Form* form, std::int32_t id) {
    const auto found = std::find_if(registrations_.begin(), registrations_.end(),
                                    [&](const Registration& r) { return r.form == form && r.id == id; });
    return found == registrations_.end() ? nullptr : &*found;
}

bool HotKeys::Grab(Registration& registration) {
    xcb_connection_t* connection = X11Connection();
    if (!connection) return false;
    // Checked requests: the failure of a grab (BadAccess: another client holds the key) must be seen,
    // whatever Xlib error handler someone else installed.
    std::vector<xcb_void_cookie_t> cookies;
    // Example: one keycode with a Num Lock bit sends four grab requests, all sent before any is
    // checked.
    for (std::uint8_t code : registration.keyCodes) {
        for (std::uint16_t combination : GrabCombinations(registration.x11)) {
            cookies.push_back(xcb_grab_key_checked(connection, 1, X11Root(connection), combination, code,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
    }
    bool granted = true;
    for (const xcb_void_cookie_t& cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
            granted = false;
            std::free(error);
        }
    }
    // Set before a possible Ungrab, which clears it again and removes the grabs that did succeed.
    registration.grabbed = true;
    if (!granted) Ungrab(registration);
    return granted;
}

bool HotKeys::Unregister(Form& form, std::int32_t id) {
    const auto found = std::find_if(registrations_.begin(), registrations_.end(),
                                    [&](const Registration& r) { return r.form == &form && r.id == id; });
    // Unknown form and id pairs are ignored and report false.
    if (found == registrations_.end()) return false;
    Release(*found);
    registrations_.erase(found);
    return true;
}

void HotKeys::UnregisterAll() {
    // Every registration releases its own grab, bus name and portal before the list is emptied.
    for (Registration& registration : registrations_) Release(registration);
    registrations_.clear();
}

void HotKeys::Release(Registration& registration) {
    // The portal is closed first so that its session is not left bound to the key.
    if (registration.portal) registration.portal->Close();
    if (registration.grabbed) Ungrab(registration);
    if (registration.busName) {
        // The bus frees the name of a program that ends anyway; this is for a key given up while running.
        QDBusMessage release = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReleaseName"));
        release << HotKeyBusName(registration.id);
        // The call blocks for up to kPortalTimeoutMs; a failure is not checked and the flag is
        // cleared anyway.
        QDBusConnection::sessionBus().call(release, QDBus::Block, kPortalTimeoutMs);
        registration.busName = false;
    }
}

void HotKeys::Ungrab(Registration& registration) {
    // Cleared even without a connection, so Release never tries the same ungrab twice.
    registration.grabbed = false;
    xcb_connection_t* connection = X11Connection();
    if (!connection) return;
    // Ungrabbing releases only this client's grabs, so the combinations that failed are harmless here.
    for (std::uint8_t code : registration.keyCodes) {
        for (std::uint16_t combination : GrabCombinations(registration.x11)) {
            xcb_ungrab_key(connection, code, X11Root(connection), combination);
        }
    }
    xcb_flush(connection);
}

void HotKeys::Deliver(const Registration& registration) {
    // Delivered after the native event (or the bus signal) is done with, like any posted window message.
    Form* form = registration.form;
    const std::int32_t id = registration.id;
    // Example: virtualKey 'H' (0x48) goes into the high 16 bits as 0x480000, with the MOD_* flags
    // in the low bits, as a Windows WM_HOTKEY carries them.
    const auto lParam = static_cast<std::int32_t>((registration.virtualKey << 16) | registration.modifiers);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [form, id, lParam] { form->SendMessage(WM_HOTKEY, id, lParam); },
        Qt::QueuedConnection);
}

bool HotKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    // Without registrations every event passes through untouched.
    if (registrations_.empty() || eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks an event sent by another client, so it is stripped before comparing
    // types.
    const std::uint8_t type = event->response_type & 0x7F;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    if (type == XCB_KEY_RELEASE) {
        // Releases are only remembered and never swallowed, so other handlers still see them.
        lastReleaseTime_ = key->time;
        lastReleaseKey_ = key->detail;
        return false;
    }
    const bool repeat = key->detail == lastReleaseKey_ && key->time == lastReleaseTime_;
    for (const Registration& r : registrations_) {
        // Only grabbed registrations match, and only on events sent to the root window, where the
        // passive grabs deliver them.
        if (!r.grabbed || key->event != X11Root(X11Connection())) continue;
        if (std::find(r.keyCodes.begin(), r.keyCodes.end(), key->detail) == r.keyCodes.end()) continue;
        if (!StateMatches(key->state, r.x11)) continue;
        // A repeat is swallowed like a press but not delivered, so holding the key sends one
        // WM_HOTKEY.
        if (!repeat) Deliver(r);
        return true;
    }
    return false;
}

}  // namespace platform::qt

// System-wide hot keys, delivered to the form as WM_HOTKEY. On X11: passive key grabs on the
// root window through Qt's own xcb connection. In a Wayland session: the desktop's GlobalShortcuts
// portal, and the X grab when the portal cannot bind the key within two seconds.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/form.h"

namespace platform::qt {

// X11 modifier bits a grab and a key event's state use.
struct X11Modifiers {
    std::uint16_t wanted = 0;   // Shift/Control/Mod1 of the key
    std::uint16_t lock = 0;     // Caps Lock
    std::uint16_t numLock = 0;  // the ModN that Num Lock is mapped to (0 when none)
};

// The modifier combinations grabbed for one key, so that Caps Lock and Num Lock
// do not matter: wanted, +Lock, +NumLock, +both.
std::vector<std::uint16_t> GrabCombinations(const X11Modifiers& modifiers);
// Whether a key event's state is exactly the wanted modifiers, Caps Lock and Num Lock aside.
bool StateMatches(std::uint16_t state, const X11Modifiers& modifiers);
// MOD_ALT/MOD_CONTROL/MOD_SHIFT to X11 bits (Mod1, Control, Shift).
std::uint16_t X11ModifierBits(std::uint32_t modifiers);

class PortalShortcut;

// How long the portal has to bind a key before the X grab takes over.
inline constexpr int kPortalTimeoutMs = 2000;

// The session bus name that the copy of the program holding hot key id owns while it holds it.
QString HotKeyBusName(std::int32_t id);

class HotKeys : public QAbstractNativeEventFilter {
  public:
    HotKeys();
    ~HotKeys() override;
    HotKeys(const HotKeys&) = delete;
    HotKeys& operator=(const HotKeys&) = delete;

    // False when the key cannot be grabbed (another client holds it); nothing is left grabbed then.
    // Through the portal the answer comes later: true then means the portal was asked, and a
    // refusal or silence there falls back to the X grab.
    bool Register(Form& form, std::int32_t id, std::uint32_t modifiers, std::uint32_t virtualKey);
    bool Unregister(Form& form, std::int32_t id);
    void UnregisterAll();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  private:
    struct Registration {
        Form* form;
        std::int32_t id;
        std::uint32_t modifiers;
        std::uint32_t virtualKey;
        std::vector<std::uint8_t> keyCodes;
        X11Modifiers x11;
        bool grabbed = false;                    // the X grab is ours
        bool busName = false;                    // HotKeyBusName(id) is ours
        std::shared_ptr<PortalShortcut> portal;  // the portal's session, when it was asked
    };
    bool Grab(Registration& registration);
    void Ungrab(Registration& registration);
    void Release(Registration& registration);
    bool RegisterThroughPortal(Registration& registration);
    void PortalFailed(Form* form, std::int32_t id, const QString& why);
    void Deliver(const Registration& registration);
    Registration* Find(const Form* form, std::int32_t id);

    std::vector<Registration> registrations_;
    // A held key repeats as release+press pairs with one timestamp; the press of such a pair is no new press.
    std::uint32_t lastReleaseTime_ = 0;
    std::uint8_t lastReleaseKey_ = 0;
};

}  // namespace platform::qt

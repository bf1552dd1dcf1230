// System-wide hot keys on X11: passive key grabs on the root window through
// Qt's own xcb connection, delivered to the form as WM_HOTKEY.
#pragma once

#include <QAbstractNativeEventFilter>
#include <cstdint>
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

class HotKeys : public QAbstractNativeEventFilter {
  public:
    HotKeys();
    ~HotKeys() override;
    HotKeys(const HotKeys&) = delete;
    HotKeys& operator=(const HotKeys&) = delete;

    // False when the key cannot be grabbed (another client holds it); nothing is left grabbed then.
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
    };
    void Ungrab(const Registration& registration);

    std::vector<Registration> registrations_;
    // A held key repeats as release+press pairs with one timestamp; the press of such a pair is no new press.
    std::uint32_t lastReleaseTime_ = 0;
    std::uint8_t lastReleaseKey_ = 0;
};

}  // namespace platform::qt

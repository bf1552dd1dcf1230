/*
 * Tests the hot-key helpers. StateMatches compares an X11 key state with the wanted modifiers,
 * ignoring Caps Lock, Num Lock and mouse buttons. GrabCombinations lists each lock combination to
 * grab. PortalTrigger writes a shortcut as the portal's trigger text. InWaylandSession reads the
 * session from the environment. X11ModifierBits turns MOD_ flags into X11 bits.
 */
#include "platform/qt/keys/hot_keys.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/backend.h"
#include "platform/qt/keys/portal_shortcuts.h"

namespace platform::qt {
namespace {

// The X11 core modifier masks: Shift, Lock, Control, Mod1, Mod2 and Mod4.
constexpr std::uint16_t kShift = 0x1, kLock = 0x2, kControl = 0x4, kMod1 = 0x8, kMod2 = 0x10, kMod4 = 0x40;
// X11 Button1Mask, the first mouse button's bit in a key event's state.
constexpr std::uint16_t kButton1 = 0x100;

TEST(HotKeyState, OnlyTheWantedModifiersCountWhateverTheLocks) {
    // Going by the cases, the fields are the wanted modifiers (Alt as Mod1), the Caps Lock bit and
    // the Num Lock bit.
    const X11Modifiers alt{kMod1, kLock, kMod2};
    struct Case {
        std::uint16_t state;
        bool matches;
        const char* what;
    };
    const Case cases[] = {
        {kMod1, true, "Alt"},
        {kMod1 | kLock, true, "Alt with Caps Lock"},
        {kMod1 | kMod2, true, "Alt with Num Lock"},
        {kMod1 | kLock | kMod2, true, "Alt with both locks"},
        {kMod1 | kButton1, true, "Alt while a mouse button is held"},
        {0, false, "no modifier"},
        {kMod2, false, "Num Lock alone"},
        {kMod1 | kControl, false, "Ctrl+Alt"},
        {kMod1 | kShift, false, "Alt+Shift"},
        {kMod1 | kMod4, false, "Alt+Super"},
    };
    // Lock and button bits are dropped before comparing, but any other extra modifier (Control,
    // Shift, Mod4) makes the match fail.
    for (const Case& c : cases) EXPECT_EQ(StateMatches(c.state, alt), c.matches) << c.what;

    // Without a Num Lock key the bit it would use is an ordinary modifier.
    const X11Modifiers noNumLock{kMod1, kLock, 0};
    // Num Lock is 0 here, so Mod2 is not ignored and Alt+Mod2 no longer matches.
    EXPECT_FALSE(StateMatches(kMod1 | kMod2, noNumLock));
    EXPECT_TRUE(StateMatches(kMod1 | kLock, noNumLock));
}

TEST(HotKeyState, GrabsEveryLockCombinationOnce) {
    // Sorting makes the check independent of the order GrabCombinations returns.
    auto sorted = [](std::vector<std::uint16_t> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(GrabCombinations({kMod1, kLock, kMod2})),
              (std::vector<std::uint16_t>{kMod1, kMod1 | kLock, kMod1 | kMod2, kMod1 | kLock | kMod2}));
    // With no Num Lock bit only the Caps Lock variants are grabbed: two entries, not four with
    // duplicates.
    EXPECT_EQ(sorted(GrabCombinations({kMod1, kLock, 0})),
              (std::vector<std::uint16_t>{kMod1, kMod1 | kLock}));
}

TEST(PortalShortcut, TriggersAreWrittenInThePortalsSyntax) {
    struct Case {
        std::uint32_t modifiers;
        std::uint32_t key;
        const char* trigger;
    };
    // Letters come out lower case ('K' gives "k"); keys with no portal name, such as keypad 1 or
    // F1, give an empty trigger.
    const Case cases[] = {
        {MOD_ALT, VK_1, "ALT+1"},     {MOD_CONTROL | MOD_ALT | MOD_SHIFT, '9', "CTRL+ALT+SHIFT+9"},
        {MOD_CONTROL, 'K', "CTRL+k"}, {0, '0', "0"},
        {MOD_ALT, 0x61, ""},  // keypad 1: a key the portal gets no name for from us
        {MOD_ALT, 0x70, ""},  // F1
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PortalTrigger(c.modifiers, c.key).toStdString(), c.trigger) << c.trigger;
    }
}

TEST(PortalShortcut, AWaylandSessionIsToldByEitherVariable) {
    // Saved so the real environment can be restored; isNull tells an unset variable from an empty
    // one.
    const QByteArray display = qgetenv("WAYLAND_DISPLAY");
    const QByteArray type = qgetenv("XDG_SESSION_TYPE");
    struct Case {
        const char* waylandDisplay;  // nullptr: unset
        const char* sessionType;
        bool wayland;
    };
    // An empty WAYLAND_DISPLAY does not count, but either variable alone can mark a Wayland
    // session.
    const Case cases[] = {
        {nullptr, nullptr, false},  {"wayland-0", nullptr, true}, {"", "x11", false},
        {nullptr, "wayland", true}, {"wayland-1", "x11", true},   {nullptr, "tty", false},
    };
    for (const Case& c : cases) {
        const auto set = [](const char* name, const char* value) {
            if (value) {
                qputenv(name, value);
            } else {
                qunsetenv(name);
            }
        };
        set("WAYLAND_DISPLAY", c.waylandDisplay);
        set("XDG_SESSION_TYPE", c.sessionType);
        EXPECT_EQ(InWaylandSession(), c.wayland)
            << (c.waylandDisplay ? c.waylandDisplay : "-") << " " << (c.sessionType ? c.sessionType : "-");
    }
    // Puts both variables back as they were before the cases changed them.
    display.isNull() ? qunsetenv("WAYLAND_DISPLAY") : qputenv("WAYLAND_DISPLAY", display);
    type.isNull() ? qunsetenv("XDG_SESSION_TYPE") : qputenv("XDG_SESSION_TYPE", type);
}

TEST(HotKeyState, ModifierFlagsBecomeX11Bits) {
    EXPECT_EQ(X11ModifierBits(MOD_ALT), kMod1);
    EXPECT_EQ(X11ModifierBits(MOD_CONTROL), kControl);
    EXPECT_EQ(X11ModifierBits(MOD_SHIFT), kShift);
    EXPECT_EQ(X11ModifierBits(MOD_ALT | MOD_CONTROL | MOD_SHIFT), kMod1 | kControl | kShift);
}

}  // namespace
}  // namespace platform::qt

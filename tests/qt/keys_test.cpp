// Keys in the form window: Qt's keys become the program's key codes, the window's keys
// reach the form, and a text box edits with what its own handler leaves.
#include "platform/keys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/form.h"
#include "platform/qt/window/form_window.h"

namespace platform::qt {
namespace {

TEST(QtKeys, QtKeysBecomeTheProgramsKeyCodes) {
    struct Case {
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        std::int16_t code, shift;
    };
    const std::vector<Case> cases = {
        {Qt::Key_Left, Qt::NoModifier, VK_LEFT, 0},
        {Qt::Key_Right, Qt::NoModifier, VK_RIGHT, 0},
        {Qt::Key_Up, Qt::ControlModifier, VK_UP, kCtrlMask},
        {Qt::Key_Down, Qt::ControlModifier, VK_DOWN, kCtrlMask},
        {Qt::Key_Return, Qt::NoModifier, VK_RETURN, 0},
        {Qt::Key_Enter, Qt::KeypadModifier, VK_RETURN, 0},
        {Qt::Key_PageUp, Qt::NoModifier, VK_PRIOR, 0},
        {Qt::Key_PageDown, Qt::NoModifier, VK_NEXT, 0},
        {Qt::Key_Tab, Qt::NoModifier, VK_TAB, 0},
        {Qt::Key_Backtab, Qt::ShiftModifier, VK_TAB, kShiftMask},
        {Qt::Key_Backtab, Qt::NoModifier, VK_TAB, kShiftMask},
        {Qt::Key_Space, Qt::NoModifier, VK_SPACE, 0},
        {Qt::Key_M, Qt::NoModifier, 'M', 0},
        {Qt::Key_F, Qt::ControlModifier, 'F', kCtrlMask},
        {Qt::Key_1, Qt::AltModifier, '1', kAltMask},
        {Qt::Key_Plus, Qt::ShiftModifier, VK_ADD, kShiftMask},
        {Qt::Key_Plus, Qt::KeypadModifier, VK_ADD, 0},
        {Qt::Key_Equal, Qt::NoModifier, VK_ADD, 0},
        {Qt::Key_Minus, Qt::NoModifier, VK_SUBTRACT, 0},
        {Qt::Key_Slash, Qt::NoModifier, VK_SLASH, 0},
        {Qt::Key_F11, Qt::NoModifier, VK_F11, 0},
        {Qt::Key_Escape, Qt::NoModifier, VK_ESCAPE, 0},
        {Qt::Key_F5, Qt::NoModifier, 0, 0},
        {Qt::Key_Home, Qt::NoModifier, 0, 0},
    };
    for (const Case& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.qtKey, c.modifiers);
        EXPECT_EQ(FormWindow::KeyCodeOf(event), c.code) << "Qt key " << c.qtKey;
        if (c.code != 0) {
            EXPECT_EQ(FormWindow::KeyShiftOf(event), c.shift) << "Qt key " << c.qtKey;
        }
    }
}

TEST(QtKeys, WindowKeysReachTheFormAndTheTextBoxEditsWithTheRest) {
    Form form("frmKeys");
    form.SetBounds(0, 0, 6000, 4500);
    auto& box = form.Add<TextBox>("txt");
    box.Move(150, 150, 3000, 300);
    std::vector<std::pair<std::int16_t, std::int16_t>> formKeys, boxKeys;
    form.KeyDown = [&](std::int16_t code, std::int16_t shift) {
        formKeys.emplace_back(code, shift);
        return code == VK_RIGHT;
    };
    box.KeyDown = [&](std::int16_t code, std::int16_t shift) {
        boxKeys.emplace_back(code, shift);
        return code == VK_RETURN;  // the field's owner takes Enter, the edit gets the rest
    };
    int changes = 0;
    box.Change = [&] { ++changes; };

    FormWindow window(form);
    form.Show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* edit = window.findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);

    // The window has the keys.
    window.setFocus();
    QTest::keyClick(&window, Qt::Key_Right);
    QTest::keyClick(&window, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(formKeys,
              (std::vector<std::pair<std::int16_t, std::int16_t>>{{VK_RIGHT, 0}, {VK_DOWN, kCtrlMask}}));
    EXPECT_TRUE(boxKeys.empty());

    // The program gives the field the keys: typing edits it and raises Change.
    formKeys.clear();
    box.SetFocus();
    ASSERT_EQ(QApplication::focusWidget(), edit);
    QTest::keyClicks(edit, "hn");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(box.Text(), "hn");
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(boxKeys.back(), (std::pair<std::int16_t, std::int16_t>{VK_RETURN, 0}));
    EXPECT_TRUE(formKeys.empty());

    // The program sets the text: the field shows it without a Change.
    box.SetText("湖南");
    EXPECT_EQ(edit->text(), QString::fromUtf8("湖南"));
    EXPECT_EQ(changes, 2);

    // Hidden while it has the keys, the field hands them back to the window.
    box.SetVisible(false);
    EXPECT_EQ(QApplication::focusWidget(), &window);
}

}  // namespace
}  // namespace platform::qt

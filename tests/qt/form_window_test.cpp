// The form window mirrors the model in pixels and raises the model's events, on Qt's
// offscreen platform (no window manager: what it would report is simulated by moving
// and sizing the widget directly).
#include "platform/qt/window/form_window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/form.h"
#include "platform/qt/window/artwork.h"

namespace platform::qt {
namespace {

// kTeal is what the tests expect wherever the client area shows through; kNavy serves as a label
// background and a shape border.
constexpr QRgb kTeal = qRgb(0, 128, 128);
constexpr QRgb kNavy = qRgb(0, 0, 128);

class FormWindowTest : public ::testing::Test {
  protected:
    FormWindowTest() { form.SetBounds(0, 0, 8985, 7215); }

    // Places the control in twips before any window exists, so the window realised later finds it
    // already positioned.
    template <class T>
    T& Add(const char* name, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
        auto& control = form.Add<T>(name);
        control.Move(left, top, width, height);
        return control;
    }

    // Builds the window from the form as it stands; a second call replaces the earlier window.
    FormWindow& Realise() {
        window = std::make_unique<FormWindow>(form);
        return *window;
    }

    QWidget& WidgetOf(const Control& control) {
        QWidget* widget = window->WidgetOf(control);
        EXPECT_NE(widget, nullptr) << control.name();
        return *widget;
    }

    // Logs each mouse event as "name kind button shift x,y" with coordinates in twips, and Click
    // as its own entry, so tests compare the whole sequence in order.
    void Record(Control& control) {
        const std::string name = control.name();
        control.MouseDown = [this, name](std::int16_t b, std::int16_t s, std::int32_t x, std::int32_t y) {
            events.push_back(name + " down " + std::to_string(b) + " " + std::to_string(s) + " " +
                             std::to_string(x) + "," + std::to_string(y));
        };
        control.MouseUp = [this, name](std::int16_t b, std::int16_t s, std::int32_t x, std::int32_t y) {
            events.push_back(name + " up " + std::to_string(b) + " " + std::to_string(s) + " " +
                             std::to_string(x) + "," + std::to_string(y));
        };
        control.Click = [this, name] { events.push_back(name + " click"); };
    }

    // Reads an inclusive rectangle with alpha forced to full, so grabbed pixels compare equal to
    // qRgb values whatever alpha the grab stores.
    static std::set<QRgb> Colours(const QImage& image, QRect area) {
        std::set<QRgb> colours;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) colours.insert(image.pixel(x, y) | 0xFF000000U);
        }
        return colours;
    }

    Form form{"frmTest"};
    std::vector<std::string> events;
    std::unique_ptr<FormWindow> window;  // goes before the form it mirrors
};

TEST_F(FormWindowTest, ControlsArePlacedInPixelsInsideTheirContainers) {
    // Positions convert at 15 twips per pixel with rounding: 1845 and 1135 become 123 and 75.67,
    // rounded to 76, and 300 by 195 becomes 20 by 13; the box at -15 lands at -1, past the
    // client's left edge.
    auto& label = Add<Label>("label", 1845, 1135, 300, 195);
    auto& box = Add<PictureBox>("box", -15, 5655, 2040, 315);
    // Once adopted, inner is placed relative to box: 390 and 75 become 26 and 5 inside the box's
    // widget.
    auto& inner = Add<Label>("inner", 390, 75, 1095, 210);
    box.Adopt(inner);
    auto& line = form.Add<Line>("line");
    box.Adopt(line);
    // A line spans its end points inclusively: x 60 gives 4, one pixel wide, and y 0 to 360 gives
    // rows 0 to 24, 25 pixels high.
    line.SetPoints(60, 0, 60, 360);
    Realise();

    EXPECT_EQ(WidgetOf(label).geometry(), QRect(123, 76, 20, 13));
    EXPECT_EQ(WidgetOf(box).geometry(), QRect(-1, 377, 136, 21));
    EXPECT_EQ(WidgetOf(inner).parentWidget(), &WidgetOf(box));
    EXPECT_EQ(WidgetOf(inner).geometry(), QRect(26, 5, 73, 14));
    EXPECT_EQ(WidgetOf(line).geometry(), QRect(4, 0, 1, 25));

    label.Move(0, 0, 8985, 240);
    EXPECT_EQ(WidgetOf(label).geometry(), QRect(0, 0, 599, 16));
    // With the ends reversed, x 1665 and 1650 give 111 and 110, so left 110 and width 2; y 135 and
    // 165 give 9 and 11, so top 9 and height 3.
    line.SetPoints(1665, 135, 1650, 165);
    EXPECT_EQ(WidgetOf(line).geometry(), QRect(110, 9, 2, 3));
}

TEST_F(FormWindowTest, LaterControlsLieAboveEarlierOnes) {
    auto& below = Add<Label>("below", 0, 0, 3000, 3000);
    auto& above = Add<Label>("above", 1500, 1500, 3000, 3000);
    Realise();
    QWidget& client = window->ClientArea();
    // (50,50) lies only in below; (150,150) lies in both, where above wins until it is hidden and
    // below is found again.
    EXPECT_EQ(client.childAt(50, 50), &WidgetOf(below));
    EXPECT_EQ(client.childAt(150, 150), &WidgetOf(above));
    above.SetVisible(false);
    EXPECT_EQ(client.childAt(150, 150), &WidgetOf(below));
}

TEST_F(FormWindowTest, CommonPropertiesFollowTheModel) {
    auto& label = Add<Label>("label", 0, 0, 900, 300);
    Realise();
    QWidget& widget = WidgetOf(label);
    label.SetToolTip("关闭");
    EXPECT_EQ(widget.toolTip(), QString::fromUtf8("关闭"));
    label.SetEnabled(false);
    EXPECT_FALSE(widget.isEnabled());
    label.SetVisible(false);
    EXPECT_TRUE(widget.isHidden());
    // The hand is a bitmap cursor with the artwork's hot spot; switching it off returns a standard
    // shape.
    label.SetHandCursor(true);
    EXPECT_EQ(widget.cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(widget.cursor().hotSpot(), kHandHotSpot);
    label.SetHandCursor(false);
    EXPECT_NE(widget.cursor().shape(), Qt::BitmapCursor);
}

TEST_F(FormWindowTest, MouseEventsReachTheControlInTwipsAndClickFollowsALeftReleaseOverIt) {
    auto& label = Add<Label>("label", 1500, 1500, 1500, 750);
    auto& off = Add<Label>("off", 4500, 1500, 1500, 750);
    Record(label);
    Record(off);
    off.SetEnabled(false);
    Realise().show();
    QWidget& widget = WidgetOf(label);

    // Pixel (5,3) reaches the model as 75,45 twips. Buttons are 1 for left, 2 for right and 4 for
    // middle; shift state is 1 for Shift, 2 for Control and 4 for Alt, so Shift with Control is 3.
    QTest::mouseClick(&widget, Qt::LeftButton, {}, QPoint(5, 3));
    QTest::mouseClick(&widget, Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier, QPoint(6, 4));
    QTest::mouseClick(&widget, Qt::MiddleButton, Qt::AltModifier, QPoint(1, 2));
    // Released away from the label: the release is reported, the click is not.
    QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(150, 2));
    // off is disabled, so this click adds nothing to the log.
    QTest::mouseClick(&WidgetOf(off), Qt::LeftButton, {}, QPoint(5, 5));

    const std::vector<std::string> expected = {
        "label down 1 0 75,45", "label up 1 0 75,45",   "label click",  //
        "label down 2 3 90,60", "label up 2 3 90,60",                   //
        "label down 4 4 15,30", "label up 4 4 15,30",                   //
        "label down 1 0 30,30", "label up 1 0 2250,30",
    };
    EXPECT_EQ(events, expected);
}

// The toolkit's double-click: press, release, a double-click press, release. The second press
// is DblClick alone; other buttons press each time.
TEST_F(FormWindowTest, ADoubleClickRaisesClickOnceThenDblClick) {
    auto& label = Add<Label>("label", 1500, 1500, 1500, 750);
    Record(label);
    label.DblClick = [this] { events.push_back("label dblclick"); };
    Realise().show();
    QWidget& widget = WidgetOf(label);
    // Raw events let a double-click arrive without QTest's timing; a release carries no held
    // buttons.
    const auto send = [&widget](QEvent::Type type, Qt::MouseButton button) {
        const QPointF at(5, 3);
        QMouseEvent event(type, at, widget.mapToGlobal(at), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
        QCoreApplication::sendEvent(&widget, &event);
    };
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                  QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            send(type, button);
        }
    }
    // A click after the double-click is an ordinary one again.
    QTest::mouseClick(&widget, Qt::LeftButton, {}, QPoint(5, 3));

    // The release that follows the left DblClick press raises only up, not a second click, and no
    // right-button step raises click or dblclick.
    const std::vector<std::string> expected = {
        "label down 1 0 75,45", "label up 1 0 75,45",   "label click",        "label dblclick",
        "label up 1 0 75,45",   "label down 2 0 75,45", "label up 2 0 75,45", "label down 2 0 75,45",
        "label up 2 0 75,45",   "label down 1 0 75,45", "label up 1 0 75,45", "label click",
    };
    EXPECT_EQ(events, expected);
}

// Without a sizing border the window has the program's size and no other; with one, the user
// sizes it down to the program's smallest size.
TEST_F(FormWindowTest, SizeHintsFollowTheSizingBorder) {
    // 1500 by 1200 twips is 100 by 80 pixels, yet without the border both limits pin the 8985 by
    // 7215 form at 599 by 481.
    form.SetMinimumSize(1500, 1200);
    Realise();
    EXPECT_EQ(window->minimumSize(), QSize(599, 481));
    EXPECT_EQ(window->maximumSize(), QSize(599, 481));
    form.SetStyle(WS_THICKFRAME);
    // 6300 by 4800 gives 420 by 320; with the border the minimum becomes the model's 100 by 80 and
    // the maximum is unbounded.
    form.SetBounds(3000, 3000, 6300, 4800);
    EXPECT_EQ(window->size(), QSize(420, 320));
    EXPECT_EQ(window->minimumSize(), QSize(100, 80));
    EXPECT_EQ(window->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    // Back without the border, at a size that is larger one way and smaller the other.
    form.SetStyle(0);
    // Dropping the border pins both limits to the current size; the later 599 by 300 is wider than
    // 420 and lower than 320, and the limits follow it both ways.
    EXPECT_EQ(window->maximumSize(), QSize(420, 320));
    form.SetBounds(0, 0, 8985, 4500);
    EXPECT_EQ(window->size(), QSize(599, 300));
    EXPECT_EQ(window->minimumSize(), QSize(599, 300));
    EXPECT_EQ(window->maximumSize(), QSize(599, 300));
}

TEST_F(FormWindowTest, ShapesAndLinesLetTheMouseThrough) {
    auto& label = Add<Label>("label", 0, 0, 3000, 3000);
    auto& shape = Add<Shape>("shape", 0, 0, 3000, 3000);
    Record(label);
    Realise().show();
    // The shape covers the label and comes later, yet childAt finds the label because the shape's
    // widget passes the mouse through.
    EXPECT_EQ(window->ClientArea().childAt(50, 50), &WidgetOf(label));
    EXPECT_TRUE(WidgetOf(shape).testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(FormWindowTest, TimersRunWhileEnabledAndTickTheModel) {
    Timer& fast = form.AddTimer("fast", 10, true);
    Timer& slow = form.AddTimer("slow", 500, false);
    int ticks = 0;
    fast.Tick = [&ticks] { ++ticks; };
    Realise();
    const auto timers = window->findChildren<QTimer*>();
    ASSERT_EQ(timers.size(), 2);
    // The order of findChildren is not relied on: the slow timer is picked out by its 500 ms
    // interval.
    QTimer* const slowTimer = timers[0]->interval() == 500 ? timers[0] : timers[1];
    QTimer* const fastTimer = timers[0] == slowTimer ? timers[1] : timers[0];
    ASSERT_EQ(slowTimer->interval(), 500);
    EXPECT_TRUE(fastTimer->isActive());
    EXPECT_FALSE(slowTimer->isActive());

    // The 10 ms timer wakes the program every 20 ms and ticks twice: the model's rate, half the
    // wake-ups. A slower timer ticks once at its own interval.
    EXPECT_EQ(fastTimer->interval(), 20);
    QSignalSpy wakeUps(fastTimer, &QTimer::timeout);
    const int before = ticks;
    QTRY_VERIFY_WITH_TIMEOUT(wakeUps.count() >= 3, 5000);
    // Every wake-up since before was taken must have given exactly two ticks.
    EXPECT_EQ(ticks - before, 2 * wakeUps.count());

    // A tick that switches its timer off is the last one, even in the middle of a run.
    fast.Tick = [&] {
        ++ticks;
        // Disabling inside Tick must also stop the second tick of the same wake-up, so exactly one
        // more tick is expected.
        fast.SetEnabled(false);
    };
    const int atSwitch = ticks;
    QTRY_VERIFY_WITH_TIMEOUT(ticks > atSwitch, 5000);
    // 60 ms covers about three 20 ms wake-ups that would have ticked had the timer kept running.
    QTest::qWait(60);
    EXPECT_EQ(ticks, atSwitch + 1);
    EXPECT_FALSE(fastTimer->isActive());

    slow.SetEnabled(true);
    EXPECT_TRUE(slowTimer->isActive());
    EXPECT_EQ(slowTimer->interval(), 500);
}

TEST_F(FormWindowTest, TheProgramPlacesTheWindowExactlyOnceItIsShown) {
    int resizes = 0;
    form.Resize = [&resizes] { ++resizes; };
    Realise();
    EXPECT_EQ(window->size(), QSize(599, 481));
    // Nothing sets a position before show, which leaves placement to the window manager.
    EXPECT_FALSE(window->testAttribute(Qt::WA_Moved)) << "moved before the window manager placed it";

    form.Show();
    EXPECT_TRUE(window->isVisible());
    form.SetBounds(1500, 3000, 6300, 4800);
    // 1500 and 3000 twips give 100 and 200 pixels, and 6300 by 4800 gives 420 by 320.
    EXPECT_EQ(window->geometry(), QRect(100, 200, 420, 320));
    // A size that is no whole number of pixels keeps its twips in the model.
    form.SetWidth(2200);
    QCoreApplication::processEvents();
    // 2200 / 15 = 146.67, rounded to 147 pixels; the model keeps 2200 instead of 147 * 15 = 2205.
    EXPECT_EQ(window->width(), 147);
    EXPECT_EQ(form.Width(), 2200);
    form.Hide();
    EXPECT_FALSE(window->isVisible());
    EXPECT_GE(resizes, 1);
}

TEST_F(FormWindowTest, WhatTheWindowSystemDoesReachesTheModel) {
    int resizes = 0;
    int unloads = 0;
    form.Resize = [&resizes] { ++resizes; };
    form.Unload = [&unloads] { ++unloads; };
    form.SetStyle(WS_THICKFRAME);  // the window the user may size
    Realise();
    form.Show();
    QCoreApplication::processEvents();
    // Resizes raised while realising and showing are dropped, so only the next one is counted.
    resizes = 0;

    window->resize(500, 400);
    QCoreApplication::processEvents();
    // 500 by 400 pixels become 7500 by 6000 twips and raise Resize exactly once; the move to 30,
    // 40 becomes 450, 600.
    EXPECT_EQ(form.Width(), 7500);
    EXPECT_EQ(form.Height(), 6000);
    EXPECT_EQ(resizes, 1);
    window->move(30, 40);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.Left(), 450);
    EXPECT_EQ(form.Top(), 600);

    window->setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    // Minimising through Qt sets the model's state to Minimised, and restoring sets it back to
    // Normal.
    EXPECT_EQ(form.State(), WindowState::Minimised);
    window->setWindowState(Qt::WindowNoState);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.State(), WindowState::Normal);

    // Closing asks the program; the window stays until the program ends.
    window->close();
    EXPECT_EQ(unloads, 1);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(FormWindowTest, TheSizingBorderInsetsTheClientArea) {
    auto& label = Add<Label>("label", 0, 0, 1500, 300);
    Realise();
    EXPECT_EQ(WidgetOf(label).mapTo(window.get(), QPoint(0, 0)), QPoint(0, 0));
    form.SetStyle(WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX);
    const int border = FormWindow::kSizingBorder;
    // With a sizing border the client area starts kSizingBorder pixels in on each side and loses
    // twice that from each dimension; removing the border puts the origin back at the window's.
    EXPECT_EQ(WidgetOf(label).mapTo(window.get(), QPoint(0, 0)), QPoint(border, border));
    EXPECT_EQ(window->ClientArea().size(), QSize(599 - 2 * border, 481 - 2 * border));
    form.SetStyle(WS_SYSMENU | WS_MINIMIZEBOX);
    EXPECT_EQ(WidgetOf(label).mapTo(window.get(), QPoint(0, 0)), QPoint(0, 0));
}

TEST_F(FormWindowTest, LabelsDrawTheirBackgroundTextAndDisabledLook) {
    auto& opaque = Add<Label>("opaque", 0, 0, 1500, 300);
    opaque.SetBackColor({0, 0, 128});
    opaque.SetForeColor({255, 255, 0});
    opaque.SetCaption("推荐频道");
    auto& clear = Add<Label>("clear", 0, 450, 1500, 300);
    clear.SetTransparent(true);
    clear.SetForeColor({255, 255, 0});
    clear.SetCaption("地方");
    // Three characters stacked in a narrow label, as the paging labels (37 pixels high) are;
    // this one is taller, to show where the text would end.
    auto& stacked = Add<Label>("stacked", 3000, 0, 255, 1500);
    stacked.SetBackColor({0, 128, 128});
    stacked.SetForeColor({255, 255, 255});
    stacked.SetCaption("上一页");
    Realise().show();

    // Grabbing the client area paints it offscreen, so its colours can be read with no display.
    const QImage client = window->ClientArea().grab().toImage();
    // opaque covers 100 by 20 pixels at the origin; clear lies 30 pixels lower, at 450 twips.
    const std::set<QRgb> opaqueColours = Colours(client, QRect(0, 0, 100, 20));
    EXPECT_TRUE(opaqueColours.count(kNavy));
    EXPECT_TRUE(opaqueColours.count(qRgb(255, 255, 0))) << "no text in the caption's colour";
    const std::set<QRgb> clearColours = Colours(client, QRect(0, 30, 100, 20));
    EXPECT_TRUE(clearColours.count(kTeal)) << "a transparent label hid the window behind it";
    EXPECT_FALSE(clearColours.count(kNavy));
    const std::set<QRgb> teal{kTeal};
    // stacked lies at x 200, 17 pixels wide and 100 high. The third character must show in rows 25
    // to 36, and from row 37 down only its background, equal to kTeal, may remain, so all three
    // characters fit the 37-pixel paging labels.
    EXPECT_NE(Colours(client, QRect(200, 25, 17, 12)), teal) << "no third character";
    EXPECT_EQ(Colours(client, QRect(200, 37, 17, 63)), teal) << "the characters need more than 37 pixels";

    opaque.SetEnabled(false);
    const std::set<QRgb> disabled = Colours(window->ClientArea().grab().toImage(), QRect(0, 0, 100, 20));
    // A disabled label draws its text in grey 128,128,128, and the yellow caption colour must
    // disappear.
    EXPECT_TRUE(disabled.count(qRgb(128, 128, 128)));
    EXPECT_FALSE(disabled.count(qRgb(255, 255, 0))) << "a disabled caption keeps its colour";
}

TEST_F(FormWindowTest, ShapesDrawTheirBorderAndOptionalFill) {
    auto& frame = Add<Shape>("frame", 0, 0, 1500, 750);
    frame.SetBorderColor({0, 0, 128});
    auto& lamp = Add<Shape>("lamp", 3000, 0, 1500, 750);
    lamp.SetBorderColor({0, 0, 128});
    lamp.SetFilled(true);
    lamp.SetFillColor({128, 255, 128});
    Realise().show();
    const QImage client = window->ClientArea().grab().toImage();
    // frame is 100 by 50 pixels: the corners (0,0) and (99,49) carry the border, and the centre
    // (50,25) still shows teal.
    EXPECT_EQ(client.pixel(0, 0) | 0xFF000000U, kNavy);
    EXPECT_EQ(client.pixel(99, 49) | 0xFF000000U, kNavy);
    EXPECT_EQ(client.pixel(50, 25) | 0xFF000000U, kTeal) << "an unfilled frame covers what lies inside";
    // lamp starts at 3000 twips, that is x 200, so (250,25) lies inside its fill; a new fill
    // colour shows on the next grab with no further show.
    EXPECT_EQ(client.pixel(250, 25) | 0xFF000000U, qRgb(128, 255, 128));
    lamp.SetFillColor({0, 192, 192});
    EXPECT_EQ(window->ClientArea().grab().toImage().pixel(250, 25) | 0xFF000000U, qRgb(0, 192, 192));
}

TEST_F(FormWindowTest, SelfSizingLabelsTakeTheirTextWidth) {
    auto& label = Add<Label>("label", 0, 0, 100, 195);
    label.SetCaption("关闭实时信息");
    label.SetAutoSize(true);
    Realise();
    // Auto-size sets the model's width from the text: more than 8 pixels for each of the six
    // characters, and a whole number of pixels, so a multiple of 15 twips.
    const std::int32_t six = label.Width();
    EXPECT_GT(six, 6 * 8 * 15);
    EXPECT_EQ(six % 15, 0);
    label.SetCaption("关闭实时信息关闭实时信息");
    // A doubled caption widens the label by more than another six characters' minimum, and the
    // widget's pixel width times 15 matches the model's width.
    EXPECT_GT(label.Width(), six + 6 * 8 * 15);
    EXPECT_EQ(WidgetOf(label).width() * 15, label.Width());
}

}  // namespace
}  // namespace platform::qt

// What a scrolling strip costs on screen, counted with Qt's own paint events on the
// offscreen platform: a strip of text that slides left a few twips at a time beneath two
// end boxes, as the information ticker does, beside a caption that has nothing to do with it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QRegion>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <map>
#include <memory>

#include "platform/form.h"
#include "platform/qt/window/form_window.h"
#include "platform/qt/window/screen_units.h"

namespace platform::qt {
namespace {

constexpr std::int32_t kStep = 8;  // twips a tick, about half a pixel

// Every paint and move event of a window's widgets, paint regions in window coordinates.
class PaintLog final : public QObject {
  public:
    explicit PaintLog(QWidget& window) : window_(window) {
        window.installEventFilter(this);
        for (QWidget* child : window.findChildren<QWidget*>()) child->installEventFilter(this);
    }

    void Clear() {
        painted.clear();
        moves = 0;
    }

    QRegion All() const {
        QRegion all;
        for (const auto& [widget, region] : painted) all += region;
        return all;
    }

    std::map<const QWidget*, QRegion> painted;
    int moves = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Paint) {
            const QRegion region = static_cast<QPaintEvent*>(event)->region();
            painted[widget] += region.translated(widget->mapTo(&window_, QPoint(0, 0)));
        } else if (event->type() == QEvent::Move) {
            ++moves;
        }
        return false;
    }

  private:
    QWidget& window_;
};

class StripRepaintTest : public ::testing::Test {
  protected:
    StripRepaintTest() {
        form.SetBounds(0, 0, 8985, 7215);
        caption.Move(-1, 45, 8895, 240);
        caption.SetCaption("Lumora");
        strip.Move(1845, 5685, 10395, 300);
        strip.SetBackColor({0, 128, 128});
        strip.Adopt(text);
        text.Move(135, 45, 11070, 180);
        text.SetTransparent(true);
        text.SetForeColor({0, 255, 255});
        text.SetCaption("Lumora information strip: the text slides left beneath the end boxes");
        left.Move(-15, 5655, 2040, 315);
        left.SetBackColor({0, 128, 128});
        right.Move(8625, 5670, 390, 315);
        right.SetBackColor({0, 128, 128});
        window = std::make_unique<FormWindow>(form);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        Settle();
    }

    // Widgets repaint at the window's next update request, which the platform times itself: a
    // few frames' time lets every repaint a change asked for happen.
    static void Settle() { QTest::qWait(50); }

    QRect StripInWindow() const {
        QWidget* widget = window->WidgetOf(strip);
        return QRect(widget->mapTo(window.get(), QPoint(0, 0)), widget->size());
    }

    // What the window's backing store holds, against the window drawn afresh.
    QImage OnScreen() const {
        return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }
    QImage Fresh() const { return window->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    Form form{"frmStrip"};
    Label& caption = form.Add<Label>("caption");
    PictureBox& strip = form.Add<PictureBox>("strip");
    Label& text = form.Add<Label>("text");
    PictureBox& left = form.Add<PictureBox>("left");
    PictureBox& right = form.Add<PictureBox>("right");
    std::unique_ptr<FormWindow> window;  // goes before the form it mirrors
};

// A tick that leaves the strip on the same pixel costs no event at all; a tick that moves it
// repaints the strip's old and new place and nothing else, not the end boxes above it, and of
// what lies beneath only the part the strip uncovered.
TEST_F(StripRepaintTest, OnlyAWholePixelMoveRepaintsAndOnlyTheStrip) {
    // The first move that slides the strip sideways puts it into a clip of its own, once.
    strip.SetLeft(strip.Left() - 2 * kTwipsPerPixel);
    Settle();
    PaintLog log(*window);
    QWidget* const client = &window->ClientArea();
    QWidget* const stripWidget = window->WidgetOf(strip);
    QWidget* const captionWidget = window->WidgetOf(caption);
    QWidget* const leftWidget = window->WidgetOf(left);
    QWidget* const rightWidget = window->WidgetOf(right);
    int pixelMoves = 0;
    for (int tick = 0; tick < 60; ++tick) {
        const QRect before = StripInWindow();
        log.Clear();
        strip.SetLeft(strip.Left() - kStep);
        const QRect after = StripInWindow();
        SCOPED_TRACE(::testing::Message() << "tick " << tick << ", strip at " << strip.Left() << " twips");
        if (after == before) {
            Settle();  // a repaint asked for would come within a few frames
            EXPECT_TRUE(log.painted.empty());
            EXPECT_EQ(log.moves, 0);
            continue;
        }
        ++pixelMoves;
        // One repaint pass paints every widget the move made dirty: once the strip is painted, all
        // of that pass is in the log, however long the machine took to come to it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return log.painted.count(stripWidget) > 0; }, 10000));
        EXPECT_EQ(after, before.translated(-1, 0));
        EXPECT_TRUE(log.painted.count(stripWidget));
        EXPECT_FALSE(log.painted.count(captionWidget));
        EXPECT_FALSE(log.painted.count(leftWidget));
        EXPECT_FALSE(log.painted.count(rightWidget));
        EXPECT_TRUE(QRegion(before.united(after)).contains(log.All().boundingRect()))
            << "painted " << log.All().boundingRect().x() << "," << log.All().boundingRect().y() << " "
            << log.All().boundingRect().width() << "x" << log.All().boundingRect().height();
        const QRegion beneath = log.painted.count(client) ? log.painted.at(client) : QRegion();
        EXPECT_TRUE((beneath - (QRegion(before) - QRegion(after))).isEmpty());
    }
    // 60 ticks of 8 twips are 32 pixels, give or take the rounding at both ends.
    EXPECT_GE(pixelMoves, 31);
    EXPECT_LE(pixelMoves, 33);
    // The strip repainted piecemeal shows what a whole repaint shows.
    EXPECT_EQ(OnScreen(), Fresh());
}

}  // namespace
}  // namespace platform::qt

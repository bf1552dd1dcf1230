// Floors for the player's idle CPU: a Qt Widgets window with a 10 ms timer, as the ticker's, that
//   timer   does nothing at its ticks;
//   slide   moves a strip with a line of text 8/15 of a pixel a tick inside a clip, as the
//           ticker moves its strip (the plainest way Qt offers);
//   scroll  draws the strip from a picture made once and scrolls the clip's own pixels.
// usage: ticker_floor timer|slide|scroll
#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cstring>

namespace {

const QColor kBack(0, 128, 128);
const char* const kText = "a line of text as long as the ticker's, sliding from right to left without end";

class Strip final : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.fillRect(event->rect(), kBack);
        painter.setPen(Qt::white);
        painter.drawText(10, 15, kText);
    }
};

class ScrollingClip final : public QWidget {
  public:
    explicit ScrollingClip(QWidget* parent) : QWidget(parent), picture_(900, 20) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        picture_.fill(kBack);
        QPainter painter(&picture_);
        painter.setPen(Qt::white);
        painter.drawText(10, 15, kText);
    }
    void MoveTo(int x) {
        if (x == x_) return;
        const int dx = x - x_;
        x_ = x;
        scroll(dx, 0);
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.fillRect(event->rect(), kBack);
        painter.drawPixmap(x_, 0, picture_);
    }

  private:
    QPixmap picture_;
    int x_ = 440;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const char* mode = argc > 1 ? argv[1] : "timer";
    QWidget window;
    window.setWindowTitle("ticker floor");
    window.resize(599, 481);
    auto* clip = new QWidget(&window);
    clip->setGeometry(135, 380, 440, 20);
    auto* strip = new Strip(clip);
    strip->setAttribute(Qt::WA_OpaquePaintEvent);
    strip->setGeometry(440, 0, 900, 20);
    auto* scrolling = new ScrollingClip(&window);
    scrolling->setGeometry(135, 400, 440, 20);
    int twips = 440 * 15;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        twips -= 8;
        if (twips < -900 * 15) twips = 440 * 15;
        if (std::strcmp(mode, "slide") == 0) strip->move(twips / 15, 0);
        if (std::strcmp(mode, "scroll") == 0) scrolling->MoveTo(twips / 15);
    });
    timer.start();
    window.show();
    return QApplication::exec();
}

#include "platform/qt/window/form_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <QWindow>
#include <algorithm>

#include "platform/media.h"
#include "platform/qt/qt_hosted.h"
#include "platform/qt/trace.h"
#include "platform/qt/window/artwork.h"
#include "platform/qt/window/control_widgets.h"
#include "platform/qt/window/screen_units.h"
#include "platform/qt/x11_window.h"
#include "platform/user32.h"

namespace platform::qt {

namespace {

// The design's window background. The form model carries no colour of its own.
constexpr Rgb kFormBackground{0, 128, 128};
constexpr int kShortestWakeUpMs = 20;  // a form's timers wake the program at most this often

QtHosted* HostedOf(Control& control) {
    if (control.kind() != ControlKind::MediaPlayer && control.kind() != ControlKind::WebBrowser)
        return nullptr;
    return dynamic_cast<QtHosted*>(&control);
}

}  // namespace

FormWindow::FormWindow(Form& form) : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), form_(form) {
    client_ = new QWidget(this);
    client_->setAutoFillBackground(true);
    QPalette palette = client_->palette();
    palette.setColor(QPalette::Window, ToQColor(kFormBackground));
    client_->setPalette(palette);
    setMouseTracking(true);  // the sizing border shows its cursors
    setAcceptDrops(true);    // a channel list dropped on the window

    setWindowTitle(QString::fromStdString(form.Caption()));
    setWindowIcon(QIcon(QPixmap::fromImage(PictureImage(Picture::ProgramIcon))));
    // Only the size: the window manager places the window when it is first shown.
    resize(ToPixels(form).size());
    sizingBorder_ = HasSizingBorder();
    ApplySizeHints();
    LayoutClientArea();

    CreateControlWidgets();
    CreateTimers();
    // Sees the key presses of every widget and embedded window before they do.
    qApp->installEventFilter(this);
    form.SetObserver(this);
    form.SetTextMeasurer([](const Label& label) {
        const QFontMetrics metrics(ToQFont(label.Font()));
        return ToTwips(metrics.horizontalAdvance(QString::fromStdString(label.Caption())));
    });
    form.DefaultProcedure = [this](Form&, std::uint32_t msg, std::int32_t wParam,
                                   std::int32_t) -> std::int32_t {
        if (msg == WM_NCLBUTTONDOWN && wParam == HTCAPTION) BeginSystemMove();
        return 0;
    };
}

// The model may already be gone when the window goes (the program ends first): touch nothing of it.
FormWindow::~FormWindow() = default;

void FormWindow::CreateControlWidgets() {
    // Creation order is stacking order: each widget lies above the ones created before it.
    for (const auto& owned : form_.Controls()) {
        Control& control = *owned;
        QWidget* parent = client_;
        if (control.parent()) parent = mirrors_.at(control.parent()).widget;
        if (QtHosted* hosted = HostedOf(control)) {
            QWidget* widget = hosted->HostWidget();
            widget->setParent(parent);
            mirrors_[&control] = {widget, nullptr, hosted};
            for (Prop what : {Prop::Geometry, Prop::Visible, Prop::Enabled, Prop::ToolTip, Prop::Cursor}) {
                ApplyCommonProperty(*widget, control, what);
            }
        } else {
            ControlWidget* widget = CreateControlWidget(control, parent);
            mirrors_[&control] = {widget, widget, nullptr};
        }
        control.SetObserver(this);
    }
}

void FormWindow::CreateTimers() {
    for (const auto& owned : form_.Timers()) {
        Timer* timer = owned.get();
        auto* qtimer = new QTimer(this);
        // A timer faster than the screen needs (the ticker strip's, every 10 ms, half a pixel a
        // step) wakes the program every other time for a step that changes no pixel. Its ticks come
        // in runs instead, every 20 ms or more, as many as fell due: the same steps at the same
        // speed, half the wake-ups.
        const int run =
            std::max(1, (kShortestWakeUpMs + timer->Interval() - 1) / std::max(1, timer->Interval()));
        qtimer->setInterval(timer->Interval() * run);
        connect(qtimer, &QTimer::timeout, this, [timer, run] {
            for (int i = 0; i < run; ++i) timer->RaiseTick();
        });
        if (timer->Enabled()) qtimer->start();
        timers_[timer] = qtimer;
        timer->SetObserver(this);
    }
}

QWidget* FormWindow::WidgetOf(const Control& control) const {
    const auto found = mirrors_.find(&control);
    return found == mirrors_.end() ? nullptr : found->second.widget;
}

void FormWindow::TearDownHostedControls() {
    for (auto& [control, mirror] : mirrors_) {
        if (mirror.hosted) mirror.hosted->TearDown();
    }
}

// --- the model's changes -----------------------------------------------------------------------

void FormWindow::ControlChanged(Control& control, Prop what) {
    const auto found = mirrors_.find(&control);
    if (found == mirrors_.end()) return;
    if (found->second.drawn) {
        if (what == Prop::Geometry && PlaceSlidingBox(control, *found->second.widget)) return;
        found->second.drawn->Update(what);
        if (const auto slide = slides_.find(&control); slide != slides_.end())
            ShowSlide(slide->second, control, *found->second.widget);
    } else if (what == Prop::Geometry) {
        // A layout moves a hosted control edge by edge, and a display-mode switch runs the layout
        // several times over. The web engine's page process keeps about a quarter of a MB for every
        // size it is given (and never returns it), so the view gets only the place the control ends
        // up in, once the event is done: a third less memory per switch.
        if (pendingGeometry_.insert(&control).second) {
            QMetaObject::invokeMethod(
                this,
                [this, &control] {
                    pendingGeometry_.erase(&control);
                    const auto mirror = mirrors_.find(&control);
                    if (mirror != mirrors_.end()) ApplyControlGeometry(*mirror->second.widget, control);
                },
                Qt::QueuedConnection);
        }
    } else {
        ApplyCommonProperty(*found->second.widget, control, what);
    }
}

// A box moved sideways every few milliseconds (the ticker strip) beneath boxes covering its
// ends repainted, at every step, the whole strip and the boxes above it, with Qt's region
// arithmetic over the window's widgets, and sent all of it to the X server. Inside a clip of
// its own that stops where those boxes begin, Qt shifts the strip's pixels (in the server,
// without shared memory) and paints only the column that comes into view.
bool FormWindow::PlaceSlidingBox(const Control& control, QWidget& widget) {
    if (control.kind() != ControlKind::PictureBox || control.parent()) return false;
    auto found = slides_.find(&control);
    if (found == slides_.end()) {
        const QRect want = ToPixels(control);
        const QRect now = widget.geometry();
        if (now.y() != want.y() || now.size() != want.size() || now.x() == want.x()) return false;
        if (!RowTakesNoMouseBelow(widget, want)) return false;
        auto* clip = new QWidget(client_);
        clip->setGeometry(now);  // restacking repaints where the clip is: where the strip is anyway
        clip->stackUnder(&widget);
        const bool visible = !widget.isHidden();
        widget.setParent(clip);
        widget.setVisible(visible);
        found = slides_.emplace(&control, Slide{clip, {}}).first;
    }
    LayOutSlide(found->second, control, widget);
    return true;
}

// Where the strip is not, a press in its clip goes to the window, not to a widget beneath: a
// box slides in a clip only where nothing beneath it in its row would take the mouse.
bool FormWindow::RowTakesNoMouseBelow(const QWidget& widget, const QRect& box) const {
    const QRect row(0, box.y(), client_->width(), box.height());
    for (QObject* child : client_->children()) {
        const auto* below = qobject_cast<QWidget*>(child);
        if (below == &widget) return true;
        if (below && !below->isHidden() && below->geometry().intersects(row) &&
            !below->testAttribute(Qt::WA_TransparentForMouseEvents))
            return false;
    }
    return true;
}

namespace {

// Beside a box above that covers only part of the strip's height, the part of the gap the
// strip reaches into, in the strip's back colour, as the strip itself drew it.
class SlideGap final : public QWidget {
  public:
    SlideGap(QWidget* parent, const QRect& gap) : QWidget(parent), gap_(gap) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    const QRect& gap() const { return gap_; }
    // The strip's place in the parent's pixels (empty while it is hidden), and its colour.
    void Show(const QRect& strip, QColor colour) {
        const QRect covered = strip.intersected(gap_);
        if (colour != colour_) {
            colour_ = colour;
            update();
        }
        if (covered.isEmpty()) {
            hide();
            return;
        }
        if (geometry() != covered) setGeometry(covered);
        show();
    }

  protected:
    void paintEvent(QPaintEvent* event) override { QPainter(this).fillRect(event->rect(), colour_); }

  private:
    QRect gap_;
    QColor colour_;
};

}  // namespace

// The clip is the box's row across the window, less the ends that opaque widgets above cover.
// Where such a widget is lower than the row, the strip would still show above or below it: a
// gap there paints it, unless a child of the strip (its text) could reach into it, in which
// case that end is not cut.
void FormWindow::LayOutSlide(Slide& slide, const Control& control, QWidget& widget) {
    const QRect box = ToPixels(control);
    QRect band(0, box.y(), client_->width(), box.height());
    std::vector<QRect> gaps;
    bool above = false;
    for (QObject* child : client_->children()) {
        const auto* sibling = qobject_cast<QWidget*>(child);
        if (sibling == slide.clip) above = true;
        if (!sibling || !above || sibling == slide.clip || sibling->isHidden() ||
            !sibling->testAttribute(Qt::WA_OpaquePaintEvent))
            continue;
        const QRect cover = sibling->geometry();
        if (cover.bottom() < band.top() || cover.top() > band.bottom()) continue;
        const bool left = cover.left() <= band.left() && cover.right() >= band.left();
        const bool right = cover.right() >= band.right() && cover.left() <= band.right();
        if (!left && !right) continue;
        const int from = std::max(cover.left(), band.left()), to = std::min(cover.right(), band.right());
        std::vector<QRect> open;
        if (cover.top() > band.top())
            open.emplace_back(QPoint(from, band.top()), QPoint(to, cover.top() - 1));
        if (cover.bottom() < band.bottom())
            open.emplace_back(QPoint(from, cover.bottom() + 1), QPoint(to, band.bottom()));
        const bool textReaches = std::any_of(open.begin(), open.end(), [&](const QRect& gap) {
            for (const QWidget* inner : widget.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                const QRect rows = inner->geometry().translated(0, box.y());
                if (!inner->isHidden() && rows.top() <= gap.bottom() && rows.bottom() >= gap.top())
                    return true;
            }
            return false;
        });
        if (textReaches) continue;
        gaps.insert(gaps.end(), open.begin(), open.end());
        if (left) band.setLeft(cover.right() + 1);
        if (right) band.setRight(cover.left() - 1);
    }
    if (slide.clip->geometry() != band) slide.clip->setGeometry(band);
    widget.setGeometry(box.translated(-band.topLeft()));

    bool same = gaps.size() == slide.gaps.size();
    for (std::size_t i = 0; same && i < gaps.size(); ++i)
        same = static_cast<SlideGap*>(slide.gaps[i])->gap() == gaps[i];
    if (!same) {
        for (QWidget* gap : slide.gaps) delete gap;
        slide.gaps.clear();
        for (const QRect& rect : gaps) {
            auto* gap = new SlideGap(client_, rect);
            gap->setGeometry(rect);
            gap->stackUnder(slide.clip);
            slide.gaps.push_back(gap);
        }
    }
    ShowSlide(slide, control, widget);
}

void FormWindow::ShowSlide(Slide& slide, const Control& control, const QWidget& widget) {
    const bool visible = !widget.isHidden();
    slide.clip->setVisible(visible);
    const QRect strip = visible ? ToPixels(control) : QRect();
    const QColor colour = ToQColor(static_cast<const PictureBox&>(control).BackColor());
    for (QWidget* gap : slide.gaps) static_cast<SlideGap*>(gap)->Show(strip, colour);
}

void FormWindow::TimerChanged(Timer& timer) {
    QTimer* qtimer = timers_.at(&timer);
    if (timer.Enabled()) {
        qtimer->start();
    } else {
        qtimer->stop();
    }
}

void FormWindow::FormGeometryChanged(Form&) {
    const QRect wanted = ToPixels(form_);
    // A fixed size would hold the window at the old one.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (shownOnce_) {
        setGeometry(wanted);
    } else {
        resize(wanted.size());
    }
    ApplySizeHints();
    // A benchmark times a change of display mode from the click to here, on the program's clock.
    TracePlayer("form " + form_.name() + " " + std::to_string(wanted.width()) + "x" +
                std::to_string(wanted.height()));
}

void FormWindow::FormVisibilityChanged(Form&) {
    if (form_.Visible()) {
        ShowWindow();
    } else {
        hide();
    }
}

void FormWindow::ShowWindow() {
    if (shownOnce_) {
        QWindow* window = windowHandle();
        // Shown again, the window keeps its place instead of being placed anew, and comes
        // back in the state the program knows, not in the one Qt last asked for.
        window->setFramePosition(ToPixels(form_).topLeft());
        SetInitialStateIconic(*window, form_.State() == WindowState::Minimised);
    }
    show();
    shownOnce_ = true;
    // Mapping rewrote _NET_WM_STATE; the order above others is ours to restore.
    if (keepAbove_) SetKeepAbove(*windowHandle(), true);
}

void FormWindow::FormStateChanged(Form&) {
    if (form_.State() == WindowState::Minimised) {
        if (!isMinimized()) showMinimized();
    } else if (isMinimized()) {
        showNormal();
    }
}

void FormWindow::FormStyleChanged(Form&) {
    const bool border = HasSizingBorder();
    if (border != sizingBorder_) {
        sizingBorder_ = border;
        LayoutClientArea();
        update();
    }
    ApplySizeHints();
    // Qt would re-create the X window (and the video in it) to change its stacking flag: ask the
    // window manager directly instead.
    if (form_.TopMost() != keepAbove_) {
        keepAbove_ = form_.TopMost();
        if (isVisible()) SetKeepAbove(*windowHandle(), keepAbove_);
    }
}

void FormWindow::FormCaptionChanged(Form&) {
    setWindowTitle(QString::fromStdString(form_.Caption()));
}

// --- what the window system does -----------------------------------------------------------------

namespace {

QString DroppedText(const QMimeData& data) {
    if (data.hasUrls() && !data.urls().isEmpty()) return data.urls().front().toString();
    if (data.hasText()) return data.text().trimmed();
    return {};
}

}  // namespace

void FormWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (dropped && !DroppedText(*event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void FormWindow::dropEvent(QDropEvent* event) {
    const QString text = DroppedText(*event->mimeData());
    if (!dropped || text.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // After the drop is over: the import's dialogs must not run inside the drag's own loop.
    QTimer::singleShot(0, this, [this, text] {
        if (dropped) dropped(text);
    });
}

void FormWindow::closeEvent(QCloseEvent* event) {
    // The program decides what closing means; its unload ends the process.
    event->ignore();
    if (form_.Unload) form_.Unload();
}

void FormWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    const WindowState state = isMinimized() ? WindowState::Minimised : WindowState::Normal;
    if (state != form_.State()) form_.StateChangedByWindowSystem(state);
}

// Moves and sizes that the program asked for come back here too; only what differs from the
// model in whole pixels is news. Comparing pixels keeps twips that are no multiple of 15.
void FormWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (!shownOnce_) return;
    const QPoint at = pos();
    if (at != ToPixels(form_).topLeft()) form_.MovedByWindowSystem(ToTwips(at.x()), ToTwips(at.y()));
}

void FormWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutClientArea();
    if (!shownOnce_) return;
    if (size() != ToPixels(form_).size()) form_.ResizedByWindowSystem(ToTwips(width()), ToTwips(height()));
}

// A window without a sizing border has the size the program gives it and no other: the window
// manager is told so (equal smallest and largest sizes), which also takes its maximise action
// away. A window with the border is the user's to size; the program keeps its smallest size.
// The hints follow the size the window has, so setting them never resizes it.
void FormWindow::ApplySizeHints() {
    if (sizingBorder_) {
        const QSize smallest = ToPixels(0, 0, form_.MinimumWidth(), form_.MinimumHeight()).size();
        setMinimumSize(smallest.boundedTo(size()));
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        setMinimumSize(size());
        setMaximumSize(size());
    }
}

bool FormWindow::HasSizingBorder() const {
    return (form_.Style() & WS_THICKFRAME) != 0;
}

void FormWindow::LayoutClientArea() {
    const int inset = sizingBorder_ ? kSizingBorder : 0;
    client_->setGeometry(rect().adjusted(inset, inset, -inset, -inset));
}

Qt::Edges FormWindow::EdgesAt(QPoint p) const {
    if (!sizingBorder_) return {};
    // Corners reach a little along each side, so they are easy to catch.
    constexpr int kCorner = 12;
    Qt::Edges edges;
    if (p.x() < kSizingBorder ||
        (p.x() < kCorner && (p.y() < kSizingBorder || p.y() >= height() - kSizingBorder))) {
        edges |= Qt::LeftEdge;
    }
    if (p.x() >= width() - kSizingBorder ||
        (p.x() >= width() - kCorner && (p.y() < kSizingBorder || p.y() >= height() - kSizingBorder))) {
        edges |= Qt::RightEdge;
    }
    if (p.y() < kSizingBorder ||
        (p.y() < kCorner && (p.x() < kSizingBorder || p.x() >= width() - kSizingBorder))) {
        edges |= Qt::TopEdge;
    }
    if (p.y() >= height() - kSizingBorder ||
        (p.y() >= height() - kCorner && (p.x() < kSizingBorder || p.x() >= width() - kSizingBorder))) {
        edges |= Qt::BottomEdge;
    }
    return edges;
}

void FormWindow::mousePressEvent(QMouseEvent* event) {
    const Qt::Edges edges = EdgesAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && edges && windowHandle()) {
        windowHandle()->startSystemResize(edges);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void FormWindow::mouseMoveEvent(QMouseEvent* event) {
    const Qt::Edges edges = EdgesAt(event->position().toPoint());
    if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge)) {
        setCursor(Qt::SizeFDiagCursor);
    } else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge)) {
        setCursor(Qt::SizeBDiagCursor);
    } else if (edges & (Qt::LeftEdge | Qt::RightEdge)) {
        setCursor(Qt::SizeHorCursor);
    } else if (edges & (Qt::TopEdge | Qt::BottomEdge)) {
        setCursor(Qt::SizeVerCursor);
    } else {
        unsetCursor();
    }
    QWidget::mouseMoveEvent(event);
}

// The sizing border in the raised look of a window frame.
void FormWindow::paintEvent(QPaintEvent*) {
    if (!sizingBorder_) return;
    QPainter painter(this);
    painter.fillRect(rect(), QColor(192, 192, 192));
    const QRect outer = rect().adjusted(0, 0, -1, -1);
    painter.setPen(QColor(223, 223, 223));
    painter.drawLine(outer.topLeft(), outer.topRight());
    painter.drawLine(outer.topLeft(), outer.bottomLeft());
    painter.setPen(QColor(64, 64, 64));
    painter.drawLine(outer.bottomLeft(), outer.bottomRight());
    painter.drawLine(outer.topRight(), outer.bottomRight());
}

void FormWindow::BeginSystemMove() {
    if (QWindow* window = windowHandle()) window->startSystemMove();
}

}  // namespace platform::qt

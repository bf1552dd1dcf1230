#include "platform/qt/window/control_widgets.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <utility>

#include "platform/qt/mouse_codes.h"
#include "platform/qt/window/artwork.h"
#include "platform/qt/window/screen_units.h"
#include "platform/qt/window/text_box.h"
#include "platform/user32.h"

namespace platform::qt {

namespace {

QString ToQString(const std::string& text) {
    return QString::fromStdString(text);
}

class LabelWidget final : public ControlWidget {
  public:
    LabelWidget(Label& label, QWidget* parent) : ControlWidget(label, parent), label_(label) {}

    void Update(Prop what) override {
        switch (what) {
            case Prop::Caption:
                if (QAccessible::isActive()) {
                    QAccessibleEvent named(this, QAccessible::NameChanged);
                    QAccessible::updateAccessibility(&named);
                }
                layout_.reset();
                Redraw();
                break;
            case Prop::Alignment:
            case Prop::Font:
                layout_.reset();
                Redraw();
                break;
            case Prop::ForeColour:
            case Prop::BackColour:
                Redraw();
                break;
            case Prop::Geometry:
                if (size() != ToPixels(label_).size()) {
                    layout_.reset();
                    picture_ = {};
                }
                ControlWidget::Update(what);
                break;
            case Prop::Enabled:
                ControlWidget::Update(what);
                Redraw();
                break;
            default:
                ControlWidget::Update(what);
        }
    }

  protected:
    // A caption cut short by its ellipsis shows whole in the tool tip, above the label's own tool
    // tip if it has one (a channel's programmes).
    bool event(QEvent* event) override {
        if (event->type() != QEvent::ToolTip) return ControlWidget::event(event);
        Layout();
        QString tip = ToQString(label_.ToolTip());
        if (elided_)
            tip = tip.isEmpty() ? ToQString(label_.Caption()) : ToQString(label_.Caption()) + '\n' + tip;
        if (!tip.isEmpty()) {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, this);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }

    // Drawn once into a picture of its own and copied from it at every repaint: a label that
    // moves (the ticker's text, with its strip, every 10 ms) costs a copy, not a text layout.
    void paintEvent(QPaintEvent*) override {
        if (picture_.isNull()) picture_ = Draw();
        QPainter painter(this);
        painter.drawImage(QPointF(0, 0), picture_);
    }

  private:
    void Redraw() {
        picture_ = {};
        update();
    }

    QImage Draw() {
        const qreal ratio = devicePixelRatioF();
        QImage picture(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(ratio);
        picture.fill(label_.Transparent() ? QColor(Qt::transparent) : ToQColor(label_.BackColor()));
        if (label_.Caption().empty()) return picture;
        QPainter painter(&picture);
        const QTextLayout& layout = Layout();
        if (label_.Enabled()) {
            painter.setPen(ToQColor(label_.ForeColor()));
            layout.draw(&painter, QPointF(0, 0));
        } else {
            // The etched look of disabled text: a white relief beneath grey.
            painter.setPen(Qt::white);
            layout.draw(&painter, QPointF(1, 1));
            painter.setPen(QColor(128, 128, 128));
            layout.draw(&painter, QPointF(0, 0));
        }
        return picture;
    }

    // Lines wrap at the label's width and start at its top, as a caption does; what does not
    // fit is clipped, never scaled. A label too low for a second line (a channel title) would
    // show the first line cut off in mid-word, so there the caption ends in an ellipsis instead.
    const QTextLayout& Layout() {
        if (layout_) return *layout_;
        const QFont font = ToQFont(label_.Font());
        // Wrapped lines stand one em apart, as the design's captions did, so that the narrow
        // paging labels hold their three stacked characters.
        const double lineAdvance = font.pixelSize();
        const int width = ToPixels(label_.Width());
        QString text = ToQString(label_.Caption());
        elided_ = false;
        if (ToPixels(label_.Height()) < 2 * lineAdvance) {
            const QString shown = QFontMetrics(font, this).elidedText(text, Qt::ElideRight, width);
            elided_ = shown != text;
            text = shown;
        }
        layout_ = std::make_unique<QTextLayout>(text, font, this);
        QTextOption option(AlignmentOf(label_.Alignment()));
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout_->setTextOption(option);
        double y = 0;
        layout_->beginLayout();
        for (QTextLine line = layout_->createLine(); line.isValid(); line = layout_->createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += lineAdvance;
        }
        layout_->endLayout();
        return *layout_;
    }

    static Qt::Alignment AlignmentOf(Align align) {
        switch (align) {
            case Align::Left:
                return Qt::AlignLeft;
            case Align::Right:
                return Qt::AlignRight;
            case Align::Centre:
                return Qt::AlignHCenter;
        }
        return Qt::AlignLeft;
    }

    Label& label_;
    std::unique_ptr<QTextLayout> layout_;
    bool elided_ = false;  // the layout shows the caption cut short
    QImage picture_;
};

class ImageWidget final : public ControlWidget {
  public:
    ImageWidget(Image& image, QWidget* parent) : ControlWidget(image, parent), image_(image) { Reload(); }

    void Update(Prop what) override {
        if (what == Prop::Picture) {
            Reload();
            update();
        } else {
            ControlWidget::Update(what);
        }
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (picture_.isNull()) return;
        QPainter painter(this);
        painter.drawImage(0, 0, picture_);
    }

  private:
    void Reload() { picture_ = PictureImage(image_.Picture()); }
    Image& image_;
    QImage picture_;
};

// Shapes and lines are drawings, not controls a user can press: the mouse passes through them.
class ShapeWidget final : public ControlWidget {
  public:
    ShapeWidget(Shape& shape, QWidget* parent) : ControlWidget(shape, parent), shape_(shape) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void Update(Prop what) override {
        if (what == Prop::Fill || what == Prop::Border) {
            update();
        } else {
            ControlWidget::Update(what);
        }
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect inner = rect().adjusted(0, 0, -1, -1);
        if (shape_.Filled()) painter.fillRect(rect(), ToQColor(shape_.FillColor()));
        painter.setPen(ToQColor(shape_.BorderColor()));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(inner);
    }

  private:
    Shape& shape_;
};

class LineWidget final : public ControlWidget {
  public:
    LineWidget(Line& line, QWidget* parent) : ControlWidget(line, parent), line_(line) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // A line has no box of its own: its widget is the bounding box of its two ends.
    void Update(Prop what) override {
        if (what == Prop::Points || what == Prop::Geometry) {
            ApplyGeometry();
            update();
        } else if (what == Prop::Border) {
            update();
        } else {
            ControlWidget::Update(what);
        }
    }

  protected:
    void ApplyGeometry() override {
        const QPoint a = P1(), b = P2();
        setGeometry(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(a.x() - b.x()) + 1,
                    std::abs(a.y() - b.y()) + 1);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(ToQColor(line_.BorderColor()));
        painter.drawLine(P1() - pos(), P2() - pos());
    }

  private:
    QPoint P1() const { return {ToPixels(line_.X1()), ToPixels(line_.Y1())}; }
    QPoint P2() const { return {ToPixels(line_.X2()), ToPixels(line_.Y2())}; }
    Line& line_;
};

class PictureBoxWidget final : public ControlWidget {
  public:
    PictureBoxWidget(PictureBox& box, QWidget* parent) : ControlWidget(box, parent), box_(box) {
        // Opaque and clipping its children: moving it (the ticker strip) repaints only the strip.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    void Update(Prop what) override {
        if (what == Prop::BackColour) {
            update();
        } else {
            ControlWidget::Update(what);
        }
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.fillRect(event->rect(), ToQColor(box_.BackColor()));
    }

  private:
    PictureBox& box_;
};

ControlWidget* NewControlWidget(Control& control, QWidget* parent) {
    switch (control.kind()) {
        case ControlKind::Label:
            return new LabelWidget(static_cast<Label&>(control), parent);
        case ControlKind::Image:
            return new ImageWidget(static_cast<Image&>(control), parent);
        case ControlKind::Shape:
            return new ShapeWidget(static_cast<Shape&>(control), parent);
        case ControlKind::Line:
            return new LineWidget(static_cast<Line&>(control), parent);
        case ControlKind::PictureBox:
            return new PictureBoxWidget(static_cast<PictureBox&>(control), parent);
        case ControlKind::TextBox:
            return new TextBoxWidget(static_cast<TextBox&>(control), parent);
        case ControlKind::MediaPlayer:
        case ControlKind::WebBrowser:
            break;
    }
    return nullptr;
}

}  // namespace

QColor ToQColor(Rgb rgb) {
    return QColor(rgb.r, rgb.g, rgb.b);
}

QFont ToQFont(const Font& font) {
    QFont result = font.face.empty() ? QApplication::font() : QFont(QString::fromStdString(font.face));
    // Sizes are points at 96 dots per inch, the resolution the twips-based layout assumes,
    // whatever the X server reports.
    result.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pointSize * 96.0 / 72.0))));
    result.setBold(font.bold);
    return result;
}

namespace {
// Every ControlWidget alive, for ControlWidget::Of.
std::unordered_map<const QObject*, ControlWidget*>& LiveControlWidgets() {
    static std::unordered_map<const QObject*, ControlWidget*> live;
    return live;
}
}  // namespace

ControlWidget::ControlWidget(Control& control, QWidget* parent) : QWidget(parent), control_(control) {
    LiveControlWidgets()[this] = this;
}

ControlWidget::~ControlWidget() {
    LiveControlWidgets().erase(this);
}

ControlWidget* ControlWidget::Of(const QObject* object) {
    const auto found = LiveControlWidgets().find(object);
    return found == LiveControlWidgets().end() ? nullptr : found->second;
}

void ControlWidget::Update(Prop what) {
    if (what == Prop::Geometry) {
        ApplyGeometry();
    } else {
        ApplyCommonProperty(*this, control_, what);
    }
}

void ControlWidget::ApplyGeometry() {
    ApplyControlGeometry(*this, control_);
}

void ControlWidget::mousePressEvent(QMouseEvent* event) {
    const std::int16_t button = ButtonCode(event->button());
    if (button == 0) return;
    event->accept();
    if (button == kLeftButton) secondPress_ = false;  // a release lost with a hidden widget ends here
    control_.RaiseMouseDown(button, ShiftState(event->modifiers()), ToTwips(event->position().x()),
                            ToTwips(event->position().y()));
}

void ControlWidget::mouseReleaseEvent(QMouseEvent* event) {
    const std::int16_t button = ButtonCode(event->button());
    if (button == 0) return;
    event->accept();
    control_.RaiseMouseUp(button, ShiftState(event->modifiers()), ToTwips(event->position().x()),
                          ToTwips(event->position().y()));
    if (button == kLeftButton) {
        const bool second = std::exchange(secondPress_, false);
        if (!second && rect().contains(event->position().toPoint())) control_.RaiseClick();
    }
}

// Qt delivers a double-click's second press here instead of as a press.
void ControlWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        mousePressEvent(event);  // other buttons press as often as they are pressed
        return;
    }
    event->accept();
    secondPress_ = true;
    control_.RaiseDblClick();
}

ControlWidget* CreateControlWidget(Control& control, QWidget* parent) {
    ControlWidget* widget = NewControlWidget(control, parent);
    if (widget == nullptr) return nullptr;
    widget->Update(Prop::Geometry);
    for (Prop what : {Prop::Visible, Prop::Enabled, Prop::ToolTip, Prop::Cursor}) widget->Update(what);
    return widget;
}

void ApplyControlGeometry(QWidget& widget, const Control& control) {
    widget.setGeometry(ToPixels(control));
}

void ApplyCommonProperty(QWidget& widget, const Control& control, Prop what) {
    switch (what) {
        case Prop::Geometry:
            ApplyControlGeometry(widget, control);
            break;
        case Prop::Visible:
            widget.setVisible(control.Visible());
            break;
        case Prop::Enabled:
            widget.setEnabled(control.Enabled());
            break;
        case Prop::ToolTip:
            widget.setToolTip(ToQString(control.ToolTip()));
            break;
        case Prop::Cursor:
            if (control.HandCursor()) {
                widget.setCursor(HandCursor());
            } else {
                widget.unsetCursor();
            }
            break;
        default:
            break;
    }
}

}  // namespace platform::qt

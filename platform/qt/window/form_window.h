// The window of one form: a frameless top-level widget that mirrors the form's
// model (geometry in twips, visibility, state, style, caption), holds one widget
// per control and one timer per form timer, and reports what the window
// manager and the user do to it back to the model.
#pragma once

#include <QWidget>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/form.h"
#include "platform/ui.h"

class QKeyEvent;
class QTimer;
class QWheelEvent;

namespace platform::qt {

class ControlWidget;
class QtHosted;

class FormWindow final : public QWidget,
                         private FormObserver,
                         private ControlObserver,
                         private TimerObserver {
  public:
    explicit FormWindow(Form& form);
    ~FormWindow() override;

    Form& form() const { return form_; }
    // The area the controls are placed in: the whole window, or inside the sizing border.
    QWidget& ClientArea() const { return *client_; }
    // The widget that shows a control of this form (null for a control of another form).
    QWidget* WidgetOf(const Control& control) const;
    void BeginSystemMove();
    // Lets embedded controls release what must go before the window.
    void TearDownHostedControls();

    // What a drop of files or text on the window gives: the first file's URL, else the text.
    // Without it the window takes no drop.
    std::function<void(const QString& dropped)> dropped;

    // Width of the sizing border a WS_THICKFRAME window shows, in pixels.
    static constexpr int kSizingBorder = 4;

    // The program's key code and shift state of a key event; code 0 for a key it has no code for.
    static std::int16_t KeyCodeOf(const QKeyEvent& event);
    static std::int16_t KeyShiftOf(const QKeyEvent& event);

  protected:
    // Routes the keys of this window's widgets to the program, and the wheel over the picture.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void FormGeometryChanged(Form&) override;
    void FormVisibilityChanged(Form&) override;
    void FormStateChanged(Form&) override;
    void FormStyleChanged(Form&) override;
    void FormCaptionChanged(Form&) override;
    void ControlChanged(Control& control, Prop what) override;
    void TimerChanged(Timer& timer) override;

    bool RouteKey(QObject* watched, QKeyEvent& event);
    void TakeKeysBackOnClick(QObject* watched);
    void KeepKeysFromUnclickedPage(QObject* watched, Qt::FocusReason reason);
    void TakeKeysBack();
    bool RouteWheel(QObject* watched, QWheelEvent& event);
    bool OwnsObject(QObject* object) const;
    QWidget* HostOf(ControlKind kind) const;

    void CreateControlWidgets();
    struct Slide;
    bool PlaceSlidingBox(const Control& control, QWidget& widget);
    bool RowTakesNoMouseBelow(const QWidget& widget, const QRect& box) const;
    void LayOutSlide(Slide& slide, const Control& control, QWidget& widget);
    void ShowSlide(Slide& slide, const Control& control, const QWidget& widget);
    void CreateTimers();
    void ShowWindow();
    void LayoutClientArea();
    void ApplySizeHints();
    bool HasSizingBorder() const;
    Qt::Edges EdgesAt(QPoint position) const;

    Form& form_;
    QWidget* client_;
    struct Mirror {
        QWidget* widget;
        ControlWidget* drawn;  // null for a hosted control (player, browser)
        QtHosted* hosted;      // null for a drawn control
    };
    std::unordered_map<const Control*, Mirror> mirrors_;
    std::unordered_map<Timer*, QTimer*> timers_;
    // Boxes that slide sideways (the ticker strip), each in a clip of its own.
    struct Slide {
        QWidget* clip;
        std::vector<QWidget*> gaps;  // where a box above covers only part of the row's height
    };
    std::unordered_map<const Control*, Slide> slides_;
    // Hosted controls whose new place waits for the end of the current event.
    std::unordered_set<const Control*> pendingGeometry_;
    bool shownOnce_ = false;
    bool sizingBorder_ = false;
    bool keepAbove_ = false;
    // The user clicked into the web page: it keeps the keys until Esc or a click elsewhere.
    bool pageHasKeys_ = false;
};

}  // namespace platform::qt

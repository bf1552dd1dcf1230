// The widgets that mirror a form's controls. Each widget reads its control's
// properties from the model (twips and RGB) and raises the control's mouse
// events; it never keeps state of its own beyond what it needs to paint.
#pragma once

#include <QWidget>

#include "platform/ui.h"

namespace platform::qt {

QColor ToQColor(Rgb rgb);

// The font a label asks for; an empty face means the user-interface font.
QFont ToQFont(const Font& font);

// Base of the widgets drawn by the backend. Presses and releases reach the control as
// the program expects them: MouseDown and MouseUp in twips relative to the control,
// Click after a left-button release over the control, and DblClick instead of a second
// MouseDown and Click for a left double-click.
class ControlWidget : public QWidget {
  public:
    ControlWidget(Control& control, QWidget* parent);
    ~ControlWidget() override;
    Control& control() const { return control_; }
    // The widget if object is one of these (found without looking into object, which may be any
    // object at all, even one being built or torn down), else null.
    static ControlWidget* Of(const QObject* object);
    // Re-reads one property from the model.
    virtual void Update(Prop what);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    virtual void ApplyGeometry();

  private:
    Control& control_;
    bool secondPress_ = false;  // the release after a double-click's second press raises no Click
};

// Creates the widget that draws a control of kind Label, Image, Shape, Line or PictureBox.
ControlWidget* CreateControlWidget(Control& control, QWidget* parent);

// Places a widget from a control's geometry in twips.
void ApplyControlGeometry(QWidget& widget, const Control& control);
// Visibility, enabled state, tool tip and cursor, common to every kind.
void ApplyCommonProperty(QWidget& widget, const Control& control, Prop what);

}  // namespace platform::qt

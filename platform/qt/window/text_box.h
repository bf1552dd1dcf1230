// The widget of a text box control: a one-line edit field.
#pragma once

#include "platform/qt/window/control_widgets.h"

class QLineEdit;

namespace platform::qt {

class TextBoxWidget final : public ControlWidget {
  public:
    TextBoxWidget(TextBox& box, QWidget* parent);
    TextBox& box() const { return box_; }
    void Update(Prop what) override;

  private:
    TextBox& box_;
    QLineEdit* edit_;
};

}  // namespace platform::qt

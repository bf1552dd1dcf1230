// A control whose screen side is a Qt widget of its own (the media player):
// the backend parents that widget into the window that holds the control and
// places, shows and hides it from the control's properties.
#pragma once

class QWidget;

namespace platform::qt {

class QtHosted {
public:
    virtual ~QtHosted() = default;
    virtual QWidget* HostWidget() = 0;
};

}  // namespace platform::qt

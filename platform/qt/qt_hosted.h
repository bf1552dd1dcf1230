// A control whose screen side is a Qt widget of its own (the media player, the
// web browser): the backend parents that widget into the window that holds the
// control and places, shows and hides it from the control's properties.
#pragma once

class QWidget;

namespace platform::qt {

// The widget must draw with plain pixels or hold its OpenGL drawing in a native window
// of its own (a QOpenGLWindow in QWidget::createWindowContainer). A texture-based widget
// inside it (QOpenGLWidget, QQuickWidget), even hidden, makes Qt compose the whole
// main window with OpenGL at every repaint: with the ticker stepping every 10 ms that
// measured 25 % of a core under Mesa's software renderer, against under 3 % without.
class QtHosted {
  public:
    virtual ~QtHosted() = default;
    virtual QWidget* HostWidget() = 0;
    // The process is about to end at once, with the windows still there: release
    // what must not outlive them (a video output drawing into them). Default: nothing.
    virtual void TearDown() {}
};

}  // namespace platform::qt

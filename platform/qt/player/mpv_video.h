// The video picture: libmpv's OpenGL renderer drawing into a native child
// window of our own, with a GL context of our own.
//
// Why this shape:
// - not mpv's own window in a window id we hand it: Qt re-creates the
//   top-level X window (when the always-on-top flag changes) and its native
//   children, and mpv would go on drawing into a dead window;
// - not a QOpenGLWidget: from the moment one exists in a window (even hidden),
//   Qt composes that whole window with OpenGL on every repaint; in software
//   OpenGL that costs a third of a core while the ticker runs, and Qt drops the
//   widget's GL context whenever it moves to another top-level window (full
//   screen), taking mpv's renderer and the video track with it.
// A QWindow is re-created by Qt itself with its parent, and the GL context is
// ours: it survives re-creation, hiding and the move into the full-screen
// window, and so does mpv's renderer. When the window is not on the screen,
// the context is made current on an offscreen surface instead.
//
// Threading: everything here runs on the Qt thread. mpv calls OnUpdate from
// its own threads; that callback only posts a call, as libmpv requires.
#pragma once

#include <QtGui/qguiapplication_platform.h>

#include <QEvent>
#include <QExposeEvent>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMetaObject>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLPaintDevice>
#include <QPainter>
#include <QSurfaceFormat>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "platform/mpv/mpv_core.h"
#include "platform/mpv/mpv_render.h"

namespace platform::qt {

class MpvVideoWindow final : public QWindow {
  public:
    // A new video frame from mpv is on the screen.
    std::function<void()> frameShown;
    std::function<void(QMouseEvent&)> mousePressed;
    std::function<void()> doubleClicked;  // with the left button

    // The OpenGL context and mpv's renderer come with the first stream (MakeRenderer), or when the
    // picture is first on the screen: loading the OpenGL driver (with Mesa's software renderer,
    // LLVM) is then no part of the program's start.
    explicit MpvVideoWindow(mpv_handle* mpv) : mpv_(mpv) {
        setSurfaceType(QSurface::OpenGLSurface);
        QSurfaceFormat format = QSurfaceFormat::defaultFormat();
        // Never wait for the screen's refresh on the Qt thread: the window must keep answering.
        format.setSwapInterval(0);
        setFormat(format);
    }

    // Makes the context and the renderer unless that was tried before; whether there is a renderer.
    // On failure rendererError says why.
    bool MakeRenderer() {
        if (rendererTried_) return HasRenderer();
        rendererTried_ = true;
        gl_ = std::make_unique<QOpenGLContext>();
        gl_->setFormat(format());
        offscreen_ = std::make_unique<QOffscreenSurface>(nullptr);
        offscreen_->setFormat(format());
        offscreen_->create();
        if (!gl_->create() || !gl_->makeCurrent(offscreen_.get())) {
            gl_.reset();
            rendererError = mpv::UnsupportedError();
            return false;
        }
        CreateRenderer(mpv_);
        gl_->doneCurrent();
        return HasRenderer();
    }

    ~MpvVideoWindow() override { FreeRenderer(); }

    MpvVideoWindow(const MpvVideoWindow&) = delete;
    MpvVideoWindow& operator=(const MpvVideoWindow&) = delete;

    int rendererError = 0;
    bool HasRenderer() const { return render_.Exists(); }

    // Black until mpv sends the next new picture: the last picture of a channel that ended or was
    // left must not stand behind the next channel's status.
    void ShowBlack() {
        black_ = true;
        Paint();
    }

    // Text drawn over the picture (or over the black), centred near the bottom; empty: none.
    void SetCaption(const QString& text) {
        if (text == caption_) return;
        caption_ = text;
        requestUpdate();
    }

    // Must run before the mpv core is destroyed; no renderer is made again afterwards.
    void FreeRenderer() {
        rendererTried_ = true;
        if (!render_.Exists()) return;
        gl_->makeCurrent(offscreen_.get());
        render_.Free();
        gl_->doneCurrent();
    }

  protected:
    void exposeEvent(QExposeEvent*) override { Paint(); }

    bool event(QEvent* event) override {
        if (event->type() == QEvent::UpdateRequest) Paint();
        return QWindow::event(event);
    }

    void resizeEvent(QResizeEvent*) override { requestUpdate(); }

    void mousePressEvent(QMouseEvent* event) override {
        if (mousePressed) mousePressed(*event);
        event->accept();
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && doubleClicked) doubleClicked();
        event->accept();
    }

  private:
    static void* GetProcAddress(void*, const char* name) {
        QOpenGLContext* gl = QOpenGLContext::currentContext();
        return gl ? reinterpret_cast<void*>(gl->getProcAddress(name)) : nullptr;
    }

    void CreateRenderer(mpv_handle* mpv) {
        // Hardware decoding interop on X11 needs the display of our GL context.
        void* display = nullptr;
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            display = x11->display();
        rendererError = render_.Create(mpv, &GetProcAddress, display, &MpvVideoWindow::OnUpdate, this);
    }

    // From an mpv thread: only post.
    static void OnUpdate(void* self) {
        auto* window = static_cast<MpvVideoWindow*>(self);
        if (window->updateQueued_.exchange(true)) return;
        QMetaObject::invokeMethod(
            window, [window] { window->FrameReady(); }, Qt::QueuedConnection);
    }

    void FrameReady() {
        updateQueued_ = false;
        const mpv::Renderer::Waiting waiting = render_.Update();
        if (!waiting.frame) return;
        if (waiting.newPicture) black_ = false;
        if (isExposed() && !black_) {
            Paint();
            if (waiting.newPicture && frameShown) frameShown();
            return;
        }
        // Not on the screen (hidden, minimised) or kept black: the frame is still taken from mpv,
        // or its video clock would wait for it.
        gl_->makeCurrent(offscreen_.get());
        render_.Skip();
        gl_->doneCurrent();
    }

    void Paint() {
        if (!isExposed()) return;
        MakeRenderer();
        if (!gl_ || !gl_->makeCurrent(this)) return;
        const qreal ratio = devicePixelRatio();
        const int width = static_cast<int>(this->width() * ratio);
        const int height = static_cast<int>(this->height() * ratio);
        if (!render_.Exists() || black_) {
            QOpenGLFunctions* f = gl_->functions();
            f->glViewport(0, 0, width, height);
            f->glClearColor(0, 0, 0, 1);
            f->glClear(GL_COLOR_BUFFER_BIT);
        } else {
            render_.Draw(static_cast<int>(gl_->defaultFramebufferObject()), width, height);
        }
        if (!caption_.isEmpty()) PaintCaption(width, height, ratio);
        gl_->swapBuffers(this);
        gl_->doneCurrent();
    }

    // Light text on a dark box, in the lower part of the picture, shrunk to fit a small window.
    void PaintCaption(int width, int height, qreal ratio) {
        QOpenGLPaintDevice device(QSize(width, height));
        device.setDevicePixelRatio(ratio);
        QPainter painter(&device);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QRectF area(0, 0, width / ratio, height / ratio);
        QFont font = painter.font();
        font.setPixelSize(std::clamp(static_cast<int>(area.height() / 9), 11, 28));
        font.setBold(true);
        painter.setFont(font);
        const QFontMetricsF metrics(font);
        const qreal textWidth = std::min(metrics.horizontalAdvance(caption_), area.width() - 16);
        const QRectF box(area.center().x() - textWidth / 2 - 6, area.bottom() - metrics.height() * 2.2,
                         textWidth + 12, metrics.height() + 6);
        painter.fillRect(box, QColor(0, 0, 0, 170));
        painter.setPen(QColor(240, 240, 240));
        painter.drawText(box, Qt::AlignCenter, metrics.elidedText(caption_, Qt::ElideRight, box.width() - 8));
    }

    mpv_handle* mpv_;  // only until the renderer was tried
    bool rendererTried_ = false;
    QString caption_;
    std::unique_ptr<QOpenGLContext> gl_;
    std::unique_ptr<QOffscreenSurface> offscreen_;
    mpv::Renderer render_;
    std::atomic<bool> updateQueued_{false};
    bool black_ = false;  // show black instead of mpv's last picture
};

}  // namespace platform::qt

// libmpv's OpenGL renderer, for a window that draws the picture itself. The caller owns the OpenGL
// context and makes it current around every call; libmpv calls the update callback from its own
// threads, which may only post a call.
#pragma once

struct mpv_handle;
struct mpv_render_context;

namespace platform::mpv {

class Renderer {
  public:
    using ProcAddress = void* (*)(void* context, const char* name);

    Renderer() = default;
    ~Renderer() { Free(); }
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Makes the renderer on the current OpenGL context; `x11Display` (may be null) lets hardware
    // decoding share the context's display. mpv's error code, or 0.
    int Create(mpv_handle* core, ProcAddress procAddress, void* x11Display, void (*update)(void*),
               void* context);
    // Must run before the core is destroyed, on the renderer's context.
    void Free();
    bool Exists() const { return render_ != nullptr; }

    // After an update callback: whether a frame waits, and whether it is a new picture rather than
    // a redraw of the last one.
    struct Waiting {
        bool frame = false;
        bool newPicture = false;
    };
    Waiting Update();
    // Takes the waiting frame without drawing it, so the video clock does not wait for it.
    void Skip();
    // Draws the picture into the framebuffer `fbo` of width × height device pixels, never waiting
    // for the frame's display time.
    void Draw(int fbo, int width, int height);

  private:
    mpv_render_context* render_ = nullptr;
};

}  // namespace platform::mpv

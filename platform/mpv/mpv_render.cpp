/*
 * Wraps one libmpv OpenGL render context. Create builds it on the caller's current context and
 * hooks up the update callback. After each callback, Update reports whether a frame waits and
 * whether it is a new picture, and Skip or Draw then consumes that frame. Free drops the context
 * before the core goes.
 */
#include "platform/mpv/mpv_render.h"

#include <mpv/client.h>
#include <mpv/render_gl.h>

#include <vector>

namespace platform::mpv {

int Renderer::Create(mpv_handle* core, ProcAddress procAddress, void* x11Display, void (*update)(void*),
                     void* context) {
    mpv_opengl_init_params init{procAddress, nullptr};
    int advancedControl = 0;
    // The list must end in MPV_RENDER_PARAM_INVALID, so that entry is pushed last, after the
    // optional X11 display entry. Advanced control is passed as 0, which leaves it off.
    std::vector<mpv_render_param> params{
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &init},
        {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advancedControl},
    };
    if (x11Display) params.push_back({MPV_RENDER_PARAM_X11_DISPLAY, x11Display});
    params.push_back({MPV_RENDER_PARAM_INVALID, nullptr});
    // On failure render_ is reset, so Exists() stays false and Free() does nothing.
    const int rc = mpv_render_context_create(&render_, core, params.data());
    if (rc < 0) {
        render_ = nullptr;
        return rc;
    }
    mpv_render_context_set_update_callback(render_, update, context);
    return 0;
}

void Renderer::Free() {
    if (!render_) return;
    mpv_render_context_free(render_);
    render_ = nullptr;
}

Renderer::Waiting Renderer::Update() {
    Waiting waiting;
    // With no render context, or no frame bit in libmpv's update flags, both answers stay false.
    if (!render_ || !(mpv_render_context_update(render_) & MPV_RENDER_UPDATE_FRAME)) return waiting;
    waiting.frame = true;
    // Redraws of the last picture (e.g. after a resize) are not news for the player.
    mpv_render_frame_info info{};
    mpv_render_param query{MPV_RENDER_PARAM_NEXT_FRAME_INFO, &info};
    // A failed info query counts as no new picture, although frame stays true.
    waiting.newPicture = mpv_render_context_get_info(render_, query) >= 0 &&
                         (info.flags & MPV_RENDER_FRAME_INFO_PRESENT) &&
                         !(info.flags & MPV_RENDER_FRAME_INFO_REDRAW);
    return waiting;
}

// Consumes the waiting frame through the ordinary render call, with the skip flag set and no
// target framebuffer.
void Renderer::Skip() {
    int skip = 1;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SKIP_RENDERING, &skip},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    mpv_render_context_render(render_, params);
}

void Renderer::Draw(int fbo, int width, int height) {
    mpv_opengl_fbo target{fbo, width, height, 0};
    int flipY = 1;
    // Never sleep on the caller's thread until the frame's display time.
    int blockForTargetTime = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &target},
        {MPV_RENDER_PARAM_FLIP_Y, &flipY},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &blockForTargetTime},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context_render(render_, params);
}

}  // namespace platform::mpv

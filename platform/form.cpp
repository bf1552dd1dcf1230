/*
 * Holds a window's controls, timers, geometry, state and style. Each program-side setter stores
 * the new value, tells the observer (the backend that realised the form) and raises Resize when
 * the size or the minimised state changes. The window system's own reports update the same fields
 * without telling the observer back. Messages pass through a replaceable procedure chain whose
 * first link falls back to DefaultProcedure.
 */
#include "platform/form.h"

#include <utility>

namespace platform {

Form::Form(std::string name) : name_(std::move(name)) {
    // DefaultProcedure is read when a message arrives, not when the form is built, so one
    // installed later (as a backend does when it realises the form) is still reached; with none
    // set the message yields 0.
    proc_ = [](Form& form, std::uint32_t msg, std::int32_t wParam, std::int32_t lParam) -> std::int32_t {
        return form.DefaultProcedure ? form.DefaultProcedure(form, msg, wParam, lParam) : 0;
    };
}

Form::~Form() = default;

void Form::Adopt(std::unique_ptr<Control> control) {
    // A label added after SetTextMeasurer gets the current measurer here; labels added earlier get
    // it from SetTextMeasurer itself. The cast relies on kind() reporting Label only for Label
    // objects.
    if (control->kind() == ControlKind::Label) static_cast<Label&>(*control).measure_ = measure_;
    controls_.push_back(std::move(control));
}

Control* Form::Find(const std::string& name, int index) const {
    for (const auto& c : controls_) {
        // The first match in creation order wins, and the index must match exactly, so the default
        // -1 finds only a control whose own index is -1.
        if (c->name() == name && c->index() == index) return c.get();
    }
    return nullptr;
}

Timer& Form::AddTimer(std::string name, int intervalMs, bool enabled) {
    timers_.push_back(std::make_unique<Timer>(std::move(name), intervalMs, enabled));
    // The reference stays valid as more timers are added, because the vector moves the unique_ptr
    // and not the Timer it owns.
    return *timers_.back();
}

void Form::RaiseResize() {
    if (Resize) Resize();
}

void Form::SetLeft(std::int32_t v) {
    SetBounds(v, top_, width_, height_);
}
void Form::SetTop(std::int32_t v) {
    SetBounds(left_, v, width_, height_);
}
void Form::SetWidth(std::int32_t v) {
    SetBounds(left_, top_, v, height_);
}
void Form::SetHeight(std::int32_t v) {
    SetBounds(left_, top_, width_, v);
}

void Form::SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
    // For example, SetLeft(100) with an unchanged size counts as moved and not sized, so the
    // observer hears of it but Resize is not raised.
    const bool sized = width != width_ || height != height_;
    const bool moved = left != left_ || top != top_;
    if (!sized && !moved) return;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    // The observer sees the new bounds before any Resize handler runs; that handler may set bounds
    // again, nested inside this call.
    if (observer_) observer_->FormGeometryChanged(*this);
    if (sized) RaiseResize();
}

void Form::Show() {
    if (visible_) return;
    visible_ = true;
    if (observer_) observer_->FormVisibilityChanged(*this);
    // The first showing lays the window out once, as a size change would.
    if (!shownOnce_) {
        shownOnce_ = true;
        // Hiding the form and showing it again does not raise Resize a second time.
        RaiseResize();
    }
}

void Form::Hide() {
    if (!visible_) return;
    visible_ = false;
    if (observer_) observer_->FormVisibilityChanged(*this);
}

void Form::SetState(WindowState s) {
    if (s == state_) return;
    state_ = s;
    if (observer_) observer_->FormStateChanged(*this);
    // Resize is raised even though the outer size did not change, so handlers can lay out for the
    // new state.
    RaiseResize();
}

void Form::SetCaption(std::string v) {
    caption_ = std::move(v);
    if (observer_) observer_->FormCaptionChanged(*this);
}

void Form::SetStyle(std::int32_t style) {
    if (style == style_) return;
    style_ = style;
    if (observer_) observer_->FormStyleChanged(*this);
}

void Form::SetTopMost(bool on) {
    // No equality check here: every call tells the observer.
    topMost_ = on;
    if (observer_) observer_->FormStyleChanged(*this);
}

void Form::SetMinimumSize(std::int32_t width, std::int32_t height) {
    if (width == minWidth_ && height == minHeight_) return;
    minWidth_ = width;
    minHeight_ = height;
    if (observer_) observer_->FormStyleChanged(*this);
}

std::int32_t Form::SendMessage(std::uint32_t msg, std::int32_t wParam, std::int32_t lParam) {
    // Copy: the procedure may replace itself while it runs.
    WindowProc proc = proc_;
    return proc ? proc(*this, msg, wParam, lParam) : 0;
}

void Form::MovedByWindowSystem(std::int32_t left, std::int32_t top) {
    // Neither the observer nor Resize is involved: the system already placed the window, and a
    // move alone needs no layout.
    left_ = left;
    top_ = top;
}

void Form::ResizedByWindowSystem(std::int32_t width, std::int32_t height) {
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    // Unlike SetBounds, the observer is not told, since the change came from the window system.
    RaiseResize();
}

void Form::StateChangedByWindowSystem(WindowState s) {
    if (s == state_) return;
    state_ = s;
    RaiseResize();
}

void Form::SetTextMeasurer(std::function<std::int32_t(const Label&)> measure) {
    measure_ = std::move(measure);
    for (auto& c : controls_) {
        if (c->kind() == ControlKind::Label) {
            auto& label = static_cast<Label&>(*c);
            label.measure_ = measure_;
            // Each label is measured again at once, so self-sizing labels take their widths from
            // the new measurer.
            label.Measure();
        }
    }
}

}  // namespace platform

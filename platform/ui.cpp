/*
 * Keeps the state of controls, timers and menus and carries changes both ways. Most setters store
 * a value only when it differs and then tell the single observer which property changed. The Raise
 * methods pass user actions on to the program's handlers, each of which may be unset. Label widths
 * follow caption and font while auto-sizing is on, and PictureBox and MenuItem keep lists of
 * children.
 */
#include "platform/ui.h"

#include <utility>

namespace platform {

Control::Control(ControlKind kind, std::string name, int index)
    : kind_(kind), name_(std::move(name)), index_(index) {}

void Control::Changed(Prop what) {
    // Without an observer, as before a window mirrors the control, a change is only stored.
    if (observer_) observer_->ControlChanged(*this, what);
}

void Control::SetLeft(std::int32_t v) {
    if (v == left_) return;
    left_ = v;
    Changed(Prop::Geometry);
}
void Control::SetTop(std::int32_t v) {
    if (v == top_) return;
    top_ = v;
    Changed(Prop::Geometry);
}
void Control::SetWidth(std::int32_t v) {
    if (v == width_) return;
    width_ = v;
    Changed(Prop::Geometry);
}
void Control::SetHeight(std::int32_t v) {
    if (v == height_) return;
    height_ = v;
    Changed(Prop::Geometry);
}
void Control::Move(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
    // All four values change under one notification, so the widget is placed once instead of four
    // times.
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    Changed(Prop::Geometry);
}
void Control::SetVisible(bool v) {
    if (v == visible_) return;
    visible_ = v;
    Changed(Prop::Visible);
}
void Control::SetEnabled(bool v) {
    if (v == enabled_) return;
    enabled_ = v;
    Changed(Prop::Enabled);
}
void Control::SetToolTip(std::string v) {
    if (v == toolTip_) return;
    toolTip_ = std::move(v);
    Changed(Prop::ToolTip);
}
void Control::SetHandCursor(bool v) {
    if (v == handCursor_) return;
    handCursor_ = v;
    Changed(Prop::Cursor);
}

void Control::RaiseMouseDown(std::int16_t button, std::int16_t shift, std::int32_t x, std::int32_t y) {
    // A disabled control drops its mouse events, and an unset handler drops them too.
    if (enabled_ && MouseDown) MouseDown(button, shift, x, y);
}
void Control::RaiseMouseUp(std::int16_t button, std::int16_t shift, std::int32_t x, std::int32_t y) {
    if (enabled_ && MouseUp) MouseUp(button, shift, x, y);
}
void Control::RaiseClick() {
    if (enabled_ && Click) Click();
}
void Control::RaiseDblClick() {
    if (enabled_ && DblClick) DblClick();
}

void TextBox::SetText(std::string v) {
    if (v == text_) return;
    text_ = std::move(v);
    Changed(Prop::Text);
}
void TextBox::SetFocus() {
    Changed(Prop::Focus);
}
void TextBox::RaiseEdited(std::string text) {
    // The widget calls this after the user typed. There is no Changed, since the field already
    // shows the text; only Change reaches the program, and only when the text differs.
    if (text == text_) return;
    text_ = std::move(text);
    if (Change) Change();
}
bool TextBox::RaiseKeyDown(std::int16_t keyCode, std::int16_t shift) {
    // False means the key was not handled, and the window's key filter then lets the edit field
    // process it; a hidden or disabled box never takes keys.
    return Visible() && Enabled() && KeyDown && KeyDown(keyCode, shift);
}

void Label::SetCaption(std::string v) {
    if (v == caption_) return;
    caption_ = std::move(v);
    Changed(Prop::Caption);
    // Measuring comes after the notification, so the widget has the new caption first; a new width
    // then arrives as its own Geometry change, and only if it differs.
    Measure();
}
void Label::SetAlignment(Align v) {
    if (v == alignment_) return;
    alignment_ = v;
    Changed(Prop::Alignment);
}
void Label::SetForeColor(Rgb v) {
    if (v == fore_) return;
    fore_ = v;
    Changed(Prop::ForeColour);
}
void Label::SetBackColor(Rgb v) {
    if (v == back_) return;
    back_ = v;
    Changed(Prop::BackColour);
}
void Label::SetTransparent(bool v) {
    if (v == transparent_) return;
    transparent_ = v;
    // Transparency changes the background too, so it reports BackColour.
    Changed(Prop::BackColour);
}
void Label::SetFont(platform::Font v) {
    if (v == font_) return;
    font_ = std::move(v);
    Changed(Prop::Font);
    Measure();
}
void Label::SetAutoSize(bool v) {
    autoSize_ = v;
    Measure();
}
void Label::Measure() {
    if (autoSize_ && measure_) SetWidth(measure_(*this));
}

void Image::SetPicture(platform::Picture v) {
    if (v == picture_) return;
    picture_ = v;
    Changed(Prop::Picture);
}

void Shape::SetBorderColor(Rgb v) {
    if (v == border_) return;
    border_ = v;
    Changed(Prop::Border);
}
void Shape::SetFillColor(Rgb v) {
    if (v == fill_) return;
    fill_ = v;
    Changed(Prop::Fill);
}
void Shape::SetFilled(bool v) {
    if (v == filled_) return;
    filled_ = v;
    Changed(Prop::Fill);
}

void Line::SetPoints(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    // Notifies even when the points are the same as before.
    x1_ = x1;
    y1_ = y1;
    x2_ = x2;
    y2_ = y2;
    Changed(Prop::Points);
}
void Line::SetBorderColor(Rgb v) {
    if (v == colour_) return;
    colour_ = v;
    Changed(Prop::Border);
}

void PictureBox::SetBackColor(Rgb v) {
    if (v == back_) return;
    back_ = v;
    Changed(Prop::BackColour);
}
void PictureBox::Adopt(Control& child) {
    // The observer is not told, and adopting the same child twice lists it twice.
    child.parent_ = this;
    children_.push_back(&child);
}

void Timer::SetEnabled(bool v) {
    if (v == enabled_) return;
    enabled_ = v;
    if (observer_) observer_->TimerChanged(*this);
}

MenuItem& MenuItem::Add(std::unique_ptr<MenuItem> item) {
    items_.push_back(std::move(item));
    // The item lives in its own allocation, so this reference stays valid as more items are added.
    return *items_.back();
}

MenuItem* MenuItem::Find(const std::string& name) {
    // Depth-first, this item before its children: the first match in that order wins, and null
    // means none.
    if (name_ == name) return this;
    for (auto& item : items_) {
        if (MenuItem* found = item->Find(name)) return found;
    }
    return nullptr;
}

}  // namespace platform

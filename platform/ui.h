// The window model the system sees: forms, their controls, timers and menus.
//
// Every property lives here, in the system's own units (twips, RGB triples),
// so the system code never touches a toolkit. A backend observes the model and
// mirrors it on the screen; the headless backend simply keeps it, so tests can
// read back exactly what the system set. Events flow the other way: a backend
// raises them through the Raise* functions.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(Rgb, Rgb) = default;
};

// Colours the window system decides; a backend resolves them.
inline constexpr Rgb kSystemWindowColour{255, 255, 255};
inline constexpr Rgb kSystemButtonTextColour{0, 0, 0};

enum class ControlKind : std::uint8_t {
    Label,
    Image,
    Shape,
    Line,
    PictureBox,
    MediaPlayer,
    WebBrowser,
    TextBox
};
enum class Align : std::uint8_t { Left, Right, Centre };

// Pictures the program draws itself (artwork lives in the backend).
enum class Picture : std::uint8_t { None, ProgramIcon, SwitchOn, SwitchDown, SwitchOnBak, SwitchDownBak };

// What changed, so a backend can update only that.
enum class Prop : std::uint8_t {
    Geometry,
    Visible,
    Enabled,
    ToolTip,
    Cursor,
    Caption,
    Alignment,
    ForeColour,
    BackColour,
    Font,
    Picture,
    Fill,
    Border,
    Points,
    Text,   // a text box's text, set by the program
    Focus,  // the program asks for the keyboard focus
};

// Mouse button codes as the events report them.
inline constexpr std::int16_t kLeftButton = 1;
inline constexpr std::int16_t kRightButton = 2;
inline constexpr std::int16_t kMiddleButton = 4;

class Control;
class PictureBox;

class ControlObserver {
  public:
    virtual ~ControlObserver() = default;
    virtual void ControlChanged(Control& control, Prop what) = 0;
};

using MouseHandler =
    std::function<void(std::int16_t button, std::int16_t shift, std::int32_t x, std::int32_t y)>;
// A key press: the key code (platform/keys.h) and the shift state. True when the handler used
// the key; a key nobody used goes on to what would have had it otherwise (a text box's editing).
using KeyHandler = std::function<bool(std::int16_t keyCode, std::int16_t shift)>;

class Control {
  public:
    Control(ControlKind kind, std::string name, int index);
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    ControlKind kind() const { return kind_; }
    const std::string& name() const { return name_; }
    int index() const { return index_; }  // -1 when the control is not part of an array
    PictureBox* parent() const { return parent_; }

    // Position relative to the client area of the form or the picture box that holds it, in twips.
    std::int32_t Left() const { return left_; }
    std::int32_t Top() const { return top_; }
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    void SetLeft(std::int32_t v);
    void SetTop(std::int32_t v);
    void SetWidth(std::int32_t v);
    void SetHeight(std::int32_t v);
    void Move(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);

    bool Visible() const { return visible_; }
    void SetVisible(bool v);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v);
    const std::string& ToolTip() const { return toolTip_; }
    void SetToolTip(std::string v);
    bool HandCursor() const { return handCursor_; }
    void SetHandCursor(bool v);
    // What a screen reader calls the control where its caption and tool tip say nothing (a
    // picture without a tip). Set before the form is realised.
    const std::string& AccessibleName() const { return accessibleName_; }
    void SetAccessibleName(std::string v) { accessibleName_ = std::move(v); }

    // Event handlers, set by the system code.
    MouseHandler MouseDown;
    MouseHandler MouseUp;
    std::function<void()> Click;
    // The second press of a left double-click. A double-click raises MouseDown, MouseUp, Click,
    // then DblClick and MouseUp: the second press is no new MouseDown or Click, so a control that
    // handles only Click acts once.
    std::function<void()> DblClick;

    // Raised by a backend. Disabled controls take no mouse events. Click follows a left-button release.
    void RaiseMouseDown(std::int16_t button, std::int16_t shift, std::int32_t x, std::int32_t y);
    void RaiseMouseUp(std::int16_t button, std::int16_t shift, std::int32_t x, std::int32_t y);
    void RaiseClick();
    void RaiseDblClick();

    void SetObserver(ControlObserver* observer) { observer_ = observer; }

  protected:
    void Changed(Prop what);

  private:
    friend class PictureBox;
    ControlKind kind_;
    std::string name_;
    int index_;
    PictureBox* parent_ = nullptr;
    std::int32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    bool handCursor_ = false;
    std::string toolTip_;
    std::string accessibleName_;
    ControlObserver* observer_ = nullptr;
};

struct Font {
    std::string face;  // empty: the default user-interface font
    int pointSize = 9;
    int charset = 0;
    bool bold = false;
    friend bool operator==(const Font&, const Font&) = default;
};

class Label : public Control {
  public:
    Label(std::string name, int index = -1) : Control(ControlKind::Label, std::move(name), index) {}
    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string v);
    Align Alignment() const { return alignment_; }
    void SetAlignment(Align v);
    Rgb ForeColor() const { return fore_; }
    void SetForeColor(Rgb v);
    Rgb BackColor() const { return back_; }
    void SetBackColor(Rgb v);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool v);
    const platform::Font& Font() const { return font_; }
    void SetFont(platform::Font v);
    // A label that sizes itself to its text takes the width a backend measures (see Form::SetTextMeasurer).
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool v);

  private:
    friend class Form;
    void Measure();
    std::string caption_;
    Align alignment_ = Align::Left;
    Rgb fore_{0, 0, 0};
    Rgb back_{255, 255, 255};
    bool transparent_ = false;
    platform::Font font_;
    bool autoSize_ = false;
    std::function<std::int32_t(const Label&)> measure_;
};

class Image : public Control {
  public:
    Image(std::string name, int index = -1) : Control(ControlKind::Image, std::move(name), index) {}
    platform::Picture Picture() const { return picture_; }
    void SetPicture(platform::Picture v);

  private:
    platform::Picture picture_ = platform::Picture::None;
};

// A rectangle or square with a border and an optional solid fill.
class Shape : public Control {
  public:
    Shape(std::string name, int index = -1) : Control(ControlKind::Shape, std::move(name), index) {}
    Rgb BorderColor() const { return border_; }
    void SetBorderColor(Rgb v);
    bool Filled() const { return filled_; }
    Rgb FillColor() const { return fill_; }
    void SetFillColor(Rgb v);
    void SetFilled(bool v);

  private:
    Rgb border_{0, 0, 0};
    Rgb fill_{0, 0, 0};
    bool filled_ = false;
};

class Line : public Control {
  public:
    Line(std::string name, int index = -1) : Control(ControlKind::Line, std::move(name), index) {}
    std::int32_t X1() const { return x1_; }
    std::int32_t Y1() const { return y1_; }
    std::int32_t X2() const { return x2_; }
    std::int32_t Y2() const { return y2_; }
    void SetPoints(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
    Rgb BorderColor() const { return colour_; }
    void SetBorderColor(Rgb v);

  private:
    std::int32_t x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
    Rgb colour_{0, 0, 0};
};

// A borderless box that holds other controls; their positions are relative to it.
// A one-line text field the user types into.
class TextBox : public Control {
  public:
    TextBox(std::string name, int index = -1) : Control(ControlKind::TextBox, std::move(name), index) {}
    const std::string& Text() const { return text_; }
    // Changes the text without raising Change.
    void SetText(std::string v);
    // Gives the field the keyboard focus.
    void SetFocus();

    // The user changed the text.
    std::function<void()> Change;
    // Keys pressed while the field has the focus, before the field edits with them.
    KeyHandler KeyDown;

    // Raised by a backend.
    void RaiseEdited(std::string text);
    bool RaiseKeyDown(std::int16_t keyCode, std::int16_t shift);

  private:
    std::string text_;
};

class PictureBox : public Control {
  public:
    PictureBox(std::string name, int index = -1) : Control(ControlKind::PictureBox, std::move(name), index) {}
    Rgb BackColor() const { return back_; }
    void SetBackColor(Rgb v);
    const std::vector<Control*>& Children() const { return children_; }
    void Adopt(Control& child);

  private:
    Rgb back_{255, 255, 255};
    std::vector<Control*> children_;
};

class TimerObserver;

// A repeating timer of a form. Its ticks arrive on the user-interface thread.
class Timer {
  public:
    Timer(std::string name, int intervalMs, bool enabled)
        : name_(std::move(name)), interval_(intervalMs), enabled_(enabled) {}
    const std::string& name() const { return name_; }
    int Interval() const { return interval_; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v);
    std::function<void()> Tick;
    void RaiseTick() {
        if (enabled_ && Tick) Tick();
    }
    void SetObserver(TimerObserver* o) { observer_ = o; }

  private:
    std::string name_;
    int interval_;
    bool enabled_;
    TimerObserver* observer_ = nullptr;
};

class TimerObserver {
  public:
    virtual ~TimerObserver() = default;
    virtual void TimerChanged(Timer& timer) = 0;
};

// A popup menu or one of its items. A root names the menu; its caption is not shown.
class MenuItem {
  public:
    MenuItem(std::string name, std::string caption) : name_(std::move(name)), caption_(std::move(caption)) {}
    static std::unique_ptr<MenuItem> Separator() { return std::make_unique<MenuItem>("", "-"); }

    const std::string& name() const { return name_; }
    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string v) { caption_ = std::move(v); }
    bool Visible() const { return visible_; }
    void SetVisible(bool v) { visible_ = v; }
    // A disabled item is shown greyed and cannot be chosen.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v) { enabled_ = v; }
    bool IsSeparator() const { return caption_ == "-"; }

    MenuItem& Add(std::unique_ptr<MenuItem> item);
    MenuItem& Add(std::string name, std::string caption) {
        return Add(std::make_unique<MenuItem>(std::move(name), std::move(caption)));
    }
    const std::vector<std::unique_ptr<MenuItem>>& Items() const { return items_; }
    // The items under this one go (a list made afresh each time the menu pops up).
    void ClearItems() { items_.clear(); }
    // Depth-first search by name, including this item.
    MenuItem* Find(const std::string& name);

    std::function<void()> Click;
    void RaiseClick() {
        if (Click) Click();
    }

  private:
    std::string name_;
    std::string caption_;
    bool visible_ = true;
    bool enabled_ = true;
    std::vector<std::unique_ptr<MenuItem>> items_;
};

}  // namespace platform

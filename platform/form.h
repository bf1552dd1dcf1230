// A top-level window with its controls, timers, window style and window procedure.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace platform {

// Window style bits the system reads and writes.
inline constexpr std::int32_t WS_THICKFRAME = 0x00040000;
inline constexpr std::int32_t WS_MINIMIZEBOX = 0x00020000;
inline constexpr std::int32_t WS_SYSMENU = 0x00080000;

// Window messages the system sends or receives.
inline constexpr std::uint32_t WM_NCLBUTTONDOWN = 0xA1;
inline constexpr std::uint32_t WM_HOTKEY = 0x312;
// The program was started again by the same user on the same display (WM_APP + 1): the copy that
// runs is asked to show itself instead.
inline constexpr std::uint32_t WM_STARTEDAGAIN = 0x8001;
inline constexpr std::int32_t HTCAPTION = 2;

enum class WindowState : std::uint8_t { Normal, Minimised };

class Form;
using WindowProc =
    std::function<std::int32_t(Form&, std::uint32_t msg, std::int32_t wParam, std::int32_t lParam)>;

class FormObserver {
  public:
    virtual ~FormObserver() = default;
    virtual void FormGeometryChanged(Form&) = 0;  // Left/Top/Width/Height set by the program
    virtual void FormVisibilityChanged(Form&) = 0;
    virtual void FormStateChanged(Form&) = 0;  // minimised / normal set by the program
    virtual void FormStyleChanged(Form&) = 0;  // window style, the always-on-top order, the smallest size
    virtual void FormCaptionChanged(Form&) = 0;
};

class Form {
  public:
    explicit Form(std::string name);
    ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    const std::string& name() const { return name_; }

    // Controls in creation order: later ones lie above earlier ones of the same parent.
    template <class T, class... Args>
    T& Add(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        Adopt(std::move(owned));
        return ref;
    }
    void Adopt(std::unique_ptr<Control> control);
    const std::vector<std::unique_ptr<Control>>& Controls() const { return controls_; }
    Control* Find(const std::string& name, int index = -1) const;

    Timer& AddTimer(std::string name, int intervalMs, bool enabled);
    const std::vector<std::unique_ptr<Timer>>& Timers() const { return timers_; }

    // Outer geometry in twips. Setting a size that differs raises Resize at once, nested in the caller.
    std::int32_t Left() const { return left_; }
    std::int32_t Top() const { return top_; }
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    void SetLeft(std::int32_t v);
    void SetTop(std::int32_t v);
    void SetWidth(std::int32_t v);
    void SetHeight(std::int32_t v);
    // Place and size in one step (one Resize at most), as the window system's own positioning does.
    void SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);

    bool Visible() const { return visible_; }
    void Show();
    void Hide();
    WindowState State() const { return state_; }
    void SetState(WindowState s);

    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string v);

    std::int32_t Style() const { return style_; }
    void SetStyle(std::int32_t style);
    bool TopMost() const { return topMost_; }
    void SetTopMost(bool on);
    // The smallest outer size the user may give a window with a sizing border, in twips. The
    // program keeps it in its own resize handling; the window system is told so that a drag
    // stops there.
    std::int32_t MinimumWidth() const { return minWidth_; }
    std::int32_t MinimumHeight() const { return minHeight_; }
    void SetMinimumSize(std::int32_t width, std::int32_t height);

    std::function<void()> Resize;
    // Keys pressed while the window itself has the keyboard focus.
    KeyHandler KeyDown;
    bool RaiseKeyDown(std::int16_t keyCode, std::int16_t shift) { return KeyDown && KeyDown(keyCode, shift); }
    // The window is being closed (the close command or the window system's own close).
    std::function<void()> Unload;

    // The window procedure chain. The default procedure handles the caption drag.
    const WindowProc& WindowProcedure() const { return proc_; }
    void SetWindowProcedure(WindowProc proc) { proc_ = std::move(proc); }
    std::int32_t SendMessage(std::uint32_t msg, std::int32_t wParam, std::int32_t lParam);
    // What the window system does with a message nobody handled.
    std::function<std::int32_t(Form&, std::uint32_t, std::int32_t, std::int32_t)> DefaultProcedure;

    // Reports from the window system (user moved, resized, minimised or restored the window).
    void MovedByWindowSystem(std::int32_t left, std::int32_t top);
    void ResizedByWindowSystem(std::int32_t width, std::int32_t height);
    void StateChangedByWindowSystem(WindowState s);

    void SetObserver(FormObserver* o) { observer_ = o; }
    // How wide a self-sizing label's text is, in twips.
    void SetTextMeasurer(std::function<std::int32_t(const Label&)> measure);

  private:
    void RaiseResize();
    std::string name_;
    std::vector<std::unique_ptr<Control>> controls_;
    std::vector<std::unique_ptr<Timer>> timers_;
    std::int32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = false;
    bool shownOnce_ = false;
    WindowState state_ = WindowState::Normal;
    std::string caption_;
    std::int32_t style_ = 0;
    bool topMost_ = false;
    std::int32_t minWidth_ = 0, minHeight_ = 0;
    WindowProc proc_;
    FormObserver* observer_ = nullptr;
    std::function<std::int32_t(const Label&)> measure_;
};

}  // namespace platform

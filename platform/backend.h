// What the system needs of the machine besides its window model: creating the
// embedded controls, the message loop, message boxes, the shell, the global hot
// key, the screen and the mouse. One backend is active per process.
//
// Threads: the system calls every function here, and every control of the model, on one thread,
// the one that runs Run(); a backend raises the model's events (clicks, keys, timers, the
// player's StateChanged, WM_HOTKEY) on that thread only, never from a thread of its own or of a
// library (libmpv's callbacks and a plug-in's loading thread only post a call to it).
//
// Re-entrancy: DoEvents() and a modal MessageBox() run the waiting events before they return, so
// any handler may run inside them, and the state the caller read before may have changed when
// they return. PlayStream calls DoEvents() after setting the player's address: the clicks and
// ticks queued meanwhile run there, and one of them may open another channel (a nested
// OpenChannel) before PlayStream returns. A caller reads again what it needs after such a call.
// The other calls do not run waiting events; a player's setter may raise StateChanged before it
// returns (SetVolume does, and so may SetURL when the status changes at once).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/background_work.h"
#include "platform/form.h"
#include "platform/media.h"
#include "platform/ui.h"

namespace platform {

// A control's component is missing or cannot start (the media player or the web browser engine).
class ControlCreationError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What EndProgram throws where the process must not really end (the headless backend in
// tests): nothing may swallow it; it unwinds to whoever ran the program.
struct ProgramEnded {
    int status;
};

struct Point {
    std::int32_t x = 0, y = 0;
    friend bool operator==(Point, Point) = default;
};
struct Size {
    std::int32_t width = 0, height = 0;
    friend bool operator==(Size, Size) = default;
};
struct Rect {
    std::int32_t left = 0, top = 0, width = 0, height = 0;
    friend bool operator==(Rect, Rect) = default;
};

// What the desktop around the window is told: whether the program shows on its media
// controls at all, what they say, and whether the screen must stay awake.
struct DesktopPresence {
    bool listed = false;
    bool keepAwake = false;
    PlayerActivity activity = PlayerActivity::Stopped;
    std::string title;  // the channel, or the programme on it when the guide knows it
    std::string album;  // then the channel; otherwise empty
    int volume = 0;     // 0 to 100
    friend bool operator==(const DesktopPresence&, const DesktopPresence&) = default;
};

// What the desktop's media controls may ask; the system answers each as its own keys would.
struct DesktopRequests {
    std::function<void()> next, previous, playPause, play, stop, raise;
    std::function<void(int volume)> setVolume;
};

class Backend {
  public:
    virtual ~Backend() = default;

    // Gives a form its window-system side; from then on the backend mirrors the model.
    virtual void Realise(Form& form) = 0;
    // Both throw ControlCreationError when the component cannot be created.
    virtual std::unique_ptr<MediaPlayer> CreateMediaPlayer(Form& owner, std::string name) = 0;
    virtual std::unique_ptr<WebBrowser> CreateWebBrowser(Form& owner, std::string name) = 0;
    // A backend may bring a control's component up only after the window showed (the Qt backend
    // loads the media player and the web engine then); failed runs when one does not come up.
    // The system sets it once, before it creates the controls.
    virtual void SetLateComponentFailure(std::function<void()> failed) = 0;

    // Handles the events already waiting, then returns.
    virtual void DoEvents() = 0;
    // The message loop; returns the exit status when the program ends normally.
    virtual int Run() = 0;
    // Ends the process at once: no further event, no unload step.
    [[noreturn]] virtual void EndProgram(int status) = 0;

    // A modal message box with an OK button only.
    virtual void MessageBox(std::string_view text, std::string_view caption) = 0;
    // The same, with more of it (a list of what was left out) behind a button.
    virtual void MessageBoxWithDetails(std::string_view text, std::string_view details,
                                       std::string_view caption) = 0;
    // A modal question with "确定" and "取消"; true for "确定".
    virtual bool Confirm(std::string_view text, std::string_view caption) = 0;
    // The channel-list dialog: one field for an http/https address or a file path, with the
    // keyboard focus (Enter takes it), and "浏览…" to pick a file. What the user gave, or nothing
    // when they cancelled.
    virtual std::optional<std::string> AskForChannelList(Form& owner, std::string_view explanation) = 0;
    // Runs work.work off the user-interface thread; past about half a second a progress dialog
    // with "取消" shows what it did so far. Then work.done runs on the user-interface thread. The
    // window takes events meanwhile.
    virtual void RunInBackground(Form& owner, BackgroundWork work) = 0;
    // A channel list (a file path or an address) dropped on the window, or handed over by a later
    // start that a file manager gave a list to, goes to `receive` on the user-interface thread.
    virtual void SetChannelListReceiver(std::function<void(const std::string& list)> receive) = 0;
    // Hands a web or mail address to the desktop's default handler; does not wait, reports nothing.
    virtual void ShellOpen(std::string_view target) = 0;
    // One diagnostic line on standard error.
    virtual void DiagnosticLine(std::string_view line) = 0;

    // A system-wide hot key delivered to the form as WM_HOTKEY (wParam = id, lParam = key << 16 | modifiers).
    virtual bool RegisterHotKey(Form& form, std::int32_t id, std::uint32_t modifiers,
                                std::uint32_t virtualKey) = 0;
    virtual bool UnregisterHotKey(Form& form, std::int32_t id) = 0;

    // One copy per user and display. Asked before anything is built: true when a copy already runs
    // there and has been told of this start, so this one should end; false when this copy is the
    // one from now on.
    virtual bool HandStartToRunningCopy() = 0;
    // From now on every later start arrives at the form as WM_STARTEDAGAIN.
    virtual void AcceptLaterStarts(Form& form) = 0;

    // Lets the window system move the form with the mouse until the button is released.
    virtual void BeginSystemMove(Form& form) = 0;
    virtual bool ReleaseCapture() = 0;

    virtual void PopupMenu(Form& owner, MenuItem& menu) = 0;

    // The part of the screen the form's window is on that panels and docks leave free, in
    // twips of the coordinates the form is placed in (a second screen need not start at 0, 0).
    virtual Rect WorkAreaTwips(const Form& form) = 0;
    // The pointer in screen pixels, the pixels of which a twip is a fifteenth (on a scaled
    // screen, not the device's own pixels).
    virtual Point CursorPos() = 0;
    virtual Point ScreenToClient(const Form& form, Point screen) = 0;

    // The media controls' handlers, set once at load; empty handlers at unload.
    virtual void SetDesktopRequests(DesktopRequests requests) = 0;
    // Called whenever any of it may have changed; the backend acts on the differences only.
    virtual void SetDesktopPresence(const DesktopPresence& presence) = 0;

    // Work the user-interface thread must not wait for (reading the programme guide). `work` runs
    // once the window has been painted for the first time, on a thread of its own: it may touch
    // nothing the user-interface thread uses. What it returns then runs on the user-interface
    // thread, at its turn among the other events (never inside another handler). Work still
    // running when the program ends is dropped with it.
    using BackgroundDone = std::function<void()>;
    virtual void RunQuietlyInBackground(std::function<BackgroundDone()> work) = 0;
    // The wall clock, in Unix seconds.
    virtual std::int64_t UnixTime() = 0;

    // The folder of the running executable, links resolved.
    virtual std::filesystem::path ProgramFolder() = 0;
    // Where the user's own channel list would be; empty when there is no such place.
    virtual std::filesystem::path UserCatalogueFile() = 0;
};

// Hot-key modifier and key codes.
inline constexpr std::uint32_t MOD_ALT = 0x1;
inline constexpr std::uint32_t MOD_CONTROL = 0x2;
inline constexpr std::uint32_t MOD_SHIFT = 0x4;
inline constexpr std::uint32_t VK_1 = 0x31;

// Twips to pixels as the window system is given them: halves go to the even neighbour.
std::int32_t TwipsToPixels(std::int32_t twips);

}  // namespace platform

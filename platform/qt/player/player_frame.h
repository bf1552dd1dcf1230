// The widgets of the media player control and what is done to them: the frame
// the backend places in the window, the picture with its bar, the move into a
// full-screen window of its own and back, the bar's buttons and slider, the
// status line and the text over the picture. It decides nothing about
// playback: the engine tells it what to show, and hears what the user did.
#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/qt/player/mpv_fullscreen.h"
#include "platform/qt/player/mpv_widgets.h"
#include "session/player_status.h"

struct mpv_handle;

namespace platform::qt {

class PlayerFrame {
  public:
    // What the user does in the frame. A press on the picture comes as the program's button code
    // and shift state, after Qt's own event (the program may open a menu or move the picture).
    struct Callbacks {
        std::function<void()> play, stop;
        std::function<void(bool)> muteToggled;
        std::function<void(int)> volumeMoved;
        std::function<void(std::int16_t button, std::int16_t shift, int x, int y)> pressed;
        std::function<void()> frameShown;
        std::function<void()> doubleClicked;
    };

    PlayerFrame(mpv_handle* core, Callbacks callbacks);
    ~PlayerFrame();
    PlayerFrame(const PlayerFrame&) = delete;
    PlayerFrame& operator=(const PlayerFrame&) = delete;

    QWidget* Host() { return host_.data(); }
    MpvVideoWindow* Video() {
        PlayerView* view = view_.data();
        return view ? view->video : nullptr;
    }
    bool FullScreen() const { return fullScreen_; }
    // Moves the picture with its bar into the full-screen window or back; false when refused.
    bool SetFullScreen(bool on);
    // The bar shows in the "full" user interface, except in full screen while the mouse rests.
    void SetBarWanted(bool wanted);
    void ShowVolume(int volume);  // without raising volumeMoved
    void ShowMuted(bool muted);   // without raising muteToggled
    void ShowStatusLine(lumora::PlayerStatus status, int percent, const std::string& text);
    void DrawOverPicture(const std::string& text);
    void Blank();
    // The renderer goes with the core; the widgets stay black until their windows go.
    void FreeRenderer();

  private:
    void ShowBar();

    Callbacks callbacks_;
    // Receives the calls queued after Qt's own events; goes with the frame.
    std::unique_ptr<QObject> queue_ = std::make_unique<QObject>();
    // Qt may delete the host with the window before we go; the full-screen window is ours.
    QPointer<HostFrame> host_;
    QPointer<PlayerView> view_;  // lives in host_, or in the full-screen window while that is shown
    QPointer<FullScreenWindow> fullScreenWindow_;
    std::unique_ptr<PointerIdleHider> idleHider_;
    bool fullScreen_ = false;
    bool barWanted_ = true;
};

}  // namespace platform::qt

// The desktop's side of DesktopPresence on the session bus: the screen kept awake through the
// Inhibit portal (or, where no portal answers, the ScreenSaver service), and the media-player
// interface the desktop's media keys and widgets speak. It decides nothing: it says what it is
// told and hands every request to the system.
#pragma once

#include <memory>

#include "platform/backend.h"

namespace platform::qt {

class DesktopBus {
  public:
    DesktopBus();
    ~DesktopBus();  // leaves the bus and lets the screen sleep
    DesktopBus(const DesktopBus&) = delete;
    DesktopBus& operator=(const DesktopBus&) = delete;

    void SetRequests(DesktopRequests requests);
    void SetPresence(const DesktopPresence& presence);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace platform::qt

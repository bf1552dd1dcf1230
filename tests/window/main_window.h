// frmMain on its own: created at its design places on the headless backend and
// wired to the layout and the caption strip, without the rest of the program.
#pragma once

#include "app/program.h"
#include "app/wiring.h"
#include "platform/headless/headless_backend.h"
#include "window/chrome.h"
#include "window/frm_main.h"
#include "window/layout.h"

namespace lumora::testing {

struct MainWindow {
    MainWindow() {
        program.frmMain = CreateFrmMain(backend);
        WireLayout(program.main(), program.mode);
        WireChrome(program.backend, program.main(), ChromeRequestsFor(program));
        backend.Realise(program.main().form);
    }

    // The layout the main window's load leaves: caption bar, then player and browser in their frame.
    void Load() {
        InitialLayout(m());
        PlaceInPlayerFrame(m(), *m().MediaPlayer);
        PlaceInPlayerFrame(m(), *m().IE);
    }

    FrmMain& m() { return program.main(); }
    platform::Form& form() { return program.main().form; }

    platform::headless::HeadlessBackend backend;
    Program program{backend};  // ends before its backend
};

}  // namespace lumora::testing

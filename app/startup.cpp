#include "app/startup.h"

#include <cstdlib>
#include <new>
#include <string>

#include "app/desktop_presence.h"
#include "app/guide_reading.h"
#include "app/user_list.h"
#include "app/wiring.h"
#include "catalogue/site_address.h"
#include "playback/playback.h"
#include "ticker/ticker.h"
#include "window/boss_key.h"
#include "window/channel_grid.h"
#include "window/chrome.h"
#include "window/display_mode.h"
#include "window/layout.h"

namespace lumora {

namespace {

void ResolveProductLinks(Program& p) {
    p.links.siteBase = SiteBaseFor(p.backend.ProgramFolder());
    const BuildSettings& s = TheBuildSettings();
    p.links.NoticePageUrl = ResolveSiteAddress(s.NoticePageUrl, p.links.siteBase);
    p.links.PlayerDownloadUrl = ResolveSiteAddress(s.PlayerDownloadUrl, p.links.siteBase);
    p.links.HomePageUrl = ResolveSiteAddress(s.HomePageUrl, p.links.siteBase);
    p.links.HelpPageUrl = ResolveSiteAddress(s.HelpPageUrl, p.links.siteBase);
    p.links.SupportMailUrl = "mailto:" + std::string(s.SupportMail);
}

void WireMainWindow(Program& p) {
    WireFeatureRequests(p);
    WireLayout(p.main(), p.mode);
    WireChrome(p.backend, p.main(), ChromeRequestsFor(p));
    WireDisplayModeRequests(p);
    WireDisplayMode(p.main(), p.mode);
    WireNavigation(p.gridParts());
    WirePlayback(p.playbackParts());
    WireTicker(p.main(), p.ticker);
    WireKeyboard(p.keyboardParts());
    p.main().form.Unload = [&p] { UnloadFrmMain(p); };
}

// A component the backend brings up only after the window showed did not come: the user is told
// as when it is missing at the start, but no download page opens, and the program ends.
void InstallLateComponentFailure(Program& p) {
    p.backend.SetLateComponentFailure([&p] {
        p.backend.MessageBox(kMsgPlayerMissingAtStart, kTitle);
        EndProgram(p, 1);
    });
}

// Why the main window's controls could not be created: a component (the media player) is missing,
// which the user can fetch, or anything else.
enum class ControlsFailure { ComponentMissing, Other };

// A failure while the main window's controls are created.
[[noreturn]] void ControlsFailed(Program& p, ControlsFailure failure) {
    if (failure == ControlsFailure::ComponentMissing) {
        p.backend.MessageBox(kMsgPlayerMissingAtStart, kTitle);
        p.backend.ShellOpen(p.links.PlayerDownloadUrl);
    }
    EndProgram(p, 1);
}

void RunLoadSteps(Program& p) {
    FrmMain& m = p.main();
    InstallBossKeyProcedure(m, p.bossKey);
    InstallBossKeyRegistration(p.backend, m, p.bossKey);
    InstallDesktopPresence(p);
    AddSystemMenuStyle(m.form);
    p.mode.CompactFlag = kFalse;
    p.ticker.TickerOn = kTrue;
    p.mode.FloatingRect.Left = 200;
    p.mode.FloatingRect.Top = 200;
    p.mode.FloatingRect.Width = 420;
    p.mode.FloatingRect.Height = 320;
    InitialLayout(m);
    TakeLabelRects(p.gridParts());
    LoadCatalogue(p);
    PlaceInPlayerFrame(m, *m.MediaPlayer);
    PlaceInPlayerFrame(m, *m.IE);
    m.IE->Navigate(p.links.NoticePageUrl);
    for (platform::Label* label : m.lblUrl) label->SetVisible(false);
    InitTicker(m);
}

}  // namespace

void EndProgram(Program& program, int status) {
    program.backend.EndProgram(status);
    std::abort();  // a backend's EndProgram does not return
}

void LoadFrmMain(Program& p) {
    // ProgramEnded passes through: a step that ended the program has ended it.
    try {
        RunLoadSteps(p);
    } catch (const platform::ProgramEnded&) {
        throw;
    } catch (const std::bad_alloc&) {
        p.backend.MessageBox(kMsgOutOfMemory, kTitle);
        EndProgram(p, 1);
    } catch (const platform::ControlCreationError&) {
        p.backend.MessageBox(kMsgComponentMissingInLoad, kTitle);
        EndProgram(p, 1);
    } catch (...) {
        EndProgram(p, 1);
    }
}

void UnloadFrmMain(Program& p) {
    if (!p.unloaded) {
        RemoveDesktopPresence(p);
        p.unloaded = true;
        RemoveBossKey(p.backend, p.main(), p.bossKey);
    }
    EndProgram(p, 0);
}

void StartProgram(Program& p) {
    // A copy already runs for this user and display: it shows its window, and this one ends
    // before it builds anything (no window, no player, no second stream).
    if (p.backend.HandStartToRunningCopy()) EndProgram(p, 0);
    ResolveProductLinks(p);
    WireMenus(p);
    // The start-up form is never shown; it only runs this routine and is released at its end.
    auto frmWelcome = std::make_unique<platform::Form>("frmWelcome");
    frmWelcome->SetBounds(0, 0, 90, 90);

    InstallLateComponentFailure(p);
    try {
        p.frmMain = CreateFrmMain(p.backend);
        WireMainWindow(p);
        p.backend.Realise(p.main().form);
    } catch (const platform::ProgramEnded&) {
        throw;
    } catch (const platform::ControlCreationError&) {
        ControlsFailed(p, ControlsFailure::ComponentMissing);
    } catch (...) {
        ControlsFailed(p, ControlsFailure::Other);
    }

    LoadFrmMain(p);

    try {
        p.main().form.Show();
        // Through the window procedure, where the boss key also shows a hidden window.
        p.backend.AcceptLaterStarts(p.main().form);
        // A list dropped on the window, or given to a later start by a file manager.
        p.backend.SetChannelListReceiver([&p](const std::string& list) { ImportListFrom(p, {list}); });
        UpdateDesktopPresence(p);
        // The guide is read off the user-interface thread once the window has been painted.
        StartGuideReading(p);
    } catch (const platform::ProgramEnded&) {
        throw;
    } catch (...) {
        EndProgram(p, 1);
    }
    frmWelcome.reset();
}

int RunProgram(platform::Backend& backend) {
    Program program(backend);
    StartProgram(program);
    return backend.Run();
}

}  // namespace lumora

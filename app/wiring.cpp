#include "app/wiring.h"

#include "app/startup.h"
#include "playback/playback.h"
#include "window/chrome.h"
#include "window/display_mode.h"
#include "window/search_field.h"

namespace lumora {

void WireMenus(Program& p) {
    MenuCommands& c = p.menus.commands;
    c.Stop = [&p] { StopCommand(p); };
    c.Play = [&p] { PlayCommand(p); };
    c.ToggleFullScreen = [&p] { ToggleFullScreen(p); };
    c.NextLine = [&p] { NextLineCommand(p); };
    c.SwitchDisplayMode = [&p] { MpSwitchClick(p.main(), p.mode); };
    c.MiniFromPlayerMenu = [&p] { EnterMiniMode(p.main(), p.mode, MiniVariant::PlayerMenu); };
    c.MiniFromIconMenu = [&p] { EnterMiniMode(p.main(), p.mode, MiniVariant::IconMenu); };
    c.Minimise = [&p] { MinimiseMainWindow(p.main()); };
    c.EndProgram = [&p] { EndProgram(p); };
    c.ShowServicePage = [&p](const std::string& address) { ShowServicePage(p.main(), address); };
    c.ShellOpen = [&p](std::string_view target) { p.backend.ShellOpen(target); };
    c.PopUp = [&p](platform::MenuItem& menu) { p.backend.PopupMenu(p.main().form, menu); };

    MenuLinks& links = p.menus.links;
    links.NoticePageUrl = p.links.NoticePageUrl;
    links.HomePageUrl = p.links.HomePageUrl;
    links.HelpPageUrl = p.links.HelpPageUrl;
    links.SupportMailUrl = p.links.SupportMailUrl;
    links.services.clear();
    for (const NamedLink& link : TheBuildSettings().ServiceLinks) {
        links.services.emplace_back(std::string(link.name), std::string(link.url));
    }
}

ChromeRequests ChromeRequestsFor(Program& p) {
    return {.Close = [&p] { UnloadFrmMain(p); }, .IconMenu = [&p] { PopupMenu(p.menus, "iconMenu"); }};
}

void WireDisplayModeRequests(Program& p) {
    DisplayModeRequests& r = p.mode.requests;
    r.EndSearch = [&p] { CloseSearch(p.searchFieldParts()); };
    r.ShowMiniItems = [&p](bool visible) {
        MenuItemNamed(p.menus, "iconMini").SetVisible(visible);
        MenuItemNamed(p.menus, "mpMini").SetVisible(visible);
    };
    r.CaptionSwitchItem = [&p](const std::string& text) {
        MenuItemNamed(p.menus, "mpSwitch").SetCaption(text);
    };
    r.WorkAreaTwips = [&p] { return p.backend.WorkAreaTwips(p.main().form); };
}

}  // namespace lumora

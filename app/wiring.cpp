/*
 * Fills the function slots that the menus, caption strip, display modes, grid, search field,
 * playback and keys call. Each slot is a lambda that forwards to the feature that does the work.
 * Every lambda captures the Program by reference, so the Program must outlive all of them. One
 * command can have several routes: importing is reached from the tools menu and from the keys, and
 * both call ImportListCommand.
 */
#include "app/wiring.h"

#include "app/catch_up.h"
#include "app/guide_reading.h"
#include "app/startup.h"
#include "app/user_list.h"
#include "playback/playback.h"
#include "playback/player_commands.h"
#include "window/chrome.h"
#include "window/display_mode.h"
#include "window/search_field.h"

namespace lumora {

void WireMenus(Program& p) {
    MenuCommands& c = p.menus.commands;
    c.Stop = [&p] { StopCommand(p.main()); };
    c.Play = [&p] { PlayCommand(p.main()); };
    c.ToggleFullScreen = [&p] { ToggleFullScreen(p.main()); };
    c.NextLine = [&p] { NextLineCommand(p.playbackParts()); };
    c.SwitchDisplayMode = [&p] { MpSwitchClick(p.main(), p.mode); };
    c.MiniFromPlayerMenu = [&p] { EnterMiniMode(p.main(), p.mode, MiniVariant::PlayerMenu); };
    c.MiniFromIconMenu = [&p] { EnterMiniMode(p.main(), p.mode, MiniVariant::IconMenu); };
    c.Minimise = [&p] { MinimiseMainWindow(p.main()); };
    c.EndProgram = [&p] { EndProgram(p); };
    c.ShowServicePage = [&p](const std::string& address) { ShowServicePage(p.main(), address); };
    c.ShellOpen = [&p](std::string_view target) { p.backend.ShellOpen(target); };
    c.PopUp = [&p](platform::MenuItem& menu) { p.backend.PopupMenu(p.main().form, menu); };
    c.ImportList = [&p] { ImportListCommand(p); };
    c.UpdateList = [&p] { UpdateListCommand(p); };
    c.RestoreList = [&p] { RestoreListCommand(p); };
    c.FromStart = [&p] { PlayFromStart(p); };
    c.BackToLive = [&p] { BackToLive(p); };
    c.PlayListedProgramme = [&p](std::size_t index) { PlayListedProgramme(p, index); };

    MenuLinks& links = p.menus.links;
    // The link addresses are copied as they stand at wiring time; later changes to p.links do not
    // reach the menus.
    links.NoticePageUrl = p.links.NoticePageUrl;
    links.HomePageUrl = p.links.HomePageUrl;
    links.HelpPageUrl = p.links.HelpPageUrl;
    links.SupportMailUrl = p.links.SupportMailUrl;
    // Cleared first, so wiring the menus again does not append the build's service links a second
    // time.
    links.services.clear();
    for (const NamedLink& link : TheBuildSettings().ServiceLinks) {
        links.services.emplace_back(std::string(link.name), std::string(link.url));
    }
}

ChromeRequests ChromeRequestsFor(Program& p) {
    return {.Close = [&p] { UnloadFrmMain(p); }, .IconMenu = [&p] { PopupMenu(p.menus, MenuId::iconMenu); }};
}

void WireDisplayModeRequests(Program& p) {
    DisplayModeRequests& r = p.mode.requests;
    r.EndSearch = [&p] { CloseSearch(p.searchFieldParts()); };
    // The mini-mode entries of the icon menu and the player menu are shown or hidden together.
    r.ShowMiniItems = [&p](bool visible) {
        MenuItemOf(p.menus, MenuItemId::iconMini).SetVisible(visible);
        MenuItemOf(p.menus, MenuItemId::mpMini).SetVisible(visible);
    };
    r.CaptionSwitchItem = [&p](const std::string& text) {
        MenuItemOf(p.menus, MenuItemId::mpSwitch).SetCaption(text);
    };
    r.WorkAreaTwips = [&p] { return p.backend.WorkAreaTwips(p.main().form); };
}

void WireFeatureRequests(Program& p) {
    p.searchField.ShowPageAt = [&p](std::int16_t page) { ShowPageAt(p.gridParts(), page); };

    GridRequests& grid = p.gridRequests;
    grid.EndSearch = [&p] { EndSearch(p.searchFieldParts()); };
    grid.ToolsMenu = [&p] {
        // frmMenu runs first and the popup last: ShowUserListItems does nothing while
        // p.menus.created is false, and the items must be set before the menu appears.
        frmMenu(p.menus);
        ShowUserListItems(p);  // the list may have come or gone since the menu was last shown
        PopupMenu(p.menus, MenuId::tools);
    };
    grid.HelpMenu = [&p] { PopupMenu(p.menus, MenuId::Help); };

    PlaybackRequests& playback = p.playbackRequests;
    playback.ChannelOpened = [&p] {
        // On each opened channel the search hears of it first, then the guide is shown and the
        // name is said over the picture.
        SearchChannelOpened(p.searchFieldParts());
        ShowGuide(p);
        SayChannelOverPicture(p);
    };
    playback.PlayerMenu = [&p](bool otherLines) {
        // The other-line item and the catch-up items are set again before every popup, so the menu
        // matches the moment it opens.
        MenuItemOf(p.menus, MenuItemId::mpLine).SetVisible(otherLines);
        ShowCatchupItems(p);
        PopupMenu(p.menus, MenuId::mpMedia);
    };

    KeyRequests& keys = p.keyRequests;
    keys.StopOrPlay = [&p] { StopOrPlay(p.playbackParts()); };
    keys.Mute = [&p] { ToggleMute(p.main()); };
    keys.StepVolume = [&p](int steps) { StepVolume(p.main(), steps); };
    keys.FullScreen = [&p] { ToggleFullScreen(p.main()); };
    keys.Zap = [&p](int direction) { Zap(p.playbackParts(), direction); };
    keys.NextLine = [&p] { NextLineCommand(p.playbackParts()); };
    // The key and the tools menu reach the same import command, including its one-import-at-a-time
    // check.
    keys.ImportList = [&p] { ImportListCommand(p); };
}

}  // namespace lumora

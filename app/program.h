// The program's process-wide state, from the main window's load to the end.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "app/catch_up.h"
#include "app/guide_reading.h"
#include "catalogue/catalogue.h"
#include "catalogue/search.h"
#include "menus/menus.h"
#include "platform/backend.h"
#include "playback/playback.h"
#include "ticker/ticker.h"
#include "window/boss_key.h"
#include "window/channel_grid.h"
#include "window/display_mode.h"
#include "window/frm_main.h"
#include "window/keyboard.h"
#include "window/search_field.h"

namespace lumora {

// The addresses fixed when the program was built. "@SITE@" in them stands for the
// site folder beside the program. Defined once per build variant.
struct NamedLink {
    std::string_view name;
    std::string_view url;
};
struct BuildSettings {
    std::string_view NoticePageUrl;
    std::string_view PlayerDownloadUrl;
    std::string_view HomePageUrl;
    std::string_view HelpPageUrl;
    std::string_view SupportMail;
    std::span<const NamedLink> ServiceLinks;
};
const BuildSettings& TheBuildSettings();

// The web addresses of the product's own pages, with the site folder resolved.
struct ProductLinks {
    std::string NoticePageUrl;
    std::string PlayerDownloadUrl;
    std::string HomePageUrl;
    std::string HelpPageUrl;
    std::string SupportMailUrl;  // mailto:
    std::string siteBase;        // what "@SITE@" stands for
};

struct Program {
    explicit Program(platform::Backend& b) : backend(b) {}

    platform::Backend& backend;
    std::unique_ptr<FrmMain> frmMain;
    Catalogue catalogue;
    BrowseState browse;
    DisplayModeState mode;
    TickerState ticker;
    BossKey bossKey;
    MenuOwner menus;
    PlayerKeysState playerKeys;
    CatalogueSearch search;
    SearchFieldState searchField;
    ProductLinks links;
    GuideState guide;
    CatchupOffer catchupOffer;  // what the player's menu offered when it last popped up
    // What the grid, playback and the keys ask of the others, filled in by WireFeatureRequests.
    GridRequests gridRequests;
    PlaybackRequests playbackRequests;
    KeyRequests keyRequests;
    bool unloaded = false;
    bool importing = false;  // a channel list is being imported: one at a time

    FrmMain& main() { return *frmMain; }
    // Each feature's parts; the grid's, playback's and the keys' only once the form exists.
    SearchField searchFieldParts() { return {frmMain.get(), browse, catalogue, search, searchField}; }
    ChannelGrid gridParts() { return {*frmMain, backend, catalogue, browse, gridRequests}; }
    Playback playbackParts() { return {gridParts(), links.siteBase, playerKeys, playbackRequests}; }
    Keyboard keyboardParts() { return {gridParts(), searchFieldParts(), mode, keyRequests}; }
};

}  // namespace lumora

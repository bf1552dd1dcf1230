// The four popup menus, their owner, and the web-service links.
//
// The menus are a leaf: what each command does is handed in (MenuCommands) by the code that
// wires the program, so this folder knows no other feature.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui.h"

namespace lumora {

// What the menu items ask of the rest of the program; each is called when its item is chosen.
struct MenuCommands {
    std::function<void()> Stop;                // mpPause
    std::function<void()> Play;                // mpPLAY
    std::function<void()> ToggleFullScreen;    // mpFullSize, iconFullScreen
    std::function<void()> NextLine;            // mpLine
    std::function<void()> SwitchDisplayMode;   // mpSwitch
    std::function<void()> MiniFromPlayerMenu;  // mpMini
    std::function<void()> MiniFromIconMenu;    // iconMini
    std::function<void()> Minimise;            // iconMin
    std::function<void()> EndProgram;          // iconClose
    std::function<void(const std::string& address)> ShowServicePage;
    std::function<void(std::string_view target)> ShellOpen;
    std::function<void()> ImportList;   // ImportList: the channel-list dialog
    std::function<void()> UpdateList;   // UpdateList: the user's list again from its addresses
    std::function<void()> RestoreList;  // RestoreList: back to the list beside the program
    std::function<void()> FromStart;    // mpFromStart: the programme on now, from its start
    std::function<void()> BackToLive;   // mpLive: the channel live again after a catch-up
    // An entry of the programme list (mpGuide), by its place in the list last filled in.
    std::function<void(std::size_t index)> PlayListedProgramme;
    // Pops a menu up at the mouse pointer, owned by the main window.
    std::function<void(platform::MenuItem& menu)> PopUp;
};

// The addresses behind the link items: the product's own pages and the named service links.
struct MenuLinks {
    std::string NoticePageUrl;
    std::string HomePageUrl;
    std::string HelpPageUrl;
    std::string SupportMailUrl;                                 // mailto:
    std::vector<std::pair<std::string, std::string>> services;  // item name, address
};

// The four popup menus, by type: the rest of the program names a menu it pops up with one of
// these, so a misspelt one does not compile. The enumerators are the menus' form-model names.
enum class MenuId : std::uint8_t { mpMedia, Help, tools, iconMenu };
// The items whose look the rest of the program changes: the display modes caption the switch and
// hide the two mini items, playback shows the line item for a channel of several lines, the
// user's list decides whether it can be updated or given up, and the channel's archive whether
// the programme list, the start of the programme and the way back to live are offered.
enum class MenuItemId : std::uint8_t {
    mpLine,
    mpSwitch,
    mpMini,
    iconMini,
    UpdateList,
    RestoreList,
    mpGuide,
    mpFromStart,
    mpLive
};
inline constexpr std::size_t kSharedMenuItems = 9;

// One entry of the player's programme list: its caption, and whether it can be chosen (a
// programme of the archive, or the one on now).
struct ListedProgramme {
    std::string caption;
    bool playable = false;
};

// frmMenu: created on first use, never shown; owns the four menus.
struct MenuOwner {
    MenuCommands commands;
    MenuLinks links;
    bool created = false;
    std::unique_ptr<platform::MenuItem> mpMedia;
    std::unique_ptr<platform::MenuItem> Help;
    std::unique_ptr<platform::MenuItem> tools;
    std::unique_ptr<platform::MenuItem> iconMenu;
    // The items of MenuItemId, taken as the menus are built (the tree owns them).
    std::array<platform::MenuItem*, kSharedMenuItems> shared{};
};

// Creates the menus on first use and returns their owner.
MenuOwner& frmMenu(MenuOwner& owner);
// Pops up one of the four menus at the mouse pointer, creating the menus if needed.
void PopupMenu(MenuOwner& owner, MenuId menu);
// One of the items others change, creating the menus if needed.
platform::MenuItem& MenuItemOf(MenuOwner& owner, MenuItemId item);
// Any item by its form-model name, as a user finds it by its place; creates the menus if needed.
platform::MenuItem& MenuItemNamed(MenuOwner& owner, const std::string& itemName);

// Fills the programme list (mpGuide) afresh; choosing entry i calls PlayListedProgramme(i). The
// entries are named "mpGuide0", "mpGuide1", ...
void FillProgrammeList(MenuOwner& owner, const std::vector<ListedProgramme>& programmes);

// The address of a web-service link item ("TVsszn", "user", "RUL", "mess", ...).
std::string ServiceLink(const MenuOwner& owner, std::string_view itemName);

}  // namespace lumora

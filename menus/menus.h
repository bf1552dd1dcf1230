// The four popup menus, their owner, and the web-service links.
//
// The menus are a leaf: what each command does is handed in (MenuCommands) by the code that
// wires the program, so this folder knows no other feature.
#pragma once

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

// frmMenu: created on first use, never shown; owns the four menus.
struct MenuOwner {
    MenuCommands commands;
    MenuLinks links;
    bool created = false;
    std::unique_ptr<platform::MenuItem> mpMedia;
    std::unique_ptr<platform::MenuItem> Help;
    std::unique_ptr<platform::MenuItem> tools;
    std::unique_ptr<platform::MenuItem> iconMenu;
};

// Creates the menus on first use and returns their owner.
MenuOwner& frmMenu(MenuOwner& owner);
// Pops up "mpMedia", "Help", "tools" or "iconMenu" at the mouse pointer.
void PopupMenu(MenuOwner& owner, const std::string& menuName);
// A menu item by name, creating the menus if needed.
platform::MenuItem& MenuItemNamed(MenuOwner& owner, const std::string& itemName);

// The address of a web-service link item ("TVsszn", "user", "RUL", "mess", ...).
std::string ServiceLink(const MenuOwner& owner, std::string_view itemName);

}  // namespace lumora

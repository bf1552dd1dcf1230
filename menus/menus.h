// The four popup menus, their owner, and the web-service links.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/ui.h"

namespace lumora {

struct Program;

// frmMenu: created on first use, never shown; owns the four menus.
struct MenuOwner {
    bool created = false;
    std::unique_ptr<platform::MenuItem> mpMedia;
    std::unique_ptr<platform::MenuItem> Help;
    std::unique_ptr<platform::MenuItem> tools;
    std::unique_ptr<platform::MenuItem> iconMenu;
};

// Creates the menus on first use and returns their owner.
MenuOwner& frmMenu(Program& program);
// Pops up "mpMedia", "Help", "tools" or "iconMenu" at the mouse pointer.
void PopupMenu(Program& program, const std::string& menuName);
// A menu item by name, creating the menus if needed.
platform::MenuItem& MenuItemNamed(Program& program, const std::string& itemName);

void ShowServicePage(Program& program, const std::string& address);
void ShellOpen(Program& program, std::string_view target);

// The address of a web-service link item ("TVsszn", "user", "RUL", "mess", ...).
std::string ServiceLink(const Program& program, std::string_view itemName);

}  // namespace lumora

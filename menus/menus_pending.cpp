// PLACEHOLDER until this module is written: every function aborts. Delete this file
// when the real implementation lands (the build picks up every .cpp of the folder).
#include <cstdlib>

#include "app/program.h"
#include "menus/menus.h"

namespace lumora {

MenuOwner& frmMenu(Program&) { std::abort(); }
void PopupMenu(Program&, const std::string&) { std::abort(); }
platform::MenuItem& MenuItemNamed(Program&, const std::string&) { std::abort(); }
void ShowServicePage(Program&, const std::string&) { std::abort(); }
void ShellOpen(Program&, std::string_view) { std::abort(); }
std::string ServiceLink(const Program&, std::string_view) { std::abort(); }

}  // namespace lumora

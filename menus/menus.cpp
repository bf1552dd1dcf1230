// The hidden menu owner with the four popup menus, what each command does, and the link table.
//
// The menus are built on first use and live until the program ends. Their items' captions and
// visibility are also the display modes' to change, so the tree is the single place both read.
#include "menus/menus.h"

#include <stdexcept>

#include "app/program.h"
#include "app/startup.h"
#include "playback/playback.h"
#include "window/chrome.h"
#include "window/display_mode.h"

namespace lumora {

namespace {

using platform::MenuItem;

// Leaf items that open a web service in the player frame.
constexpr const char* kServiceItems[] = {"TVsszn",    "AllYear",   "Post", "Weather", "KingSoft",
                                         "Translate", "Antivirus", "Duba", "Dream",   "IQ",
                                         "History",   "FlashDown", "user"};
// Leaf items whose address goes to the desktop's own handler.
constexpr const char* kShellItems[] = {"RUL", "userhelp", "mess"};

std::unique_ptr<MenuItem> BuildMediaMenu() {
    auto menu = std::make_unique<MenuItem>("mpMedia", "视频(MediaPlayer)");
    menu->Add("mpPause", "暂停");
    menu->Add("mpPLAY", "播放");
    menu->Add(MenuItem::Separator());
    menu->Add("mpFullSize", "全屏/恢复视窗");
    menu->Add("mpSwitch", "切换到悬浮窗口");
    menu->Add("mpMini", "切换到迷你摸式");
    // Shown only for a channel with more than one line.
    menu->Add("mpLine", "切换线路").SetVisible(false);
    return menu;
}

std::unique_ptr<MenuItem> BuildHelpMenu() {
    auto menu = std::make_unique<MenuItem>("Help", "帮助");
    menu->Add("user", "用户通知区");
    menu->Add("userhelp", "帮助");
    menu->Add(MenuItem::Separator());
    menu->Add("RUL", "主页");
    menu->Add("mess", "给我来信");
    return menu;
}

std::unique_ptr<MenuItem> BuildToolsMenu() {
    auto menu = std::make_unique<MenuItem>("tools", "工具");
    menu->Add(MenuItem::Separator());
    MenuItem& downloads = menu->Add("DownTools", "必备软件");
    downloads.Add("FlashDown", "请到通知区下载");
    menu->Add(MenuItem::Separator());
    MenuItem& services = menu->Add("Server", "便民服务");
    services.Add("TVsszn", "收视指南");
    services.Add("AllYear", "万年历");
    services.Add("Post", "邮编区号查询");
    services.Add("Weather", "天气预报");
    MenuItem& english = menu->Add("English", "英语翻译");
    english.Add("KingSoft", "网络词典");
    english.Add("Translate", "即时翻译");
    MenuItem& virus = menu->Add("Virus", "免费杀毒");
    virus.Add("Antivirus", "免费杀毒");
    virus.Add("Duba", "流行病毒专杀工具");
    MenuItem& fun = menu->Add("step2", "娱乐资讯");
    fun.Add("Dream", "周公解梦");
    fun.Add("IQ", "智商测试");
    fun.Add("History", "历史上的今天");
    menu->Add(MenuItem::Separator());
    return menu;
}

std::unique_ptr<MenuItem> BuildIconMenu() {
    auto menu = std::make_unique<MenuItem>("iconMenu", "Icon");
    menu->Add("iconMini", "切换到迷你摸式");
    menu->Add("iconFullScreen", "全屏播放");
    menu->Add("iconMin", "最小化");
    menu->Add(MenuItem::Separator());
    menu->Add("iconClose", "关闭");
    return menu;
}

MenuItem* FindItem(MenuOwner& owner, const std::string& name) {
    for (MenuItem* root : {owner.mpMedia.get(), owner.Help.get(), owner.tools.get(), owner.iconMenu.get()}) {
        if (MenuItem* found = root->Find(name)) return found;
    }
    return nullptr;
}

void WireCommands(Program& p, MenuOwner& owner) {
    auto on = [&owner](const char* name, std::function<void()> action) {
        FindItem(owner, name)->Click = std::move(action);
    };
    on("mpPause", [&p] { StopCommand(p); });
    on("mpPLAY", [&p] { PlayCommand(p); });
    on("mpFullSize", [&p] { ToggleFullScreen(p); });
    on("mpLine", [&p] { NextLineCommand(p); });
    on("iconFullScreen", [&p] { ToggleFullScreen(p); });
    on("mpSwitch", [&p] { MpSwitchClick(p); });
    on("mpMini", [&p] { EnterMiniMode(p, MiniVariant::PlayerMenu); });
    on("iconMini", [&p] { EnterMiniMode(p, MiniVariant::IconMenu); });
    on("iconMin", [&p] { MinimiseMainWindow(p); });
    // Ends at once: the unload step does not run, and the hot key goes with the process.
    on("iconClose", [&p] { EndProgram(p); });
    for (const char* name : kServiceItems) {
        on(name, [&p, name] { ShowServicePage(p, ServiceLink(p, name)); });
    }
    for (const char* name : kShellItems) {
        on(name, [&p, name] { ShellOpen(p, ServiceLink(p, name)); });
    }
}

}  // namespace

MenuOwner& frmMenu(Program& program) {
    MenuOwner& owner = program.menus;
    if (!owner.created) {
        owner.mpMedia = BuildMediaMenu();
        owner.Help = BuildHelpMenu();
        owner.tools = BuildToolsMenu();
        owner.iconMenu = BuildIconMenu();
        WireCommands(program, owner);
        owner.created = true;
    }
    return owner;
}

void PopupMenu(Program& program, const std::string& menuName) {
    MenuOwner& owner = frmMenu(program);
    for (MenuItem* root : {owner.mpMedia.get(), owner.Help.get(), owner.tools.get(), owner.iconMenu.get()}) {
        if (root->name() == menuName) {
            program.backend.PopupMenu(program.main().form, *root);
            return;
        }
    }
}

platform::MenuItem& MenuItemNamed(Program& program, const std::string& itemName) {
    if (MenuItem* item = FindItem(frmMenu(program), itemName)) return *item;
    throw std::out_of_range("no menu item named " + itemName);
}

void ShowServicePage(Program& program, const std::string& address) {
    FrmMain& m = program.main();
    PutInFront(m, InFront::Browser);
    // The blank page first, so the old page is gone even while the new one is still loading.
    m.IE->Navigate("");
    m.IE->Navigate(address);
}

void ShellOpen(Program& program, std::string_view target) {
    program.backend.ShellOpen(target);
}

std::string ServiceLink(const Program& program, std::string_view itemName) {
    if (itemName == "FlashDown" || itemName == "user") return program.links.NoticePageUrl;
    if (itemName == "RUL") return program.links.HomePageUrl;
    if (itemName == "userhelp") return program.links.HelpPageUrl;
    if (itemName == "mess") return program.links.SupportMailUrl;
    for (const NamedLink& link : TheBuildSettings().ServiceLinks) {
        if (link.name == itemName) return std::string(link.url);
    }
    return {};
}

}  // namespace lumora

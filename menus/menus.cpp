// The hidden menu owner with the four popup menus, what each command does, and the link table.
//
// The menus are built on first use and live until the program ends. Their items' captions and
// visibility are also the display modes' to change, so the tree is the single place both read.
#include "menus/menus.h"

#include <stdexcept>
#include <tuple>

namespace lumora {

namespace {

using platform::MenuItem;

// Leaf items that open a web service in the player frame.
constexpr const char* kServiceItems[] = {"TVsszn",    "AllYear",   "Post", "Weather", "KingSoft",
                                         "Translate", "Antivirus", "Duba", "Dream",   "IQ",
                                         "History",   "FlashDown", "user"};
// Leaf items whose address goes to the desktop's own handler.
constexpr const char* kShellItems[] = {"RUL", "userhelp", "mess"};

void Share(MenuOwner& owner, MenuItemId id, MenuItem& item) {
    owner.shared[static_cast<std::size_t>(id)] = &item;
}

std::unique_ptr<MenuItem> BuildMediaMenu(MenuOwner& owner) {
    auto menu = std::make_unique<MenuItem>("mpMedia", "视频(MediaPlayer)");
    menu->Add("mpPause", "暂停");
    menu->Add("mpPLAY", "播放");
    menu->Add(MenuItem::Separator());
    menu->Add("mpFullSize", "全屏/恢复视窗");
    Share(owner, MenuItemId::mpSwitch, menu->Add("mpSwitch", "切换到悬浮窗口"));
    Share(owner, MenuItemId::mpMini, menu->Add("mpMini", "切换到迷你摸式"));
    // Shown only for a channel with more than one line.
    MenuItem& line = menu->Add("mpLine", "切换线路");
    line.SetVisible(false);
    Share(owner, MenuItemId::mpLine, line);
    // Shown only for a channel whose line has an archive (and the last while one of it plays).
    for (const auto& [id, name, caption] : {std::tuple{MenuItemId::mpGuide, "mpGuide", "节目单"},
                                            std::tuple{MenuItemId::mpFromStart, "mpFromStart", "从头播放"},
                                            std::tuple{MenuItemId::mpLive, "mpLive", "返回直播"}}) {
        MenuItem& item = menu->Add(name, caption);
        item.SetVisible(false);
        Share(owner, id, item);
    }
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

std::unique_ptr<MenuItem> BuildToolsMenu(MenuOwner& owner) {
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
    // The user's own channel list, a group of its own after the closing separator. Update and
    // restore show only while there is something to update or restore (the program says).
    menu->Add("ImportList", "导入频道列表…");
    MenuItem& update = menu->Add("UpdateList", "更新频道列表");
    update.SetVisible(false);
    Share(owner, MenuItemId::UpdateList, update);
    MenuItem& restore = menu->Add("RestoreList", "恢复自带频道列表");
    restore.SetVisible(false);
    Share(owner, MenuItemId::RestoreList, restore);
    return menu;
}

std::unique_ptr<MenuItem> BuildIconMenu(MenuOwner& owner) {
    auto menu = std::make_unique<MenuItem>("iconMenu", "Icon");
    Share(owner, MenuItemId::iconMini, menu->Add("iconMini", "切换到迷你摸式"));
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

// Each item calls its command when chosen, so commands handed in after the menus were built still count.
void WireCommands(MenuOwner& owner) {
    MenuCommands& c = owner.commands;
    auto on = [&owner](const char* name, std::function<void()> action) {
        FindItem(owner, name)->Click = std::move(action);
    };
    on("mpPause", [&c] { c.Stop(); });
    on("mpPLAY", [&c] { c.Play(); });
    on("mpFullSize", [&c] { c.ToggleFullScreen(); });
    on("mpLine", [&c] { c.NextLine(); });
    on("iconFullScreen", [&c] { c.ToggleFullScreen(); });
    on("mpSwitch", [&c] { c.SwitchDisplayMode(); });
    on("mpMini", [&c] { c.MiniFromPlayerMenu(); });
    on("iconMini", [&c] { c.MiniFromIconMenu(); });
    on("iconMin", [&c] { c.Minimise(); });
    // Ends at once: the unload step does not run, and the hot key goes with the process.
    on("iconClose", [&c] { c.EndProgram(); });
    on("ImportList", [&c] { c.ImportList(); });
    on("UpdateList", [&c] { c.UpdateList(); });
    on("RestoreList", [&c] { c.RestoreList(); });
    on("mpFromStart", [&c] { c.FromStart(); });
    on("mpLive", [&c] { c.BackToLive(); });
    for (const char* name : kServiceItems) {
        on(name, [&owner, name] { owner.commands.ShowServicePage(ServiceLink(owner, name)); });
    }
    for (const char* name : kShellItems) {
        on(name, [&owner, name] { owner.commands.ShellOpen(ServiceLink(owner, name)); });
    }
}

}  // namespace

MenuOwner& frmMenu(MenuOwner& owner) {
    if (!owner.created) {
        owner.mpMedia = BuildMediaMenu(owner);
        owner.Help = BuildHelpMenu();
        owner.tools = BuildToolsMenu(owner);
        owner.iconMenu = BuildIconMenu(owner);
        WireCommands(owner);
        owner.created = true;
    }
    return owner;
}

void PopupMenu(MenuOwner& owner, MenuId menu) {
    frmMenu(owner);
    switch (menu) {
        case MenuId::mpMedia:
            owner.commands.PopUp(*owner.mpMedia);
            break;
        case MenuId::Help:
            owner.commands.PopUp(*owner.Help);
            break;
        case MenuId::tools:
            owner.commands.PopUp(*owner.tools);
            break;
        case MenuId::iconMenu:
            owner.commands.PopUp(*owner.iconMenu);
            break;
    }
}

platform::MenuItem& MenuItemOf(MenuOwner& owner, MenuItemId item) {
    return *frmMenu(owner).shared[static_cast<std::size_t>(item)];
}

platform::MenuItem& MenuItemNamed(MenuOwner& owner, const std::string& itemName) {
    if (MenuItem* item = FindItem(frmMenu(owner), itemName)) return *item;
    throw std::out_of_range("no menu item named " + itemName);
}

void FillProgrammeList(MenuOwner& owner, const std::vector<ListedProgramme>& programmes) {
    MenuItem& list = MenuItemOf(owner, MenuItemId::mpGuide);
    list.ClearItems();
    for (std::size_t i = 0; i < programmes.size(); ++i) {
        MenuItem& item = list.Add("mpGuide" + std::to_string(i), programmes[i].caption);
        item.SetEnabled(programmes[i].playable);
        item.Click = [&owner, i] { owner.commands.PlayListedProgramme(i); };
    }
}

std::string ServiceLink(const MenuOwner& owner, std::string_view itemName) {
    const MenuLinks& links = owner.links;
    if (itemName == "FlashDown" || itemName == "user") return links.NoticePageUrl;
    if (itemName == "RUL") return links.HomePageUrl;
    if (itemName == "userhelp") return links.HelpPageUrl;
    if (itemName == "mess") return links.SupportMailUrl;
    for (const auto& [name, url] : links.services) {
        if (name == itemName) return url;
    }
    return {};
}

}  // namespace lumora

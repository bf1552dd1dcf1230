// The popup menus on the headless backend: the trees as data, where each command leads,
// and how the service pages and outside links are opened.
#include "menus/menus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/program.h"
#include "platform/backend.h"
#include "platform/ui.h"
#include "playback/playback.h"
#include "tests/support/fixture.h"

namespace lumora {
namespace {

using platform::MenuItem;
using platform::headless::HeadlessBackend;
using testing::ProgramFixture;
using testing::RowsWithCounts;

// One line per item in menu order: depth, name and caption ("" and "-" for a separator).
struct Line {
    // Depth counts from 0 at the menu root, so a separator under the root is depth 1.
    int depth;
    std::string name, caption;
    friend bool operator==(const Line&, const Line&) = default;
    // Lets gtest print a differing Line readably when two trees are compared.
    friend std::ostream& operator<<(std::ostream& os, const Line& l) {
        return os << l.depth << " " << l.name << " \"" << l.caption << "\"";
    }
};

// Walks the tree depth-first, writing each item before its children, so the lines come out in menu
// order.
void Flatten(const MenuItem& item, int depth, std::vector<Line>& out) {
    out.push_back({depth, item.name(), item.Caption()});
    for (const auto& child : item.Items()) Flatten(*child, depth + 1, out);
}

std::vector<Line> Flatten(const MenuItem& root) {
    std::vector<Line> lines;
    Flatten(root, 0, lines);
    return lines;
}

// Visits the item itself and then every descendant, depth-first, in the same order as Flatten.
void ForEachItem(MenuItem& item, const std::function<void(MenuItem&)>& f) {
    f(item);
    for (const auto& child : item.Items()) ForEachItem(*child, f);
}

// Each test gets a fresh program over three categories of 30, 5 and 3 rows. Start must give -1,
// the value these tests take to mean a running program.
class MenusTest : public ::testing::Test {
  public:
    void SetUp() override { ASSERT_EQ(fx.Start(), -1); }

    Program& p() { return *fx.program; }
    FrmMain& m() { return fx.main(); }
    // Finds an item by name in any of the menus and raises its click, as a user choosing it would.
    void Choose(const std::string& item) { MenuItemNamed(p().menus, item).RaiseClick(); }
    // The log is cleared first, so only the entries made by the action are returned.
    std::vector<std::string> LogOf(const std::function<void()>& action) {
        fx.backend.log.clear();
        action();
        return fx.backend.log;
    }

    ProgramFixture fx{RowsWithCounts({30, 5, 3})};
};

TEST_F(MenusTest, TheFourTreesAreExactlyAsDesigned) {
    const std::vector<Line> mpMedia = {
        {0, "mpMedia", "视频(MediaPlayer)"},
        {1, "mpPause", "暂停"},
        {1, "mpPLAY", "播放"},
        {1, "", "-"},
        {1, "mpFullSize", "全屏/恢复视窗"},
        {1, "mpSwitch", "切换到悬浮窗口"},
        {1, "mpMini", "切换到迷你摸式"},
        {1, "mpLine", "切换线路"},
        {1, "mpGuide", "节目单"},
        {1, "mpFromStart", "从头播放"},
        {1, "mpLive", "返回直播"},
    };
    const std::vector<Line> help = {
        {0, "Help", "帮助"}, {1, "user", "用户通知区"}, {1, "userhelp", "帮助"},
        {1, "", "-"},        {1, "RUL", "主页"},        {1, "mess", "给我来信"},
    };
    const std::vector<Line> tools = {
        {0, "tools", "工具"},
        {1, "", "-"},
        {1, "DownTools", "必备软件"},
        {2, "FlashDown", "请到通知区下载"},
        {1, "", "-"},
        {1, "Server", "便民服务"},
        {2, "TVsszn", "收视指南"},
        {2, "AllYear", "万年历"},
        {2, "Post", "邮编区号查询"},
        {2, "Weather", "天气预报"},
        {1, "English", "英语翻译"},
        {2, "KingSoft", "网络词典"},
        {2, "Translate", "即时翻译"},
        {1, "Virus", "免费杀毒"},
        {2, "Antivirus", "免费杀毒"},
        {2, "Duba", "流行病毒专杀工具"},
        {1, "step2", "娱乐资讯"},
        {2, "Dream", "周公解梦"},
        {2, "IQ", "智商测试"},
        {2, "History", "历史上的今天"},
        {1, "", "-"},
        {1, "ImportList", "导入频道列表…"},
        {1, "UpdateList", "更新频道列表"},
        {1, "RestoreList", "恢复自带频道列表"},
    };
    const std::vector<Line> iconMenu = {
        {0, "iconMenu", "Icon"},
        {1, "iconMini", "切换到迷你摸式"},
        {1, "iconFullScreen", "全屏播放"},
        {1, "iconMin", "最小化"},
        {1, "", "-"},
        {1, "iconClose", "关闭"},
    };

    // frmMenu gives the owner that holds the four root items.
    MenuOwner& owner = frmMenu(p().menus);
    EXPECT_EQ(Flatten(*owner.mpMedia), mpMedia);
    EXPECT_EQ(Flatten(*owner.Help), help);
    EXPECT_EQ(Flatten(*owner.tools), tools);
    EXPECT_EQ(Flatten(*owner.iconMenu), iconMenu);

    // Every item shows at start but the switch of lines, which no channel needs yet, the update
    // and restore of a user's list, which this program has not, and the archive's items, which no
    // channel plays yet; only leaves carry a command (the programme list is filled when it shows).
    const std::vector<std::string> hidden = {"mpLine",  "UpdateList",  "RestoreList",
                                             "mpGuide", "mpFromStart", "mpLive"};
    // Only the items under each root are walked, so the roots themselves are held to neither the
    // visibility rule nor the command rule.
    for (MenuItem* root : {owner.mpMedia.get(), owner.Help.get(), owner.tools.get(), owner.iconMenu.get()}) {
        for (const auto& top : root->Items()) {
            ForEachItem(*top, [&hidden](MenuItem& item) {
                SCOPED_TRACE(item.name() + " " + item.Caption());
                EXPECT_EQ(item.Visible(),
                          std::find(hidden.begin(), hidden.end(), item.name()) == hidden.end());
                // mpGuide is excepted: it has no children at start and still carries no command.
                const bool leaf = item.Items().empty() && !item.IsSeparator() && item.name() != "mpGuide";
                EXPECT_EQ(static_cast<bool>(item.Click), leaf);
            });
        }
    }
}

// The owner is created lazily by the first popup. Later popups reuse the same items, which the
// unchanged pointer and the surviving changed caption show. The backend records the popped menus
// in order.
TEST_F(MenusTest, TheOwnerIsCreatedOnFirstUseOnceAndPopsMenusUpOverTheMainWindow) {
    EXPECT_FALSE(p().menus.created);
    PopupMenu(p().menus, MenuId::tools);
    EXPECT_TRUE(p().menus.created);
    MenuItem* mpSwitch = &MenuItemNamed(p().menus, "mpSwitch");
    mpSwitch->SetCaption("changed");
    PopupMenu(p().menus, MenuId::mpMedia);
    PopupMenu(p().menus, MenuId::Help);
    PopupMenu(p().menus, MenuId::iconMenu);
    EXPECT_EQ(&MenuItemNamed(p().menus, "mpSwitch"), mpSwitch);
    EXPECT_EQ(mpSwitch->Caption(), "changed");
    EXPECT_EQ(fx.backend.popups, (std::vector<std::string>{"tools", "mpMedia", "Help", "iconMenu"}));
}

// Which control pops up which menu, and with which button: each trigger its own menu, and every
// other press on the same controls none.
TEST(MenuTriggers, EachControlPopsUpItsOwnMenuAndNoOtherPressDoes) {
    using platform::kLeftButton;
    using platform::kMiddleButton;
    using platform::kRightButton;
    // Builds a press on the player with a given button. The other mouse-down arguments stay fixed
    // for every case.
    const auto player = [](std::int16_t button) {
        return [button](FrmMain& m) { m.MediaPlayer->RaisePlayerMouseDown(button, 0, 120, 80); };
    };
    // Builds a click on one caption label by slot. Slots 13 and 15 open tools and Help, and slot
    // 14 between them opens nothing.
    const auto caption = [](int slot) {
        return [slot](FrmMain& m) { HeadlessBackend::ClickControl(*m.lblCaption[slot]); };
    };
    const auto icon = [](std::int16_t button) {
        return [button](FrmMain& m) { HeadlessBackend::ClickControl(*m.imgMain, button); };
    };
    // Each case pairs a press with the menus it must pop up. An empty list means the press pops up
    // nothing.
    const struct {
        const char* what;
        std::function<void(FrmMain&)> press;
        std::vector<std::string> popups;
    } cases[] = {
        {"the player, right button", player(kRightButton), {"mpMedia"}},
        {"the player, left button", player(kLeftButton), {}},
        {"the player, middle button", player(kMiddleButton), {}},
        {"the player, left and right at once",
         player(static_cast<std::int16_t>(kLeftButton | kRightButton)),
         {}},
        {"the tools caption", caption(13), {"tools"}},
        {"the help caption", caption(15), {"Help"}},
        {"the caption between them", caption(14), {}},
        {"the icon", icon(kLeftButton), {"iconMenu"}},
        {"the icon, right button", icon(kRightButton), {}},
    };
    // A new fixture per case keeps one press's popups and state out of the next case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFixture fx(RowsWithCounts({30, 5, 3}));
        ASSERT_EQ(fx.Start(), -1);
        c.press(fx.main());
        EXPECT_EQ(fx.backend.popups, c.popups);
    }
}

// The stream is set playing first, so the test can show the service page tearing it down.
TEST_F(MenusTest, AServicePageEndsTheStreamAndOpensBlankThenTheAddress) {
    // A stream plays: the player in front, full screen offered, the browser hidden.
    fx.player().SetURL("http://127.0.0.1/0/1");
    m().MediaPlayer->SetVisible(true);
    m().lblFull->SetEnabled(true);
    m().IE->SetVisible(false);

    const auto log = LogOf([&] { ShowServicePage(m(), "http://127.0.0.1/page.htm"); });
    // The order is fixed: clear the player URL, hide the player, disable full screen, show the
    // browser, then navigate to a blank page before the address.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "player.URL=", "MediaPlayer.Visible=0", "lblFull.Enabled=0", "IE.Visible=1",
                       "browser.navigate=", "browser.navigate=http://127.0.0.1/page.htm"}));
    EXPECT_FALSE(fx.engine().playing);
}

// Every service item must have a non-empty address ending in its own path. Choosing it must
// navigate blank and then to that address, with the browser shown and the player hidden.
TEST_F(MenusTest, EveryServiceItemOpensItsOwnAddressInTheBrowser) {
    struct Row {
        const char* item;
        const char* path;  // the address's own path
    };
    const Row rows[] = {
        {"TVsszn", "/tvguide/index.shtml"},
        {"AllYear", "/year.htm"},
        {"Post", "/addresscode/index.asp"},
        {"Weather", "/life/forecast/index.asp"},
        {"KingSoft", "/"},
        {"Translate", "/"},
        {"Antivirus", "/antivirus/authuser/myv3ie.html"},
        {"Duba", "/download/3/"},
        {"Dream", "/jiemeng/"},
        {"IQ", "/iq/logic.htm"},
        {"History", "/history/"},
        {"FlashDown", "/inform.htm"},
        {"user", "/inform.htm"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item);
        const std::string address = ServiceLink(p().menus, row.item);
        ASSERT_FALSE(address.empty());
        EXPECT_TRUE(address.ends_with(row.path)) << address;
        // History is cleared per row, so each row sees only its own two navigations.
        fx.browser().history.clear();
        Choose(row.item);
        EXPECT_EQ(fx.browser().history, (std::vector<std::string>{"", address}));
        EXPECT_TRUE(m().IE->Visible());
        EXPECT_FALSE(m().MediaPlayer->Visible());
    }
    // Both notification items lead to the page the window opens at start.
    EXPECT_EQ(ServiceLink(p().menus, "user"), p().links.NoticePageUrl);
    EXPECT_EQ(ServiceLink(p().menus, "FlashDown"), p().links.NoticePageUrl);
}

// Each outside link must produce exactly one log entry, its shell open. The playing stream is left
// untouched and still plays afterwards.
TEST_F(MenusTest, TheOutsideLinksGoToTheDesktopAndLeaveEverythingElseAlone) {
    struct Row {
        const char* item;
        std::string target;
    };
    const Row rows[] = {
        {"RUL", p().links.HomePageUrl},
        {"userhelp", p().links.HelpPageUrl},
        {"mess", p().links.SupportMailUrl},
    };
    fx.player().SetURL("http://127.0.0.1/0/1");
    m().MediaPlayer->SetVisible(true);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item);
        ASSERT_FALSE(row.target.empty());
        EXPECT_EQ(LogOf([&] { Choose(row.item); }), std::vector<std::string>{"shell " + row.target});
    }
    EXPECT_TRUE(p().links.SupportMailUrl.starts_with("mailto:"));
    EXPECT_TRUE(fx.engine().playing);
}

// The rows run in order against one program and depend on the rows before them. iconFullScreen
// runs after mpFullSize has turned full screen on, and leaves it off. The first mpSwitch turns
// compact on and the second turns it off. mpMini sets MiniFlag, which the next mpSwitch clears.
// iconMini then sets MiniFlag again, and its window width differs from the one mpMini gives.
TEST_F(MenusTest, EachCommandItemRunsItsOperation) {
    struct Row {
        const char* item;
        std::function<void(MenusTest&)> check;
    };
    const Row rows[] = {
        {"mpPause", [](MenusTest& t) { EXPECT_FALSE(t.fx.engine().playing); }},
        {"mpPLAY", [](MenusTest& t) { EXPECT_TRUE(t.fx.engine().playing); }},
        {"mpFullSize", [](MenusTest& t) { EXPECT_TRUE(t.fx.player().FullScreen()); }},
        {"iconFullScreen", [](MenusTest& t) { EXPECT_FALSE(t.fx.player().FullScreen()); }},
        {"mpSwitch",
         [](MenusTest& t) {
             EXPECT_EQ(t.p().mode.CompactFlag, kTrue);
             EXPECT_EQ(t.p().mode.MiniFlag, kFalse);
         }},
        {"mpSwitch", [](MenusTest& t) { EXPECT_EQ(t.p().mode.CompactFlag, kFalse); }},
        {"mpMini",
         [](MenusTest& t) {
             EXPECT_EQ(t.p().mode.MiniFlag, kTrue);
             EXPECT_EQ(t.m().form.Width(), 2000);
         }},
        {"mpSwitch", [](MenusTest& t) { EXPECT_EQ(t.p().mode.MiniFlag, kFalse); }},
        {"iconMini",
         [](MenusTest& t) {
             EXPECT_EQ(t.p().mode.MiniFlag, kTrue);
             EXPECT_EQ(t.m().form.Width(), 2200);
         }},
        {"iconMin", [](MenusTest& t) { EXPECT_EQ(t.m().form.State(), platform::WindowState::Minimised); }},
    };
    fx.player().SetURL("http://127.0.0.1/0/1");
    m().MediaPlayer->SetVisible(true);  // the stream in front: full screen has a picture to show
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item);
        Choose(row.item);
        row.check(*this);
    }
}

}  // namespace
}  // namespace lumora

// The user's own channel list from the window, on the headless backend: the tools menu's group,
// Ctrl+O, an import that the grid, search and zapping take at once, failures and a cancel that
// leave the list as it was, the update from the kept addresses, and the restore.
#include "app/user_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/import/import_lists.h"
#include "platform/keys.h"
#include "tests/support/fixture.h"
#include "tests/tools/local_server.h"

namespace lumora {
namespace {

using platform::headless::HeadlessBackend;
using testing::ProgramFixture;
using testing::RowsWithCounts;

// Reads in binary mode so that lists compare byte for byte. A file that cannot be opened gives an
// empty string, which is why the failure test first asserts that the list is not empty.
std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Collects the captions of the visible labels in label order, which is what the grid shows on its
// current page.
std::vector<std::string> Shown(FrmMain& m) {
    std::vector<std::string> shown;
    for (platform::Label* label : m.lblUrl) {
        if (label->Visible()) shown.push_back(label->Caption());
    }
    return shown;
}

// A TXT list in GBK, as Chinese lists are shared: two groups, one channel with two lines.
const std::string kGbkList = testing::ToCp936(
    "央视频道,#genre#\n"
    "CCTV-1综合,http://127.0.0.1/a/1#http://127.0.0.1/a/1b\n"
    "CCTV-5体育,http://127.0.0.1/a/5\n"
    "卫视频道,#genre#\n"
    "湖南卫视,http://127.0.0.1/a/hn\n");

class UserListTest : public ::testing::Test {
  public:
    // The user's list is placed in a data/lumora folder that does not exist yet, so an import has
    // to create it; the Ctrl+O test checks that a cancel leaves even the folder absent.
    void SetUp() override {
        f.backend.userCatalogue = f.folder.path() / "data" / "lumora" / "DEZUV.dll";
        f.folder.Write("list.txt", kGbkList);
        // An HTML file the importer has to reject as not being a list.
        f.folder.Write("page.htm", "<html><body>not a list</body></html>");
    }
    void Start() { ASSERT_EQ(f.Start(), -1); }
    Program& p() { return *f.program; }
    FrmMain& m() { return f.main(); }
    const std::filesystem::path& list() { return f.backend.userCatalogue; }
    bool ItemShown(const std::string& name) { return MenuItemNamed(p().menus, name).Visible(); }
    void Choose(const std::string& name) { MenuItemNamed(p().menus, name).RaiseClick(); }
    // The answer is queued before the menu item is chosen, because the backend answers the dialog
    // from channelListAnswers at the moment it is asked.
    void ImportThroughDialog(const std::string& given) {
        f.backend.channelListAnswers.push_back(given);
        Choose("ImportList");
    }
    // Gives an empty string when there is no box, so that a comparison fails cleanly instead of
    // reading past an empty vector.
    std::string LastBox() { return f.backend.messageBoxes.empty() ? "" : f.backend.messageBoxes.back().text; }

    ProgramFixture f{RowsWithCounts({30, 5, 3})};
};

// RestoreList needs the user's list; UpdateList needs both the list and kept addresses; addresses
// alone show neither item.
TEST_F(UserListTest, TheToolsMenuShowsUpdateAndRestoreOnlyWhenThereIsSomethingToUpdateOrRestore) {
    struct Case {
        const char* name;
        bool list, addresses;
        bool update, restore;
    };
    for (const Case c : {Case{"no list of the user's", false, false, false, false},
                         Case{"a list made from a file", true, false, false, true},
                         Case{"a list made from addresses", true, true, true, true},
                         Case{"addresses left without their list", false, true, false, false}}) {
        SCOPED_TRACE(c.name);
        // Each case gets its own fixture, because what the menu shows depends on the files that
        // are present at start.
        ProgramFixture g(RowsWithCounts({30, 5, 3}));
        g.backend.userCatalogue = g.folder.path() / "DEZUV-user.dll";
        if (c.list) g.folder.Write("DEZUV-user.dll", testing::CatalogueBytes(RowsWithCounts({2, 1})));
        if (c.addresses) g.folder.Write("addresses.txt", "http://127.0.0.1:1/list.m3u\n");
        ASSERT_EQ(g.Start(), -1);
        HeadlessBackend::ClickControl(*g.main().lblCaption[kToolsSlot]);
        EXPECT_EQ(g.backend.popups, std::vector<std::string>{"tools"});
        EXPECT_TRUE(MenuItemNamed(g.program->menus, "ImportList").Visible());
        EXPECT_EQ(MenuItemNamed(g.program->menus, "UpdateList").Visible(), c.update);
        EXPECT_EQ(MenuItemNamed(g.program->menus, "RestoreList").Visible(), c.restore);
    }
}

TEST_F(UserListTest, CtrlOAsksForAListAndACancelledDialogWritesNothing) {
    Start();
    // The log is cleared so that after Ctrl+O the only entry is the dialog's.
    f.backend.log.clear();
    EXPECT_TRUE(f.backend.PressKey(m().form, 'O', platform::kCtrlMask));
    EXPECT_EQ(f.backend.log, std::vector<std::string>{"dialog channel list"});
    EXPECT_TRUE(f.backend.backgroundWork.empty());
    EXPECT_FALSE(std::filesystem::exists(list().parent_path()));
    // A blank answer is no answer either.
    ImportThroughDialog("   ");
    EXPECT_TRUE(f.backend.backgroundWork.empty());
    EXPECT_TRUE(f.backend.messageBoxes.empty());
}

TEST_F(UserListTest, AnImportedListIsWrittenPrivatelyAndTheGridShowsItAtOnce) {
    Start();
    // Moving to category 2 first lets the checks after the import show that the grid returned to
    // category 0, page 0.
    HeadlessBackend::ClickControl(*m().lblCaption[2]);
    ImportThroughDialog((f.folder.path() / "list.txt").string());

    // The import ran as exactly one piece of background work.
    EXPECT_EQ(f.backend.backgroundWork, std::vector<std::string>{kImportWorkCaption});
    // The list has 3 channels; CCTV-1综合 has two addresses joined by '#', so 2 + 1 + 1 = 4 lines,
    // in 2 groups.
    EXPECT_EQ(LastBox(), "已导入 3 个频道（4 条线路），分在 2 个分类。");
    struct stat info {};
    ASSERT_EQ(stat(list().c_str(), &info), 0);
    // The file is readable and writable by its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // What the tool would have written from the same list.
    Catalogue written;
    ASSERT_EQ(ReadCatalogueFile(list(), written).outcome, LoadOutcome::Ok);
    // The TXT list's '#' between a channel's lines becomes '^' in the written catalogue.
    EXPECT_EQ(written.ChannelCatalogue[0].address, "http://127.0.0.1/a/1^http://127.0.0.1/a/1b");
    // 推荐频道, page 1, without a restart; 卫视频道 went to 地方电视.
    EXPECT_EQ(p().browse.currentCategory, 0);
    EXPECT_EQ(p().browse.currentPage, 0);
    EXPECT_EQ(Shown(m()), (std::vector<std::string>{"CCTV-1综合", "CCTV-5体育"}));
    HeadlessBackend::ClickControl(*m().lblCaption[1]);
    EXPECT_EQ(Shown(m()), std::vector<std::string>{"湖南卫视"});
    // Made from a file: restore, but nothing to update.
    EXPECT_TRUE(ItemShown("RestoreList"));
    EXPECT_FALSE(ItemShown("UpdateList"));
    EXPECT_FALSE(std::filesystem::exists(ListAddressesFile(list())));
}

// Records the list after one good import, so that each failing or cancelled import is compared
// with those bytes.
TEST_F(UserListTest, FailuresAndACancelLeaveTheListByteForByteAndSayWhy) {
    Start();
    ImportThroughDialog((f.folder.path() / "list.txt").string());
    const std::string before = ReadBytes(list());
    ASSERT_FALSE(before.empty());
    // The first import's box is cleared, so LastBox and front() below refer only to this loop's
    // boxes.
    f.backend.messageBoxes.clear();

    struct Case {
        std::string given;
        std::string box;
        bool cancel = false;
    };
    const std::vector<Case> cases = {
        {(f.folder.path() / "page.htm").string(),
         "导入失败：这不是频道列表（既不是 M3U 播放列表，也不是 TXT 频道表）。频道列表没有改动。"},
        {(f.folder.path() / "missing.m3u").string(), "导入失败：读不了这个文件。频道列表没有改动。"},
        {"http://127.0.0.1:9/list.m3u", "导入失败：服务器拒绝连接。频道列表没有改动。"},
        {(f.folder.path() / "list.txt").string(), "导入已取消。频道列表没有改动。", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        // The hook runs during the background work, and only the last case sets cancel.
        f.backend.duringWork = [&c](platform::WorkProgress& progress) { progress.cancel = c.cancel; };
        ImportThroughDialog(c.given);
        EXPECT_EQ(LastBox(), c.box);
        EXPECT_EQ(ReadBytes(list()), before);
    }
    // The details say it in the importer's words.
    EXPECT_NE(f.backend.messageBoxes.front().details.find("not a playlist"), std::string::npos);
}

TEST_F(UserListTest, APlayingStreamGoesOnAndSearchAndZappingSeeTheNewList) {
    f.folder.Write("with-playing.m3u",
                   "#EXTM3U\n#EXTINF:-1 group-title=\"央视\",Other\nhttp://127.0.0.1/x/1\n"
                   "#EXTINF:-1 group-title=\"央视\",Playing\nhttp://127.0.0.1/0/1\n"
                   "#EXTINF:-1 group-title=\"央视\",Next\nhttp://127.0.0.1/x/3\n");
    Start();
    HeadlessBackend::ClickControl(*m().lblCaption[0]);
    HeadlessBackend::ClickControl(*m().lblUrl[1]);  // 频道0-1, http://127.0.0.1/0/1
    const std::string playing = f.player().URL();
    ASSERT_EQ(playing, "http://127.0.0.1/0/1");
    // The load count is recorded to prove that the import does not open the stream again.
    const size_t loads = f.engine().loads.size();

    ImportThroughDialog((f.folder.path() / "with-playing.m3u").string());
    ASSERT_EQ(LastBox(), "已导入 3 个频道（3 条线路），分在 1 个分类。");
    EXPECT_EQ(f.player().URL(), playing);
    EXPECT_EQ(f.engine().loads.size(), loads) << "the stream was not opened again";
    EXPECT_TRUE(m().MediaPlayer->Visible());

    // Zapping goes on from the playing channel's place in the new list.
    EXPECT_TRUE(f.backend.PressKey(m().form, platform::VK_DOWN, platform::kCtrlMask));
    EXPECT_EQ(f.player().URL(), "http://127.0.0.1/x/3");
    // Search finds the new list's titles, not the old one's.
    EXPECT_TRUE(f.backend.PressKey(m().form, 'F', platform::kCtrlMask));
    // Lowercase "next" finds the title "Next", so the search ignores case.
    f.backend.Type("next");
    EXPECT_EQ(Shown(m()), std::vector<std::string>{"Next"});
    // "频道0" matches titles in the bundled list only, so an empty result shows the old list is no
    // longer searched.
    m().txtSearch->RaiseEdited("频道0");
    EXPECT_TRUE(Shown(m()).empty());
}

TEST_F(UserListTest, UpdateFetchesTheKeptAddressesAgain) {
    test::LocalServer server;
    server.SetPlaylist("#EXTM3U\n#EXTINF:-1 group-title=\"卫视频道\",First\nhttp://127.0.0.1/u/1\n");
    Start();
    ImportThroughDialog(server.Url("/list.m3u"));
    ASSERT_EQ(LastBox(), "已导入 1 个频道（1 条线路），分在 1 个分类。");
    // An import from an address keeps that address, and keeping it is what makes UpdateList
    // appear.
    EXPECT_EQ(ReadListAddresses(list()), std::vector<std::string>{server.Url("/list.m3u")});
    EXPECT_TRUE(ItemShown("UpdateList"));
    EXPECT_EQ(Shown(m()), std::vector<std::string>{"First"});

    server.SetPlaylist(
        "#EXTM3U\n#EXTINF:-1 group-title=\"卫视频道\",First\nhttp://127.0.0.1/u/1\n"
        "#EXTINF:-1 group-title=\"电影\",Second\nhttp://127.0.0.1/u/2\n");
    // The update fetches the kept address again with no dialog, and picks up the second channel
    // the server now serves.
    Choose("UpdateList");
    EXPECT_EQ(LastBox(), "已导入 2 个频道（2 条线路），分在 2 个分类。");
    HeadlessBackend::ClickControl(*m().lblCaption[4]);
    EXPECT_EQ(Shown(m()), std::vector<std::string>{"Second"});
    // Two requests, one for the import and one for the update; starting the program and opening
    // menus fetch nothing.
    EXPECT_EQ(server.Requests().size(), 2u) << "fetched when asked, and only then";
}

TEST_F(UserListTest, RestoreDeletesTheUserListOnlyAfterTheUserSaysSo) {
    Start();
    ImportThroughDialog((f.folder.path() / "list.txt").string());
    ASSERT_TRUE(std::filesystem::exists(list()));

    // The confirmation is answered no: the question is still asked and recorded, but the list and
    // the grid stay as they were.
    f.backend.confirmAnswers = {false};
    Choose("RestoreList");
    EXPECT_EQ(f.backend.questions, std::vector<std::string>{kRestoreQuestion});
    EXPECT_TRUE(std::filesystem::exists(list()));
    EXPECT_EQ(Shown(m()), (std::vector<std::string>{"CCTV-1综合", "CCTV-5体育"}));

    f.backend.confirmAnswers = {true};
    Choose("RestoreList");
    EXPECT_FALSE(std::filesystem::exists(list()));
    EXPECT_EQ(p().browse.currentCategory, 0);
    // The first category of the bundled list holds 30 rows, and a full first page shows 21 of
    // them.
    EXPECT_EQ(Shown(m()).size(), 21u);
    EXPECT_EQ(Shown(m()).front(), "频道0-0");
    EXPECT_FALSE(ItemShown("RestoreList"));
    EXPECT_FALSE(ItemShown("UpdateList"));
}

TEST(ImportResultText, CountsWithThousandsAndWhatWasLeftOut) {
    EXPECT_EQ(ImportResultText(812, 1340, 9, 0, 0, 0), "已导入 812 个频道（1,340 条线路），分在 9 个分类。");
    // The left-out total is the sum of the last three counts: 3 + 0 + 1,200 = 1,203. A kind with a
    // count of zero is not named, and with all three at zero the clause is dropped, as the first
    // call shows.
    EXPECT_EQ(ImportResultText(1000, 1234567, 13, 3, 0, 1200),
              "已导入 1,000 个频道（1,234,567 条线路），分在 13 个分类；另有 1,203 条没有导入：地址重复 3 "
              "条，列表已满放不下 1,200 条。");
}

}  // namespace
}  // namespace lumora

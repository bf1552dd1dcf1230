/*
 * Tests the keyboard layer at two levels. MapKey, StepCursor and SettleCursor are checked as pure
 * functions: a place, key and modifier mask map to one command, and cursor moves on a 21-label
 * grid of three rows of seven return a page step plus an index. The rest drives the running
 * program through ProgramFixture, pressing keys on the main form and reading back browse state,
 * label colours and captions, the player and the search field. Steps within a test depend on
 * order, because a category click, an opened channel or an open search changes what later keys do.
 */
#include "window/keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keys.h"
#include "tests/support/fixture.h"
#include "window/display_mode.h"
#include "window/search_field.h"

namespace lumora {
namespace {

using namespace platform;
using platform::headless::HeadlessBackend;
using testing::ProgramFixture;
using testing::Row;
using testing::RowsWithCounts;

// Modifier masks as passed in the shift argument. Combinations are built with bitwise OR and cast
// back to int16.
constexpr std::int16_t kNone = 0;
constexpr std::int16_t kShift = kShiftMask;
constexpr std::int16_t kCtrl = kCtrlMask;
constexpr std::int16_t kAlt = kAltMask;

// Each row gives place, key, modifier mask and expected command. Modifiers must match exactly:
// Shift+M, Ctrl+Left and Ctrl+Shift+Down give None even though M, Left and Ctrl+Down have
// commands. Shift is tolerated only on VK_ADD.
TEST(KeyMap, WindowAndSearchFieldKeys) {
    struct Case {
        KeyPlace place;
        std::int16_t key, shift;
        KeyCommand command;
    };
    constexpr KeyPlace W = KeyPlace::Window;
    constexpr KeyPlace S = KeyPlace::SearchField;
    const std::vector<Case> cases = {
        {W, VK_LEFT, kNone, KeyCommand::Left},
        {W, VK_RIGHT, kNone, KeyCommand::Right},
        {W, VK_UP, kNone, KeyCommand::Up},
        {W, VK_DOWN, kNone, KeyCommand::Down},
        {W, VK_RETURN, kNone, KeyCommand::Open},
        {W, VK_PRIOR, kNone, KeyCommand::PageUp},
        {W, VK_NEXT, kNone, KeyCommand::PageDown},
        {W, VK_TAB, kNone, KeyCommand::NextCategory},
        {W, VK_TAB, kShift, KeyCommand::PreviousCategory},
        {W, VK_SPACE, kNone, KeyCommand::StopOrPlay},
        {W, 'M', kNone, KeyCommand::Mute},
        {W, 'L', kNone, KeyCommand::NextLine},
        {W, VK_ADD, kNone, KeyCommand::VolumeUp},
        {W, VK_ADD, kShift, KeyCommand::VolumeUp},  // + is a shifted key on many layouts
        {W, VK_SUBTRACT, kNone, KeyCommand::VolumeDown},
        {W, 'F', kNone, KeyCommand::FullScreen},
        {W, VK_F11, kNone, KeyCommand::FullScreen},
        {W, VK_UP, kCtrl, KeyCommand::ZapPrevious},
        {W, VK_DOWN, kCtrl, KeyCommand::ZapNext},
        {W, 'F', kCtrl, KeyCommand::Search},
        {W, VK_SLASH, kNone, KeyCommand::Search},
        {W, VK_ESCAPE, kNone, KeyCommand::CloseSearch},
        // Alt belongs to the boss key (Alt+1) and the window manager.
        {W, '1', kAlt, KeyCommand::None},
        {W, VK_DOWN, kAlt, KeyCommand::None},
        {W, 'F', kAlt, KeyCommand::None},
        {W, VK_DOWN, static_cast<std::int16_t>(kCtrl | kAlt), KeyCommand::None},
        // Keys with no command.
        {W, '1', kNone, KeyCommand::None},
        {W, 'M', kShift, KeyCommand::None},
        {W, VK_LEFT, kCtrl, KeyCommand::None},
        {W, VK_DOWN, static_cast<std::int16_t>(kCtrl | kShift), KeyCommand::None},
        // The field keeps what edits its text; the grid keeps what moves over the results.
        {S, VK_LEFT, kNone, KeyCommand::None},
        {S, VK_RIGHT, kNone, KeyCommand::None},
        {S, VK_SPACE, kNone, KeyCommand::None},
        {S, 'M', kNone, KeyCommand::None},
        {S, 'L', kNone, KeyCommand::None},
        {S, 'F', kNone, KeyCommand::None},
        {S, VK_ADD, kNone, KeyCommand::None},
        {S, VK_SUBTRACT, kNone, KeyCommand::None},
        {S, VK_SLASH, kNone, KeyCommand::None},
        {S, VK_UP, kNone, KeyCommand::Up},
        {S, VK_DOWN, kNone, KeyCommand::Down},
        {S, VK_RETURN, kNone, KeyCommand::Open},
        {S, VK_NEXT, kNone, KeyCommand::PageDown},
        {S, VK_PRIOR, kNone, KeyCommand::PageUp},
        {S, VK_ESCAPE, kNone, KeyCommand::CloseSearch},
        {S, VK_TAB, kNone, KeyCommand::NextCategory},
        {S, VK_DOWN, kCtrl, KeyCommand::ZapNext},
        {S, 'F', kCtrl, KeyCommand::Search},
        {S, '1', kAlt, KeyCommand::None},
    };
    // The failure message names place, key and mask, because the table rows carry no names of
    // their own.
    for (const Case& c : cases) {
        EXPECT_EQ(MapKey(c.place, c.key, c.shift), c.command)
            << (c.place == W ? "window" : "field") << " key " << c.key << " shift " << c.shift;
    }
}

// Marks labels 0 to count-1 as shown. shown{} starts all false, and the i < 21 bound keeps larger
// counts within the grid.
ShownLabels ShownFirst(int count) {
    ShownLabels shown{};
    for (int i = 0; i < count && i < 21; ++i) shown[static_cast<std::size_t>(i)] = true;
    return shown;
}

ShownLabels OneGap(int hidden) {
    ShownLabels shown = ShownFirst(21);
    shown[static_cast<std::size_t>(hidden)] = false;
    return shown;
}

TEST(Cursor, StepsInGridOrderAndOffThePage) {
    // Labels 3, 10 and 17 are column 3 of each row, since rows are seven wide.
    ShownLabels gaps = ShownFirst(21);
    for (int hidden : {3, 10, 17})
        gaps[static_cast<std::size_t>(hidden)] = false;  // a column of untitled rows
    struct Case {
        const char* name;
        ShownLabels shown;
        int cursor;
        KeyCommand direction;
        bool hasPrevious, hasNext;
        CursorStep step;
    };
    const ShownLabels full = ShownFirst(21);
    // With seven-wide rows, Right from 6 gives 7, Down from 2 gives 9, and Down from 16 with a
    // next page gives page +1 at column 2. The cursor leaves the page only when hasPrevious or
    // hasNext allows it; otherwise the index stays. When the target is hidden, Down takes the next
    // shown label (2 to hidden 9 gives 10). If none follows, it takes the last shown one
    // (ShownFirst(10): 5 to 12 gives 9). Up takes the one before (16 to hidden 9 gives 8).
    const std::vector<Case> cases = {
        {"right", full, 0, KeyCommand::Right, false, false, {0, 1}},
        {"right to the next row", full, 6, KeyCommand::Right, false, false, {0, 7}},
        {"right off the last label turns the page", full, 20, KeyCommand::Right, false, true, {1, 0}},
        {"right off the last page stays", full, 20, KeyCommand::Right, true, false, {0, 20}},
        {"right off a short page", ShownFirst(5), 4, KeyCommand::Right, true, true, {1, 0}},
        {"left", full, 8, KeyCommand::Left, false, false, {0, 7}},
        {"left off the first label goes back", full, 0, KeyCommand::Left, true, false, {-1, 20}},
        {"left off the first page stays", full, 0, KeyCommand::Left, false, true, {0, 0}},
        {"down a row", full, 2, KeyCommand::Down, false, false, {0, 9}},
        {"down off the bottom row keeps the column", full, 16, KeyCommand::Down, false, true, {1, 2}},
        {"down off the last page stays", full, 16, KeyCommand::Down, false, false, {0, 16}},
        {"down into a short last row", ShownFirst(10), 5, KeyCommand::Down, false, false, {0, 9}},
        {"up a row", full, 9, KeyCommand::Up, false, false, {0, 2}},
        {"up off the top row keeps the column", full, 4, KeyCommand::Up, true, false, {-1, 18}},
        {"up off the first page stays", full, 4, KeyCommand::Up, false, true, {0, 4}},
        {"gaps are passed over to the right", gaps, 2, KeyCommand::Right, false, false, {0, 4}},
        {"gaps are passed over to the left", gaps, 11, KeyCommand::Left, false, false, {0, 9}},
        {"down onto a gap takes the next shown label", OneGap(9), 2, KeyCommand::Down, false, false, {0, 10}},
        {"up onto a gap takes the label before it", OneGap(9), 16, KeyCommand::Up, false, false, {0, 8}},
    };
    for (const Case& c : cases) {
        // CursorStep carries pageStep (-1, 0 or +1 in these cases) and the resulting index on the
        // page.
        const CursorStep step = StepCursor(c.shown, c.cursor, c.direction, c.hasPrevious, c.hasNext);
        EXPECT_EQ(step.pageStep, c.step.pageStep) << c.name;
        EXPECT_EQ(step.index, c.step.index) << c.name;
    }
}

TEST(Cursor, SettlesOnTheNearestShownLabel) {
    ShownLabels gaps = ShownFirst(21);
    gaps[0] = gaps[6] = false;
    // A shown index stays put. Beyond a short page it clamps to the last shown label, so 6 and 20
    // both settle on 2 when three labels are shown.
    EXPECT_EQ(SettleCursor(ShownFirst(21), 6), 6);
    EXPECT_EQ(SettleCursor(ShownFirst(3), 6), 2);  // a short page: its last label
    EXPECT_EQ(SettleCursor(ShownFirst(3), 20), 2);
    EXPECT_EQ(SettleCursor(gaps, 6), 5);           // a gap: the label before it
    EXPECT_EQ(SettleCursor(gaps, 0), 1);           // nothing before: the label after
    EXPECT_EQ(SettleCursor(ShownFirst(0), 4), 4);  // an empty page keeps the place
}

// --- the keys on the running program ---

struct Keys {
    // The start check runs in the constructor, so every test below begins from a program whose
    // Start returned -1.
    explicit Keys(const std::vector<Row>& rows) : f(rows) { EXPECT_EQ(f.Start(), -1); }
    // Returns what the backend reports for the key. The tests read false as the key being left
    // alone, as with Alt combinations or grid keys outside the full window.
    bool Press(std::int16_t key, std::int16_t shift = 0) {
        return f.backend.PressKey(f.main().form, key, shift);
    }
    FrmMain& m() { return f.main(); }
    Program& p() { return *f.program; }
    // Labels drawn in the hover colour; the mouse is far from the grid.
    std::vector<int> Marked() {
        // Collects every index drawn black, so two entries would mean two labels marked at once.
        std::vector<int> marked;
        for (int i = 0; i < kChannelLabels; ++i) {
            if (m().lblUrl[i]->ForeColor() == colours::Black) marked.push_back(i);
        }
        return marked;
    }
    ProgramFixture f;
};

TEST(KeyboardGrid, CursorWalksThePagesAndEnterOpens) {
    // Category 0 holds 45 channels, giving pages of 21, 21 and 3. Moving the mouse far away keeps
    // hover colouring from being mistaken for the cursor.
    Keys k(RowsWithCounts({45, 3}));
    k.f.backend.cursor = {5000, 5000};
    EXPECT_TRUE(k.Press(VK_TAB));  // the first category, as its click shows it
    EXPECT_EQ(k.p().browse.currentCategory, 0);
    EXPECT_EQ(k.m().lblCaption[0]->ForeColor(), colours::Yellow);
    EXPECT_TRUE(k.Marked().empty());  // no cursor before a key asks for it

    // The first arrow only makes the cursor visible at 0. The next twenty presses step it to 20.
    k.Press(VK_RIGHT);  // shows the cursor where it starts
    EXPECT_EQ(k.Marked(), std::vector<int>{0});
    for (int i = 0; i < 20; ++i) k.Press(VK_RIGHT);
    EXPECT_EQ(k.Marked(), std::vector<int>{20});
    k.Press(VK_RIGHT);
    EXPECT_EQ(k.p().browse.currentPage, 1);
    EXPECT_EQ(k.Marked(), std::vector<int>{0});
    EXPECT_TRUE(k.m().cmdUp->Enabled());
    k.Press(VK_LEFT);
    EXPECT_EQ(k.p().browse.currentPage, 0);
    EXPECT_EQ(k.Marked(), std::vector<int>{20});
    // From 20, which is row 2 column 6, Down leaves the page and lands on index 6 of page 1.
    k.Press(VK_DOWN);  // off the bottom row: the same column of the next page
    EXPECT_EQ(k.p().browse.currentPage, 1);
    EXPECT_EQ(k.Marked(), std::vector<int>{6});
    k.Press(VK_DOWN);
    k.Press(VK_DOWN);
    // Down from 6 reaches 13, then 20, then page 2. Column 6 is empty there, so the cursor settles
    // on 2, the last of its three channels.
    k.Press(VK_DOWN);  // the last page has 3 channels
    EXPECT_EQ(k.p().browse.currentPage, 2);
    EXPECT_EQ(k.Marked(), std::vector<int>{2});
    EXPECT_FALSE(k.m().cmdNext->Enabled());
    k.Press(VK_RIGHT);  // nothing after the last channel
    EXPECT_EQ(k.p().browse.currentPage, 2);
    EXPECT_EQ(k.Marked(), std::vector<int>{2});

    // Enter opens the channel under the cursor. Page 2 index 2 is channel 2 × 21 + 2 = 44 of
    // category 0, which also shows in the title.
    k.Press(VK_RETURN);
    EXPECT_EQ(k.f.player().URL(), "http://127.0.0.1/0/44");
    EXPECT_EQ(k.m().lblMove->Caption(), "Lumora  频道0-44");
}

TEST(KeyboardGrid, PagesAndCategoriesAsTheirClicks) {
    Keys k(RowsWithCounts({45, 3}));
    // With no category chosen, Shift+Tab lands on 12, and Tab from 12 wraps round to 0.
    k.Press(VK_TAB, kShift);  // before any category: the last one
    EXPECT_EQ(k.p().browse.currentCategory, 12);
    k.Press(VK_TAB);  // wraps to the first
    EXPECT_EQ(k.p().browse.currentCategory, 0);
    EXPECT_EQ(k.m().lblCaption[0]->ForeColor(), colours::Yellow);
    EXPECT_NE(k.m().lblCaption[12]->ForeColor(), colours::Yellow);
    k.Press(VK_TAB, kShift);
    EXPECT_EQ(k.p().browse.currentCategory, 12);
    k.Press(VK_TAB);
    k.Press(VK_TAB);
    EXPECT_EQ(k.p().browse.currentCategory, 1);
    EXPECT_EQ(k.m().lblUrl[0]->Caption(), "频道1-0");
    // Back to category 0, whose three pages the paging keys then walk. Page 2 starts at channel
    // 42.
    k.Press(VK_TAB, kShift);

    k.Press(VK_PRIOR);  // disabled on the first page
    EXPECT_EQ(k.p().browse.currentPage, 0);
    k.Press(VK_NEXT);
    k.Press(VK_NEXT);
    EXPECT_EQ(k.p().browse.currentPage, 2);
    EXPECT_EQ(k.m().lblUrl[0]->Caption(), "频道0-42");
    k.Press(VK_NEXT);  // disabled on the last page
    EXPECT_EQ(k.p().browse.currentPage, 2);
    k.Press(VK_PRIOR);
    EXPECT_EQ(k.p().browse.currentPage, 1);
    EXPECT_TRUE(k.m().cmdNext->Enabled());
}

TEST(KeyboardPlayer, StopPlayMuteVolumeAndFullScreen) {
    std::vector<Row> rows = RowsWithCounts({3});
    // The third row of category 0 becomes a web page of kind F. The end of the test clicks it to
    // bring the browser to the front.
    rows[2] = {"0", "", "网页", "http://127.0.0.1/page.htm", "F"};
    Keys k(rows);
    HeadlessBackend::ClickControl(*k.m().lblCaption[0]);
    k.Press(VK_RETURN);
    auto& player = k.f.player();
    // Stops the test if nothing plays, because every later step acts on a playing channel.
    ASSERT_TRUE(k.f.engine().playing);

    k.Press(VK_SPACE);
    EXPECT_FALSE(k.f.engine().playing);
    k.Press(VK_SPACE);
    EXPECT_TRUE(k.f.engine().playing);

    k.Press('M');
    EXPECT_TRUE(player.Muted());
    EXPECT_EQ(player.Volume(), 50);  // a mute keeps the volume
    k.Press('M');
    EXPECT_FALSE(player.Muted());

    // Volume starts at 50 and each key moves it by 5. A wheel notch also moves it by 5, so 2
    // notches take 45 to 55. Both ends clamp: -20 notches stop at 0, and 25 presses from 0 stop at
    // 100.
    k.Press(VK_ADD);
    EXPECT_EQ(player.Volume(), 55);
    k.Press(VK_SUBTRACT);
    k.Press(VK_SUBTRACT);
    EXPECT_EQ(player.Volume(), 45);
    player.RaisePlayerWheel(2);
    EXPECT_EQ(player.Volume(), 55);
    player.RaisePlayerWheel(-20);
    EXPECT_EQ(player.Volume(), 0);
    for (int i = 0; i < 25; ++i) k.Press(VK_ADD);
    EXPECT_EQ(player.Volume(), 100);

    k.Press('F');
    EXPECT_TRUE(player.FullScreen());
    k.Press(VK_F11);
    EXPECT_FALSE(player.FullScreen());

    // With the page in front, F does nothing to the hidden player.
    HeadlessBackend::ClickControl(*k.m().lblUrl[2]);
    // The page row opens in the browser. With IE visible, F leaves the player's full-screen state
    // alone.
    ASSERT_TRUE(k.m().IE->Visible());
    k.Press('F');
    EXPECT_FALSE(player.FullScreen());
}

TEST(KeyboardZap, WalksTheCategoryOfTheLastChannelSkippingUntitledRows) {
    std::vector<Row> rows = RowsWithCounts({5, 30});
    // Category 0 has five channels with the third untitled; category 1 has thirty.
    rows[2].title = "";  // an untitled row of category 0
    Keys k(rows);
    auto& player = k.f.player();
    k.Press(VK_DOWN, kCtrl);  // nothing opened yet
    EXPECT_TRUE(player.URL().empty());

    HeadlessBackend::ClickControl(*k.m().lblCaption[0]);
    HeadlessBackend::ClickControl(*k.m().lblUrl[1]);
    std::vector<std::string> opened;
    // After channel 1 is opened by a click, Ctrl+Down steps to 3 (skipping untitled 2), then 4,
    // wraps to 0, then 1. Ctrl+Up twice from 1 goes to 0 and then wraps back to 4.
    for (int i = 0; i < 4; ++i) {
        k.Press(VK_DOWN, kCtrl);
        opened.push_back(player.URL());
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"http://127.0.0.1/0/3", "http://127.0.0.1/0/4",
                                                "http://127.0.0.1/0/0", "http://127.0.0.1/0/1"}));
    k.Press(VK_UP, kCtrl);
    k.Press(VK_UP, kCtrl);
    EXPECT_EQ(player.URL(), "http://127.0.0.1/0/4");
    EXPECT_EQ(k.m().lblMove->Caption(), "Lumora  频道0-4");

    // Zapping pages the grid along when it shows the category ...
    HeadlessBackend::ClickControl(*k.m().lblCaption[1]);
    HeadlessBackend::ClickControl(*k.m().lblUrl[20]);
    // From channel 20 of category 1, the next is 21, the first of page 1. The grid turns a page
    // and the cursor goes to 0. Two steps back reach 19 on page 0.
    k.Press(VK_DOWN, kCtrl);
    EXPECT_EQ(player.URL(), "http://127.0.0.1/1/21");
    EXPECT_EQ(k.p().browse.currentPage, 1);
    EXPECT_TRUE(k.m().cmdUp->Enabled());
    EXPECT_EQ(k.p().browse.cursor, 0);
    k.Press(VK_UP, kCtrl);
    k.Press(VK_UP, kCtrl);
    EXPECT_EQ(player.URL(), "http://127.0.0.1/1/19");
    EXPECT_EQ(k.p().browse.currentPage, 0);
    EXPECT_FALSE(k.m().cmdUp->Enabled());
    // ... and leaves it alone when it shows another one.
    HeadlessBackend::ClickControl(*k.m().lblCaption[0]);
    // With category 0 on screen, zapping still walks category 1, from 19 to 18, and the grid keeps
    // showing category 0.
    k.Press(VK_UP, kCtrl);
    EXPECT_EQ(player.URL(), "http://127.0.0.1/1/18");
    EXPECT_EQ(k.p().browse.currentCategory, 0);
    EXPECT_EQ(k.m().lblUrl[0]->Caption(), "频道0-0");
}

TEST(KeyboardModes, GridKeysOnlyInTheFullWindowAndAltLeftAlone) {
    Keys k(RowsWithCounts({30}));
    // Alt combinations, including Alt+Tab, return false and change no browse state.
    EXPECT_FALSE(k.Press('1', kAlt));
    EXPECT_FALSE(k.Press(VK_TAB, kAlt));
    EXPECT_EQ(k.p().browse.currentCategory, 0);
    // With mode.MiniFlag set to -1, the grid, paging and search keys return false, while the
    // volume key is still taken.
    k.p().mode.MiniFlag = -1;
    EXPECT_FALSE(k.Press(VK_TAB));
    EXPECT_FALSE(k.Press(VK_NEXT));
    EXPECT_FALSE(k.Press('F', kCtrl));
    EXPECT_FALSE(k.m().txtSearch->Visible());
    EXPECT_TRUE(k.Press(VK_ADD));  // the player's keys work in every mode
    EXPECT_EQ(k.f.player().Volume(), 55);
}

std::vector<Row> SearchRows() {
    // Category 0 has a titled demo and two titled rows around an untitled one with no URL.
    // Category 1 has a full-width and a half-width CCTV title. Category 2 has 25 numbered rows, so
    // a search can span two pages.
    std::vector<Row> rows = {
        {"0", "", "示例短片", "http://127.0.0.1/demo.mp4", "M"},
        {"0", "", "湖南卫视", "http://127.0.0.1/hn", "M"},
        {"0", "", "", "", "M"},
        {"0", "", "湖北卫视", "http://127.0.0.1/hb", "M"},
        {"1", "", "ＣＣＴＶ－５体育", "http://127.0.0.1/c5", "M"},
        {"1", "", "CCTV-1综合", "http://127.0.0.1/c1", "M"},
    };
    for (int n = 0; n < 25; ++n) {
        rows.push_back(
            {"2", "", "卫视频道" + std::to_string(n), "http://127.0.0.1/w" + std::to_string(n), "M"});
    }
    rows.push_back({"3", "", "end", "", "F"});
    return rows;
}

// Captions of the visible channel labels in index order; hidden labels are skipped.
std::vector<std::string> Shown(FrmMain& m) {
    std::vector<std::string> shown;
    for (platform::Label* label : m.lblUrl) {
        if (label->Visible()) shown.push_back(label->Caption());
    }
    return shown;
}

TEST(Search, FiltersTheWholeCatalogueAsTheUserTypes) {
    Keys k(SearchRows());
    HeadlessBackend::ClickControl(*k.m().lblCaption[1]);
    k.m().lblMove->SetCaption("Lumora  before");
    EXPECT_TRUE(k.Press('F', kCtrl));
    EXPECT_TRUE(k.m().txtSearch->Visible());
    EXPECT_EQ(k.f.backend.FocusedTextBox(), k.m().txtSearch);
    // Over the ticker strip.
    EXPECT_GE(k.m().txtSearch->Top(), k.m().picShow->Top());
    EXPECT_LE(k.m().txtSearch->Top() + k.m().txtSearch->Height(),
              k.m().picShow->Top() + k.m().picShow->Height());

    // Each Type call appends to the field's text, so the three calls search for h, hn and hnx in
    // turn.
    ASSERT_TRUE(k.f.backend.Type("h"));  // 合 reads hé
    EXPECT_EQ(Shown(k.m()), (std::vector<std::string>{"湖南卫视", "湖北卫视", "CCTV-1综合"}));
    EXPECT_EQ(k.m().lblMove->Caption(), "搜索：h  3 个结果");
    k.f.backend.Type("n");
    EXPECT_EQ(Shown(k.m()), std::vector<std::string>{"湖南卫视"});
    k.f.backend.Type("x");
    EXPECT_TRUE(Shown(k.m()).empty());
    EXPECT_EQ(k.m().lblMove->Caption(), "没有找到");
    EXPECT_FALSE(k.m().cmdNext->Enabled());

    // RaiseEdited replaces the whole text. "cctv" matches both the full-width and the ordinary
    // title, and "CCTV 5" keeps only the full-width one, so matching ignores case, width and the
    // separator.
    k.m().txtSearch->RaiseEdited("cctv");
    EXPECT_EQ(Shown(k.m()), (std::vector<std::string>{"ＣＣＴＶ－５体育", "CCTV-1综合"}));
    k.m().txtSearch->RaiseEdited("CCTV 5");
    EXPECT_EQ(Shown(k.m()), std::vector<std::string>{"ＣＣＴＶ－５体育"});

    // 2 + 25 results: two pages.
    k.m().txtSearch->RaiseEdited("ws");
    // The 27 results fill page one with 21 and leave 6 for page two, whose last entry is 卫视频道24.
    // PageDown is taken while focus is in the field.
    EXPECT_EQ(k.m().lblMove->Caption(), "搜索：ws  27 个结果");
    EXPECT_EQ(Shown(k.m()).size(), 21u);
    EXPECT_TRUE(k.m().cmdNext->Enabled());
    EXPECT_TRUE(k.Press(VK_NEXT));  // from the field
    EXPECT_EQ(Shown(k.m()).size(), 6u);
    EXPECT_EQ(Shown(k.m()).back(), "卫视频道24");
    EXPECT_FALSE(k.m().cmdNext->Enabled());
    HeadlessBackend::ClickControl(*k.m().cmdUp);
    EXPECT_EQ(Shown(k.m()).front(), "湖南卫视");

    // Esc closes the field and brings back the category, its page and the title.
    EXPECT_TRUE(k.Press(VK_ESCAPE));
    EXPECT_FALSE(k.m().txtSearch->Visible());
    EXPECT_EQ(k.f.backend.FocusedTextBox(), nullptr);
    EXPECT_EQ(k.p().browse.currentCategory, 1);
    EXPECT_EQ(Shown(k.m()), (std::vector<std::string>{"ＣＣＴＶ－５体育", "CCTV-1综合"}));
    // The title set before the search comes back, because no channel was opened while searching.
    EXPECT_EQ(k.m().lblMove->Caption(), "Lumora  before");
    EXPECT_FALSE(k.Press(VK_ESCAPE));  // nothing left to close

    // "/" opens it anew, empty.
    EXPECT_TRUE(k.Press(VK_SLASH));
    EXPECT_TRUE(k.m().txtSearch->Text().empty());
}

TEST(Search, EnterOpensAResultAndZappingFollowsItsCategory) {
    Keys k(SearchRows());
    // Category 2 at page 1 is the place Escape must return to later.
    HeadlessBackend::ClickControl(*k.m().lblCaption[2]);
    k.Press(VK_NEXT);
    k.Press(VK_SLASH);
    k.f.backend.Type("sldp");  // 示例短片 by its initials
    EXPECT_EQ(Shown(k.m()), std::vector<std::string>{"示例短片"});
    // With a single result, Enter opens it and returns true. The title then names the channel.
    EXPECT_TRUE(k.Press(VK_RETURN));
    EXPECT_EQ(k.f.player().URL(), "http://127.0.0.1/demo.mp4");
    EXPECT_EQ(k.m().lblMove->Caption(), "Lumora  示例短片");

    k.f.backend.Type("x");  // typing on filters again ...
    EXPECT_EQ(k.m().lblMove->Caption(), "没有找到");
    // ... and zapping goes through the category of the channel opened, past the untitled row.
    k.Press(VK_DOWN, kCtrl);
    // Zapping follows category 0, the category of the opened demo, not category 2 on screen. It
    // goes from the demo to hn, then past the untitled row to hb.
    EXPECT_EQ(k.f.player().URL(), "http://127.0.0.1/hn");
    k.Press(VK_DOWN, kCtrl);
    EXPECT_EQ(k.f.player().URL(), "http://127.0.0.1/hb");
    EXPECT_TRUE(Shown(k.m()).empty());  // the grid still shows the search

    // Escape returns to category 2, page 1. Because a channel was opened during the search, the
    // title names that channel instead of reverting.
    k.Press(VK_ESCAPE);
    EXPECT_EQ(k.p().browse.currentCategory, 2);
    EXPECT_EQ(k.p().browse.currentPage, 1);
    EXPECT_EQ(k.m().lblMove->Caption(), "Lumora  湖北卫视");  // the channel playing keeps the title

    // Arrows move over results; a category's click ends the search.
    k.Press(VK_SLASH);
    k.f.backend.Type("卫视");
    // Results run 湖南卫视, 湖北卫视, then 卫视频道0 onward. The first Down shows the cursor at 0, and the
    // second moves one row to index 7, which is 卫视频道5.
    k.Press(VK_DOWN);  // shows the cursor
    k.Press(VK_DOWN);
    k.Press(VK_RETURN);
    EXPECT_EQ(k.f.player().URL(), "http://127.0.0.1/w5");
    // A category click ends the search. Category 0 then shows only its three titled rows.
    HeadlessBackend::ClickControl(*k.m().lblCaption[0]);
    EXPECT_FALSE(k.m().txtSearch->Visible());
    EXPECT_EQ(Shown(k.m()), (std::vector<std::string>{"示例短片", "湖南卫视", "湖北卫视"}));
    EXPECT_EQ(k.m().lblMove->Caption(), "Lumora  卫视频道5");
}

TEST(Search, LeavingTheFullWindowClosesIt) {
    Keys k(SearchRows());
    HeadlessBackend::ClickControl(*k.m().lblCaption[1]);
    k.m().lblMove->SetCaption("Lumora  before");
    k.Press(VK_SLASH);
    k.f.backend.Type("ws");
    // SwitchDisplayMode toggles: the first call leaves the full window and the second returns to
    // it. Leaving closes the field and clears browse.searching. Returning brings back the
    // pre-search title and category 1's rows.
    SwitchDisplayMode(k.p().main(), k.p().mode);  // to the floating window
    EXPECT_FALSE(k.m().txtSearch->Visible());
    EXPECT_FALSE(k.p().browse.searching);
    SwitchDisplayMode(k.p().main(), k.p().mode);  // and back
    EXPECT_EQ(k.m().lblMove->Caption(), "Lumora  before");
    EXPECT_EQ(Shown(k.m()), (std::vector<std::string>{"ＣＣＴＶ－５体育", "CCTV-1综合"}));
}

}  // namespace
}  // namespace lumora

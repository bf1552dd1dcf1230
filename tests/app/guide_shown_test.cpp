// The programme guide in the player: read in the background only when the list names one, and
// shown in the channel labels' tool tips, the status line and the desktop's media controls.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "app/guide_reading.h"
#include "app/program.h"
#include "app/user_list.h"
#include "catalogue/guide_fields.h"
#include "platform/keys.h"
#include "tests/support/fixture.h"
#include "tests/support/in_zone.h"

namespace lumora {
namespace {

using platform::headless::HeadlessBackend;
using platform::headless::HeadlessEngine;
using testing::ProgramFixture;
using testing::TempFolder;

// The clock the headless backend starts at: 2026-07-14 19:00 in Beijing.
constexpr std::int64_t k1900 = 1784026800;
constexpr std::int64_t kMinute = 60;

using testing_support::InZone;

// Channel "cctv1" (row 0) has an evening; row 1 is not in the guide; row 2 is a page.
constexpr const char* kGuide = R"(<?xml version="1.0" encoding="UTF-8"?>
<tv>
  <channel id="cctv1"><display-name>CCTV1</display-name></channel>
  <channel id="other"><display-name>别的台</display-name></channel>
  <programme channel="cctv1" start="20260714183000 +0800" stop="20260714190000 +0800"><title>整点新闻</title></programme>
  <programme channel="cctv1" start="20260714190000 +0800" stop="20260714193100 +0800"><title>新闻联播</title></programme>
  <programme channel="cctv1" start="20260714193100 +0800" stop="20260714193800 +0800"><title>天气预报</title></programme>
  <programme channel="cctv1" start="20260714193800 +0800" stop="20260714200000 +0800"><title>焦点访谈</title></programme>
</tv>
)";

std::vector<testing::Row> Rows(const std::vector<std::string>& guides) {
    // Every category holds a row: the list's scan finds a category by the one after it.
    std::vector<int> counts(13, 1);
    counts[0] = 3;
    std::vector<testing::Row> rows = testing::RowsWithCounts(counts);
    rows[0].spare = "cctv1";
    rows[2].kind = "F";
    rows[2].address = "http://127.0.0.1/page.htm";
    if (!guides.empty()) rows.back().spare = WriteListGuides("结束标记", guides);
    return rows;
}

class GuideShownTest : public ::testing::Test {
  protected:
    explicit GuideShownTest(std::vector<std::string> guides = {}) : f(Rows(guides)) {}
    void Start() {
        ASSERT_EQ(f.Start(), -1);
        HeadlessBackend::ClickControl(*f.main().lblCaption[0]);
        f.engine().server = HeadlessEngine::Server::Plays;
    }
    void Open(int k) {
        HeadlessBackend::ClickControl(*f.main().lblUrl[k]);
        f.backend.Advance(0);
    }
    std::string Tip(int k) { return f.main().lblUrl[k]->ToolTip(); }
    std::string StatusLine() { return f.player().session().StatusLine(); }

    // The wall clock jumps ahead (as it does beside the monotonic one); then the minute timer ticks.
    void Later(std::int64_t seconds) {
        f.backend.unixTimeAtStart += seconds;
        f.backend.Advance(61 * 1000);
    }

    InZone zone{"Asia/Shanghai"};
    ProgramFixture f;
};

class WithGuide : public GuideShownTest {
  protected:
    WithGuide() : GuideShownTest({(Folder() / "guide.xml").string()}) {}
    static const std::filesystem::path& Folder() {
        static TempFolder folder;
        folder.Write("guide.xml", kGuide);
        return folder.path();
    }
};

TEST(ProgrammeToolTip, WhatIsOnAndNextAtEachTime) {
    InZone zone("Asia/Shanghai");
    TempFolder folder;
    folder.Write("guide.xml", kGuide);
    const std::vector<testing::Row> rows = Rows({});
    testing::TempFolder listFolder;
    listFolder.Write("list", testing::CatalogueBytes(rows));
    Catalogue catalogue;
    ASSERT_EQ(ReadCatalogueFile(listFolder.path() / "list", catalogue).outcome, LoadOutcome::Ok);
    ProgrammeGuide guide;
    std::vector<GuideFailure> failures;
    guide.Load(catalogue, {(folder.path() / "guide.xml").string()}, k1900, failures);
    ASSERT_TRUE(failures.empty());

    struct Case {
        int row;
        std::int64_t at;
        const char* tip;
    };
    const std::vector<Case> cases = {
        {0, k1900, "正在播出 新闻联播 19:00–19:31\n下一个 天气预报 19:31"},
        {0, k1900 + 30 * kMinute + 59, "正在播出 新闻联播 19:00–19:31\n下一个 天气预报 19:31"},
        {0, k1900 + 31 * kMinute, "正在播出 天气预报 19:31–19:38\n下一个 焦点访谈 19:38"},
        {0, k1900 + 45 * kMinute, "正在播出 焦点访谈 19:38–20:00"},  // the last one: nothing next
        {0, k1900 + 60 * kMinute, ""},                               // the guide has nothing more
        {0, k1900 - 120 * kMinute, "下一个 整点新闻 18:30"},         // nothing on yet
        {1, k1900, ""},                                              // not in the guide
        {2, k1900, ""},                                              // a page
        {-1, k1900, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProgrammeToolTip(guide, c.row, c.at), c.tip) << c.row << " at " << c.at - k1900;
    }
}

TEST_F(GuideShownTest, AListWithoutAGuideReadsNothingAndShowsNothing) {
    Start();
    Later(0);
    EXPECT_EQ(f.backend.backgroundRuns, 0);
    EXPECT_EQ(Tip(0), "");
    Open(0);
    EXPECT_EQ(StatusLine(), "正在播放");
    EXPECT_EQ(f.backend.desktop.title, "频道0-0");
    EXPECT_EQ(f.backend.desktop.album, "");
}

// Read once, off the user-interface thread, after the window is shown; then the tool tip of the
// label, the status line while the channel plays and the desktop say the programme.
TEST_F(WithGuide, ShownInTheToolTipTheStatusLineAndOnTheDesktop) {
    Start();
    EXPECT_TRUE(f.main().form.Visible());
    EXPECT_EQ(f.backend.backgroundRuns, 1);
    EXPECT_EQ(Tip(0), "") << "nothing before the guide is read";
    f.backend.Advance(0);
    EXPECT_EQ(Tip(0), "正在播出 新闻联播 19:00–19:31\n下一个 天气预报 19:31");
    EXPECT_EQ(Tip(1), "");
    EXPECT_EQ(Tip(2), "");
    EXPECT_EQ(f.main().lblUrl[0]->Caption(), "频道0-0") << "the label's caption stays";
    EXPECT_TRUE(f.backend.diagnostics.empty());

    Open(0);
    EXPECT_EQ(StatusLine(), "正在播放 · 新闻联播");
    EXPECT_EQ(f.backend.desktop.title, "新闻联播");
    EXPECT_EQ(f.backend.desktop.album, "频道0-0");

    // A channel the guide does not know: the status line and the desktop as ever.
    Open(1);
    EXPECT_EQ(StatusLine(), "正在播放");
    EXPECT_EQ(f.backend.desktop.title, "频道0-1");
    EXPECT_EQ(f.backend.desktop.album, "");

    // Back on the known one, and time moves on to the next programme.
    Open(0);
    Later(31 * kMinute);
    EXPECT_EQ(StatusLine(), "正在播放 · 天气预报");
    EXPECT_EQ(Tip(0), "正在播出 天气预报 19:31–19:38\n下一个 焦点访谈 19:38");
    EXPECT_EQ(f.backend.desktop.title, "天气预报");

    // Stopped: the status line says so, without the programme.
    f.backend.PressKey(f.main().form, platform::VK_SPACE);
    f.backend.Advance(0);
    EXPECT_EQ(StatusLine(), "已停止");
    EXPECT_EQ(f.backend.backgroundRuns, 1) << "read once";
}

// The guide is kept for a day; then it is read again, but not while the boss key hides the window.
TEST_F(WithGuide, ReadAgainWhenItRunsOutButNotWhileHidden) {
    Start();
    f.backend.Advance(0);
    ASSERT_NE(Tip(0), "");
    Later(23 * 3600);
    EXPECT_EQ(f.backend.backgroundRuns, 1);
    f.backend.PressHotKey(platform::MOD_ALT, platform::VK_1);
    Later(2 * 3600);
    ASSERT_FALSE(f.main().form.Visible());
    EXPECT_EQ(f.backend.backgroundRuns, 1) << "not while hidden";
    f.backend.PressHotKey(platform::MOD_ALT, platform::VK_1);
    Later(0);
    EXPECT_EQ(f.backend.backgroundRuns, 2);
    Later(3600);
    EXPECT_EQ(f.backend.backgroundRuns, 2) << "once, not every minute";
}

// Another list taken from the window: the old list's guide goes, and one still being read for it
// is dropped when it comes.
TEST_F(WithGuide, AnotherListDropsTheGuide) {
    const auto other = [] {
        TempFolder folder;
        folder.Write("list", testing::CatalogueBytes(Rows({})));
        Catalogue catalogue;
        EXPECT_EQ(ReadCatalogueFile(folder.path() / "list", catalogue).outcome, LoadOutcome::Ok);
        return catalogue;
    };
    for (const bool readFirst : {true, false}) {
        SCOPED_TRACE(readFirst ? "guide read, then the list taken" : "list taken while the guide is read");
        ProgramFixture g(Rows({(Folder() / "guide.xml").string()}));
        ASSERT_EQ(g.Start(), -1);
        HeadlessBackend::ClickControl(*g.main().lblCaption[0]);
        if (readFirst) {
            g.backend.Advance(0);
            ASSERT_NE(g.main().lblUrl[0]->ToolTip(), "");
        }
        TakeCatalogue(*g.program, other());
        g.backend.Advance(61 * 1000);
        EXPECT_EQ(g.main().lblUrl[0]->ToolTip(), "");
        g.engine().server = HeadlessEngine::Server::Plays;
        HeadlessBackend::ClickControl(*g.main().lblUrl[0]);
        g.backend.Advance(0);
        EXPECT_EQ(g.player().session().StatusLine(), "正在播放");
        EXPECT_EQ(g.backend.desktop.album, "");
        EXPECT_EQ(g.backend.backgroundRuns, 1) << "the new list names no guide";
    }
}

class WithMissingGuide : public GuideShownTest {
  protected:
    WithMissingGuide() : GuideShownTest({"/nonexistent/lumora-guide.xml"}) {}
};

// A guide that cannot be read is said once, on standard error, and changes nothing else.
TEST_F(WithMissingGuide, SaidOnceAndNothingElseChanges) {
    Start();
    f.backend.Advance(0);
    ASSERT_EQ(f.backend.diagnostics.size(), 1u);
    EXPECT_NE(f.backend.diagnostics[0].find("无法读取节目单 /nonexistent/lumora-guide.xml"),
              std::string::npos)
        << f.backend.diagnostics[0];
    EXPECT_TRUE(f.backend.messageBoxes.empty());
    EXPECT_EQ(Tip(0), "");
    Open(0);
    EXPECT_EQ(StatusLine(), "正在播放");
    EXPECT_EQ(f.backend.desktop.title, "频道0-0");
    Later(2 * 24 * 3600);
    EXPECT_EQ(f.backend.diagnostics.size(), 1u);
}

}  // namespace
}  // namespace lumora

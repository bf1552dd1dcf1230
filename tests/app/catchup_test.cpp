// Catch-up in the player: the items of its menu for the channel that plays, the address chosen,
// the programme from the archive playing to its end and the channel live again; and the channel
// with its programme over the picture after a change of channel in the small windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/catch_up.h"
#include "app/program.h"
#include "catalogue/guide_fields.h"
#include "menus/menus.h"
#include "playback/player_commands.h"
#include "tests/support/fixture.h"
#include "tests/support/in_zone.h"
#include "window/display_mode.h"

namespace lumora {
namespace {

using platform::headless::HeadlessBackend;
using platform::headless::HeadlessPlayer;
using testing::ProgramFixture;
using testing::TempFolder;

// The headless clock starts at 2026-07-14 19:00 in Beijing. Programmes of "cctv1" from before midnight to
// after now, and of "other" (a channel without an archive).
constexpr const char* kGuide = R"(<?xml version="1.0" encoding="UTF-8"?>
<tv>
  <channel id="cctv1"><display-name>CCTV1</display-name></channel>
  <channel id="other"><display-name>别的台</display-name></channel>
  <programme channel="cctv1" start="20260713220000 +0800" stop="20260713233000 +0800"><title>昨夜新闻</title></programme>
  <programme channel="cctv1" start="20260713233000 +0800" stop="20260714003000 +0800"><title>午夜剧场</title></programme>
  <programme channel="cctv1" start="20260714183000 +0800" stop="20260714190000 +0800"><title>整点新闻</title></programme>
  <programme channel="cctv1" start="20260714190000 +0800" stop="20260714193100 +0800"><title>新闻联播</title></programme>
  <programme channel="cctv1" start="20260714193100 +0800" stop="20260714193800 +0800"><title>天气预报</title></programme>
  <programme channel="cctv1" start="20260715003000 +0800" stop="20260715010000 +0800"><title>明日新闻</title></programme>
  <programme channel="other" start="20260714183000 +0800" stop="20260714200000 +0800"><title>别的节目</title></programme>
</tv>
)";

constexpr const char* kLive1 = "http://127.0.0.1/cctv1.m3u8";
constexpr const char* kLive2 = "http://127.0.0.1/cctv1-b.m3u8";

// Row 0: CCTV1 with two lines, an append rule on the first and a rule that makes no address on the
// second; row 1: in the guide without a rule; row 2: a page; row 3: a rule, but not in the guide.
std::vector<testing::Row> Rows(bool withGuide) {
    std::vector<int> counts(13, 1);
    counts[0] = 4;
    std::vector<testing::Row> rows = testing::RowsWithCounts(counts);
    const auto rule = [](const char* source, const char* days) {
        LineGuide line;
        line.catchup = "append";
        line.catchupSource = source;
        line.catchupDays = days;
        return line;
    };
    RowGuide cctv1;
    cctv1.tvgId = "cctv1";
    LineGuide noSource;  // "default" names the whole address in the source: without one, no archive
    noSource.catchup = "default";
    cctv1.lines = {rule("?playseek=${(b)yyyyMMddHHmmss}-${(e)yyyyMMddHHmmss}", "7"), noSource};
    rows[0].spare = WriteRowGuide(cctv1);
    rows[0].address = std::string(kLive1) + "^" + kLive2;
    rows[1].spare = "other";
    rows[2].kind = "F";
    rows[2].address = "http://127.0.0.1/page.htm";
    RowGuide unknown;
    unknown.tvgId = "nowhere";
    unknown.lines = {rule("?playseek=${(b)yyyyMMddHHmmss}", "")};
    rows[3].spare = WriteRowGuide(unknown);
    if (withGuide) {
        static TempFolder folder;
        folder.Write("guide.xml", kGuide);
        rows.back().spare = WriteListGuides("结束标记", {(folder.path() / "guide.xml").string()});
    }
    return rows;
}

class CatchupTest : public ::testing::Test {
  protected:
    explicit CatchupTest(bool withGuide = true) : f(Rows(withGuide)) {}
    void SetUp() override {
        ASSERT_EQ(f.Start(), -1);
        HeadlessBackend::ClickControl(*f.main().lblCaption[0]);
        f.player().server = HeadlessPlayer::Server::Plays;
        f.player().stream = HeadlessPlayer::Stream::LiveHls;
        f.backend.Advance(0);  // the guide is read
    }
    void Open(int k) {
        HeadlessBackend::ClickControl(*f.main().lblUrl[k]);
        f.backend.Advance(0);
    }
    // The player's menu, as a right click on the picture pops it up.
    void PopUp() { f.main().MediaPlayer->RaisePlayerMouseDown(platform::kRightButton, 0, 10, 10); }
    platform::MenuItem& Item(MenuItemId id) { return MenuItemOf(f.program->menus, id); }
    // Which of the three items the menu shows: "节目单", "从头播放", "返回直播".
    std::vector<std::string> Offered() {
        PopUp();
        std::vector<std::string> shown;
        for (const MenuItemId id : {MenuItemId::mpGuide, MenuItemId::mpFromStart, MenuItemId::mpLive})
            if (Item(id).Visible()) shown.push_back(Item(id).Caption());
        return shown;
    }
    void Choose(MenuItemId id) {
        Item(id).RaiseClick();
        f.backend.Advance(0);
    }
    std::string StatusLine() { return f.player().session().StatusLine(); }

    testing_support::InZone zone{"Asia/Shanghai"};
    ProgramFixture f;
};

class WithoutGuide : public CatchupTest {
  protected:
    WithoutGuide() : CatchupTest(false) {}
};

using Items = std::vector<std::string>;

// Offered only for a channel whose current line has an archive the guide tells about.
TEST_F(CatchupTest, TheItemsFollowTheLineTheGuideAndWhatIsInFront) {
    EXPECT_EQ(Offered(), Items{}) << "nothing plays yet";
    Open(0);
    EXPECT_EQ(Offered(), (Items{"节目单", "从头播放"}));
    ASSERT_TRUE(f.main().MediaPlayer->NextLine());
    f.backend.Advance(0);
    EXPECT_EQ(Offered(), Items{}) << "the second line has no archive";
    Open(1);
    EXPECT_EQ(Offered(), Items{}) << "in the guide, but without an archive";
    Open(3);
    EXPECT_EQ(Offered(), Items{}) << "an archive, but the guide does not know the channel";
    Open(0);
    PopUp();
    Choose(MenuItemId::mpFromStart);
    EXPECT_EQ(Offered(), (Items{"节目单", "从头播放", "返回直播"}));
    Open(2);
    EXPECT_EQ(Offered(), Items{}) << "a page in front";
}

TEST_F(WithoutGuide, NothingButTheWayBackIsOfferedWithoutAGuide) {
    Open(0);
    EXPECT_EQ(Offered(), Items{});
    f.main().MediaPlayer->PlayCatchup("http://127.0.0.1/cctv1.m3u8?playseek=1", "新闻联播 19:00–19:31");
    f.backend.Advance(0);
    EXPECT_EQ(Offered(), Items{"返回直播"});
}

// From the start: the address the line's rule makes for the programme on now; the status line
// says it; back to live on request, and at the programme's end without a try to reconnect.
TEST_F(CatchupTest, FromTheStartPlaysTheArchiveUntilItEndsThenLiveAgain) {
    Open(0);
    ASSERT_EQ(StatusLine(), "正在播放（线路 1/2） · 新闻联播");
    PopUp();
    Choose(MenuItemId::mpFromStart);
    const std::string archive = std::string(kLive1) + "?playseek=20260714190000-20260714193100";
    EXPECT_EQ(f.player().loads.back(), archive);
    EXPECT_EQ(StatusLine(), "回看 新闻联播 19:00–19:31");
    EXPECT_EQ(f.player().URL(), std::string(kLive1) + "^" + kLive2) << "the channel stays";

    PopUp();
    Choose(MenuItemId::mpLive);
    EXPECT_EQ(f.player().loads.back(), kLive1);
    EXPECT_EQ(StatusLine(), "正在播放（线路 1/2） · 新闻联播");

    PopUp();
    Choose(MenuItemId::mpFromStart);
    ASSERT_EQ(f.player().loads.back(), archive);
    const std::size_t loads = f.player().loads.size();
    f.player().EndStream();
    f.backend.Advance(0);
    ASSERT_EQ(f.player().loads.size(), loads + 1);
    EXPECT_EQ(f.player().loads.back(), kLive1) << "live again at once, not the archive again";
    EXPECT_EQ(StatusLine(), "正在播放（线路 1/2） · 新闻联播");
    EXPECT_FALSE(f.main().MediaPlayer->CatchupPlays());
}

// The programme list: today's programmes, the one on now marked; those already on playable.
TEST_F(CatchupTest, TheProgrammeListPlaysWhatAired) {
    Open(0);
    PopUp();
    std::vector<std::string> captions;
    std::vector<bool> playable;
    for (const auto& item : Item(MenuItemId::mpGuide).Items()) {
        captions.push_back(item->Caption());
        playable.push_back(item->Enabled());
    }
    EXPECT_EQ(captions,
              (Items{"23:30 午夜剧场", "18:30 整点新闻", "19:00 新闻联播（正在播出）", "19:31 天气预报"}));
    EXPECT_EQ(playable, (std::vector<bool>{true, true, true, false}));

    MenuItemNamed(f.program->menus, "mpGuide1").RaiseClick();
    f.backend.Advance(0);
    EXPECT_EQ(f.player().loads.back(), std::string(kLive1) + "?playseek=20260714183000-20260714190000");
    EXPECT_EQ(StatusLine(), "回看 整点新闻 18:30–19:00");

    const std::size_t loads = f.player().loads.size();
    MenuItemNamed(f.program->menus, "mpGuide3").RaiseClick();  // still to come: nothing
    f.backend.Advance(0);
    EXPECT_EQ(f.player().loads.size(), loads);
}

// In the floating and mini windows the channel and its programme go over the picture after a
// change of channel, for a while; not for a channel the guide does not know, nor in the full window.
TEST_F(CatchupTest, AfterAZapInTheSmallWindowsTheProgrammeGoesOverThePicture) {
    Open(1);
    EXPECT_EQ(f.player().session().OverPicture(), "") << "the full window has its status line";
    SwitchDisplayMode(f.main(), f.program->mode);
    ASSERT_NE(f.program->mode.CompactFlag, 0);
    Zap(f.program->playbackParts(), -1);
    f.backend.Advance(0);
    EXPECT_EQ(f.player().session().OverPicture(), "频道0-0 · 新闻联播");
    f.backend.Advance(kOverPictureMs);
    EXPECT_EQ(f.player().session().OverPicture(), "");
    Zap(f.program->playbackParts(), -1);  // round to row 3, which the guide does not know
    f.backend.Advance(0);
    EXPECT_EQ(f.player().session().OverPicture(), "");
    Zap(f.program->playbackParts(), 1);
    f.backend.Advance(0);
    EXPECT_EQ(f.player().session().OverPicture(), "频道0-0 · 新闻联播");
}

}  // namespace
}  // namespace lumora

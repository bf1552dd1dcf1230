// The whole program on the headless backend, with streams that start, drop, come back or stay
// away: the player's status words follow the same session as on the desktop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menus/menus.h"
#include "platform/keys.h"
#include "tests/support/fixture.h"

namespace lumora::testing {
namespace {

using platform::kCtrlMask;
using platform::VK_DOWN;
using platform::VK_UP;
using platform::headless::HeadlessBackend;
using platform::headless::HeadlessEngine;

class StreamStatus : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(f.Start(), -1);
        HeadlessBackend::ClickControl(*f.main().lblCaption[0]);
    }
    lumora::SessionPlayer& player() { return f.player(); }
    HeadlessEngine& engine() { return f.engine(); }
    std::string Words() { return player().session().StatusLine(); }
    void PlayChannel(int k) {
        HeadlessBackend::ClickControl(*f.main().lblUrl[k]);
        f.backend.Advance(0);
    }

    ProgramFixture f{RowsWithCounts({3, 1})};
};

TEST_F(StreamStatus, ALiveHlsStreamThatDropsIsBroughtBack) {
    engine().server = HeadlessEngine::Server::Plays;
    engine().stream = HeadlessEngine::Stream::LiveHls;
    PlayChannel(1);
    EXPECT_EQ(Words(), "正在播放");
    engine().server = HeadlessEngine::Server::Refuses;
    engine().EndStream();
    f.backend.Advance(0);
    EXPECT_EQ(Words(), "正在重新连接");
    f.backend.Advance(1000);  // the first try is refused
    EXPECT_EQ(Words(), "正在重新连接");
    engine().server = HeadlessEngine::Server::Plays;
    f.backend.Advance(2000);
    EXPECT_EQ(Words(), "正在播放");
    EXPECT_EQ(engine().loads, (std::vector<std::string>{"http://127.0.0.1/0/1", "http://127.0.0.1/0/1",
                                                        "http://127.0.0.1/0/1"}));
}

// The cache runs dry and fills again by itself: buffering while it is dry, playing after, and no
// reconnect, no stop and no second load, however long it plays on; a stall that stays is a drop.
TEST_F(StreamStatus, AStallThatEndsByItselfPlaysOnAndOneThatStaysIsADrop) {
    engine().server = HeadlessEngine::Server::Plays;
    PlayChannel(0);
    ASSERT_EQ(Words(), "正在播放");
    engine().StallStream(true);
    f.backend.Advance(0);
    EXPECT_EQ(Words(), "正在缓冲 0%");
    f.backend.Advance(14000);
    engine().StallStream(false);
    f.backend.Advance(0);
    EXPECT_EQ(Words(), "正在播放");
    f.backend.Advance(120000);
    EXPECT_EQ(Words(), "正在播放");
    EXPECT_EQ(engine().loads.size(), 1u);
    EXPECT_EQ(engine().stopsAsked, 0);

    engine().StallStream(true);
    f.backend.Advance(15000);
    EXPECT_EQ(Words(), "正在重新连接");
    f.backend.Advance(2000);
    EXPECT_EQ(Words(), "正在播放");
    EXPECT_EQ(engine().loads.size(), 2u);
}

TEST_F(StreamStatus, AServerThatStaysAwayEndsInItsFailureAndAVideoThatEndedStaysStopped) {
    engine().server = HeadlessEngine::Server::Plays;
    PlayChannel(0);
    engine().server = HeadlessEngine::Server::Refuses;
    engine().EndStream();
    f.backend.Advance(30000);
    EXPECT_EQ(Words(), "无法连接");
    EXPECT_EQ(engine().loads.size(), 4u);

    engine().server = HeadlessEngine::Server::Plays;
    engine().stream = HeadlessEngine::Stream::Video;
    PlayChannel(2);
    engine().EndStream();
    f.backend.Advance(60000);
    EXPECT_EQ(Words(), "已停止");
    EXPECT_EQ(engine().loads.size(), 5u);
}

// The last picture of a channel never stays up as if it were the next one's: the picture is blanked
// when a channel is asked for (before its stream answers), when a stream drops and when it fails;
// a stream that plays on, stalls included, keeps its picture.
TEST_F(StreamStatus, ThePictureIsBlankedBetweenChannelsAndOnADropButNotWhilePlaying) {
    engine().server = HeadlessEngine::Server::Plays;
    PlayChannel(0);
    ASSERT_EQ(Words(), "正在播放");
    const int playing = engine().blankings;
    EXPECT_GE(playing, 1) << "the first channel was not blanked for";
    engine().StallStream(true);
    f.backend.Advance(5000);
    engine().StallStream(false);
    f.backend.Advance(60000);
    EXPECT_EQ(engine().blankings, playing) << "blanked while it played";

    // The next channel: blanked at the click, while its stream has not answered yet.
    engine().server = HeadlessEngine::Server::Silent;
    HeadlessBackend::ClickControl(*f.main().lblUrl[1]);
    EXPECT_EQ(engine().loads.back(), "http://127.0.0.1/0/1");
    EXPECT_EQ(engine().blankings, playing + 1) << "the old channel's picture stayed up for the new one";
    f.backend.Advance(15000);
    EXPECT_EQ(Words(), "连接超时");
    EXPECT_GT(engine().blankings, playing + 1) << "a failure kept a picture";

    engine().server = HeadlessEngine::Server::Plays;
    PlayChannel(2);
    ASSERT_EQ(Words(), "正在播放");
    const int before = engine().blankings;
    engine().server = HeadlessEngine::Server::Refuses;
    engine().EndStream();
    f.backend.Advance(0);
    EXPECT_EQ(Words(), "正在重新连接");
    EXPECT_GT(engine().blankings, before) << "a dropped stream's last picture stayed up";
}

TEST_F(StreamStatus, AStreamThatNeverAnswersTimesOutAndTheFloatingWindowShowsIt) {
    player().SetUiMode(platform::UiMode::None);
    PlayChannel(0);
    EXPECT_EQ(Words(), "正在连接…");
    f.backend.Advance(15000);
    EXPECT_EQ(Words(), "连接超时");
    EXPECT_EQ(player().session().OverPicture(), "连接超时");
    f.backend.Advance(4000);
    EXPECT_EQ(player().session().OverPicture(), "");
}

// The lines of a channel, moved through by hand with L and the player's menu; zapping and a new
// channel start at the first line.
TEST(ChannelLinesByHand, TheKeyAndTheMenuMoveOnAndWrapAndZappingStartsAtTheFirstLine) {
    std::vector<Row> rows = RowsWithCounts({3, 1});
    rows[0].address = "http://127.0.0.1/0/0^http://127.0.0.1/0/0b^http://127.0.0.1/0/0c";
    rows[2].kind = "F";
    ProgramFixture f(rows);
    ASSERT_EQ(f.Start(), -1);
    lumora::SessionPlayer& player = f.player();
    HeadlessEngine& engine = f.engine();
    engine.server = HeadlessEngine::Server::Plays;
    const auto open = [&f](int k) {
        HeadlessBackend::ClickControl(*f.main().lblUrl[k]);
        f.backend.Advance(0);
    };
    const auto press = [&f](std::int16_t key, std::int16_t shift = 0) {
        f.backend.PressKey(f.main().form, key, shift);
        f.backend.Advance(0);
    };
    const auto lineItemShown = [&f] {
        f.main().MediaPlayer->RaisePlayerMouseDown(platform::kRightButton, 0, 10, 10);
        return MenuItemNamed(f.program->menus, "mpLine").Visible();
    };
    HeadlessBackend::ClickControl(*f.main().lblCaption[0]);

    open(0);
    EXPECT_EQ(player.session().StatusLine(), "正在播放（线路 1/3）");
    EXPECT_TRUE(lineItemShown());
    press('L');
    EXPECT_EQ(engine.loads.back(), "http://127.0.0.1/0/0b");
    MenuItemNamed(f.program->menus, "mpLine").RaiseClick();
    f.backend.Advance(0);
    EXPECT_EQ(player.session().StatusLine(), "正在播放（线路 3/3）");
    press('L');
    EXPECT_EQ(engine.loads.back(), "http://127.0.0.1/0/0");
    EXPECT_EQ(player.session().LineNumber(), 1);

    press('L');  // on line 2 now; zapping away and back starts at line 1
    press(VK_DOWN, kCtrlMask);
    EXPECT_EQ(engine.loads.back(), "http://127.0.0.1/0/1");
    EXPECT_FALSE(lineItemShown()) << "a channel with one line has no line to switch to";
    press('L');
    EXPECT_EQ(engine.loads.back(), "http://127.0.0.1/0/1");
    press(VK_UP, kCtrlMask);
    EXPECT_EQ(engine.loads.back(), "http://127.0.0.1/0/0");
    EXPECT_EQ(player.session().LineNumber(), 1);

    // With a page in front, the key and the menu item leave the hidden player alone.
    open(2);
    const std::size_t loads = engine.loads.size();
    press('L');
    EXPECT_FALSE(lineItemShown());
    EXPECT_EQ(engine.loads.size(), loads);
}

// A channel whose first line is dead plays its second with no click.
TEST(ChannelLinesByHand, ADeadFirstLineGivesWayToTheSecond) {
    std::vector<Row> rows = RowsWithCounts({1, 1});
    rows[0].address = "http://127.0.0.1/dead^http://127.0.0.1/alive";
    ProgramFixture f(rows);
    ASSERT_EQ(f.Start(), -1);
    lumora::SessionPlayer& player = f.player();
    HeadlessEngine& engine = f.engine();
    engine.server = HeadlessEngine::Server::Plays;
    engine.servers["http://127.0.0.1/dead"] = HeadlessEngine::Server::Refuses;
    HeadlessBackend::ClickControl(*f.main().lblCaption[0]);
    HeadlessBackend::ClickControl(*f.main().lblUrl[0]);
    f.backend.Advance(0);
    EXPECT_EQ(engine.loads, (std::vector<std::string>{"http://127.0.0.1/dead", "http://127.0.0.1/alive"}));
    EXPECT_EQ(player.session().StatusLine(), "正在播放（线路 2/2）");
    EXPECT_EQ(player.Activity(), platform::PlayerActivity::Playing);
}

}  // namespace
}  // namespace lumora::testing

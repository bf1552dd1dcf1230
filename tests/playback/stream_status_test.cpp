// The whole program on the headless backend, with streams that start, drop, come back or stay
// away: the player's status words follow the same session as on the desktop.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/fixture.h"

namespace lumora::testing {
namespace {

using platform::headless::HeadlessBackend;
using platform::headless::HeadlessPlayer;

class StreamStatus : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(f.Start(), -1);
        HeadlessBackend::ClickControl(*f.main().lblCaption[0]);
    }
    HeadlessPlayer& player() { return f.player(); }
    std::string Words() { return player().session().StatusLine(); }
    void PlayChannel(int k) {
        HeadlessBackend::ClickControl(*f.main().lblUrl[k]);
        f.backend.Advance(0);
    }

    ProgramFixture f{RowsWithCounts({3, 1})};
};

TEST_F(StreamStatus, ALiveHlsStreamThatDropsIsBroughtBack) {
    player().server = HeadlessPlayer::Server::Plays;
    player().stream = HeadlessPlayer::Stream::LiveHls;
    PlayChannel(1);
    EXPECT_EQ(Words(), "正在播放");
    player().server = HeadlessPlayer::Server::Refuses;
    player().EndStream();
    f.backend.Advance(0);
    EXPECT_EQ(Words(), "正在重新连接");
    f.backend.Advance(1000);  // the first try is refused
    EXPECT_EQ(Words(), "正在重新连接");
    player().server = HeadlessPlayer::Server::Plays;
    f.backend.Advance(2000);
    EXPECT_EQ(Words(), "正在播放");
    EXPECT_EQ(player().loads, (std::vector<std::string>{"http://127.0.0.1/0/1", "http://127.0.0.1/0/1",
                                                        "http://127.0.0.1/0/1"}));
}

TEST_F(StreamStatus, AServerThatStaysAwayEndsInItsFailureAndAVideoThatEndedStaysStopped) {
    player().server = HeadlessPlayer::Server::Plays;
    PlayChannel(0);
    player().server = HeadlessPlayer::Server::Refuses;
    player().EndStream();
    f.backend.Advance(30000);
    EXPECT_EQ(Words(), "无法连接");
    EXPECT_EQ(player().loads.size(), 4u);

    player().server = HeadlessPlayer::Server::Plays;
    player().stream = HeadlessPlayer::Stream::Video;
    PlayChannel(2);
    player().EndStream();
    f.backend.Advance(60000);
    EXPECT_EQ(Words(), "已停止");
    EXPECT_EQ(player().loads.size(), 5u);
}

TEST_F(StreamStatus, AStreamThatNeverAnswersTimesOutAndTheFloatingWindowShowsIt) {
    player().SetUiMode("none");
    PlayChannel(0);
    EXPECT_EQ(Words(), "正在连接…");
    f.backend.Advance(15000);
    EXPECT_EQ(Words(), "连接超时");
    EXPECT_EQ(player().session().OverPicture(), "连接超时");
    f.backend.Advance(4000);
    EXPECT_EQ(player().session().OverPicture(), "");
}

}  // namespace
}  // namespace lumora::testing

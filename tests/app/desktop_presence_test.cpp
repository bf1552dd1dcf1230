/*
 * Checks what the program tells the desktop about itself. KeepScreenAwake is tested first as a
 * table. The fixture then drives channels whose row 2 is a page, using clicks, keys, the boss hot
 * key and the desktop's media requests. Most actions are followed by Advance(0) so queued work
 * runs before the test reads state. The assertions read the keep-awake flag, listing, activity,
 * title and volume that the backend's DesktopPresence holds, plus the engine's loads.
 */
#include "app/desktop_presence.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/program.h"
#include "platform/backend.h"
#include "platform/keys.h"
#include "tests/support/fixture.h"

namespace lumora {
namespace {

using platform::PlayerActivity;
using platform::headless::HeadlessBackend;
using platform::headless::HeadlessEngine;
using testing::ProgramFixture;
using testing::RowsWithCounts;

// Only the first case is awake, and each later case differs from it in exactly one input. This
// shows that every condition is needed on its own.
TEST(KeepScreenAwake, OnlyAPictureThatPlaysInFrontOfTheUser) {
    struct Case {
        PlayerActivity activity;
        bool video, inFront, shown, awake;
    };
    const std::vector<Case> cases = {
        {PlayerActivity::Playing, true, true, true, true},
        {PlayerActivity::Opening, true, true, true, false},   // connecting or buffering
        {PlayerActivity::Stopped, true, true, true, false},   // stopped, ended, failed
        {PlayerActivity::Playing, false, true, true, false},  // a radio channel
        {PlayerActivity::Playing, true, false, true, false},  // a web page in front
        {PlayerActivity::Playing, true, true, false, false},  // hidden by the boss key
    };
    for (const Case& c : cases) {
        // On failure the case is named by its activity number followed by the three flags as 0/1
        // digits.
        EXPECT_EQ(KeepScreenAwake({c.activity, c.video, c.inFront, c.shown}), c.awake)
            << static_cast<int>(c.activity) << c.video << c.inFront << c.shown;
    }
}

// Channel 0-2 is a page; the others play.
std::vector<testing::Row> Rows() {
    std::vector<testing::Row> rows = RowsWithCounts({4, 1});
    // Making row 2 a page means Open(2) puts a page in front instead of a stream.
    rows[2].kind = "F";
    rows[2].address = "http://127.0.0.1/page.htm";
    return rows;
}

class DesktopPresenceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(f.Start(), -1);
        HeadlessBackend::ClickControl(*f.main().lblCaption[0]);
        // The headless engine's server is set to Plays here; single steps switch it to Refuses
        // later.
        f.engine().server = HeadlessEngine::Server::Plays;
    }
    void Open(int k) {
        HeadlessBackend::ClickControl(*f.main().lblUrl[k]);
        // Advancing by zero lets the load and its reports land before the caller reads the result.
        f.backend.Advance(0);
    }
    void BossKey() {
        // Alt+1 acts as the boss key; the steps show a first press hiding the program and a second
        // showing it again.
        f.backend.PressHotKey(platform::MOD_ALT, platform::VK_1);
        f.backend.Advance(0);
    }
    std::string Title(int row) {
        return f.program->catalogue.ChannelCatalogue[static_cast<std::size_t>(row)].title;
    }
    const platform::DesktopPresence& Desk() { return f.backend.desktop; }

    ProgramFixture f{Rows()};
};

// The inhibition through a whole evening: exactly one while a picture plays, none otherwise,
// and the boss key hides the program from the desktop entirely.
TEST_F(DesktopPresenceTest, ScreenKeptAwakeOnlyWhileAVideoPlaysInSight) {
    // Before anything plays, the program is listed and does not keep the screen awake.
    ASSERT_TRUE(Desk().listed);
    EXPECT_FALSE(Desk().keepAwake);
    struct Step {
        const char* what;
        std::function<void()> act;
        bool awake, listed;
        PlayerActivity activity;
    };
    // The steps run in order and each depends on what the one before left. For example, "play
    // (space)" plays only because the previous step stopped.
    const std::vector<Step> steps = {
        {"play", [&] { Open(0); }, true, true, PlayerActivity::Playing},
        {"stop (space)",
         [&] {
             f.backend.PressKey(f.main().form, platform::VK_SPACE);
             f.backend.Advance(0);
         },
         false, true, PlayerActivity::Stopped},
        {"play (space)",
         [&] {
             f.backend.PressKey(f.main().form, platform::VK_SPACE);
             f.backend.Advance(0);
         },
         true, true, PlayerActivity::Playing},
        {"page", [&] { Open(2); }, false, true, PlayerActivity::Stopped},
        {"radio",
         [&] {
             // With no video the stream still reports Playing, but the screen is not kept awake.
             f.engine().streamHasVideo = false;
             Open(1);
         },
         false, true, PlayerActivity::Playing},
        {"video again",
         [&] {
             f.engine().streamHasVideo = true;
             Open(0);
         },
         true, true, PlayerActivity::Playing},
        {"boss key hides", [&] { BossKey(); }, false, false, PlayerActivity::Stopped},
        {"boss key shows", [&] { BossKey(); }, true, true, PlayerActivity::Playing},
        {"the stream fails",
         [&] {
             f.engine().server = HeadlessEngine::Server::Refuses;
             f.engine().EndStream();
             // 60000 ms runs well past the 30000 ms reconnect window, so any retries against the
             // refusing server are spent and the player ends Stopped.
             f.backend.Advance(60000);
         },
         false, true, PlayerActivity::Stopped},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(Desk().keepAwake, step.awake) << step.what;
        EXPECT_EQ(Desk().listed, step.listed) << step.what;
        EXPECT_EQ(Desk().activity, step.activity) << step.what;
    }
    // Each video start asked once: play, space, video again, after the boss key.
    EXPECT_EQ(f.backend.awakeRequests, 4);
}

TEST_F(DesktopPresenceTest, MediaControlsZapLikeTheKeysAndReportTheChannel) {
    Open(0);
    EXPECT_EQ(Desk().title, Title(0));
    f.backend.desktopRequests.next();
    // The desktop's next request only queues work; the load and the new title appear after the
    // advance.
    f.backend.Advance(0);
    EXPECT_EQ(f.engine().loads.back(), "http://127.0.0.1/0/1");
    EXPECT_EQ(Desk().title, Title(1));
    // Previous twice rounds the category past the first row to the last.
    f.backend.desktopRequests.previous();
    f.backend.desktopRequests.previous();
    f.backend.Advance(0);
    // From row 1, two steps back reach row 0 and then wrap to row 3, the last row of the category.
    EXPECT_EQ(f.engine().loads.back(), "http://127.0.0.1/0/3");
    EXPECT_EQ(Desk().title, Title(3));

    f.backend.desktopRequests.stop();
    // Stop needs no Advance: the activity is read right after the request.
    EXPECT_EQ(Desk().activity, PlayerActivity::Stopped);
    f.backend.desktopRequests.stop();  // stop when stopped stays stopped
    EXPECT_EQ(Desk().activity, PlayerActivity::Stopped);
    const std::size_t loadsWhenStopped = f.engine().loads.size();
    f.backend.desktopRequests.play();
    f.backend.Advance(0);
    EXPECT_EQ(Desk().activity, PlayerActivity::Playing);
    EXPECT_EQ(f.engine().loads.size(), loadsWhenStopped + 1) << "play when stopped starts the channel";
    f.backend.desktopRequests.play();  // play when playing does not start it again
    f.backend.Advance(0);
    EXPECT_EQ(Desk().activity, PlayerActivity::Playing);
    EXPECT_EQ(f.engine().loads.size(), loadsWhenStopped + 1) << "play when playing loaded the channel again";
    // playPause while playing stops playback.
    f.backend.desktopRequests.playPause();
    EXPECT_EQ(Desk().activity, PlayerActivity::Stopped);

    // 130 is clamped to 100, and both the player and the desktop report the clamped value.
    f.backend.desktopRequests.setVolume(130);
    EXPECT_EQ(f.player().Volume(), 100);
    EXPECT_EQ(Desk().volume, 100);
    f.backend.desktopRequests.setVolume(20);
    EXPECT_EQ(Desk().volume, 20);
}

TEST_F(DesktopPresenceTest, TheUnloadLeavesTheDesktop) {
    Open(0);
    ASSERT_TRUE(Desk().keepAwake);
    // Clicking lblMax ends the program by throwing ProgramEnded. The checks after it read the
    // desktop state left behind.
    EXPECT_THROW(HeadlessBackend::ClickControl(*f.main().lblMax), platform::ProgramEnded);
    EXPECT_FALSE(Desk().listed);
    EXPECT_FALSE(Desk().keepAwake);
    // The next handler is read as a bool: false means no handler is left registered.
    EXPECT_FALSE(f.backend.desktopRequests.next);
}

}  // namespace
}  // namespace lumora

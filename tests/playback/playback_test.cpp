/*
 * Checks what opening a channel label does on a Bench. The label click picks a catalogue row from
 * the category start, the label index and the page, and writes the row's title to lblMove. A row
 * of kind "M" brings the media player to the front and gives it the address, while kind "F" brings
 * the browser to the front and navigates it. The backend log records the exact order of these
 * control changes. Further tests cover the full-screen requests, events posted while a stream
 * starts, user actions passed up from the player engine, and the stop and play commands.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/playback/bench.h"

namespace lumora::testing {
namespace {

using platform::headless::HeadlessBackend;
using Log = std::vector<std::string>;

// Category 0 of the bench catalogue: one channel of each kind that matters.
std::vector<Row> MixedRows() {
    // Six channels in category 0 and a category-1 row after them. Only the exact kind "M" plays a
    // stream and "F" opens a page; "m", "M " with a trailing blank and an empty kind only set the
    // title.
    return {
        {"0", "", "甲", "http://h/a", "M"}, {"0", "", "乙", "http://h/b", "F"},
        {"0", "", "丙", "http://h/c", "m"}, {"0", "", "丁", "http://h/d", "M "},
        {"0", "", "戊", "http://h/e", "M"}, {"0", "", "己", "http://h/f", ""},
        {"1", "", "end", "", "F"},
    };
}
// Indexes of MixedRows channels; on page 0 of category 0, each index is also the index of the
// channel label that shows it.
constexpr int kStreamA = 0, kPageB = 1, kLowerM = 2, kMBlank = 3, kStreamE = 4;

// Raises only the label's Click event.
void Open(Bench& b, int label) {
    b.m.lblUrl[label]->RaiseClick();
}

// The row is the category start plus the label plus 21 per page, summed in 16 bits: 100 + 20 + 42
// = 162, and 979 + 21 = 1000, while 980 + 21 = 1001 is already past the table. 21 × 3121 wraps to
// 5, giving 105; 100 + 20 + 32760 = 32880 wraps negative.
TEST(OpenChannel, RowIsStartPlusLabelPlusTwentyOnePerPage) {
    const struct {
        std::int16_t start, page;
        int label;
        int row;  // -1: no row, nothing happens
    } cases[] = {
        {100, 2, 20, 162},   {0, 0, 0, 0}, {979, 1, 0, 1000}, {980, 1, 0, -1},  // 1001: beyond the table
        {100, 3121, 0, 105},  // 21 x 3121 = 65541: the 16-bit sum wraps into the table
        {100, 1560, 20, -1},  // 32880 wraps to a negative row
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(std::to_string(tc.start) + " + " + std::to_string(tc.label) + " + 21 x " +
                     std::to_string(tc.page));
        Bench b;
        for (int r = 0; r < kCatalogueRows; ++r) {
            b.program.catalogue.ChannelCatalogue[static_cast<std::size_t>(r)] = {
                "2", "", "r" + std::to_string(r), "http://h/" + std::to_string(r), "M"};
        }
        b.program.catalogue.CategoryStart[2] = tc.start;
        b.program.browse.currentCategory = 2;
        b.program.browse.currentPage = tc.page;
        // Kept to show that an out-of-range row leaves the title alone.
        const std::string title = b.m.lblMove->Caption();
        const std::size_t mark = b.backend.log.size();

        Open(b, tc.label);
        // Without a row nothing at all is changed, not even the title.
        if (tc.row < 0) {
            EXPECT_EQ(b.m.lblMove->Caption(), title);
            EXPECT_EQ(b.LogSince(mark), Log{});
        } else {
            EXPECT_EQ(b.m.lblMove->Caption(), "Lumora  r" + std::to_string(tc.row));
            EXPECT_EQ(b.player().URL(), "http://h/" + std::to_string(tc.row));
        }
    }
}

// The second press of a double-click is DblClick, which no channel label handles: a stream or a
// page opens once, and the pressed label is back in its place.
TEST(OpenChannel, DoubleClickOpensTheChannelOnce) {
    // A stream is checked in the engine's URL history and a page in the browser's history; each
    // must hold the address once.
    for (int label : {kStreamA, kPageB}) {
        SCOPED_TRACE("label " + std::to_string(label));
        Bench b(MixedRows());
        HeadlessBackend::ClickControl(*b.m.lblCaption[0]);
        const platform::Label& channel = *b.m.lblUrl[label];
        const auto place = std::pair(channel.Left(), channel.Top());

        HeadlessBackend::DoubleClickControl(*b.m.lblUrl[label]);
        const auto& pages = b.browser().history;
        if (label == kStreamA) {
            EXPECT_EQ(b.engine().urlHistory, std::vector<std::string>{"http://h/a"});
        } else {
            EXPECT_EQ(std::count(pages.begin(), pages.end(), "http://h/b"), 1);
        }
        EXPECT_EQ(std::pair(channel.Left(), channel.Top()), place);
    }
}

// One opening step: the labels opened first to reach a starting state, the label then opened, and
// the exact log entries its click produces.
struct Transition {
    const char* name;
    std::vector<int> before;  // labels clicked first
    int label;
    Log log;  // what the click changes, in order
};

// Opening a stream blanks the browser, hides it, enables lblFull, shows the player and only then
// assigns the URL. Opening a page first clears the player's URL and hides the player, then
// disables lblFull, shows the browser and navigates last. From the start state only the title, the
// URL and the navigation are logged, so the page is already in front there and no visibility
// changes.
TEST(OpenChannel, StepsRunInOrderFromEveryState) {
    const Log toStreamA = {"lblMove.Caption=Lumora  甲", "browser.navigate=",     "IE.Visible=0",
                           "lblFull.Enabled=1",          "MediaPlayer.Visible=1", "player.URL=http://h/a"};
    const std::vector<Transition> cases = {
        {"start to stream", {}, kStreamA, toStreamA},
        {"page to stream", {kStreamA, kPageB}, kStreamA, toStreamA},
        {"stream to page",
         {kStreamA},
         kPageB,
         {"lblMove.Caption=Lumora  乙", "player.URL=", "MediaPlayer.Visible=0", "lblFull.Enabled=0",
          "IE.Visible=1", "browser.navigate=http://h/b"}},
        {"start to page",
         {},
         kPageB,
         {"lblMove.Caption=Lumora  乙", "player.URL=", "browser.navigate=http://h/b"}},
        // The playing channel again: the browser is blanked and the stream assigned again.
        {"same stream again", {kStreamA}, kStreamA, {"browser.navigate=", "player.URL=http://h/a"}},
        {"stream to stream",
         {kStreamA},
         kStreamE,
         {"lblMove.Caption=Lumora  戊", "browser.navigate=", "player.URL=http://h/e"}},
        {"kind m: title only", {kStreamA}, kLowerM, {"lblMove.Caption=Lumora  丙"}},
        {"kind M and a blank: title only", {kPageB}, kMBlank, {"lblMove.Caption=Lumora  丁"}},
        {"empty kind: title only", {}, 5, {"lblMove.Caption=Lumora  己"}},
    };
    for (const Transition& tc : cases) {
        SCOPED_TRACE(tc.name);
        Bench b(MixedRows());
        HeadlessBackend::ClickControl(*b.m.lblCaption[0]);
        for (int label : tc.before) Open(b, label);
        const std::size_t mark = b.backend.log.size();
        Open(b, tc.label);
        EXPECT_EQ(b.LogSince(mark), tc.log);
    }
}

// After each opening exactly one of player and browser is visible, and lblFull is enabled with the
// player. The player's URL is empty exactly while a page is shown. A title-only kind leaves
// whichever control was in front.
TEST(OpenChannel, FullScreenLabelIsEnabledExactlyWhileThePlayerIsInFront) {
    Bench b(MixedRows());
    HeadlessBackend::ClickControl(*b.m.lblCaption[0]);
    EXPECT_FALSE(b.m.lblFull->Enabled());
    for (int label : {kStreamA, kPageB, kLowerM, kStreamE, kMBlank, kPageB, kLowerM, kStreamA}) {
        SCOPED_TRACE("after label " + std::to_string(label));
        Open(b, label);
        const bool stream = b.m.MediaPlayer->Visible();
        EXPECT_NE(stream, b.m.IE->Visible());
        EXPECT_EQ(b.m.lblFull->Enabled(), stream);
        EXPECT_EQ(b.player().URL().empty(), !stream);

        const std::size_t mark = b.backend.log.size();
        // With the player in front, lblFull sends one full-screen request; with a page in front it
        // sends nothing.
        HeadlessBackend::ClickControl(*b.m.lblFull);
        EXPECT_EQ(b.player().FullScreen(), stream);
        EXPECT_EQ(b.LogSince(mark), stream ? Log{"player.fullScreen=1"} : Log{});
        // Leaves full screen, so each round starts from a window that is not full screen.
        b.engine().UserPressesEscape();
    }
}

// The @SITE@ prefix is replaced by links.siteBase for a stream address as well as for a page
// address.
TEST(OpenChannel, SiteAddressesAreResolvedBeforeTheyReachTheControls) {
    Bench b({{"0", "", "clip", "@SITE@/media/clip.mp4", "M"},
             {"0", "", "game", "@SITE@/games/x.html", "F"},
             {"1", "", "end", "", "F"}});
    b.program.links.siteBase = "file:///opt/lumora/site";
    HeadlessBackend::ClickControl(*b.m.lblCaption[0]);
    Open(b, 0);
    EXPECT_EQ(b.player().URL(), "file:///opt/lumora/site/media/clip.mp4");
    Open(b, 1);
    EXPECT_EQ(b.browser().history.back(), "file:///opt/lumora/site/games/x.html");
}

// A channel with several lines reaches the player whole, each line resolved, and plays its
// first; a page's address is never cut.
TEST(OpenChannel, EveryLineOfAChannelReachesThePlayerWhichPlaysTheFirst) {
    // In a stream address, '^' separates the lines and each line gets @SITE@ resolved. The
    // session's first line keeps its '|' part, and LineCount counts the three lines. A page
    // address keeps its '^' unsplit.
    Bench b({{"0", "", "lines", "http://h/a|Referer=r^@SITE@/media/b.mp4^@SITE@/media/c.mp4", "M"},
             {"0", "", "one", "http://h/a#x|User-Agent=u", "M"},
             {"0", "", "page", "http://h/p?a=1^2", "F"},
             {"1", "", "end", "", "F"}});
    b.program.links.siteBase = "file:///opt/lumora/site";
    HeadlessBackend::ClickControl(*b.m.lblCaption[0]);
    Open(b, 0);
    EXPECT_EQ(b.player().URL(),
              "http://h/a|Referer=r^file:///opt/lumora/site/media/b.mp4^file:///opt/lumora/site/media/c.mp4");
    EXPECT_EQ(b.player().session().Address(), "http://h/a|Referer=r");
    EXPECT_EQ(b.player().session().LineCount(), 3);
    Open(b, 1);
    EXPECT_EQ(b.player().URL(), "http://h/a#x|User-Agent=u");
    EXPECT_EQ(b.player().session().LineCount(), 1);
    Open(b, 2);
    EXPECT_EQ(b.browser().history.back(), "http://h/p?a=1^2");
}

// postedDuringPlay true posts the inner click from the engine's URL hook, at the moment the outer
// stream's address is set; false posts it before the outer click begins.
struct NestedCase {
    const char* name;
    bool postedDuringPlay;  // false: already queued before the outer click
    int inner;
    Log log;
};

// The inner label's whole log must sit between the outer click's log and "outer returned". Opening
// a stream therefore runs all pending events, including one posted while the URL was being set,
// before the click returns, and leaves none queued.
TEST(PlayStream, QueuedClickRunsCompletelyInsideTheOuterOne) {
    const Log outer = {"lblMove.Caption=Lumora  甲", "browser.navigate=",     "IE.Visible=0",
                       "lblFull.Enabled=1",          "MediaPlayer.Visible=1", "player.URL=http://h/a"};
    const auto then = [&outer](Log inner) {
        Log all = outer;
        all.insert(all.end(), inner.begin(), inner.end());
        all.push_back("outer returned");
        return all;
    };
    const std::vector<NestedCase> cases = {
        {"stream queued before", false, kStreamE,
         then({"lblMove.Caption=Lumora  戊", "browser.navigate=", "player.URL=http://h/e"})},
        {"page posted while the stream starts", true, kPageB,
         then({"lblMove.Caption=Lumora  乙", "player.URL=", "MediaPlayer.Visible=0", "lblFull.Enabled=0",
               "IE.Visible=1", "browser.navigate=http://h/b"})},
    };
    for (const NestedCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        Bench b(MixedRows());
        HeadlessBackend::ClickControl(*b.m.lblCaption[0]);
        // Posting, rather than calling Open, puts the inner click on the backend queue, so only
        // the outer click's own event handling can run it.
        const auto clickInner = [&b, &tc] { b.backend.Post([&b, &tc] { Open(b, tc.inner); }); };
        if (tc.postedDuringPlay) {
            b.engine().onSetURL = [&clickInner](const std::string& url) {
                if (url == "http://h/a") clickInner();
            };
        } else {
            clickInner();
        }
        const std::size_t mark = b.backend.log.size();
        Open(b, kStreamA);
        b.backend.log.push_back("outer returned");
        EXPECT_EQ(b.LogSince(mark), tc.log);
        EXPECT_EQ(b.backend.Pending(), 0u);
        EXPECT_EQ(b.m.lblFull->Enabled(), b.m.MediaPlayer->Visible());
    }
}

// Unlike opening a stream, opening a page runs no pending event: the posted one is still queued
// and has not run.
TEST(ShowWebPage, LeavesNoEventRun) {
    Bench b(MixedRows());
    HeadlessBackend::ClickControl(*b.m.lblCaption[0]);
    bool ran = false;
    b.backend.Post([&ran] { ran = true; });
    Open(b, kPageB);
    EXPECT_FALSE(ran);
    EXPECT_EQ(b.backend.Pending(), 1u);
}

// lblFull always asks for full screen, even when already in it, while ToggleFullScreen asks for
// the opposite of the current state. A refused request leaves the player out of full screen, and
// the request itself is the only log entry.
TEST(FullScreen, RequestsReachThePlayerAndFailuresStaySilent) {
    const struct {
        const char* name;
        bool initially, fails;
        void (*request)(FrmMain&);
        const char* asked;
        bool after;
    } cases[] = {
        {"lblFull", false, false, LblFullClick, "player.fullScreen=1", true},
        {"lblFull while in full screen", true, false, LblFullClick, "player.fullScreen=1", true},
        {"lblFull refused", false, true, LblFullClick, "player.fullScreen=1", false},
        {"toggle on", false, false, ToggleFullScreen, "player.fullScreen=1", true},
        {"toggle off", true, false, ToggleFullScreen, "player.fullScreen=0", false},
        {"toggle refused", false, true, ToggleFullScreen, "player.fullScreen=1", false},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        Bench b(MixedRows());
        HeadlessBackend::ClickControl(*b.m.lblCaption[0]);
        Open(b, kStreamA);
        b.player().SetFullScreen(tc.initially);
        b.engine().failFullScreen = tc.fails;
        const std::size_t mark = b.backend.log.size();
        tc.request(b.m);
        EXPECT_EQ(b.player().FullScreen(), tc.after);
        // The log holds every change made to a control: a refusal changes nothing else.
        EXPECT_EQ(b.LogSince(mark), Log{tc.asked});
    }
}

// After a stream and then a page, ToggleFullScreen still addresses the hidden player, and the page
// stays in front.
TEST(FullScreen, ToggleAddressesTheHiddenPlayerBehindAPage) {
    Bench b(MixedRows());
    HeadlessBackend::ClickControl(*b.m.lblCaption[0]);
    Open(b, kStreamA);
    Open(b, kPageB);
    ASSERT_FALSE(b.m.MediaPlayer->Visible());
    const std::size_t mark = b.backend.log.size();
    // The player refuses (it has no picture to show while the page is in front); nothing else moves.
    ToggleFullScreen(b.program.main());
    EXPECT_EQ(b.LogSince(mark), Log{"player.fullScreen=1"});
    EXPECT_FALSE(b.player().FullScreen());
    EXPECT_TRUE(b.m.IE->Visible());
    EXPECT_FALSE(b.m.MediaPlayer->Visible());
}

// What the user does in the player's own controls goes up from the engine, and the player decides
// what it does: a double-click is the full-screen request, the bar's slider and mute change the
// player's settings without being a request of the system's, its stop is the system's stop.
void DoubleClick(platform::headless::HeadlessEngine& e) {
    e.UserDoubleClicksPicture();
}
void SlideTo130(platform::headless::HeadlessEngine& e) {
    e.UserMovesVolume(130);
}
void Mute(platform::headless::HeadlessEngine& e) {
    e.UserClicksMute(true);
}
void BarStop(platform::headless::HeadlessEngine& e) {
    e.UserClicksStop();
}
void RightPress(platform::headless::HeadlessEngine& e) {
    e.UserPressesPicture(platform::kRightButton);
}

// Starting from volume 50 without mute: a double-click toggles full screen through a logged
// request, and the slider's 130 ends as 100 in both the player and the engine. Mute is set without
// any log entry, the bar's stop is logged as the player's stop and ends playback, and a right
// press opens the mpMedia popup.
TEST(PlayerMouse, WhatTheUserDoesInTheEngineIsDecidedByThePlayer) {
    struct After {
        bool fullScreen;
        int volume;
        bool muted, playing;
    };
    const struct {
        const char* name;
        bool fullScreenBefore;
        void (*act)(platform::headless::HeadlessEngine&);
        Log log;
        After after;
    } cases[] = {
        {"double-click", false, DoubleClick, {"player.fullScreen=1"}, {true, 50, false, true}},
        {"double-click in full screen", true, DoubleClick, {"player.fullScreen=0"}, {false, 50, false, true}},
        {"the bar's slider", false, SlideTo130, {}, {false, 100, false, true}},
        {"the bar's mute", false, Mute, {}, {false, 50, true, true}},
        {"the bar's stop", false, BarStop, {"player.stop"}, {false, 50, false, false}},
        {"a right press on the picture", false, RightPress, {"popup mpMedia"}, {false, 50, false, true}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        Bench b(MixedRows());
        HeadlessBackend::ClickControl(*b.m.lblCaption[0]);
        Open(b, kStreamA);
        b.player().SetFullScreen(tc.fullScreenBefore);
        const std::size_t mark = b.backend.log.size();
        tc.act(b.engine());
        EXPECT_EQ(b.LogSince(mark), tc.log);
        EXPECT_EQ(b.player().FullScreen(), tc.after.fullScreen);
        EXPECT_EQ(b.player().Volume(), tc.after.volume);
        EXPECT_EQ(b.engine().volume, tc.after.volume) << "the engine plays at the player's volume";
        EXPECT_EQ(b.player().Muted(), tc.after.muted);
        EXPECT_EQ(b.engine().muted, tc.after.muted);
        EXPECT_EQ(b.engine().playing, tc.after.playing);
    }
}

// Each command logs only its own player action, and stopping keeps the URL, so play resumes the
// same stream.
TEST(PlayerCommands, StopAndPlayTouchOnlyThePlayback) {
    Bench b(MixedRows());
    HeadlessBackend::ClickControl(*b.m.lblCaption[0]);
    Open(b, kStreamA);
    std::size_t mark = b.backend.log.size();
    StopCommand(b.program.main());
    EXPECT_EQ(b.LogSince(mark), Log{"player.stop"});
    EXPECT_FALSE(b.engine().playing);
    mark = b.backend.log.size();
    PlayCommand(b.program.main());
    EXPECT_EQ(b.LogSince(mark), Log{"player.play"});
    EXPECT_TRUE(b.engine().playing);
    EXPECT_EQ(b.player().URL(), "http://h/a");
}

}  // namespace
}  // namespace lumora::testing

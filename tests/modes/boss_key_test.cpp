// The boss key on the headless backend: which messages it takes, what it hides and mutes,
// and that every message still reaches the window's own procedure.
#include "window/boss_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/backend.h"
#include "platform/form.h"
#include "tests/support/fixture.h"

namespace lumora {
namespace {

using platform::MOD_ALT;
using platform::MOD_CONTROL;
using platform::MOD_SHIFT;
using platform::VK_1;
using platform::WM_HOTKEY;
using testing::ProgramFixture;
using testing::RowsWithCounts;

// Keypad 1 has a key code of its own, distinct from the top-row 1, so the Alt+keypad 1 row shows
// that the handler compares the key itself and not only the modifier.
constexpr std::uint32_t VK_NUMPAD1 = 0x61;
// A key-down message carrying the very wParam and lParam of the boss key shows that the message
// number, not the packed values alone, decides whether anything toggles.
constexpr std::uint32_t WM_KEYDOWN = 0x100;
// A value that only the recorder returns: when SendMessage hands it back, the result came from the
// window's own procedure, so the program's hook passed the message on and returned what it got.
constexpr std::int32_t kPassedOnResult = 0x5A5A;

// Packs a hot key's lParam with the virtual key in the high word and the modifiers in the low
// word; keypad 1 with no modifiers gives 0x61 << 16, that is 0x00610000.
std::int32_t HotKeyLParam(std::uint32_t key, std::uint32_t modifiers) {
    return static_cast<std::int32_t>((key << 16) | modifiers);
}

struct Message {
    std::uint32_t msg;
    std::int32_t wParam, lParam;
    friend bool operator==(const Message&, const Message&) = default;
};

// A started program whose window's own procedure is a recorder, so passing on can be seen.
class BossKeyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(fx.Start(), -1);
        // A freshly started program plays at 50 (see the table test), so a restore to 70 shows
        // that the saved value came back and not a default.
        fx.player().SetVolume(70);
        // Installed after Start: whatever the program's window hook passes on lands in passedOn,
        // and kPassedOnResult is what SendMessage then returns.
        form().DefaultProcedure = [this](platform::Form&, std::uint32_t msg, std::int32_t w, std::int32_t l) {
            passedOn.push_back({msg, w, l});
            return kPassedOnResult;
        };
        // Clearing here leaves in each expected log only what the test's own steps write.
        fx.backend.log.clear();
    }

    platform::Form& form() { return fx.main().form; }
    void PressAlt1() { fx.backend.PressHotKey(MOD_ALT, VK_1); }

    ProgramFixture fx{RowsWithCounts({3})};
    std::vector<Message> passedOn;
};

// Each row starts its own program, because a toggling row leaves the window hidden and muted. No
// SetVolume happens here, so the volume stays at the started 50 unless the row toggles.
TEST(BossKeyMessages, OnlyTheBossKeyTogglesAndEveryMessageIsPassedOn) {
    struct Row {
        const char* what;
        Message message;
        bool toggles;
    };
    // Only the first row carries id 1 with exactly Alt and the top-row 1; every other row changes
    // one of these, or the message number, or is an unrelated message.
    const Row rows[] = {
        {"Alt+1", {WM_HOTKEY, 1, HotKeyLParam(VK_1, MOD_ALT)}, true},
        {"another hot key id", {WM_HOTKEY, 2, HotKeyLParam(VK_1, MOD_ALT)}, false},
        {"Ctrl+Alt+1", {WM_HOTKEY, 1, HotKeyLParam(VK_1, MOD_ALT | MOD_CONTROL)}, false},
        {"Alt+Shift+1", {WM_HOTKEY, 1, HotKeyLParam(VK_1, MOD_ALT | MOD_SHIFT)}, false},
        {"Alt+keypad 1", {WM_HOTKEY, 1, HotKeyLParam(VK_NUMPAD1, MOD_ALT)}, false},
        {"1 alone", {WM_HOTKEY, 1, HotKeyLParam(VK_1, 0)}, false},
        {"a key message with the same values", {WM_KEYDOWN, 1, HotKeyLParam(VK_1, MOD_ALT)}, false},
        {"the caption drag", {platform::WM_NCLBUTTONDOWN, platform::HTCAPTION, 0}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ProgramFixture fx(RowsWithCounts({3}));
        ASSERT_EQ(fx.Start(), -1);
        platform::Form& form = fx.main().form;
        std::vector<Message> passedOn;
        form.DefaultProcedure = [&](platform::Form&, std::uint32_t msg, std::int32_t w, std::int32_t l) {
            passedOn.push_back({msg, w, l});
            return kPassedOnResult;
        };

        const Message& m = row.message;
        // Even the toggling message returns the recorder's value, and passedOn holds exactly that
        // one message unchanged, so the handler passes each message on once.
        EXPECT_EQ(form.SendMessage(m.msg, m.wParam, m.lParam), kPassedOnResult);
        EXPECT_EQ(passedOn, std::vector<Message>{m});
        EXPECT_EQ(form.Visible(), !row.toggles);
        EXPECT_EQ(fx.player().Volume(), row.toggles ? 0 : 50);
        EXPECT_EQ(fx.browser().AudioMuted(), row.toggles);
    }
}

TEST_F(BossKeyTest, HidesLeavingFullScreenAndMutesThenShowsWithTheVolumeBack) {
    fx.player().SetURL("http://127.0.0.1/0/1");
    fx.main().MediaPlayer->SetVisible(true);
    ASSERT_TRUE(fx.player().SetFullScreen(true));
    fx.backend.log.clear();

    // Full screen is left first, before the window is hidden, and the volume goes to 0 only after
    // the window is gone; the saved 70 is the value SetUp set.
    PressAlt1();
    EXPECT_EQ(fx.backend.log,
              (std::vector<std::string>{"player.fullScreen=0", "player.stayOnLine", "frmMain.Visible=0",
                                        "player.volume=0", "browser.audioMuted=1"}));
    EXPECT_EQ(fx.program->bossKey.savedVolume, 70);
    // Muted, not stopped: the stream goes on.
    EXPECT_TRUE(fx.engine().playing);
    EXPECT_EQ(fx.player().URL(), "http://127.0.0.1/0/1");

    fx.backend.log.clear();
    // The second press shows the window and restores the volume and then the browser's mute, but
    // it does not go back to full screen. Both presses reached the recorder, hence two messages.
    PressAlt1();
    EXPECT_EQ(fx.backend.log,
              (std::vector<std::string>{"frmMain.Visible=1", "player.volume=70", "browser.audioMuted=0"}));
    EXPECT_FALSE(fx.player().FullScreen());
    EXPECT_EQ(passedOn.size(), 2u);
}

TEST_F(BossKeyTest, WithoutFullScreenTheKeyLeavesFullScreenAlone) {
    // No player.fullScreen=0 entry appears here, yet the player.stayOnLine step is logged all the
    // same.
    PressAlt1();
    EXPECT_EQ(fx.backend.log, (std::vector<std::string>{"player.stayOnLine", "frmMain.Visible=0",
                                                        "player.volume=0", "browser.audioMuted=1"}));
}

TEST_F(BossKeyTest, ThePageRunsOnSilentAndGetsItsOwnMuteBack) {
    struct Row {
        const char* what;
        bool mutedBefore;
    };
    // Both rows share one program; the first row ends with the window shown again, so the second
    // row starts from the same visible state.
    const Row rows[] = {{"a page with its sound on", false}, {"a page muted before the key", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fx.browser().SetAudioMuted(row.mutedBefore);
        fx.browser().Navigate("http://127.0.0.1/game.htm");
        const std::size_t pagesBefore = fx.browser().history.size();

        PressAlt1();
        EXPECT_FALSE(form().Visible());
        EXPECT_TRUE(fx.browser().AudioMuted());
        // Muted, not left: the page is neither reloaded nor replaced.
        EXPECT_EQ(fx.browser().history.size(), pagesBefore);

        PressAlt1();
        EXPECT_TRUE(form().Visible());
        // The show puts back the mute the page had before the hide, so a page that was already
        // muted stays muted.
        EXPECT_EQ(fx.browser().AudioMuted(), row.mutedBefore);
        EXPECT_EQ(fx.browser().history.size(), pagesBefore);
    }
}

// The first hide and show restore 70. After the user sets 35, the next hide saves 35, so the final
// show brings back 35, not the earlier 70.
TEST_F(BossKeyTest, EachHideSavesTheVolumeOfThatMoment) {
    PressAlt1();
    PressAlt1();
    fx.player().SetVolume(35);
    PressAlt1();
    EXPECT_EQ(fx.player().Volume(), 0);
    PressAlt1();
    EXPECT_EQ(fx.player().Volume(), 35);
}

TEST_F(BossKeyTest, AMinimisedWindowCountsAsVisibleAndIsHidden) {
    // Minimised by the window system; the key still treats the window as shown, hides it and saves
    // 70.
    form().StateChangedByWindowSystem(platform::WindowState::Minimised);
    PressAlt1();
    EXPECT_FALSE(form().Visible());
    EXPECT_EQ(fx.player().Volume(), 0);
    PressAlt1();
    EXPECT_TRUE(form().Visible());
    EXPECT_EQ(fx.player().Volume(), 70);
}

TEST_F(BossKeyTest, UnloadingReleasesTheKeyAndRestoresTheWindowProcedure) {
    // Calling an empty std::function throws std::bad_function_call, which EXPECT_THROW would
    // report as the wrong exception.
    ASSERT_TRUE(form().Unload);
    EXPECT_THROW(form().Unload(), platform::ProgramEnded);

    EXPECT_EQ(fx.backend.hotKeys.count(1), 0u);
    EXPECT_NE(std::find(fx.backend.log.begin(), fx.backend.log.end(), "hotkey.unregister 1"),
              fx.backend.log.end());
    // With our procedure gone the message reaches the window's own procedure untouched.
    const Message alt1{WM_HOTKEY, 1, HotKeyLParam(VK_1, MOD_ALT)};
    // With the hook gone, Alt+1 goes straight to the recorder, so the window stays shown and the
    // volume stays at 70.
    EXPECT_EQ(form().SendMessage(alt1.msg, alt1.wParam, alt1.lParam), kPassedOnResult);
    EXPECT_EQ(passedOn, std::vector<Message>{alt1});
    EXPECT_TRUE(form().Visible());
    EXPECT_EQ(fx.player().Volume(), 70);
}

// The backend refuses the hot key. Start still succeeds and the window is shown, yet nothing is
// registered and no message box appears.
TEST(BossKeyTaken, AProgramThatCannotTakeTheKeyStartsAndRunsWithoutIt) {
    ProgramFixture fx(RowsWithCounts({3}));
    fx.backend.failHotKey = true;
    ASSERT_EQ(fx.Start(), -1);
    EXPECT_TRUE(fx.main().form.Visible());
    EXPECT_TRUE(fx.backend.hotKeys.empty());
    EXPECT_TRUE(fx.backend.messageBoxes.empty());
}

// A later start of the program brings the window back the way the key's next press would.
TEST_F(BossKeyTest, ALaterStartShowsTheHiddenWindowWithItsSoundAndTheStreamGoesOn) {
    // A stream is showing and the page's sound is on, so the restore after the later start has a
    // volume and a mute to undo.
    fx.player().SetURL("http://127.0.0.1/0/1");
    fx.main().MediaPlayer->SetVisible(true);
    fx.browser().SetAudioMuted(false);
    PressAlt1();
    ASSERT_FALSE(form().Visible());
    fx.backend.log.clear();

    // The later start restores as a second press would: the same three entries in the same order,
    // with the stream untouched. The start-again message reaches the recorder last.
    ASSERT_TRUE(fx.backend.StartAgain());
    EXPECT_EQ(fx.backend.log,
              (std::vector<std::string>{"frmMain.Visible=1", "player.volume=70", "browser.audioMuted=0"}));
    EXPECT_TRUE(fx.engine().playing);
    EXPECT_EQ(fx.player().URL(), "http://127.0.0.1/0/1");
    EXPECT_EQ(passedOn.back(), (Message{platform::WM_STARTEDAGAIN, 0, 0}));

    // The key goes on from there: its next press hides the window again.
    PressAlt1();
    // The key's state followed the later start's show, so this press hides instead of showing
    // again.
    EXPECT_FALSE(form().Visible());
    EXPECT_EQ(fx.player().Volume(), 0);
}

TEST_F(BossKeyTest, ALaterStartRestoresAMinimisedWindowAndLeavesAShownOneAsItIs) {
    ASSERT_TRUE(fx.backend.StartAgain());
    EXPECT_TRUE(fx.backend.log.empty());
    EXPECT_TRUE(form().Visible());

    form().StateChangedByWindowSystem(platform::WindowState::Minimised);
    fx.backend.log.clear();
    // The minimised window comes back to Normal. Nothing was muted, so the volume and the page's
    // sound stay as they were, and each StartAgain delivered one message to the recorder.
    ASSERT_TRUE(fx.backend.StartAgain());
    EXPECT_EQ(form().State(), platform::WindowState::Normal);
    EXPECT_EQ(fx.player().Volume(), 70);  // no mute to undo
    EXPECT_FALSE(fx.browser().AudioMuted());
    EXPECT_EQ(passedOn.size(), 2u);
}

}  // namespace
}  // namespace lumora

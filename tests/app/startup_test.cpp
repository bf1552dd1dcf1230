// Start-up, the load steps and their failures, and the unload step, on the headless backend.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <new>
#include <stdexcept>

#include "catalogue/user_catalogue.h"
#include "platform/form.h"
#include "tests/support/fixture.h"

namespace lumora {
namespace {

using testing::ProgramFixture;
using testing::RowsWithCounts;

bool Logged(const ProgramFixture& f, const std::string& entry) {
    return std::find(f.backend.log.begin(), f.backend.log.end(), entry) != f.backend.log.end();
}

// Opens the file in binary mode so that "\r\n" line ends reach it unchanged, and truncates any
// earlier contents. The stream is a temporary, so it is flushed and closed by the end of the
// statement and the file is complete before the next line reads it.
void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// Returns the position of the first log entry that starts with prefix, or -1 when none does.
// rfind(prefix, 0) can only match at position 0, so comparing it with 0 is a prefix test. Ordering
// tests must assert every index is at least 0 first, because a missing entry's -1 would pass any
// EXPECT_LT.
std::ptrdiff_t IndexOf(const ProgramFixture& f, const std::string& prefix) {
    const auto& log = f.backend.log;
    auto it =
        std::find_if(log.begin(), log.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    return it == log.end() ? -1 : it - log.begin();
}

// Start returns -1 while the program is still running and an exit status once it has ended, as the
// handed-over and failure tests below show.
TEST(Startup, NormalStartShowsTheWindowWithTheNotificationPage) {
    ProgramFixture f(RowsWithCounts({3, 2}));
    ASSERT_EQ(f.Start(), -1);
    FrmMain& m = f.main();

    EXPECT_TRUE(m.form.Visible());
    EXPECT_EQ(m.form.Caption(), "Lumora");
    EXPECT_EQ(m.form.Width(), 8985);
    EXPECT_EQ(m.form.Height(), 7215);
    ASSERT_EQ(f.browser().history.size(), 1u);
    EXPECT_EQ(f.browser().history[0], f.program->links.NoticePageUrl);
    EXPECT_TRUE(m.IE->Visible());
    EXPECT_FALSE(m.MediaPlayer->Visible());
    EXPECT_TRUE(f.player().URL().empty());
    for (auto* label : m.lblUrl) EXPECT_FALSE(label->Visible());
    EXPECT_FALSE(m.cmdUp->Enabled());
    EXPECT_FALSE(m.cmdNext->Enabled());
    EXPECT_FALSE(m.lblFull->Enabled());
    // Comparing two calls on the fixture's own window keeps this check true whatever width the
    // window is given.
    EXPECT_EQ(m.picShow->Left(), m.form.Width());  // the ticker starts beyond the right edge
    EXPECT_TRUE(f.backend.messageBoxes.empty());
    EXPECT_TRUE(f.backend.shellOpened.empty());
}

// The catalogue's counts are 3 and 2, so category starts are running sums: 0, then 0 + 3 = 3, then
// 3 + 2 = 5.
TEST(Startup, LoadStepsSetTheirFirstValues) {
    ProgramFixture f(RowsWithCounts({3, 2}));
    ASSERT_EQ(f.Start(), -1);
    const Program& p = *f.program;

    ASSERT_EQ(f.backend.hotKeys.count(1), 1u);
    EXPECT_EQ(f.backend.hotKeys.at(1).modifiers, platform::MOD_ALT);
    EXPECT_EQ(f.backend.hotKeys.at(1).key, platform::VK_1);
    EXPECT_EQ(f.main().form.Style() & 0xA0000, 0xA0000);
    EXPECT_EQ(p.mode.CompactFlag, kFalse);
    EXPECT_EQ(p.ticker.TickerOn, kTrue);
    EXPECT_EQ(p.mode.FloatingRect.Left, 200);
    EXPECT_EQ(p.mode.FloatingRect.Top, 200);
    EXPECT_EQ(p.mode.FloatingRect.Width, 420);
    EXPECT_EQ(p.mode.FloatingRect.Height, 320);
    EXPECT_EQ(p.catalogue.CategoryStart[0], 0);
    EXPECT_EQ(p.catalogue.CategoryStart[1], 3);
    EXPECT_EQ(p.catalogue.CategoryStart[2], 5);
    // The hover rectangles come from the labels' design places.
    EXPECT_EQ(p.browse.LabelRect[0].left, 195);
    EXPECT_EQ(p.browse.LabelRect[20].bottom, 6825 + 195);
}

// Each step is found by its first log entry, and the chain of comparisons pins the whole sequence,
// from the hot key to the window being shown.
TEST(Startup, LoadStepsRunInTheirOrderBeforeTheWindowIsShown) {
    ProgramFixture f(RowsWithCounts({1}));
    ASSERT_EQ(f.Start(), -1);
    const std::ptrdiff_t hotKey = IndexOf(f, "hotkey.register 1");
    // The player and the browser are placed at the same geometry. Because the geometry is part of
    // the prefix, a different place leaves the index at -1 and the assertion below fails.
    const std::ptrdiff_t playerPlaced = IndexOf(f, "MediaPlayer.Geometry=55,1135,8875,4465");
    const std::ptrdiff_t browserPlaced = IndexOf(f, "IE.Geometry=55,1135,8875,4465");
    const std::ptrdiff_t notice = IndexOf(f, "browser.navigate=");
    const std::ptrdiff_t labelsHidden = IndexOf(f, "lblUrl(20).Visible=0");
    // The prefix fixes the ticker's left edge at 8985, the same value the normal-start test
    // expects for the form's width.
    const std::ptrdiff_t ticker = IndexOf(f, "picShow.Geometry=8985,");
    const std::ptrdiff_t shown = IndexOf(f, "frmMain.Visible=1");
    // Asserting that every step was logged comes before the ordering checks, so that a -1 cannot
    // pass a less-than comparison.
    for (auto index : {hotKey, playerPlaced, browserPlaced, notice, labelsHidden, ticker, shown})
        ASSERT_GE(index, 0);
    EXPECT_LT(hotKey, playerPlaced);
    EXPECT_LT(playerPlaced, browserPlaced);
    EXPECT_LT(browserPlaced, notice);
    EXPECT_LT(notice, labelsHidden);
    EXPECT_LT(labelsHidden, ticker);
    EXPECT_LT(ticker, shown);
}

// A hot key held by another program does not stop the start: see BossKeyTaken in boss_key_test.cpp.

TEST(Startup, ACopyAlreadyRunningIsToldAndThisOneEndsBeforeBuildingAnything) {
    ProgramFixture f(RowsWithCounts({1}));
    // The backend reports another running copy, so Start hands the start over and returns 0 rather
    // than -1.
    f.backend.anotherCopyRuns = true;
    EXPECT_EQ(f.Start(), 0);
    EXPECT_EQ(f.backend.startsHandedOver, 1);
    // Nothing after the question: no window, no player or browser, no key, no page, no box.
    EXPECT_EQ(f.backend.log, (std::vector<std::string>{"start.handedOver", "end 0"}));
    EXPECT_TRUE(f.backend.realised.empty());
    EXPECT_TRUE(f.backend.hotKeys.empty());
    EXPECT_TRUE(f.backend.messageBoxes.empty());
    EXPECT_TRUE(f.backend.shellOpened.empty());
    // No main window object exists at all, not just a hidden one.
    EXPECT_EQ(f.program->frmMain, nullptr);
}

TEST(Startup, TheOnlyCopyAsksFirstAndTakesLaterStartsOnceItsWindowIsShown) {
    ProgramFixture f(RowsWithCounts({1}));
    ASSERT_EQ(f.Start(), -1);
    // Index 0 means the single-copy question is the very first thing the program logs.
    EXPECT_EQ(IndexOf(f, "start.first"), 0);
    const std::ptrdiff_t shown = IndexOf(f, "frmMain.Visible=1");
    const std::ptrdiff_t accepting = IndexOf(f, "start.accepting frmMain");
    ASSERT_GE(shown, 0);
    // Later starts are accepted only after the window is visible, and they are routed to the main
    // form.
    EXPECT_GT(accepting, shown);
    EXPECT_EQ(f.backend.laterStarts, &f.main().form);
}

// A backend may bring the player or the browser up only after the window showed. When one does not
// come, the user gets the message of a missing player (no download page: that is offered only at
// the start) and the program ends with status 1.
TEST(Startup, AComponentThatFailsAfterTheWindowShowedEndsTheProgramWithTheMessage) {
    ProgramFixture f(RowsWithCounts({1}));
    ASSERT_EQ(f.Start(), -1);
    ASSERT_TRUE(f.main().form.Visible());
    ASSERT_TRUE(f.backend.lateComponentFailure) << "the system installed no handler";
    // Starts at -1 so that a handler that returns without throwing leaves -1, and the check for
    // status 1 then fails.
    int status = -1;
    try {
        // The program's end reaches the test as a thrown ProgramEnded carrying the exit status;
        // catching it here is how the status is read back.
        f.backend.lateComponentFailure();
    } catch (const platform::ProgramEnded& ended) {
        status = ended.status;
    }
    EXPECT_EQ(status, 1);
    ASSERT_EQ(f.backend.messageBoxes.size(), 1u);
    EXPECT_EQ(f.backend.messageBoxes[0].text, kMsgPlayerMissingAtStart);
    EXPECT_EQ(f.backend.messageBoxes[0].caption, "Lumora");
    // The message box is logged before "end 1", so the user sees the message before the program
    // ends.
    EXPECT_LT(IndexOf(f, "messagebox "), IndexOf(f, "end 1"));
    EXPECT_TRUE(f.backend.shellOpened.empty());
}

// Each way the start can fail: what the user is told, what is opened, and that the window never shows.
struct FailureCase {
    const char* name;
    // Runs on the fresh fixture before Start, to set up the one failure that this case exercises.
    std::function<void(ProgramFixture&)> arrange;
    const char* message;  // nullptr: no message box
    bool opensDownloadPage;
    // Compared with whether diagnostics is empty, so a diagnostic that is written when none is
    // expected also fails the case.
    bool writesDiagnostic;
};

class StartFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(StartFailure, EndsTheProgramAsSpecifiedWithoutShowingTheWindow) {
    const FailureCase& c = GetParam();
    ProgramFixture f(RowsWithCounts({2, 2}));
    c.arrange(f);
    const int status = f.Start();
    // A status of neither -1 (still running) nor 0 (the exit after handing the start over) means
    // the start failed on its own.
    EXPECT_NE(status, -1) << "the program should have ended";
    EXPECT_NE(status, 0);
    EXPECT_FALSE(Logged(f, "frmMain.Visible=1"));
    if (c.message) {
        ASSERT_EQ(f.backend.messageBoxes.size(), 1u);
        EXPECT_EQ(f.backend.messageBoxes[0].text, c.message);
        EXPECT_EQ(f.backend.messageBoxes[0].caption, "Lumora");
    } else {
        EXPECT_TRUE(f.backend.messageBoxes.empty());
    }
    if (c.opensDownloadPage) {
        ASSERT_EQ(f.backend.shellOpened.size(), 1u);
        EXPECT_EQ(f.backend.shellOpened[0], f.program->links.PlayerDownloadUrl);
        // The page opens after the message box is closed.
        EXPECT_LT(IndexOf(f, "messagebox "), IndexOf(f, "shell "));
    } else {
        EXPECT_TRUE(f.backend.shellOpened.empty());
    }
    EXPECT_EQ(f.backend.diagnostics.empty(), !c.writesDiagnostic);
}

// The name generator uses each case's name field, so each case is reported by that name within the
// suite.
INSTANTIATE_TEST_SUITE_P(
    Table, StartFailure,
    ::testing::Values(
        FailureCase{"PlayerMissing", [](ProgramFixture& f) { f.backend.failMediaPlayer = true; },
                    kMsgPlayerMissingAtStart, true, false},
        FailureCase{"BrowserMissing", [](ProgramFixture& f) { f.backend.failWebBrowser = true; },
                    kMsgPlayerMissingAtStart, true, false},
        FailureCase{"CatalogueMissing",
                    [](ProgramFixture& f) { std::filesystem::remove(f.folder.path() / "DEZUV.dll"); },
                    kMsgCatalogueMissing, false, false},
        FailureCase{"CatalogueMalformed",
                    [](ProgramFixture& f) { f.folder.Write("DEZUV.dll", "0;;;;a;;b;;M\r\n0;;x;;y\r\n"); },
                    nullptr, false, true},
        FailureCase{"OutOfMemoryInLoad",
                    [](ProgramFixture& f) {
                        // The hook fires when the notice page is opened, which the order test
                        // places among the load steps before the window is shown. Throwing there
                        // exercises the load's failure path; bad_alloc maps to the out-of-memory
                        // message.
                        f.backend.onNavigateHook = [](const std::string&) { throw std::bad_alloc(); };
                    },
                    kMsgOutOfMemory, false, false},
        FailureCase{"ComponentMissingInLoad",
                    [](ProgramFixture& f) {
                        f.backend.onNavigateHook = [](const std::string&) {
                            throw platform::ControlCreationError("browser engine gone");
                        };
                    },
                    kMsgComponentMissingInLoad, false, false},
        FailureCase{"OtherFailureInLoad",
                    [](ProgramFixture& f) {
                        f.backend.onNavigateHook = [](const std::string&) {
                            // A failure of any other kind shows no box, opens no page and writes
                            // no diagnostic, yet still ends with a non-zero status.
                            throw std::runtime_error("other");
                        };
                    },
                    nullptr, false, false}),
    [](const ::testing::TestParamInfo<FailureCase>& tpi) { return std::string(tpi.param.name); });

TEST(Startup, MalformedCatalogueNamesFileLineAndCause) {
    ProgramFixture f(RowsWithCounts({1}));
    f.folder.Write("DEZUV.dll", "0;;;;a;;b;;M\r\n\r\n0;;x;;y\r\n");
    ASSERT_NE(f.Start(), -1);
    ASSERT_EQ(f.backend.diagnostics.size(), 1u);
    const std::string& line = f.backend.diagnostics[0];
    EXPECT_NE(line.find((f.folder.path() / "DEZUV.dll").string()), std::string::npos) << line;
    EXPECT_NE(line.find("line 3"), std::string::npos) << line;
}

// The user's own list comes first; without it, the list beside the program.
// A user's list that is no regular file, or too large, ends the start as a
// malformed one does: it would otherwise block the start or fill the memory.
TEST(Startup, TheUsersOwnListComesBeforeTheOneBesideTheProgram) {
    using Path = std::filesystem::path;
    // bytes(text) returns a maker that writes text into whatever file it is given. The inner
    // lambda captures text by value, so the text outlives the call to bytes.
    const auto bytes = [](std::string text) { return [text](const Path& file) { WriteBytes(file, text); }; };
    struct Case {
        const char* name;
        std::function<void(const Path&)> make;  // null: no such file
        bool starts;
        const char* firstTitle;  // when it starts
        const char* says;        // after the file's name, when it does not
    };
    const Case cases[] = {
        {"NoUserList", nullptr, true, "bundled", nullptr},
        {"UserList", bytes("0;;;;mine;;http://a/1;;M\r\n1;;;;end;;;;\r\n"), true, "mine", nullptr},
        {"MalformedUserList", bytes("0;;;;mine;;http://a/1;;M\r\n0;;x;;y\r\n"), false, nullptr, ": line 2"},
        {"Fifo", [](const Path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, false, nullptr,
         ": not a regular file"},
        {"Device", [](const Path& file) { std::filesystem::create_symlink("/dev/null", file); }, false,
         nullptr, ": not a regular file"},
        {"TooLarge",
         [](const Path& file) {
             // A valid two-row list is written first, so that only the size can make the file
             // fail.
             WriteBytes(file, "0;;;;mine;;http://a/1;;M\r\n1;;;;end;;;;\r\n");
             // Grows the file to (64 << 20) + 1 = 67,108,865 bytes, one byte past 64 MB.
             // resize_file pads with zero bytes.
             std::filesystem::resize_file(file, (64u << 20) + 1);
         },
         false, nullptr, ": larger than 64 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh fixture, so files, logs and diagnostics do not carry over between
        // cases.
        ProgramFixture f(RowsWithCounts({1}));
        // The bundled list's first title is "bundled" and the user's is "mine", so the first title
        // shows which list was read.
        f.folder.Write("DEZUV.dll", "0;;;;bundled;;http://b/1;;M\r\n1;;;;end;;;;\r\n");
        const Path user = f.folder.path() / "data" / "lumora" / "DEZUV.dll";
        f.backend.userCatalogue = user;
        // Directories are made only when there is a file to make, so in NoUserList the user's
        // folder does not exist at all.
        if (c.make) {
            std::filesystem::create_directories(user.parent_path());
            c.make(user);
        }
        const int status = f.Start();
        if (c.starts) {
            ASSERT_EQ(status, -1);
            EXPECT_EQ(f.program->catalogue.ChannelCatalogue[0].title, c.firstTitle);
            continue;
        }
        // A bad user list ends with status 1 and a diagnostic but no message box.
        EXPECT_EQ(status, 1);
        EXPECT_FALSE(Logged(f, "frmMain.Visible=1"));
        EXPECT_TRUE(f.backend.messageBoxes.empty());
        ASSERT_EQ(f.backend.diagnostics.size(), 1u);
        // The line names the user's file, so the user knows which list to mend or delete.
        EXPECT_NE(f.backend.diagnostics[0].find(user.string() + c.says), std::string::npos)
            << f.backend.diagnostics[0];
    }
}

TEST(Startup, UserListPlaceFollowsTheBaseDirectoryRules) {
    // An absolute first argument is used as given, with lumora/DEZUV.dll appended to it.
    EXPECT_EQ(UserCatalogueFileFor("/x/data", "/home/u"), std::filesystem::path("/x/data/lumora/DEZUV.dll"));
    EXPECT_EQ(UserCatalogueFileFor(nullptr, "/home/u"),
              std::filesystem::path("/home/u/.local/share/lumora/DEZUV.dll"));
    // A relative first argument is ignored, just like a null one, and the path falls back to
    // .local/share under the home folder.
    EXPECT_EQ(UserCatalogueFileFor("relative", "/home/u"),
              std::filesystem::path("/home/u/.local/share/lumora/DEZUV.dll"));
    // With no usable first argument and no home folder, the result is an empty path.
    EXPECT_EQ(UserCatalogueFileFor("", nullptr), std::filesystem::path());
}

}  // namespace
}  // namespace lumora

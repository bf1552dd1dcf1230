// What lumora-catalogue reads from the disk, what it writes to the terminal and
// to standard output, and with which permissions it leaves its files: each
// command in turn, against inputs that are not what they claim to be.
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/tools/tool_run.h"

namespace lumora {
namespace {

using test::Quoted;
using test::ToolRun;

// One channel nobody answers for (connection refused at once), and the end of its category.
const std::string kList = "0;;;;A;;http://127.0.0.1:9/a;;M\r\n1;;;;end;;;;\r\n";
const std::string kPlaylist = "#EXTM3U\n#EXTINF:-1,A\nhttp://h/a\n";

class ToolIo : public test::ToolTest {
  protected:
    ToolRun Bounded(const std::string& arguments) {
        // An input that blocks must fail the test, not hang it.
        return Run("timeout", "20 " + Quoted(LUMORA_CATALOGUE_TOOL) + " " + arguments);
    }
};

// A report that could not be written is a failure, whichever command wrote it.
TEST_F(ToolIo, AFullStandardOutputIsAFailure) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const std::string list = Quoted(Write("DEZUV.dll", kList));
    const std::string playlist = Quoted(Write("tv.m3u", kPlaylist));
    struct Case {
        std::string arguments;
        int status;  // when standard output takes it all
    };
    const Case cases[] = {
        {"--help", 0},
        {"import-m3u --help", 0},
        {"check " + list, 0},
        {"check --json " + list, 0},
        {"export-m3u " + list, 0},
        {"probe --timeout 5 " + list, 1},  // the channel is dead
        {"probe --json --timeout 5 " + list, 1},
        {"import-m3u " + playlist + " -o " + Quoted(dir_ / "out.dll"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ToolRun ok = Tool(c.arguments);
        EXPECT_EQ(ok.status, c.status) << ok.err;
        EXPECT_FALSE(ok.out.empty());
        const ToolRun full = Tool(c.arguments + " >/dev/full");
        EXPECT_EQ(full.status, 1) << full.err;
        EXPECT_NE(full.err.find("cannot write to standard output"), std::string::npos) << full.err;
    }
}

// Only regular files of at most 64 MB are read: a FIFO would block, a device never end.
TEST_F(ToolIo, LocalInputsAreRegularFilesOfAtMost64MB) {
    const auto fifo = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto big = Write("big.m3u", kPlaylist);
    std::filesystem::resize_file(big, (64u << 20) + 1);
    const std::string playlist = Quoted(Write("tv.m3u", kPlaylist));
    const auto out = dir_ / "out.dll";
    const std::string to = " -o " + Quoted(out);
    struct Case {
        std::string arguments;
        std::string says;
    };
    const std::string regular = "not a regular file", large = "larger than 64 MB";
    const Case cases[] = {
        {"import-m3u " + Quoted(fifo) + to, regular},
        {"import-m3u /dev/null" + to, regular},
        {"import-m3u " + Quoted(big) + to, large},
        {"import-m3u --map-file " + Quoted(fifo) + " " + playlist + to, regular},
        {"import-m3u --map-file " + Quoted(big) + " " + playlist + to, large},
        {"import-m3u --base " + Quoted(fifo) + " " + playlist + to, regular},
        {"check " + Quoted(fifo), regular},
        {"check --json " + Quoted(big), large},
        {"export-m3u " + Quoted(fifo), regular},
        {"probe " + Quoted(fifo), regular},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ToolRun run = Bounded(c.arguments);
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.status, 124) << "timed out";
        EXPECT_NE((run.err + run.out).find(c.says), std::string::npos) << run.err << run.out;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

// The user's list may carry cookies: it is the user's alone. A list written
// with -o keeps the permissions of the file it replaces.
TEST_F(ToolIo, TheUsersListIsPrivateAndOtherOutputsKeepTheirMode) {
    const mode_t oldMask = ::umask(022);
    const std::string playlist = Quoted(Write("tv.m3u", kPlaylist));
    const auto modeOf = [](const std::filesystem::path& file) {
        struct stat info {};
        return ::stat(file.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
    };

    ::setenv("XDG_DATA_HOME", dir_.c_str(), 1);
    const ToolRun install = Tool("import-m3u --install " + playlist);
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(install.status, 0) << install.err;
    EXPECT_EQ(modeOf(dir_ / "lumora" / "DEZUV.dll"), 0600);

    const auto fresh = dir_ / "fresh.dll";
    EXPECT_EQ(Tool("import-m3u " + playlist + " -o " + Quoted(fresh)).status, 0);
    EXPECT_EQ(modeOf(fresh), 0644);

    const auto kept = Write("kept.dll", kList);
    std::filesystem::permissions(kept, std::filesystem::perms(0640));
    EXPECT_EQ(Tool("import-m3u " + playlist + " -o " + Quoted(kept)).status, 0);
    EXPECT_EQ(modeOf(kept), 0640);

    const auto exported = Write("kept.m3u", "");
    std::filesystem::permissions(exported, std::filesystem::perms(0600));
    EXPECT_EQ(Tool("export-m3u -o " + Quoted(exported) + " " + Quoted(kept)).status, 0);
    EXPECT_EQ(modeOf(exported), 0600);
    ::umask(oldMask);
}

// A disk that fills half-way through the new list (a file size limit stands in for it): the old
// list stays as it was, nothing half-written is left beside it, and the error is said.
TEST_F(ToolIo, AListThatCannotBeWrittenWholeLeavesTheOldOneAsItWas) {
    std::string playlist = "#EXTM3U\n";
    for (int i = 0; i < 900; ++i) {
        playlist += "#EXTINF:-1 group-title=\"G\",Channel " + std::to_string(i) + "\nhttp://h/" +
                    std::to_string(i) + "/index.m3u8\n";
    }
    const std::string input = Quoted(Write("big.m3u", playlist));
    const auto list = Write("DEZUV.dll", kList);
    // 8 blocks (of 512 bytes or 1 KB, by the shell), far under the new list's 40 KB; the signal a
    // process gets for going over is ignored, so that the write fails with EFBIG as on a full disk.
    const std::string limited = "trap \"\" XFSZ; ulimit -f 8; exec \"$0\" \"$@\"";
    const ToolRun run = Run("/bin/sh", "-c " + Quoted(limited) + " " + Quoted(LUMORA_CATALOGUE_TOOL) +
                                           " import-m3u " + input + " -o " + Quoted(list));
    EXPECT_NE(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.err.find(std::strerror(EFBIG)), std::string::npos) << run.err;
    EXPECT_EQ(test::ReadFile(list), kList);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"DEZUV.dll", "big.m3u"}));
}

// Catalogue texts reach the terminal with their control characters escaped,
// and JSON escapes them too.
TEST_F(ToolIo, ReportsEscapeControlCharacters) {
    const std::string list =
        Quoted(Write("DEZUV.dll",
                     "0;;;;\x1b]0;owned\x07 a title far too long for its label\x7F;;http://127.0.0.1:9/"
                     "\x1b[2J;;M\r\n1;;;;end;;;;\r\n"));
    struct Case {
        std::string arguments;
        std::string shows;
    };
    const Case cases[] = {
        {"check " + list, "\\x1b]0;owned\\x07 a title"},
        {"check --json " + list, "\\u001b]0;owned\\u0007 a title far too long for its label\\u007f"},
        {"probe --timeout 5 " + list, "\\x1b]0;owned\\x07 a title"},
        {"probe --json --timeout 5 " + list, "label\\u007f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ToolRun run = Tool(c.arguments);
        EXPECT_NE(run.out.find(c.shows), std::string::npos) << run.out;
        for (const std::string_view raw : {"\x1b", "\x07", "\x7F"}) {
            EXPECT_EQ(run.out.find(raw), std::string::npos) << run.out;
            EXPECT_EQ(run.err.find(raw), std::string::npos) << run.err;
        }
    }
}

// Every command answers --help, a wrong command line and "--" the same way: its usage on
// standard output for help; the fault, escaped, and its usage on standard error with status 2;
// after "--" only operands.
TEST_F(ToolIo, EveryCommandAnswersItsCommandLineAlike) {
    const std::string list = Quoted(Write("DEZUV.dll", kList));
    const std::string playlist = Quoted(Write("tv.m3u", kPlaylist));
    struct Case {
        std::string command, options, operands;
        int status;  // with the operands after "--"
    };
    const Case cases[] = {
        {"check", "", list, 0},
        {"import-m3u", "-o " + Quoted(dir_ / "out.dll"), playlist, 0},
        {"export-m3u", "", list, 0},
        {"probe", "--timeout 5", list, 1},  // its one channel is dead
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string usage = "usage: lumora-catalogue " + c.command + " ";
        for (const std::string help : {" --help ", " -h "}) {
            const ToolRun run = Tool(c.command + help + c.operands);
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.out.rfind(usage, 0), 0u) << run.out;
            EXPECT_EQ(run.err, "");
        }
        const ToolRun wrong = Tool(c.command + " '--\x1b[2J' " + c.operands);
        EXPECT_EQ(wrong.status, 2);
        EXPECT_EQ(wrong.out, "");
        EXPECT_EQ(
            wrong.err.rfind("lumora-catalogue " + c.command + ": unknown option \"--\\x1b[2J\"\n" + usage, 0),
            0u)
            << wrong.err;
        const ToolRun ended = Tool(c.command + " " + c.options + " -- " + c.operands);
        EXPECT_EQ(ended.status, c.status) << ended.err;
    }
}

}  // namespace
}  // namespace lumora

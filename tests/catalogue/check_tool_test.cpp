// Runs the built lumora-catalogue binary, as an author would.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/catalogue/fixtures.h"
#include "tests/support/build_paths.h"

namespace lumora {
namespace {

using test::Lines;
using test::Row;

// The result of one run. status is the exit code, or -1 when the pipe cannot open or the tool ends
// by a signal; out holds standard output only.
struct ToolRun {
    int status = -1;
    std::string out;
};

class CheckTool : public testing::Test {
  protected:
    // Each test gets a fresh folder under GoogleTest's temp dir, named by process id and test name
    // so concurrent test processes do not share one. TearDown deletes it with everything in it.
    void SetUp() override {
        dir_ = std::filesystem::path(testing::TempDir()) /
               ("lumora-check-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Every call writes the same file name in dir_ and replaces the previous list. Reports name
    // this path, and the row that points at "@SITE@/../DEZUV.dll" relies on that name.
    std::string Write(const std::string& bytes) {
        const auto path = dir_ / "DEZUV.dll";
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    // Runs the tool with `arguments` (already shell-quoted), standard error discarded.
    static ToolRun Tool(const std::string& arguments) {
        ToolRun run;
        // Only the tool's path is quoted here. The arguments reach the shell as given, so callers
        // quote file paths with Quoted.
        const std::string command =
            std::string("'") + LUMORA_CATALOGUE_TOOL + "' " + arguments + " 2>/dev/null";
        FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) return run;
        char buffer[4096];
        // Reads to end of file, so the whole report is captured before pclose waits for the
        // process and yields its wait status.
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, got);
        const int wait = ::pclose(pipe);
        run.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
        return run;
    }

    // Single-quotes a path so the shell passes it as one word.
    static std::string Quoted(const std::string& path) { return "'" + path + "'"; }

    std::filesystem::path dir_;
};

TEST_F(CheckTool, JsonOfALoadedCatalogue) {
    const std::string file = Write(Lines({
        Row("0", test::kGbkZhongWen),  // a normal channel
        "0;;;;q\"b\\c\td;;u;;m",       // escapes in JSON; kind "m" does nothing
        "5;;;;;;u;;F",                 // passed over into category 0; empty title
        "1;;;;t;;u;;F",                // category 1
        "",                            //
        "2;;;;end;;;;",                // end mark of category 1, itself without one
    }));
    const ToolRun run = Tool("check --json " + Quoted(file));
    EXPECT_EQ(run.status, 0);
    // "lines" counts channel lines of kind-M rows only: category 0 gets 1 from row 0, and its "m"
    // and "F" rows add none. Category-wide warnings come first, then row warnings in row order,
    // and a row may have several.
    EXPECT_EQ(run.out, R"json({
  "outcome": "ok",
  "line": null,
  "reason": null,
  "categoryStart": [0, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0],
  "categories": [
    {"category": 0, "caption": "推荐频道", "firstRow": 0, "rows": 3, "pages": 1, "lines": 1},
    {"category": 1, "caption": "地方电视", "firstRow": 3, "rows": 1, "pages": 1, "lines": 0},
    {"category": 2, "caption": "港台电视", "firstRow": 4, "rows": 0, "pages": 0, "lines": 0},
    {"category": 3, "caption": "国外电视", "firstRow": 0, "rows": 0, "pages": 0, "lines": 0},
    {"category": 4, "caption": "影视频道", "firstRow": 0, "rows": 0, "pages": 0, "lines": 0},
    {"category": 5, "caption": "音乐电视", "firstRow": 0, "rows": 0, "pages": 0, "lines": 0},
    {"category": 6, "caption": "时尚写真", "firstRow": 0, "rows": 0, "pages": 0, "lines": 0},
    {"category": 7, "caption": "精彩片断", "firstRow": 0, "rows": 0, "pages": 0, "lines": 0},
    {"category": 8, "caption": "国内广播", "firstRow": 0, "rows": 0, "pages": 0, "lines": 0},
    {"category": 9, "caption": "港台广播", "firstRow": 0, "rows": 0, "pages": 0, "lines": 0},
    {"category": 10, "caption": "海外广播", "firstRow": 0, "rows": 0, "pages": 0, "lines": 0},
    {"category": 11, "caption": "经典flash", "firstRow": 0, "rows": 0, "pages": 0, "lines": 0},
    {"category": 12, "caption": "小小游戏", "firstRow": 0, "rows": 0, "pages": 0, "lines": 0}
  ],
  "rows": [
    {"category": "0", "spare": "s", "title": "中文", "address": "a", "kind": "M"},
    {"category": "0", "spare": "", "title": "q\"b\\c\td", "address": "u", "kind": "m"},
    {"category": "5", "spare": "", "title": "", "address": "u", "kind": "F"},
    {"category": "1", "spare": "", "title": "t", "address": "u", "kind": "F"},
    {"category": "2", "spare": "", "title": "end", "address": "", "kind": ""}
  ],
  "warnings": [
    {"line": 6, "row": 4, "message": "category 2 (港台电视) has no row of category 3 after it as its end mark, so it shows no channels"},
    {"line": null, "row": null, "message": "categories 3 to 12 are not found (the scan stops at the first category number without a row), so they show no channels"},
    {"line": 1, "row": 0, "message": "address not allowed: not a URL with a scheme, so the player refuses to play it"},
    {"line": 2, "row": 1, "message": "kind \"m\" is neither \"M\" nor \"F\", so a click on the channel does nothing"},
    {"line": 3, "row": 2, "message": "category \"5\" reads as 5 where the scan expects 0 or 1: the row is passed over and shows in category 0 (推荐频道)"},
    {"line": 3, "row": 2, "message": "the title is empty, so the channel's label stays hidden and leaves a gap"}
  ]
}
)json");
}

// The exit status is 0 when the list loads and 1 when it is fatal or missing, in both the text and
// the JSON mode.
TEST_F(CheckTool, OutcomesAndExitStatus) {
    struct Case {
        const char* name;
        std::string bytes;  // empty: no file at all
        int status;
        std::string jsonHead;
    };
    const Case cases[] = {
        {"fatal", Lines({Row("0"), "", "0;;s;;t;;a"}), 1,
         "{\n  \"outcome\": \"fatal\",\n  \"line\": 3,\n  \"reason\": \"fewer than four \\\";;\\\" "
         "separators\",\n"},
        {"missing", "", 1,
         "{\n  \"outcome\": \"missing\",\n  \"line\": null,\n  \"reason\": \"file not found\",\n"},
        {"category 26", Lines({Row("0"),  Row("1"),  Row("2"),  Row("3"),  Row("4"),  Row("5"),  Row("6"),
                               Row("7"),  Row("8"),  Row("9"),  Row("10"), Row("11"), Row("12"), Row("13"),
                               Row("14"), Row("15"), Row("16"), Row("17"), Row("18"), Row("19"), Row("20"),
                               Row("21"), Row("22"), Row("23"), Row("24"), Row("25"), Row("26")}),
         1, "{\n  \"outcome\": \"fatal\",\n  \"line\": 27,\n"},
        {"ok", Lines({Row("0"), Row("1")}), 0,
         "{\n  \"outcome\": \"ok\",\n  \"line\": null,\n  \"reason\": null,\n"},
    };
    for (const Case& c : cases) {
        // Empty bytes mean no file: this path is never written, so the tool reports it missing.
        const std::string file = c.bytes.empty() ? (dir_ / "absent.dll").string() : Write(c.bytes);
        const ToolRun json = Tool("check --json " + Quoted(file));
        EXPECT_EQ(json.status, c.status) << c.name;
        // Only the head of the report is compared, up to the fields each case pins.
        EXPECT_EQ(json.out.substr(0, c.jsonHead.size()), c.jsonHead) << c.name;
        // The plain text report must end with the same exit status as the JSON one.
        EXPECT_EQ(Tool("check " + Quoted(file)).status, c.status) << c.name << " (text)";
    }
}

TEST_F(CheckTool, TextReportNamesLineAndCategories) {
    const ToolRun fatal = Tool("check " + Quoted(Write(Lines({Row("0"), "", "   "}))));
    EXPECT_EQ(fatal.status, 1);
    EXPECT_EQ(fatal.out, (dir_ / "DEZUV.dll").string() +
                             ":3: fatal: fewer than four \";;\" separators; the player ends\n");

    std::vector<std::string> lines(22, Row("0"));
    lines.push_back(Row("1"));
    const ToolRun ok = Tool("check " + Quoted(Write(Lines(lines))));
    EXPECT_EQ(ok.status, 0);
    // The table row shows category 0 starting at row 0 with 22 rows and 22 lines, one per kind-M
    // row.
    EXPECT_NE(ok.out.find("       0          0    22      2     22  推荐频道\n"), std::string::npos)
        << ok.out;
    EXPECT_NE(ok.out.find("warning: line 23 (row 22): category 1 (地方电视) has no row of category 2"),
              std::string::npos)
        << ok.out;
}

// A channel label holds six wide characters or about twelve narrow ones; a wider title is a note,
// and the file still starts the player.
TEST_F(CheckTool, TitlesWiderThanTheirLabelAreNotedNotFailed) {
    const std::string six = test::kGbkZhongWen + test::kGbkZhongWen + test::kGbkPinDao;  // 中文中文频道
    // A wide character takes two of the twelve narrow places. Six wide ones fill them all, so a
    // seventh character of any width is too many. "CCTV-12 Live" is exactly twelve narrow ones,
    // and "CCTV-1 " plus two wide ones takes 7 + 4 = 11.
    const struct {
        std::string title;
        bool noted;
    } cases[] = {
        {six, false},
        {six + "1", true},
        {six + "\xD6\xD0", true},  // 中
        {"CCTV-12 Live", false},
        {"CCTV-13 News!", true},
        {"CCTV-1 " + test::kGbkZhongWen, false},
    };
    std::vector<std::string> lines;
    // One row per case, in order, so case k is row k on line k + 1. The closing category-1 row is
    // category 0's end mark.
    for (const auto& c : cases) lines.push_back(Row("0", c.title));
    lines.push_back(Row("1"));
    const ToolRun run = Tool("check " + Quoted(Write(Lines(lines))));
    EXPECT_EQ(run.status, 0);
    int noted = 0;
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const std::string prefix =
            "note: line " + std::to_string(row + 1) + " (row " + std::to_string(row) + "): ";
        EXPECT_EQ(run.out.find(prefix) != std::string::npos, cases[row].noted) << "row " << row << "\n"
                                                                               << run.out;
        noted += cases[row].noted ? 1 : 0;
    }
    // The closing summary counts the noted rows, three here.
    EXPECT_NE(run.out.find("note: " + std::to_string(noted) + " titles do not fit their label\n"),
              std::string::npos)
        << run.out;
}

// Rows the player or the browser would refuse, and rows it accepts but should not be given, each
// get their own warning, and only they: "@SITE@" is the site folder beside the file, as the player
// beside its catalogue sees it. A page is judged by the browser's rule, not the player's; the check still
// passes.
TEST_F(CheckTool, WarnsOfEachRowThePlayerOrTheBrowserRefusesOrShouldNotBeGiven) {
    // The two endings the warnings must have. A page warning gives no reason of its own, only the
    // browser's refusal.
    const std::string refused = ", so the player refuses to play it\n";
    const std::string page = ": page not allowed: the browser refuses to show it, so a click shows nothing\n";
    std::string many;
    // Seventy lines joined by "^", six more than the 64 the player tries.
    for (int i = 0; i < 70; ++i) many += (i ? "^http://h/" : "http://h/") + std::to_string(i);
    struct Case {
        const char* what;
        const char* siteFile;  // made in the site folder beside the list
        std::vector<std::string> rows;
        std::vector<std::string> warnings;
        std::vector<std::string> quiet;  // no word of these
        size_t refusedAddresses;         // how many "address not allowed" in all
    };
    const Case cases[] = {
        {"addresses the player refuses",
         "clip.ts",
         {"0;;;;good;;http://h/a|User-Agent=u;;M",
          "0;;;;filter;;av://lavfi:color=s=16x16:d=0.2,metadata=mode=print:file=.bashrc;;M",
          "0;;;;clip;;@SITE@/clip.ts|User-Agent=u;;M", "0;;;;missing;;@SITE@/missing.ts;;M",
          "0;;;;page;;av://lavfi:sine;;F", "0;;;;disk;;file:///;;M", "0;;;;tab;;rtsp://h/a\tb;;M",
          "0;;;;socket;;LAVF://unix:/run/x.sock;;M", "1;;;;end;;;;"},
         {"warning: line 2 (row 1): address not allowed: scheme not allowed" + refused,
          "warning: line 4 (row 3): address not allowed: not a regular local file" + refused,
          "warning: line 5 (row 4)" + page,  // a page is shown, not played: the browser's rule
          "warning: line 6 (row 5): address not allowed: not a regular local file" + refused,
          "warning: line 7 (row 6): address not allowed: control character in the address" + refused,
          "warning: line 8 (row 7): address not allowed: scheme not allowed" + refused},
         {"line 1 (row 0)", "line 3 (row 2)"},
         5},
        {"pages the browser refuses, the list itself, too many lines",
         "index.htm",
         {"0;;;;page;;@SITE@/index.htm#top;;F", "0;;;;web;;https://example.com/;;F",
          "0;;;;stdin;;file:///dev/stdin;;F", "0;;;;script;;javascript:alert(1);;F",
          "0;;;;list;;@SITE@/../DEZUV.dll;;M", "0;;;;many;;" + many + ";;M", "1;;;;end;;;;"},
         {"warning: line 3 (row 2)" + page, "warning: line 4 (row 3)" + page,
          "warning: line 5 (row 4): the address names the list itself or the program's own files",
          "warning: line 6 (row 5): 70 channel lines: the player tries the first 64"},
         {"line 1 (row 0)", "line 2 (row 1)"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The site folder holds only this case's file, so @SITE@/missing.ts names nothing. The
        // folder is removed after each case, so no file carries over to the next one.
        std::filesystem::create_directories(dir_ / "site");
        std::ofstream(dir_ / "site" / c.siteFile) << "x";
        const ToolRun run = Tool("check " + Quoted(Write(Lines(c.rows))));
        EXPECT_EQ(run.status, 0);
        for (const std::string& warning : c.warnings)
            EXPECT_NE(run.out.find(warning), std::string::npos) << warning << " in\n" << run.out;
        for (const std::string& line : c.quiet) EXPECT_EQ(run.out.find(line), std::string::npos) << run.out;
        size_t warnings = 0;
        // Counts every occurrence; starting each search one past the last match keeps find from
        // returning the same one again.
        for (size_t at = 0; (at = run.out.find("address not allowed", at)) != std::string::npos; ++at)
            ++warnings;
        EXPECT_EQ(warnings, c.refusedAddresses) << run.out;
        std::filesystem::remove_all(dir_ / "site");
    }
}

// A channel's lines are judged one by one, and counted per category.
TEST_F(CheckTool, WarnsOfEachLineOnItsOwnAndCountsThem) {
    const std::string file = Write(Lines({
        "0;;;;three;;http://h/1^av://lavfi:sine|User-Agent=u^rtsp://h/3;;M",
        "0;;;;edges;;^http://h/2^;;M",
        "0;;;;one;;http://h/a#b$c|Referer=r;;M",
        "0;;;;page;;http://h/p^q;;F",
        "1;;;;end;;;;",
    }));
    const ToolRun run = Tool("check " + Quoted(file));
    EXPECT_EQ(run.status, 0);
    const std::string refused = ", so the player refuses to play that line\n";
    for (const std::string& warning :
         {"warning: line 1 (row 0): channel line 2 of 3: address not allowed: scheme not allowed" + refused,
          "warning: line 2 (row 1): channel line 1 of 3: address not allowed: not a URL with a scheme" +
              refused,
          "warning: line 2 (row 1): channel line 3 of 3: address not allowed: not a URL with a scheme" +
              refused,
          std::string("       0          0     4      1      7  推荐频道\n"),
          std::string("3 streams with 7 lines (sources); 2 of them with more than one\n")}) {
        EXPECT_NE(run.out.find(warning), std::string::npos) << warning << "in\n" << run.out;
    }
    size_t warnings = 0;
    for (size_t at = 0; (at = run.out.find("address not allowed", at)) != std::string::npos; ++at) ++warnings;
    EXPECT_EQ(warnings, 3u) << run.out;
    const ToolRun json = Tool("check --json " + Quoted(file));
    EXPECT_NE(json.out.find("\"rows\": 4, \"pages\": 1, \"lines\": 7}"), std::string::npos) << json.out;
}

// Each of these exits 2: no command, a command with no file, an option with no file, a misspelt
// option, two files, and an unknown command. After "--" the next word is taken as the file.
TEST_F(CheckTool, UsageErrorsExitWith2) {
    const std::string file = Quoted(Write(Lines({Row("0"), Row("1")})));
    for (const std::string& arguments :
         {std::string(""), std::string("check"), std::string("check --json"), "check --jsn " + file,
          "check " + file + " " + file, "verify " + file}) {
        EXPECT_EQ(Tool(arguments).status, 2) << "arguments: " << arguments;
    }
    EXPECT_EQ(Tool("check -- " + file).status, 0);
}

}  // namespace
}  // namespace lumora

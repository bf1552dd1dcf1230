// What a list keeps for the guide (import-m3u, check, export-m3u), and `lumora-catalogue guide`
// over a list and a guide made here, from a file and from a local server.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/guide_fields.h"
#include "catalogue/import/importer.h"
#include "catalogue/m3u.h"
#include "catalogue/writer.h"
#include "tests/support/in_zone.h"
#include "tests/tools/local_server.h"
#include "tests/tools/tool_run.h"
#include "tools/lumora-catalogue/export_command.h"
#include "tools/lumora-catalogue/guide_command.h"

namespace lumora::tool {
namespace {

using test::Quoted;

using testing_support::InZone;

// Imports one playlist text with the given settings and returns every row the importer makes, the
// end mark last.
std::vector<CatalogueRow> Imported(const std::string& playlist, ImportSettings settings = {}) {
    Importer importer(std::move(settings));
    importer.AddPlaylist("list.m3u", "list", ReadPlaylist(playlist));
    return importer.Rows();
}

// Writes the rows as catalogue bytes and reads them back; each step is checked with EXPECT, so a
// failure is recorded and the test goes on with what was loaded.
std::unique_ptr<Catalogue> Loaded(const std::vector<CatalogueRow>& rows) {
    Cp936Encoder encoder;
    std::string bytes;
    EXPECT_EQ(EncodeCatalogue(rows, bytes, encoder), "");
    auto catalogue = std::make_unique<Catalogue>();
    EXPECT_EQ(ReadCatalogueBytes(bytes, *catalogue).outcome, LoadOutcome::Ok);
    EXPECT_TRUE(HoldsRows(*catalogue, rows));
    return catalogue;
}

// The first row with the title; when none has it, a failure is recorded and a static empty row
// comes back so the caller can go on.
const CatalogueRow& RowTitled(const std::vector<CatalogueRow>& rows, std::string_view title) {
    for (const CatalogueRow& row : rows) {
        if (row.title == title) return row;
    }
    static const CatalogueRow none;
    ADD_FAILURE() << "no row " << title;
    return none;
}

// The header names guides in two attributes and a catch-up rule for all entries. The three CCTV-1
// entries share one title and tvg-id and so make one row with three lines; the second and third
// set their own rule. The Hunan entry has a rule of its own, a time shift and no tvg-id.
constexpr std::string_view kPlaylist =
    "#EXTM3U x-tvg-url=\"http://e.example/e.xml.gz, http://f.example/f.xml\" "
    "url-tvg=\"http://e.example/e.xml.gz\" "
    "catchup=\"append\" catchup-source=\"?playseek=${(b)yyyyMMddHHmmss}-${(e)yyyyMMddHHmmss}\" "
    "catchup-days=\"7\"\n"
    "#EXTINF:-1 tvg-id=\"1\" tvg-name=\"CCTV1\" group-title=\"央视\",CCTV-1综合\n"
    "http://a.example/1.m3u8\n"
    "#EXTINF:-1 tvg-id=\"1\" group-title=\"央视\" catchup=\"shift\" catchup-days=\"3\",CCTV-1综合\n"
    "http://b.example/1.m3u8|Referer=http://b.example/\n"
    "#EXTINF:-1 tvg-id=\"1\" group-title=\"央视\" catchup=\"shift\" catchup-days=\"3\",CCTV-1综合\n"
    "http://c.example/1.m3u8\n"
    "#EXTINF:-1 tvg-name=\"湖南卫视\" tvg-shift=\"-1.5\" catchup=\"default\" "
    "catchup-source=\"http://h.example/hn/{utc}-{utcend}.m3u8\" catchup-correction=\"1\" "
    "group-title=\"卫视\",湖南卫视\n"
    "http://d.example/hn.m3u8\n";

TEST(GuideFields, ImportKeepsTheGuidesAndEachLinesRuleAndExportGivesThemBack) {
    ImportSettings settings;
    settings.guides = {"/srv/own.xml", "http://f.example/f.xml"};
    const std::vector<CatalogueRow> rows = Imported(std::string(kPlaylist), settings);
    const auto catalogue = Loaded(rows);
    // The header's two attributes both name e, and f is both in --guide and in the header: each
    // guide is kept once, in that order.
    EXPECT_EQ(ReadListGuides(*catalogue), (std::vector<std::string>{"/srv/own.xml", "http://f.example/f.xml",
                                                                    "http://e.example/e.xml.gz"}))
        << "--guide first, then the header's, each once";

    const RowGuide cctv1 = ReadRowGuide(RowTitled(rows, "CCTV-1综合").spare);
    EXPECT_EQ(cctv1.tvgId, "1");
    EXPECT_EQ(cctv1.tvgName, "CCTV1");
    // The fields are the mode, the source, the days and the correction, empty here.
    const LineGuide header{"append", "?playseek=${(b)yyyyMMddHHmmss}-${(e)yyyyMMddHHmmss}", "7", ""};
    const LineGuide shift{"shift", "?playseek=${(b)yyyyMMddHHmmss}-${(e)yyyyMMddHHmmss}", "3", ""};
    ASSERT_NE(cctv1.LineAt(0), nullptr);
    EXPECT_EQ(*cctv1.LineAt(0), header) << "the header's rule where the entry has none";
    ASSERT_NE(cctv1.LineAt(1), nullptr);
    EXPECT_EQ(*cctv1.LineAt(1), shift) << "each attribute of the entry in place of the header's";
    EXPECT_EQ(*cctv1.LineAt(2), shift);
    // Only the second line's rule is stored for the third: a line beyond the groups written takes
    // the last one.
    EXPECT_EQ(cctv1.lines.size(), 2u) << "the third line shares the second's rule, written once";

    const RowGuide hunan = ReadRowGuide(RowTitled(rows, "湖南卫视").spare);
    EXPECT_EQ(hunan.tvgId, "");
    EXPECT_EQ(hunan.tvgName, "湖南卫视");
    EXPECT_EQ(hunan.tvgShift, "-1.5");
    EXPECT_EQ(hunan.LineAt(0)->catchupCorrection, "1");

    // Exported and imported again: the same rows, byte for byte.
    ExportCounts counts;
    // Four lines: CCTV-1's three and Hunan's one. Reading the export back gives the same spare
    // field, title and address for every row.
    const std::string exported = ExportM3u(*catalogue, counts);
    EXPECT_EQ(counts.lines, 4);
    const std::vector<CatalogueRow> again = Imported(exported);
    ASSERT_EQ(again.size(), rows.size()) << exported;
    for (size_t k = 0; k < rows.size(); ++k) {
        EXPECT_EQ(again[k].spare, rows[k].spare) << k;
        EXPECT_EQ(again[k].title, rows[k].title) << k;
        EXPECT_EQ(again[k].address, rows[k].address) << k;
    }
}

TEST(GuideFields, AListWithoutAGuideIsWrittenAsBefore) {
    const std::vector<CatalogueRow> rows = Imported(
        "#EXTM3U\n#EXTINF:-1 tvg-id=\"CCTV1.cn\" tvg-name=\"CCTV1\" tvg-shift=\"8\",CCTV-1\nhttp://a/1\n");
    // Without a guide or a catch-up rule, the spare field holds the tvg-id alone, as old
    // catalogues do; tvg-name and tvg-shift are not kept.
    EXPECT_EQ(RowTitled(rows, "CCTV-1").spare, "CCTV1.cn");
    EXPECT_EQ(rows.back().spare, "结束标记");
}

TEST(GuideFields, SpareFieldsOfOldListsReadAsTheirTvgId) {
    const struct {
        std::string spare, tvgId;
        bool suffix;
    } cases[] = {
        {"CCTV1.cn", "CCTV1.cn", false},
        {"a|b", "a|b", false},                                // not pairs: the id's own "|"
        {"a|", "a|", false},                                  // nothing after it
        {"a|Referer=x", "a|Referer=x", false},                // a name the guide does not write
        {"a|catchup=append&x", "a|catchup=append&x", false},  // a piece that is no pair
        {"a|b|catchup=shift", "a|b", true},                   // the first "|" after which all is pairs
        {"空分类", "空分类", false},
    };
    // A spare field is a tvg-id unless, after some "|", all that follows is pairs with names the
    // guide writes; one without such a suffix is written back exactly as it was read.
    for (const auto& c : cases) {
        const RowGuide guide = ReadRowGuide(c.spare);
        EXPECT_EQ(guide.tvgId, c.tvgId) << c.spare;
        EXPECT_EQ(guide.HasSuffix(), c.suffix) << c.spare;
        if (!c.suffix) {
            EXPECT_EQ(WriteRowGuide(guide), c.spare);
        }
    }
    // Lines beyond the groups written take the last; an empty group is a line without a rule.
    const RowGuide lines = ReadRowGuide("x|catchup=shift^^catchup=append&catchup-source=%3Fa%3D1%26b%5E");
    ASSERT_EQ(lines.lines.size(), 3u);
    EXPECT_EQ(lines.LineAt(1), nullptr);
    EXPECT_EQ(lines.LineAt(5)->catchupSource, "?a=1&b^");
    EXPECT_EQ(ReadRowGuide(WriteRowGuide(lines)), lines);
}

// The first four strings are the same instant in four offsets; a string without an offset, or with
// a month out of range, is refused. IsoTime writes with the offset of the zone TZ names.
TEST(GuideTime, ReadsIso8601WithItsOffsetOnly) {
    InZone in("Asia/Shanghai");
    EXPECT_EQ(ReadIsoTime("2026-07-15T20:00:00+08:00"), 1784116800);
    EXPECT_EQ(ReadIsoTime("2026-07-15T12:00:00Z"), 1784116800);
    EXPECT_EQ(ReadIsoTime("2026-07-15 12:00+0000"), 1784116800);
    EXPECT_EQ(ReadIsoTime("2026-07-15T07:00:00-05:00"), 1784116800);
    EXPECT_EQ(ReadIsoTime("2026-07-15T20:00:00"), std::nullopt) << "no offset";
    EXPECT_EQ(ReadIsoTime("2026-13-15T20:00:00Z"), std::nullopt);
    EXPECT_EQ(ReadIsoTime("yesterday"), std::nullopt);
    EXPECT_EQ(IsoTime(1784116800), "2026-07-15T20:00:00+08:00");
    // The inner zone is undone first when the test ends, then the outer one, leaving TZ as it was.
    InZone utc("UTC");
    EXPECT_EQ(IsoTime(1784116800), "2026-07-15T12:00:00+00:00");
}

// Channel 3 has no row that matches it. Hunan's times carry no offset; with the list's -1.5 h
// shift the first programme runs from 19:00 to 20:00, the second from 20:00 to 21:00.
constexpr std::string_view kGuide =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n<tv>\n"
    "<channel id=\"1\"><display-name lang=\"zh\">CCTV1</display-name></channel>\n"
    "<channel id=\"2\"><display-name lang=\"zh\">湖南卫视</display-name></channel>\n"
    "<channel id=\"3\"><display-name lang=\"zh\">北京纪实</display-name></channel>\n"
    "<programme start=\"20260715190000 +0800\" stop=\"20260715193100 +0800\" channel=\"1\">"
    "<title lang=\"zh\">新闻联播</title></programme>\n"
    "<programme start=\"20260715193800 +0800\" stop=\"20260715195800 +0800\" channel=\"1\">"
    "<title lang=\"zh\">焦点访谈</title></programme>\n"
    // Hunan's guide is written in plain Beijing time, and the list shifts it by -1.5 hours.
    "<programme start=\"20260715203000\" stop=\"20260715213000\" "
    "channel=\"2\"><title>快乐大本营</title></programme>\n"
    "<programme start=\"20260715213000\" stop=\"20260715223000\" "
    "channel=\"2\"><title>天天向上</title></programme>\n"
    "</tv>\n";

class GuideTool : public test::ToolTest {
  protected:
    // The playlist above, its header naming a guide that is not there.
    std::filesystem::path List(const std::string& guideOption) {
        std::string text(kPlaylist);
        // Both header attributes are pointed at a path that does not exist, so only a guide given
        // with --guide can be read.
        for (const std::string_view named :
             {"http://e.example/e.xml.gz, http://f.example/f.xml", "http://e.example/e.xml.gz"})
            text.replace(text.find(named), named.size(), Missing().string());
        // A fourth entry with no tvg fields, which no guide channel matches.
        const auto playlist = Write(
            "list.m3u", text + "#EXTINF:-1 group-title=\"卫视\",北京冬奥纪实\nhttp://e.example/bj.m3u8\n");
        // The tool writes the catalogue under the name the program reads.
        const auto list = dir_ / "DEZUV.dll";
        const test::ToolRun run =
            Tool("import-m3u --quiet " + guideOption + " " + Quoted(playlist) + " -o " + Quoted(list));
        EXPECT_EQ(run.status, 0) << run.err;
        return list;
    }
    std::filesystem::path Missing() const { return dir_ / "missing.xml"; }
};

// The check counts 3 streams and 5 lines: CCTV-1's three lines, Hunan's one, and the fourth
// entry's, which takes the header's append rule.
TEST_F(GuideTool, SaysPerChannelWhatIsOnWhatIsNextAndTheCatchupAddress) {
    InZone in("Asia/Shanghai");
    const auto guide = Write("e.xml", std::string(kGuide));
    const auto list = List("--guide " + Quoted(guide));
    const test::ToolRun check = Tool("check " + Quoted(list));
    EXPECT_NE(check.out.find("guide: " + guide.string() + "\n"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("catch-up: 3 streams with a rule on 5 of their lines"), std::string::npos)
        << check.out;

    // The list's first guide is the file; the playlist's is not there, and is named.
    const test::ToolRun run = Tool("guide --json --at 2026-07-15T19:40:00+08:00 " + Quoted(list));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, R"json({
  "guide": {"channels": 3, "programmes": 4},
  "rows": [
    {"row": 0, "title": "CCTV-1综合", "guide_channel": "1", "now": {"title": "焦点访谈", "start": "2026-07-15T19:38:00+08:00", "stop": "2026-07-15T19:58:00+08:00"}, "next": null, "replay": "http://a.example/1.m3u8?playseek=20260715193800-20260715195800"},
    {"row": 1, "title": "湖南卫视", "guide_channel": "2", "now": {"title": "快乐大本营", "start": "2026-07-15T19:00:00+08:00", "stop": "2026-07-15T20:00:00+08:00"}, "next": {"title": "天天向上", "start": "2026-07-15T20:00:00+08:00", "stop": "2026-07-15T21:00:00+08:00"}, "replay": "http://h.example/hn/1784116800-1784120400.m3u8"},
    {"row": 2, "title": "北京冬奥纪实", "guide_channel": null, "now": null, "next": null, "replay": null}
  ]
}
)json");
    EXPECT_EQ(run.err, "guide: " + Missing().string() + ": address not allowed: not a regular local file\n");

    // At 20:30 Hunan's second programme, shifted from 21:30 to 20:00, is on, and the replay
    // address moves on by one hour, 3600 seconds.
    const test::ToolRun later = Tool("guide --at 2026-07-15T20:30:00+08:00 " + Quoted(list));
    EXPECT_NE(later.out.find("row 1  湖南卫视 = guide channel 2\n"
                             "    正在播出 天天向上 20:00–21:00\n"
                             "    回看 http://h.example/hn/1784120400-1784124000.m3u8\n"
                             "row 2  北京冬奥纪实: not in the guide\n"),
              std::string::npos)
        << later.out;

    // In UTC the guide's "+0800" stays as written, and the catch-up's local times are UTC.
    InZone utc("UTC");
    // With TZ set to UTC, the guide's "+0800" times show as 11:38 to 11:58, and playseek is filled
    // with those UTC times.
    const test::ToolRun inUtc = Tool("guide --at 2026-07-15T11:40:00Z " + Quoted(list));
    // 央视 is category 0, 推荐频道: its channel is the list's first row.
    EXPECT_NE(inUtc.out.find("row 0  CCTV-1综合 = guide channel 1\n"
                             "    正在播出 焦点访谈 11:38–11:58\n"
                             "    回看 http://a.example/1.m3u8?playseek=20260715113800-20260715115800\n"),
              std::string::npos)
        << inUtc.out;
}

TEST_F(GuideTool, ReadsAGuideFromAServerAndSaysWhenItFails) {
    InZone in("Asia/Shanghai");
    test::LocalServer server;
    server.SetPlaylist(std::string(kGuide));
    // No --guide at import: the header's guide is missing, so the server's guide is given on the
    // command line.
    const auto list = List("");
    const test::ToolRun run = Tool("guide --json --at 2026-07-15T19:40:00+08:00 --guide " +
                                   Quoted(server.Url("/list.xml")) + " " + Quoted(list));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\"guide_channel\": \"1\", \"now\": {\"title\": \"焦点访谈\""), std::string::npos)
        << run.out;

    const test::ToolRun missing =
        Tool("guide --guide " + Quoted(server.Url("/none.xml.gz")) + " " + Quoted(list));
    // A guide that cannot be fetched ends the run with status 1 and prints nothing on stdout.
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("guide: " + server.Url("/none.xml.gz") + ": HTTP 404\n"), std::string::npos)
        << missing.err;
    EXPECT_EQ(missing.out, "");

    const test::ToolRun none =
        Tool("guide " + Quoted(Write("plain.dll", "0;;;;a;;http://a/1;;M\r\n1;;;;;;;;\r\n")));
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("names no guide"), std::string::npos) << none.err;
    // An --at that is only a time of day, with no offset, ends with status 2.
    EXPECT_EQ(Tool("guide --at 20:00 " + Quoted(list)).status, 2);
}

}  // namespace
}  // namespace lumora::tool

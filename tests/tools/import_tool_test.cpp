// import-m3u and export-m3u as commands: the real playlists, the file they
// write, and the way back.
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/channel_lines.h"
#include "catalogue/stream_address.h"
#include "tests/tools/local_server.h"
#include "tests/tools/tool_run.h"

namespace lumora {
namespace {

using test::Quoted;
using test::ReadFile;
using test::ToolRun;

const std::filesystem::path kPlaylists = LUMORA_PLAYLISTS;

std::unique_ptr<Catalogue> Load(const std::filesystem::path& file, LoadReport* report = nullptr) {
    auto catalogue = std::make_unique<Catalogue>();
    const LoadReport got = ReadCatalogueFile(file, *catalogue);
    if (report != nullptr) *report = got;
    EXPECT_EQ(got.outcome, LoadOutcome::Ok) << file << ": " << got.reason;
    return catalogue;
}

std::vector<std::string> FilesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

class ImportTool : public test::ToolTest {
  protected:
    // The way there and back: `list` exported to M3U, and that imported again.
    struct RoundTrip {
        ToolRun exporting, importing;
        std::filesystem::path exported, again;
    };
    RoundTrip ExportAndImport(const std::filesystem::path& list) {
        RoundTrip trip{{}, {}, dir_ / "exported.m3u", dir_ / "again.dll"};
        trip.exporting = Tool("export-m3u -o " + Quoted(trip.exported) + " " + Quoted(list));
        if (trip.exporting.status == 0)
            trip.importing = Tool("import-m3u " + Quoted(trip.exported) + " -o " + Quoted(trip.again));
        return trip;
    }
};

TEST_F(ImportTool, RealPlaylistsGiveACatalogueThePlayerStartsWith) {
    for (const std::string list : {"cn", "hk", "tw", "fr"}) {
        SCOPED_TRACE(list);
        const auto out = dir_ / (list + ".dll");
        const ToolRun import =
            Tool("import-m3u " + Quoted(kPlaylists / (list + ".m3u")) + " -o " + Quoted(out));
        ASSERT_EQ(import.status, 0) << import.err;
        const ToolRun check = Tool("check --json " + Quoted(out));
        EXPECT_EQ(check.status, 0);
        EXPECT_NE(check.out.find("\"outcome\": \"ok\""), std::string::npos);
        const std::string bytes = ReadFile(out);
        EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1) << "lines end with CR LF";
    }
    // All four together: as one entry a row they overflowed the 1001 rows; as channels with
    // lines they fit, every entry kept.
    const auto all = dir_ / "all.dll";
    const ToolRun import =
        Tool("import-m3u " + Quoted(kPlaylists / "hk.m3u") + " " + Quoted(kPlaylists / "tw.m3u") + " " +
             Quoted(kPlaylists / "fr.m3u") + " " + Quoted(kPlaylists / "cn.m3u") + " -o " + Quoted(all));
    ASSERT_EQ(import.status, 0) << import.err;
    EXPECT_NE(import.out.find(" channels with 1306 lines from 1306 playlist entries"), std::string::npos)
        << import.out;
    EXPECT_EQ(import.err.find("the catalogue is full"), std::string::npos) << import.err;
    EXPECT_LT(Load(all)->filledRows, 1001);
}

// The bundled mainland playlist names most of its channels many times, once for each source.
TEST_F(ImportTool, SourcesOfOneChannelBecomeItsLines) {
    const auto out = dir_ / "cn.dll";
    const ToolRun import =
        Tool("import-m3u --strip-tags " + Quoted(kPlaylists / "cn.m3u") + " -o " + Quoted(out));
    ASSERT_EQ(import.status, 0) << import.err;
    const auto catalogue = Load(out);
    int several = 0, lines = 0;
    std::map<std::string, size_t> linesOf;
    for (int k = 0; k < catalogue->filledRows; ++k) {
        const CatalogueRow& row = catalogue->ChannelCatalogue[k];
        if (row.kind != "M") continue;
        const size_t n = CountChannelLines(row.address);
        lines += static_cast<int>(n);
        several += n > 1 ? 1 : 0;
        EXPECT_FALSE(linesOf.contains(row.title)) << row.title << " twice";
        linesOf[row.title] = n;
    }
    EXPECT_EQ(lines, 1054);  // every entry, none left out
    EXPECT_EQ(several, 109);
    EXPECT_EQ(linesOf["CCTV-1综合"], 20u);
    EXPECT_EQ(linesOf["CCTV-8电视剧"], 19u);
    EXPECT_EQ(linesOf["CCTV-10科教"], 10u) << "not merged with CCTV-1";
    EXPECT_EQ(linesOf["金鹰卡通"], 3u) << "the source tagged (湖南) is one of its lines";
    // The first line is the playlist's first source of the channel, as the player opens it.
    const auto cctv1 = std::find_if(catalogue->ChannelCatalogue.begin(), catalogue->ChannelCatalogue.end(),
                                    [](const CatalogueRow& row) { return row.title == "CCTV-1综合"; });
    ASSERT_NE(cctv1, catalogue->ChannelCatalogue.end());
    EXPECT_EQ(FirstChannelLine(cctv1->address),
              "http://39.134.115.163:8080/PLTV/88888910/224/3221225618/index.m3u8");
}

// The same channels as a TXT list and as an M3U playlist give the same catalogue, byte for byte.
TEST_F(ImportTool, ATxtListAndItsM3uTwinGiveTheSameList) {
    const std::filesystem::path fixtures =
        std::filesystem::path(LUMORA_SOURCE_DIR) / "tests" / "tools" / "fixtures";
    const auto fromTxt = dir_ / "txt.dll";
    const auto fromM3u = dir_ / "m3u.dll";
    const ToolRun txt = Tool("import-m3u " + Quoted(fixtures / "twin.txt") + " -o " + Quoted(fromTxt));
    ASSERT_EQ(txt.status, 0) << txt.err;
    ASSERT_EQ(Tool("import-m3u " + Quoted(fixtures / "twin.m3u") + " -o " + Quoted(fromM3u)).status, 0);
    EXPECT_TRUE(ReadFile(fromTxt) == ReadFile(fromM3u));
    EXPECT_NE(txt.out.find("3 channels with 6 lines from 6 playlist entries"), std::string::npos) << txt.out;
    EXPECT_NE(txt.err.find("twin.txt:8: not a channel line"), std::string::npos) << txt.err;
    EXPECT_NE(txt.err.find("twin.txt:9: a channel line without an address"), std::string::npos) << txt.err;
    const auto catalogue = Load(fromTxt);
    // 央视频道 is category 0 推荐频道, its first channel the list's first.
    EXPECT_EQ(catalogue->ChannelCatalogue[catalogue->CategoryStart[0]].address,
              "http://127.0.0.1:8765/cctv1/a.m3u8^http://127.0.0.1:8765/cctv1/b.m3u8");
}

// What does not fit in the 1001 rows is reported, line by line: the first 20 named, the rest
// counted in the summary.
TEST_F(ImportTool, ChannelsBeyondTheRowsAreReported) {
    std::string playlist = "#EXTM3U\n";
    for (int n = 0; n < 1100; ++n) {
        playlist += "#EXTINF:-1,Channel " + std::to_string(n) + "\nhttp://h/" + std::to_string(n) + "\n";
    }
    const auto all = dir_ / "all.dll";
    const ToolRun import = Tool("import-m3u " + Quoted(Write("many.m3u", playlist)) + " -o " + Quoted(all));
    ASSERT_EQ(import.status, 0) << import.err;
    // 988 rows are left for channels beside twelve placeholders and the end mark, so the 989th
    // channel (line 1978) is the first left out.
    const std::string full = ": left out: the catalogue is full";
    EXPECT_EQ(import.err.find(full),
              import.err.find("many.m3u:1978" + full) + std::string("many.m3u:1978").size())
        << import.err;
    size_t notes = 0;
    for (size_t at = 0; (at = import.err.find(full, at)) != std::string::npos; ++at) ++notes;
    EXPECT_EQ(notes, 20u);
    EXPECT_NE(import.out.find("\n" + std::to_string(1100 - 988 - 20) +
                              " more notes not shown: left out: the catalogue is full\n"),
              std::string::npos)
        << import.out;
    EXPECT_EQ(Load(all)->filledRows, 1001);
}

TEST_F(ImportTool, HeaderFieldsOfTheRealPlaylistReachTheAddress) {
    const auto out = dir_ / "hk.dll";
    ASSERT_EQ(Tool("import-m3u " + Quoted(kPlaylists / "hk.m3u") + " -o " + Quoted(out)).status, 0);
    const auto catalogue = Load(out);
    int withAgent = 0;
    for (int k = 0; k < catalogue->filledRows; ++k) {
        // Each line of a channel has its own fields: only those of cdn.hklive.tv have these.
        for (const std::string_view line : SplitChannelLines(catalogue->ChannelCatalogue[k].address)) {
            const StreamAddress stream = SplitStreamAddress(line);
            if (stream.userAgent.empty()) continue;
            ++withAgent;
            EXPECT_EQ(stream.userAgent,
                      "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                      "Chrome/81.0.4044.138 Safari/537.36 Edge/12.246");
            EXPECT_TRUE(stream.url.starts_with("https://cdn.hklive.tv/")) << stream.url;
        }
    }
    EXPECT_EQ(withAgent, 11);
}

TEST_F(ImportTool, NeverOverwritesAnInputAndLeavesNoHalfWrittenFile) {
    const auto playlist = Write("list.m3u", "#EXTINF:-1,One\nhttp://a/1\n");
    const std::string before = ReadFile(playlist);
    ToolRun run = Tool("import-m3u " + Quoted(playlist) + " -o " + Quoted(playlist));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("is also an input"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(playlist), before);

    // A run that fails half-way (the second playlist cannot be read) keeps the old catalogue.
    const auto out = Write("DEZUV.dll", "0;;;;old;;http://old/;;M\r\n1;;;;;;;;\r\n");
    const std::string old = ReadFile(out);
    run = Tool("import-m3u " + Quoted(playlist) + " " + Quoted(dir_ / "missing.m3u") + " -o " + Quoted(out));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(ReadFile(out), old);

    run = Tool("import-m3u " + Quoted(playlist) + " -o " + Quoted(out));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Load(out)->ChannelCatalogue[3].title, "One");
    EXPECT_EQ(FilesIn(dir_), (std::vector<std::string>{"DEZUV.dll", "list.m3u"})) << "no temporary file left";
}

TEST_F(ImportTool, ExportThenImportGivesTheSameRows) {
    // Channels in every kind of category, radio ones included, with header fields and tvg-ids.
    const auto playlist =
        Write("list.m3u",
              "#EXTM3U\n"
              "#EXTINF:-1 tvg-id=\"A.cn\" group-title=\"News\",新闻台\nhttp://a/1\n"
              "#EXTINF:-1 group-title=\"Movies\",Films;;x\n#EXTVLCOPT:http-referrer=http://r/\n"
              "http://a/2|User-Agent=Agent (X; Y)\n"
              "#EXTINF:-1 radio=\"true\",Radio\nhttp://a/3\n"
              "#EXTINF:-1 group-title=\"港台广播\" radio=\"true\",HK radio\nhttp://a/4\n"
              "#EXTINF:-1 group-title=\"推荐频道\",Top\nhttp://a/5\n");
    const auto first = dir_ / "first.dll";
    ASSERT_EQ(
        Tool("import-m3u " + Quoted(playlist) + " " + Quoted(kPlaylists / "tw.m3u") + " -o " + Quoted(first))
            .status,
        0);
    const RoundTrip trip = ExportAndImport(first);
    ASSERT_EQ(trip.exporting.status, 0) << trip.exporting.err;
    EXPECT_TRUE(ReadFile(trip.exported)
                    .starts_with("#EXTM3U\n#EXTINF:-1 group-title=\"推荐频道\",Top\nhttp://a/5\n"));
    ASSERT_EQ(trip.importing.status, 0) << trip.importing.err;

    const auto a = Load(first);
    const auto b = Load(trip.again);
    ASSERT_EQ(a->filledRows, b->filledRows);
    EXPECT_EQ(a->CategoryStart, b->CategoryStart);
    for (int k = 0; k < a->filledRows; ++k) {
        const CatalogueRow& x = a->ChannelCatalogue[k];
        const CatalogueRow& y = b->ChannelCatalogue[k];
        SCOPED_TRACE("row " + std::to_string(k) + ": " + x.title);
        EXPECT_EQ(x.category, y.category);
        EXPECT_EQ(x.spare, y.spare);
        EXPECT_EQ(x.title, y.title);
        EXPECT_EQ(x.address, y.address);
        EXPECT_EQ(x.kind, y.kind);
    }
}

TEST_F(ImportTool, ExportThenImportGivesBackTheSameBytes) {
    // Rows that a round trip through M3U has lost before: quotes in a tvg-id, blanks at the
    // edge of a header value, header fields beyond the user agent and referrer, the same
    // stream in two categories, a "|" inside a URL, a value that is itself in quotes.
    const auto playlist = Write(
        "awkward.m3u",
        "#EXTM3U\n"
        "#EXTINF:-1 tvg-id='say \"hi\"' group-title=\"News\",Quotes\nhttp://a/1\n"
        "#EXTINF:-1 group-title=\"News\",Edges\nhttp://a/2|User-Agent=%20Agent (X; Y)%20&Referer=%22r%22\n"
        "#EXTINF:-1 group-title=\"Movies\",Fields\n#EXTHTTP:{\"Origin\":\"https://o\",\"Cookie\":\"a=1; "
        "b=\\\"2\\\"\"}\nhttp://a/3\n"
        "#EXTINF:-1 group-title=\"Music\",Same stream\nhttp://a/1\n"
        "#EXTINF:-1 group-title=\"Music\",Bar\nhttp://a/4?x=1|y=2\n"
        "#EXTINF:-1 radio=\"true\" tvg-id=\"r;;x\",Radio;;One\nhttp://a/5\n");
    const auto first = dir_ / "first.dll";
    const ToolRun import = Tool("import-m3u " + Quoted(playlist) + " -o " + Quoted(first));
    ASSERT_EQ(import.status, 0) << import.err;
    const RoundTrip trip = ExportAndImport(first);
    ASSERT_EQ(trip.exporting.status, 0) << trip.exporting.err;
    ASSERT_EQ(trip.importing.status, 0) << trip.importing.err;
    EXPECT_EQ(ReadFile(trip.again), ReadFile(first)) << ReadFile(trip.exported);
    EXPECT_EQ(Load(first)->filledRows, 16);  // six channels, nine placeholders and the end mark
}

// A list with lines survives the way through M3U: each line goes out as an entry with the
// channel's title, and the import merges them back, in order.
TEST_F(ImportTool, ChannelsWithLinesSurviveExportAndImport) {
    const auto first = dir_ / "first.dll";
    ASSERT_EQ(Tool("import-m3u --strip-tags " + Quoted(kPlaylists / "hk.m3u") + " " +
                   Quoted(kPlaylists / "cn.m3u") + " -o " + Quoted(first))
                  .status,
              0);
    const RoundTrip trip = ExportAndImport(first);
    ASSERT_EQ(trip.exporting.status, 0) << trip.exporting.err;
    EXPECT_NE(trip.exporting.err.find("entries: one for each line of a channel"), std::string::npos)
        << trip.exporting.err;
    ASSERT_EQ(trip.importing.status, 0) << trip.importing.err;
    EXPECT_TRUE(ReadFile(trip.again) == ReadFile(first)) << "the list came back changed";
    EXPECT_NE(ReadFile(first).find("^"), std::string::npos) << "no channel with lines";
}

TEST_F(ImportTool, TheBundledListSurvivesExportAndImport) {
    const std::filesystem::path bundled = std::filesystem::path(LUMORA_SOURCE_DIR) / "data" / "DEZUV.dll";
    const RoundTrip trip = ExportAndImport(bundled);
    ASSERT_EQ(trip.exporting.status, 0) << trip.exporting.err;
    ASSERT_EQ(trip.importing.status, 0) << trip.importing.err;
    // The rows that play, category by category, field by field.
    const auto played = [](const Catalogue& catalogue) {
        std::vector<std::string> rows;
        for (int c = 0; c < 13; ++c) {
            for (int k = catalogue.CategoryStart[c]; k < catalogue.CategoryStart[c + 1]; ++k) {
                const CatalogueRow& row = catalogue.ChannelCatalogue[k];
                if (row.kind != "M" || row.title.empty()) continue;
                rows.push_back(std::to_string(c) + ";;" + row.spare + ";;" + row.title + ";;" + row.address);
            }
        }
        return rows;
    };
    // The bundled list was written by import-m3u with its channels merged, so every row that
    // plays comes back as it was, field by field and line by line, in its place.
    const std::vector<std::string> before = played(*Load(bundled));
    EXPECT_GT(before.size(), 800u);
    const std::vector<std::string> after = played(*Load(trip.again));
    ASSERT_EQ(after.size(), before.size());
    const auto [was, is] = std::mismatch(before.begin(), before.end(), after.begin());
    EXPECT_TRUE(was == before.end()) << "row " << (was - before.begin()) << " was\n  " << *was
                                     << "\nand came back as\n  " << *is;
    const auto withLines = std::count_if(before.begin(), before.end(), [](const std::string& row) {
        return row.find('^') != std::string::npos;
    });
    EXPECT_GT(withLines, 100) << "the round trip met few channels with lines";
}

TEST_F(ImportTool, TheBundledListIsWhatItsScriptMakesAndThePlayerShowsItAll) {
    const std::filesystem::path bundled = std::filesystem::path(LUMORA_SOURCE_DIR) / "data" / "DEZUV.dll";
    const auto remade = dir_ / "DEZUV.dll";
    const ToolRun script =
        Run("/usr/bin/env",
            std::string("LUMORA_CATALOGUE_TOOL='") + LUMORA_CATALOGUE_TOOL + "' " +
                Quoted(std::filesystem::path(LUMORA_SOURCE_DIR) / "scripts" / "import-real-channels.sh") +
                " " + Quoted(remade));
    ASSERT_EQ(script.status, 0) << script.err;
    // No source of the four playlists is thrown away: each is a line of its channel.
    EXPECT_NE(script.out.find(" channels with 1306 lines from 1306 playlist entries"), std::string::npos)
        << script.out;
    EXPECT_NE(script.out.find(" 0 for want of room"), std::string::npos) << script.out;
    EXPECT_TRUE(ReadFile(remade) == ReadFile(bundled))
        << "data/DEZUV.dll differs from what scripts/import-real-channels.sh makes; run it again";

    const ToolRun check = Tool("check --json " + Quoted(bundled));
    EXPECT_EQ(check.status, 0);
    EXPECT_NE(check.out.find("\"warnings\": []"), std::string::npos) << check.out;
    const auto catalogue = Load(bundled);
    for (int c = 0; c < 13; ++c) {
        EXPECT_GT(catalogue->CategoryStart[c + 1], catalogue->CategoryStart[c])
            << "category " << c << " is empty";
    }
}

TEST_F(ImportTool, InstallWritesTheUsersOwnList) {
    const auto playlist = Write("list.m3u", "#EXTM3U\n#EXTINF:-1,One\nhttp://a/1\n");
    const auto data = dir_ / "data";
    const std::string tool = std::string("XDG_DATA_HOME=") + Quoted(data) + " HOME=/nonexistent " +
                             Quoted(LUMORA_CATALOGUE_TOOL) + " import-m3u ";
    ToolRun run = Run("/usr/bin/env", tool + "--install " + Quoted(playlist));
    ASSERT_EQ(run.status, 0) << run.err;
    const auto installed = data / "lumora" / "DEZUV.dll";
    EXPECT_EQ(Load(installed)->ChannelCatalogue[3].title, "One");  // after three placeholders
    EXPECT_NE(run.out.find("delete it to go back"), std::string::npos) << run.out;
    // Without XDG_DATA_HOME, the place under HOME.
    run =
        Run("/usr/bin/env", std::string("-u XDG_DATA_HOME HOME=") + Quoted(dir_ / "home") + " " +
                                Quoted(LUMORA_CATALOGUE_TOOL) + " import-m3u --install " + Quoted(playlist));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::filesystem::exists(dir_ / "home" / ".local" / "share" / "lumora" / "DEZUV.dll"));
    // Two places at once is a mistake of the user's.
    run = Run("/usr/bin/env", tool + "--install -o " + Quoted(dir_ / "x.dll") + " " + Quoted(playlist));
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("-o and --install name two places"), std::string::npos) << run.err;
}

// The addresses a list was made from are kept beside it for the window's update; a list made
// from a file has none, and its install removes what an earlier one kept.
TEST_F(ImportTool, InstallKeepsTheAddressesOfAListMadeFromAddressesOnly) {
    test::LocalServer server;
    server.SetPlaylist("#EXTM3U\n#EXTINF:-1,One\nhttp://a/1\n");
    const auto data = dir_ / "data";
    const std::string tool = std::string("XDG_DATA_HOME=") + Quoted(data) + " " +
                             Quoted(LUMORA_CATALOGUE_TOOL) + " import-m3u --install ";
    const auto kept = data / "lumora" / "addresses.txt";
    const std::string address = server.Url("/list.m3u");
    ToolRun run = Run("/usr/bin/env", tool + Quoted(address));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(kept), address + "\n");
    EXPECT_EQ(std::filesystem::status(kept).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    run = Run("/usr/bin/env", tool + Quoted(Write("list.m3u", "#EXTM3U\n#EXTINF:-1,Two\nhttp://a/2\n")));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(std::filesystem::exists(kept));
    EXPECT_TRUE(std::filesystem::exists(data / "lumora" / "DEZUV.dll"));
}

TEST_F(ImportTool, ExportLeavesOutWebPages) {
    const auto catalogue =
        Write("DEZUV.dll",
              "0;;;;Clip;;http://a/1;;M\r\n0;;;;Game;;@SITE@/g.htm;;F\r\n1;;;;Hidden;;http://a/2;;x\r\n"
              "2;;end;;;;;;\r\n");
    const ToolRun run = Tool("export-m3u " + Quoted(catalogue));
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "#EXTM3U\n#EXTINF:-1 group-title=\"推荐频道\",Clip\nhttp://a/1\n");
    EXPECT_NE(run.err.find("1 channels; left out 1 web pages (kind F) and 1 rows"), std::string::npos)
        << run.err;
}

}  // namespace
}  // namespace lumora

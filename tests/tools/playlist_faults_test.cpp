// import-m3u on what playlists people really have hold besides clean UTF-8:
// other encodings, junk lines, header fields in every form, entries that
// cannot be written, playlists by address. Each case is a small playlist run
// through the real tool.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "tests/tools/local_server.h"
#include "tests/tools/tool_run.h"

namespace lumora {
namespace {

using test::Quoted;
using test::ReadFile;
using test::ToolRun;

// "category|title|address" of every row that is a channel (not a placeholder, not the end mark).
std::vector<std::string> Channels(const std::filesystem::path& file) {
    // A load that does not end in LoadOutcome::Ok is reported as a non-fatal failure with its
    // reason, and the loop below still reads whatever rows the load left counted in filledRows.
    auto catalogue = std::make_unique<Catalogue>();
    const LoadReport report = ReadCatalogueFile(file, *catalogue);
    EXPECT_EQ(report.outcome, LoadOutcome::Ok) << report.reason;
    std::vector<std::string> channels;
    // Only the first filledRows entries are visited, and rows with an empty kind are passed over.
    // The strings keep row order, so the table's expected lists check order as well as content.
    for (int k = 0; k < catalogue->filledRows; ++k) {
        const CatalogueRow& row = catalogue->ChannelCatalogue[k];
        if (row.kind.empty()) continue;
        channels.push_back(row.category + "|" + row.title + "|" + row.address);
    }
    return channels;
}

// One row of the parameter table. The lambda at the end of INSTANTIATE_TEST_SUITE_P and PrintTo
// use its name, so each name must be unique and usable as a test name.
struct PlaylistCase {
    const char* name;
    // Written unchanged to list.m3u, so it may hold any bytes, including NULs when it is built
    // with an explicit length.
    std::string bytes;
    // Placed between "import-m3u" and the playlist path. An empty string only leaves an extra
    // space in the command line.
    std::string options;                   // before the playlist
    // A non-zero value also makes Import require that no output file exists, and it skips the
    // channel comparison.
    int status;                            // of import-m3u
    // Compared in order with Channels(out), and only when status is 0.
    std::vector<std::string> channels;     // when it writes a catalogue
    // Each text is searched as a substring on its own, so neither order nor adjacency is checked.
    std::vector<std::string> errors = {};  // texts standard error must hold
    std::vector<std::string> output = {};  // texts standard output must hold
};

// gtest's printer finds this overload through argument-dependent lookup. Parameter values are then
// shown by name only, instead of dumping playlists that can run to tens of kilobytes or hold
// binary bytes.
void PrintTo(const PlaylistCase& c, std::ostream* os) {
    *os << c.name;
}

// ToolTest supplies Write, Tool and dir_ as used below, and WithParamInterface gives GetParam one
// PlaylistCase per instantiated test.
class PlaylistFaults : public test::ToolTest, public testing::WithParamInterface<PlaylistCase> {};

TEST_P(PlaylistFaults, Import) {
    const PlaylistCase& c = GetParam();
    // The file is always named list.m3u, because every expected message is prefixed with
    // "list.m3u" or "list.m3u:" plus a playlist line.
    const auto playlist = Write("list.m3u", c.bytes);
    // The output path is the same for every case, and the test checks afterwards whether a file
    // exists there.
    const auto out = dir_ / "DEZUV.dll";
    // One command line is built from the options, the quoted playlist path and the quoted output
    // path, in that order.
    const ToolRun run = Tool("import-m3u " + c.options + " " + Quoted(playlist) + " -o " + Quoted(out));
    // On a wrong status, the tool's standard error is printed to explain it.
    EXPECT_EQ(run.status, c.status) << run.err;
    for (const std::string& text : c.errors) {
        // Every expected error text must occur somewhere in standard error. The failure message
        // shows the text that is missing and the whole stream.
        EXPECT_NE(run.err.find(text), std::string::npos) << text << " in\n" << run.err;
    }
    for (const std::string& text : c.output) {
        EXPECT_NE(run.out.find(text), std::string::npos) << text << " in\n" << run.out;
    }
    // No playlist can move the cursor, retitle the terminal or turn the text around.
    for (const std::string_view raw : {"\x1b", "\x07", "\xC2\x9B", "\xE2\x80\xAE"}) {
        // Standard error and standard output are both scanned, because the tool writes diagnostics
        // to one and summaries to the other.
        EXPECT_EQ(run.err.find(raw), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find(raw), std::string::npos) << run.out;
    }
    // A failing run must leave no catalogue behind. The early return also keeps Channels from
    // reporting a load failure on a file that should not exist.
    if (c.status != 0) {
        EXPECT_FALSE(std::filesystem::exists(out)) << "nothing is written";
        return;
    }
    // On a mismatch, the tool's standard error is printed next to the two channel lists.
    EXPECT_EQ(Channels(out), c.channels) << run.err;
}

// Groups 港澳台 and 電影: category 2 港台电视 and 4 影视频道.
const std::string kCjkTitles[] = {"2|翡翠台 高清|http://h/1.m3u8", "2|台視新聞|http://h/2.m3u8",
                                  "4|華視電影台|http://h/3.m3u8"};

// Worked example from the TXT case: "--map 央视频道=0 --map 卫视频道=1" sends the two groups to categories
// 0 and 1. CCTV-1 gives three lines, CCTV-10 one, 湖南卫视 two, and 浙江卫视 one of its two sources. That
// makes 4 channels with 7 lines from 8 entries, as its output text expects. Where no mapping
// applies, the expected rows show category 3. In addresses, "^" separates the lines of one
// channel, and a "^" inside a source shows up as %5E.
INSTANTIATE_TEST_SUITE_P(
    Table, PlaylistFaults,
    testing::Values(
        // Header fields: a control character in a value drops that field, never the channel.
        PlaylistCase{"HeaderInjectionIsDropped",
                     "#EXTM3U\n#EXTINF:-1,A\nhttp://h/a.m3u8|User-Agent=abc%0D%0AX-Injected: yes&Referer=r\n"
                     "#EXTINF:-1,B\n#EXTHTTP:{\"Origin\":\"o\\r\\nX-Injected: yes\",\"Cookie\":\"c=1\"}\n"
                     "#EXTVLCOPT:http-referrer=r\x01\nhttp://h/b.m3u8\n",
                     "",
                     0,
                     {"3|A|http://h/a.m3u8|Referer=r", "3|B|http://h/b.m3u8|Cookie=c%3D1"},
                     {"list.m3u:3: dropped the header field \"User-Agent\"",
                      "list.m3u:7: dropped the header field \"Referer\"",
                      "list.m3u:7: dropped the header field \"Origin\""}},
        // Fields that frame or route the request are no list's to set: each goes, the rest stays.
        PlaylistCase{
            "FramingAndHopByHopFieldsAreDropped",
            "#EXTM3U\n#EXTINF:-1,A\nhttp://h/a|Transfer-Encoding=chunked&User-Agent=u\n"
            "#EXTINF:-1,B\n#EXTHTTP:{\"Host\":\"evil\",\"content-length\":\"5\","
            "\"Proxy-Authorization\":\"x\",\"Cookie\":\"c=1\"}\nhttp://h/b\n"
            "#EXTINF:-1,C\nhttp://h/c|TE=trailers&Connection=close&Keep-Alive=1&Upgrade=h2c&Referer=r\n",
            "",
            0,
            {"3|A|http://h/a|User-Agent=u", "3|B|http://h/b|Cookie=c%3D1", "3|C|http://h/c|Referer=r"},
            {"list.m3u:3: dropped the header field \"Transfer-Encoding\": it would change how the "
             "request is framed or where it goes",
             "list.m3u:6: dropped the header field \"Host\"",
             "list.m3u:6: dropped the header field \"content-length\"",
             "list.m3u:6: dropped the header field \"Proxy-Authorization\"",
             "list.m3u:8: dropped the header field \"TE\"",
             "list.m3u:8: dropped the header field \"Upgrade\"",
             "list.m3u:8: dropped the header field \"Connection\"",
             "list.m3u:8: dropped the header field \"Keep-Alive\""}},
        // Addresses the player refuses never make it into the catalogue.
        PlaylistCase{"AddressesThePlayerRefusesAreLeftOut",
                     "#EXTM3U\n#EXTINF:-1,Filter\n"
                     "av://lavfi:color=s=16x16:d=0.2,metadata=mode=print:file=.bashrc\n"
                     "#EXTINF:-1,Device\navdevice://lavfi:sine\n#EXTINF:-1,Socket\nlavf://unix:/run/x.sock\n"
                     "#EXTINF:-1,Raw\nffmpeg://tcp://127.0.0.1:25\n#EXTINF:-1,Stdin\nfile:///dev/stdin\n"
                     "#EXTINF:-1,Disk\nfile:///\n#EXTINF:-1,Other host\nfile://localhost/etc/hostname\n"
                     "#EXTINF:-1,Good\nhttp://h/good\n",
                     "",
                     0,
                     {"3|Good|http://h/good"},
                     {"list.m3u:3: left out: address not allowed: scheme not allowed",
                      "list.m3u:5: left out: address not allowed: scheme not allowed",
                      "list.m3u:7: left out: address not allowed: scheme not allowed",
                      "list.m3u:9: left out: address not allowed: scheme not allowed",
                      "list.m3u:11: left out: address not allowed: not a regular local file",
                      "list.m3u:13: left out: address not allowed: not a regular local file",
                      "list.m3u:15: left out: address not allowed: not a regular local file"}},
        PlaylistCase{"HeaderFieldsInEveryForm",
                     "#EXTM3U\n"
                     "#EXTINF:-1,Quoted\n#EXTVLCOPT:http-user-agent=\"Mozilla/5.0 (X11)\"\nhttp://h/1\n"
                     "#EXTINF:-1,Json\n#EXTHTTP:{\"User-Agent\":\"U\",\"Referer\":\"R\",\"Origin\":\"O\","
                     "\"Cookie\":\"a=1; b=2\"}\nhttp://h/2\n"
                     "#EXTINF:-1,Suffix\nhttp://h/3|Origin=https://o&Cookie=k%3Dv\n"
                     "#EXTINF:-1,Query\nhttp://h/4?a=1|b=2\n",
                     "",
                     0,
                     {"3|Quoted|http://h/1|User-Agent=Mozilla/5.0 (X11)",
                      "3|Json|http://h/2|User-Agent=U&Referer=R&Origin=O&Cookie=a%3D1%3B b%3D2",
                      "3|Suffix|http://h/3|Origin=https://o&Cookie=k%3Dv", "3|Query|http://h/4?a=1%7Cb=2"}},
        PlaylistCase{"OptionsOfAnEntryWithoutAddressDoNotPassOn",
                     "#EXTM3U\n#EXTINF:-1,Lost\n#EXTVLCOPT:http-user-agent=A\n#EXTINF:-1,Next\nhttp://h/1\n",
                     "",
                     0,
                     {"3|Next|http://h/1"},
                     {"list.m3u:2: #EXTINF without an address"}},
        // Lines that are not channels.
        PlaylistCase{"JunkLinesAreSkipped",
                     "#EXTM3U\n====morocco====\n#EXTINF:-1,A\n-----\nhttp://h/a\n",
                     "",
                     0,
                     {"3|A|http://h/a"},
                     {"list.m3u:2: not an address", "list.m3u:4: not an address"}},
        PlaylistCase{"NoPlaylistAtAll",
                     "====morocco====\nhttp://h/a\n",
                     "",
                     1,
                     {},
                     {"list.m3u: not a playlist (no #EXTM3U, no #EXTINF and no \"name,address\" line)"}},
        // Lines with commas are no TXT list unless one names a group or an address with a scheme.
        PlaylistCase{"CommasAloneMakeNoTxtList",
                     "name,value\nfoo,bar\nrow,/path/a.m3u8\n",
                     "",
                     1,
                     {},
                     {"list.m3u: not a playlist (no #EXTM3U, no #EXTINF and no \"name,address\" line)"}},
        // An M3U file stays M3U whatever its other lines look like.
        PlaylistCase{"AnM3uWithTxtLikeLinesIsM3u",
                     "News,#genre#\nA,http://h/x\n#EXTM3U\n#EXTINF:-1,B\nhttp://h/b\n",
                     "",
                     0,
                     {"3|B|http://h/b"},
                     {"list.m3u:1: not an address", "list.m3u:2: left out: address not allowed"}},
        // TXT lists: groups, several sources joined by "#", labels after "$", a fragment kept.
        PlaylistCase{
            "TxtListWithGroupsLinesAndLabels",
            "\xEF\xBB\xBF央视频道,#genre#\r\n"
            "CCTV-1,http://h/1a$高清#http://h/1b|Referer=http://r/ # rtmp://h/1c$线路3\r\n"
            "CCTV-10, http://h/10 \r\n\r\n"
            "卫视频道,#genre#\r\n"
            "湖南卫视,http://h/hn?x=a$b#t=5\r\n"
            "湖南卫视,http://h/hn2\r\n"
            "# a comment\r\n"
            "====更多====\r\n"
            "东方卫视,\r\n"
            "浙江卫视,av://lavfi:sine#http://h/zj\r\n",
            "--map 央视频道=0 --map 卫视频道=1",
            0,
            {"0|CCTV-1|http://h/1a^http://h/1b|Referer=http://r/^rtmp://h/1c", "0|CCTV-10|http://h/10",
             "1|湖南卫视|http://h/hn?x=a$b#t=5^http://h/hn2", "1|浙江卫视|http://h/zj"},
            {"list.m3u:9: not a channel line (no comma", "list.m3u:10: a channel line without an address",
             "list.m3u:11: left out: address not allowed: scheme not allowed"},
            {"4 channels with 7 lines from 8 playlist entries"}},
        // A TXT list in GBK, found by the same detection: titles decoded, a path keeps the file's bytes.
        PlaylistCase{"TxtListInGbk",
                     "\xB8\xDB\xB0\xC4\xCC\xA8,#genre#\n\xF4\xE4\xB4\xE4\xCC\xA8 \xB8\xDF\xC7\xE5,"
                     "http://h/1.m3u8$\xB8\xDF\xC7\xE5\n\xCC\xA8\xD2\x95\xD0\xC2\xC2\x84,http://h/2.m3u8\n"
                     "\xEB\x8A\xD3\xB0,#genre#\n\xC8"
                     "A\xD2\x95\xEB\x8A\xD3\xB0\xCC\xA8,http://h/3.m3u8#http://h/\xD6\xB1\xB2\xA5.m3u8\n",
                     "",
                     0,
                     {kCjkTitles[0], kCjkTitles[1], kCjkTitles[2] + "^http://h/%D6%B1%B2%A5.m3u8"},
                     {},
                     {"list.m3u: read as GB18030"}},
        // Sources of one channel: titles alike but for tags, blanks, "-" and width; never CCTV-10.
        PlaylistCase{"EntriesOfOneChannelBecomeItsLines",
                     "#EXTM3U\n#EXTINF:-1,CCTV-1 (1080p)\nhttp://h/a\n"
                     "#EXTINF:-1,CCTV1 [Geo-blocked]\n#EXTVLCOPT:http-user-agent=U^V\nhttp://h/b^c\n"
                     "#EXTINF:-1,CCTV-10\nhttp://h/d\n"
                     "#EXTINF:-1,\xEF\xBC\xA3\xEF\xBC\xA3\xEF\xBC\xB4\xEF\xBC\xB6 1 "
                     "(\xE6\xB9\x96\xE5\x8D\x97)\nhttp://h/c\n"
                     "#EXTINF:-1,CCTV-1 again\nhttp://h/e\n"
                     "#EXTINF:-1,CCTV 1\nhttp://h/a\n"
                     "#EXTINF:-1,CCTV-1\nfd://0\n",
                     "",
                     0,
                     {"3|CCTV-1 (1080p)|http://h/a^http://h/b%5Ec|User-Agent=U%5EV^http://h/c",
                      "3|CCTV-10|http://h/d", "3|CCTV-1 again|http://h/e"},
                     {"list.m3u:14: left out: the same address as ",
                      "list.m3u:16: left out: address not allowed: scheme not allowed"},
                     {"3 channels with 5 lines from 7 playlist entries"}},
        // A title made up from the address names no channel: such entries stay apart.
        PlaylistCase{
            "TitlesFromAddressesAreNotMerged",
            "#EXTM3U\n#EXTINF:-1,\nhttp://a/hls/index.m3u8\n#EXTINF:-1,\nhttp://b/hls/index.m3u8\n"
            "#EXTINF:-1,hls\nhttp://c/x\n#EXTINF:-1,HLS (720p)\nhttp://d/y\n",
            "",
            0,
            {"3|hls|http://a/hls/index.m3u8", "3|hls|http://b/hls/index.m3u8", "3|hls|http://c/x^http://d/y"},
            {"list.m3u:2: mended the title: no title: took \"hls\" from the address"}},
        PlaylistCase{
            "UniqueTitlesKeepsEveryTitleApart",
            "#EXTM3U\n#EXTINF:-1,CCTV-1 (1080p)\nhttp://h/a\n#EXTINF:-1,CCTV1\nhttp://h/b\n"
            "#EXTINF:-1,CCTV-1 (1080p)\nhttp://h/c\n",
            "--unique-titles",
            0,
            {"3|CCTV-1 (1080p)|http://h/a", "3|CCTV1|http://h/b"},
            {"list.m3u:6: left out: category 3 (国外电视) already has a channel \"CCTV-1 (1080p)\""}},
        // The row stops taking lines where the player could no longer read it.
        PlaylistCase{"LinesStopWhereTheRowWouldBeTooLong",
                     "#EXTM3U\n#EXTINF:-1,Long\nhttp://h/1" + std::string(12000, 'a') +
                         "\n#EXTINF:-1,Long\nhttp://h/2" + std::string(12000, 'a') +
                         "\n#EXTINF:-1,Long\nhttp://h/3" + std::string(12000, 'a') +
                         "\n#EXTINF:-1,Long\nhttp://h/4\n",
                     "",
                     0,
                     {"3|Long|http://h/1" + std::string(12000, 'a') + "^http://h/2" +
                      std::string(12000, 'a') + "^http://h/4"},
                     {"list.m3u:7: left out: one more line would make the row of \"Long\" unreadable"},
                     {"1 channels with 3 lines from 4 playlist entries"}},
        PlaylistCase{"BinaryBytes",
                     std::string("\x7F"
                                 "ELF\x02\x01\x01\0\0\0\0\0#EXTINF:-1,x\nhttp://h/a\n",
                                 37),
                     "",
                     1,
                     {},
                     {"list.m3u: not a playlist (its bytes are not text)"}},
        // One bad entry never costs the others.
        PlaylistCase{"AnOverLongEntryIsLeftOutAlone",
                     "#EXTM3U\n#EXTINF:-1,A\nhttp://h/a\n#EXTINF:-1,B\nhttp://h/" + std::string(33000, 'b') +
                         "\n#EXTINF:-1,C\nhttp://h/c\n",
                     "",
                     0,
                     {"3|A|http://h/a", "3|C|http://h/c"},
                     {"list.m3u:4: left out: the line is too long for the player"}},
        // The same stream may stand in several categories, once in each.
        PlaylistCase{"DuplicatesWithinOneCategoryOnly",
                     "#EXTM3U\n#EXTINF:-1 group-title=\"News\",A\nhttp://h/a\n"
                     "#EXTINF:-1 group-title=\"Movies\",A film\nhttp://h/a\n"
                     "#EXTINF:-1 group-title=\"News\",A again\nhttp://h/a\n",
                     "",
                     0,
                     {"3|A|http://h/a", "4|A film|http://h/a"},
                     {"list.m3u:7: left out: the same address as"}},
        PlaylistCase{
            "CountryWhenNoGroupRuleApplies",
            "#EXTM3U\n#EXTINF:-1 tvg-country=\"CN\",Cn\nhttp://h/1\n"
            "#EXTINF:-1 tvg-country=\"hk\",Hk\nhttp://h/2\n#EXTINF:-1 tvg-country=\"TW;MO\",Tw\nhttp://h/3\n"
            "#EXTINF:-1 tvg-country=\"FR\",Fr\nhttp://h/4\n"
            "#EXTINF:-1 tvg-country=\"CN\" group-title=\"Movies\",Film\nhttp://h/5\n",
            "--other skip",
            0,
            {"1|Cn|http://h/1", "2|Hk|http://h/2", "2|Tw|http://h/3", "3|Fr|http://h/4",
             "4|Film|http://h/5"}},
        PlaylistCase{"NonAsciiHostNamesBecomeIdna",
                     "#EXTM3U\n#EXTINF:-1,A\nhttp://user@b\xC3\xBC"
                     "cher.example:8080/tv/\xC3\xBC.m3u8?q=\xC3\xBC\n",
                     "",
                     0,
                     {"3|A|http://user@xn--bcher-kva.example:8080/tv/%C3%BC.m3u8?q=%C3%BC"},
                     {"the host name became \"xn--bcher-kva.example\" (IDNA)"}},
        // Full-width "＃", "／", "＠" and "：" must not turn into delimiters that change the host.
        PlaylistCase{"HostsThatIdnaWouldSplitAreRefused",
                     "#EXTM3U\n#EXTINF:-1,A\nhttp://evil.example\xEF\xBC\x83.trusted.example/\n"
                     "#EXTINF:-1,B\nhttp://evil.example\xEF\xBC\x8F.trusted.example/\n"
                     "#EXTINF:-1,C\nhttp://user\xEF\xBC\xA0"
                     "evil.example/\n"
                     "#EXTINF:-1,D\nhttp://evil.example\xEF\xBC\x9A"
                     "8080.trusted.example/\n"
                     "#EXTINF:-1,E\nhttp://\xE4\xBE\x8B\xE5\xAD\x90\xEF\xBC\x8E\xE6\xB5\x8B\xE8\xAF\x95/\n",
                     "",
                     0,
                     {"3|E|http://xn--fsqu00a.xn--0zwm56d/"},
                     {"list.m3u:3: left out: the host name", "list.m3u:5: left out: the host name",
                      "list.m3u:7: left out: the host name", "list.m3u:9: left out: the host name"}},
        // The host of a GBK playlist is a name, not bytes: decoded, then IDNA; the path keeps the file's
        // bytes.
        PlaylistCase{"HostOfAGbkPlaylistIsDecoded",
                     "#EXTM3U\n#EXTINF:-1,A\nhttp://\xC0\xFD\xD7\xD3.\xB2\xE2\xCA\xD4:81/\xB2\xE2.m3u8\n",
                     "--encoding GBK",
                     0,
                     {"3|A|http://xn--fsqu00a.xn--0zwm56d:81/%B2%E2.m3u8"}},
        // What a playlist says reaches the terminal only with its control characters escaped.
        PlaylistCase{"ControlCharactersInMessagesAreEscaped",
                     "#EXTM3U\n#EXTINF:-1,A\xE2\x80\xAE"
                     "B\n#EXTHTTP:{\"X\\u001b[2J\": \"v\"}\nhttp://h/a\n"
                     "#EXTINF:-1 group-title=\"G\x1b]0;t\x07\xC2\x9B\",C\nhttp://h/c\n" +
                         std::string(400, '\n'),  // a few control characters in much text, not binary
                     "--map 'G\x1b]0;t\x07\xC2\x9B=skip'",
                     0,
                     {"3|AB|http://h/a"},
                     {"list.m3u:2: mended the title: left out \"\\u202e\"", "X\\x1b[2J",
                      "the mapping skips group \"G\\x1b]0;t\\x07\\u009b\""}},
        PlaylistCase{"MissingMapFileSaysWhy",
                     "#EXTM3U\n#EXTINF:-1,A\nhttp://h/a\n",
                     "--map-file /nonexistent/map.txt",
                     1,
                     {},
                     {"cannot read the map file /nonexistent/map.txt: No such file or directory"}},
        // Encodings: the same titles saved by other tools.
        PlaylistCase{
            "Gbk",
            "#EXTM3U\n#EXTINF:-1 group-title=\"\xB8\xDB\xB0\xC4\xCC\xA8\",\xF4\xE4\xB4\xE4\xCC\xA8 "
            "\xB8\xDF\xC7\xE5\nhttp://h/1.m3u8\n#EXTINF:-1 group-title=\"\xB8\xDB\xB0\xC4\xCC\xA8\","
            "\xCC\xA8\xD2\x95\xD0\xC2\xC2\x84\nhttp://h/2.m3u8\n#EXTINF:-1 group-title=\"\xEB\x8A\xD3\xB0\","
            "\xC8"
            "A\xD2\x95\xEB\x8A\xD3\xB0\xCC\xA8\nhttp://h/3.m3u8\n",
            "",
            0,
            {kCjkTitles[0], kCjkTitles[1], kCjkTitles[2]},
            {},
            {"list.m3u: read as GB18030"}},
        // GB18030 beyond GBK: four-byte sequences ("Ä") and its own place for "€".
        PlaylistCase{"Gb18030",
                     "#EXTM3U\n#EXTINF:-1 group-title=\"\xB8\xDB\xB0\xC4\xCC\xA8\",\xF4\xE4\xB4\xE4\xCC\xA8 "
                     "\xB8\xDF\xC7\xE5\nhttp://h/1.m3u8\n#EXTINF:-1 group-title=\"\xB8\xDB\xB0\xC4\xCC\xA8\","
                     "\xCC\xA8\xD2\x95\xD0\xC2\xC2\x84 \x81\x30\x87\x32\nhttp://h/2.m3u8\n#EXTINF:-1,\xC8"
                     "A\xD2\x95\xEB\x8A\xD3\xB0\xCC\xA8 \xA2\xE3\nhttp://h/3.m3u8\n",
                     "",
                     0,
                     {"2|翡翠台 高清|http://h/1.m3u8", "2|台視新聞 A|http://h/2.m3u8",
                      "3|華視電影台 €|http://h/3.m3u8"},
                     {"list.m3u:4: mended the title: replaced \"Ä\" by \"A\""},
                     {"list.m3u: read as GB18030"}},
        PlaylistCase{
            "Big5",
            "#EXTM3U\n#EXTINF:-1 group-title=\"\xB4\xE4\xBF"
            "D\xA5x\",\xBB"
            "B\xBB"
            "A\xA5x \xB0\xAA\xB2M\nhttp://h/1.m3u8\n#EXTINF:-1 group-title=\"\xB4\xE4\xBF"
            "D\xA5x\",\xA5x\xB5\xF8\xB7s\xBB"
            "D\nhttp://h/2.m3u8\n#EXTINF:-1 group-title=\"\xB9q\xBCv\",\xB5\xD8\xB5\xF8\xB9q\xBCv\xA5x\n"
            "http://h/3.m3u8\n",
            "",
            0,
            {kCjkTitles[0], kCjkTitles[1], kCjkTitles[2]},
            {},
            {"list.m3u: read as BIG5"}},
        PlaylistCase{
            "Windows1252AddressKeepsItsBytes",
            "#EXTM3U\n#EXTINF:-1 group-title=\"M\xFAsica\",Canal M\xFAsica Caf\xE9\n"
            "http://h/m\xFAsica.m3u8\n#EXTINF:-1 group-title=\"Noticias\",T\xE9l\xE9\nhttp://h/tele.m3u8\n",
            "",
            0,
            {"3|Canal Música Café|http://h/m%FAsica.m3u8", "3|Télé|http://h/tele.m3u8"},
            {},
            {"list.m3u: read as WINDOWS-1252"}},
        PlaylistCase{"Utf16WithByteOrderMark",
                     std::string("\xFF\xFE\x23\x00\x45\x00\x58\x00\x54\x00\x49\x00\x4E\x00\x46\x00\x3A\x00"
                                 "\x2D\x00\x31\x00\x2C\x00\x2D\x4E\x87\x65\x0A\x00\x68\x00\x74\x00\x74\x00"
                                 "\x70\x00\x3A\x00\x2F\x00\x2F\x00\x68\x00\x2F\x00\x31\x00\x0A\x00",
                                 52),
                     "",
                     0,
                     {"3|中文|http://h/1"},
                     {},
                     {"list.m3u: read as UTF-16LE"}},
        PlaylistCase{"EncodingGivenByTheUser",
                     "#EXTM3U\n#EXTINF:-1,Caf\xE9\nhttp://h/1\n",
                     "--encoding ISO-8859-15",
                     0,
                     {"3|Café|http://h/1"},
                     {},
                     {"list.m3u: read as ISO-8859-15"}},
        PlaylistCase{"UnknownEncoding",
                     "#EXTM3U\n",
                     "--encoding NO-SUCH-CODE",
                     2,
                     {},
                     {"unknown encoding \"NO-SUCH-CODE\""}}),
    [](const testing::TestParamInfo<PlaylistCase>& param) { return std::string(param.param.name); });

// A plain fixture: the playlist here must sit in a nested folder, so it is written directly
// instead of through the table.
class RelativeAddresses : public test::ToolTest {};

TEST_F(RelativeAddresses, AreResolvedAgainstThePlaylistsFolder) {
    // The layout is dir_/lists/video/"a b.mp4" and dir_/b.ts. The playlist sits in dir_/lists, so
    // "./" and "../" lead to these two files, and the space checks percent-encoding.
    std::filesystem::create_directories(dir_ / "lists" / "video");
    Write("lists/video/a b.mp4", "a");
    Write("b.ts", "b");
    // A local file is played only when it is a regular file, so one that is missing here, or a
    // folder, is left out.
    const auto playlist = Write("lists/local.m3u",
                                "#EXTM3U\n#EXTINF:-1,A\n./video/a b.mp4\n#EXTINF:-1,B\n../b.ts\n"
                                "#EXTINF:-1,C\nhttp://h/c\n#EXTINF:-1,Gone\nvideo/gone.mp4\n"
                                "#EXTINF:-1,Folder\n./video\n");
    // The same output name as in the table test; each test works in its own dir_ as far as this
    // code uses it.
    const auto out = dir_ / "DEZUV.dll";
    // With no options, the command line is just the playlist path and "-o" with the output path.
    const ToolRun run = Tool("import-m3u " + Quoted(playlist) + " -o " + Quoted(out));
    // ASSERT stops here on failure, because reading a missing catalogue would only add noise.
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string folder = std::filesystem::canonical(dir_).string();
    // Worked resolution: "./video/a b.mp4" in lists/ becomes folder/lists/video/a%20b.mp4, and
    // "../b.ts" becomes folder/b.ts. The missing gone.mp4 and the folder ./video yield no rows.
    EXPECT_EQ(Channels(out), (std::vector<std::string>{"3|A|file://" + folder + "/lists/video/a%20b.mp4",
                                                       "3|B|file://" + folder + "/b.ts", "3|C|http://h/c"}));
    // These messages belong to the address lines of the Gone and Folder entries. The prefix is the
    // playlist's file name, local.m3u, not its path.
    EXPECT_NE(run.err.find("local.m3u:9: left out: address not allowed: not a regular local file"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("local.m3u:11: left out: address not allowed: not a regular local file"),
              std::string::npos)
        << run.err;
}

// Measures the tool's memory on a playlist of about 24 MiB, so it runs the tool directly instead
// of through Tool.
class LargePlaylist : public test::ToolTest {};

#if defined(__SANITIZE_ADDRESS__)
// GCC signals AddressSanitizer with __SANITIZE_ADDRESS__.
#define LUMORA_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang signals it through __has_feature. The check is nested under a separate defined test so
// that compilers without __has_feature never evaluate the call.
#define LUMORA_SANITIZED 1
#endif
#endif

// The limit is relative: peak resident memory must stay below twice the playlist's byte size.
TEST_F(LargePlaylist, StaysUnderTwiceItsSizeAndWarnsInMeasure) {
#ifdef LUMORA_SANITIZED
    // GTEST_SKIP returns from the test body, so nothing below runs under the sanitizer.
    GTEST_SKIP() << "the sanitizer's own memory would be measured, and slowly";
#endif
    // Each entry adds three lines: an #EXTINF with tvg-id, tvg-logo and group-title="News", an
    // https address, and a junk line. The number n keeps every title and address distinct.
    std::string playlist = "#EXTM3U\n";
    // 24u << 20 is 25,165,824 bytes. Growth stops at the first entry that reaches it, so the
    // playlist ends slightly above 24 MiB with over a hundred thousand entries.
    for (int i = 0; playlist.size() < 24u << 20; ++i) {
        const std::string n = std::to_string(i);
        playlist += "#EXTINF:-1 tvg-id=\"chan" + n + ".example\" tvg-logo=\"https://logos.example/path/" + n +
                    ".png\" group-title=\"News\",Channel " + n + " 频道\nhttps://cdn.example.com/live/" + n +
                    "/index.m3u8?token=abcdef" + n + "\n====junk " + n + "====\n";
    }
    // The file on disk is the only copy the tool sees. The test's own string lives in the parent,
    // so it does not count toward the child's peak.
    const auto file = Write("big.m3u", playlist);
    const auto out = dir_ / "DEZUV.dll";
    // Standard error goes to a file rather than a pipe, so the parent can block in wait4 without
    // having to drain output.
    const auto errors = dir_ / "errors.txt";
    // The tool's own peak, from the kernel's account of that one child.
    const pid_t child = ::fork();
    // The child redirects its streams and then execs. Exit code 127 marks a failed redirect or
    // exec, and _exit skips the stdio flushing and atexit handlers inherited from the test
    // process.
    if (child == 0) {
        if (std::freopen(errors.c_str(), "w", stderr) == nullptr ||
            std::freopen("/dev/null", "w", stdout) == nullptr)
            ::_exit(127);
        ::execl(LUMORA_CATALOGUE_TOOL, LUMORA_CATALOGUE_TOOL, "import-m3u", file.c_str(), "-o", out.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // status and usage are filled only by the wait4 call below.
    int status = 0;
    // Zero-initialised, so a failed wait4 leaves no garbage in ru_maxrss.
    rusage usage{};
    // wait4 blocks until this child ends and returns its pid. Any other return value means the
    // measurement is unusable.
    ASSERT_EQ(::wait4(child, &status, 0, &usage), child);
    // A child ended by a signal has no exit status to check, so ASSERT stops here.
    ASSERT_TRUE(WIFEXITED(status));
    // Only the first 2000 characters of the captured errors are shown, because the file may be
    // long.
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(errors).substr(0, 2000);
    // Worked numbers: a 25,165,824-byte playlist allows a peak of about 50,331,648 bytes, so
    // ru_maxrss must stay below about 49,152 KiB.
    const double peak = static_cast<double>(usage.ru_maxrss) * 1024;  // kilobytes on Linux
    // The peak includes everything the process maps, such as its code and libraries, not only the
    // data built from the playlist.
    EXPECT_LT(peak, 2.0 * static_cast<double>(playlist.size()))
        << "peak " << peak / (1 << 20) << " MB for " << playlist.size() / (1 << 20) << " MB";
    // Two kinds of warning (junk lines, no room), twenty of each printed.
    EXPECT_LT(ReadFile(errors).size(), 8000u);
}

// The server is a member, so it lives exactly as long as each test and its Url calls refer to it.
class PlaylistByAddress : public test::ToolTest {
  protected:
    test::LocalServer server_;
};

// Covers success, following redirects, named failures, a refused connection and a gzip-compressed
// body, all against the local server except the refused address.
TEST_F(PlaylistByAddress, FetchesFollowsRedirectsAndNamesTheFailure) {
    // The gzip form of "#EXTM3U\n#EXTINF:-1,Z\nhttp://h/z\n", as a server would send it.
    const std::string gzipped(
        "\x1F\x8B\x08\x00\x00\x00\x00\x00\x02\xFF\x53\x76\x8D\x08\xF1\x35\x0E\xE5\x52\x06\xD2\x9E\x7E"
        "\x6E\x56\xBA\x86\x3A\x51\x5C\x19\x25\x25\x05\x56\xFA\xFA\x19\xFA\x55\x5C\x00\xC8\x36\x67\xEA"
        "\x20\x00\x00\x00",
        50);
    // Two bodies are registered: the plain playlist, which has one absolute and one relative
    // address, and its gzip form. The expectations below show which paths serve which.
    server_.SetPlaylist("#EXTM3U\n#EXTINF:-1,A\nhttp://h/a\n#EXTINF:-1,Rel\nstreams/r.m3u8\n", gzipped);
    const auto out = dir_ / "DEZUV.dll";
    // One fetch per entry: an empty failure means the import must succeed, otherwise the failure
    // text is the expected error.
    struct Case {
        std::string path;
        std::string failure;  // empty: imports
    };
    // The two /moved paths sit on either side of the redirect limit as this test expects it: four
    // is followed, and five ends with "more than 5 redirects".
    const Case cases[] = {
        {"/list/tv.m3u", ""},
        {"/moved/4/list/tv.m3u", ""},
        {"/moved/5/list/tv.m3u", "more than 5 redirects"},
        {"/missing.m3u", "HTTP 404"},
    };
    // Every case writes to the same out path.
    for (const Case& c : cases) {
        // SCOPED_TRACE adds the path to any failure inside this iteration.
        SCOPED_TRACE(c.path);
        // Removing out first keeps a file left by an earlier successful case from being taken for
        // one written by a failing case.
        std::filesystem::remove(out);
        // The address is quoted like a file path, because the tool takes a URL in the same
        // argument position.
        const ToolRun run = Tool("import-m3u " + Quoted(server_.Url(c.path)) + " -o " + Quoted(out));
        if (!c.failure.empty()) {
            EXPECT_EQ(run.status, 1);
            // The expected message is the full fetched URL, a colon and the failure, so it names
            // both what was fetched and why it failed.
            EXPECT_NE(run.err.find(server_.Url(c.path) + ": " + c.failure), std::string::npos) << run.err;
            EXPECT_FALSE(std::filesystem::exists(out));
            continue;
        }
        // ASSERT leaves the whole test, not only this iteration. Worked example for the check
        // below: after the redirects from /moved/4/list/tv.m3u, "streams/r.m3u8" must resolve to
        // /list/streams/r.m3u8, not to a path under /moved/4/.
        ASSERT_EQ(run.status, 0) << run.err;
        // A relative address is relative to where the playlist came from in the end.
        EXPECT_EQ(Channels(out), (std::vector<std::string>{"3|A|http://h/a",
                                                           "3|Rel|" + server_.Url("/list/streams/r.m3u8")}));
    }
    // The test expects nothing to listen on this loopback port, so the connection is refused and
    // the tool exits with 1.
    const ToolRun refused = Tool("import-m3u http://127.0.0.1:9/list.m3u -o " + Quoted(out));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("http://127.0.0.1:9/list.m3u: connection refused"), std::string::npos)
        << refused.err;

    // This path serves the gzip body, and the single expected channel Z can only come from the
    // decompressed text.
    const ToolRun compressed =
        Tool("import-m3u " + Quoted(server_.Url("/list.m3u.gz")) + " -o " + Quoted(out));
    // This check also needs out from the loop above to be overwritten, not kept from the last
    // successful case.
    ASSERT_EQ(compressed.status, 0) << compressed.err;
    EXPECT_EQ(Channels(out), (std::vector<std::string>{"3|Z|http://h/z"}));
}

}  // namespace
}  // namespace lumora

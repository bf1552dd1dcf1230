/*
 * ReadPlaylist is checked on whole playlist files given as bytes. A parameterised table compares
 * every entry field by field, together with the line of its info and of its address, and the lines
 * of the notes the reader left. The single tests after it cover attribute quoting, #EXTHTTP header
 * fields, malformed and non-UTF-8 bytes, and files marked binary. Line numbers in every
 * expectation count from 1, and a line with no ending still counts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/m3u.h"
#include "catalogue/utf8.h"

namespace lumora {
namespace {

// line is where an entry begins: its #EXTINF, or the address itself when there is none.
// addressLine is where the address stands. The two differ by however many tag, comment or blank
// lines come between, as in BlankLinesAndCommentsBetween, where they are 3 and 6.
struct Expected {
    std::string title, address, group, userAgent, referrer;
    int line = 0, addressLine = 0;
};

// One whole file and everything it should read to. noteLines holds only the line numbers of the
// notes, so a change in a note's wording does not break the table.
struct ReaderCase {
    const char* name;
    std::string bytes;
    std::vector<Expected> entries;
    std::vector<int> noteLines;  // lines of the notes, in order
};

// gtest prints a parameter through this function when a case fails. Printing only the name keeps
// multi-line and binary bytes out of the failure message.
void PrintTo(const ReaderCase& c, std::ostream* os) {
    *os << c.name;
}

class ReaderTable : public testing::TestWithParam<ReaderCase> {};

// The entry count is asserted first, so the loop below never indexes past what the reader
// returned.
TEST_P(ReaderTable, ReadsEntries) {
    const ReaderCase& c = GetParam();
    const Playlist playlist = ReadPlaylist(c.bytes);
    ASSERT_EQ(playlist.entries.size(), c.entries.size());
    for (size_t i = 0; i < c.entries.size(); ++i) {
        // Each failure is tagged with its entry's index, since the fields alone do not say which
        // entry it came from.
        SCOPED_TRACE("entry " + std::to_string(i));
        const PlaylistEntry& got = playlist.entries[i];
        const Expected& want = c.entries[i];
        EXPECT_EQ(got.title, want.title);
        EXPECT_EQ(got.address, want.address);
        EXPECT_EQ(got.group, want.group);
        EXPECT_EQ(got.userAgent, want.userAgent);
        EXPECT_EQ(got.referrer, want.referrer);
        EXPECT_EQ(got.line, want.line);
        EXPECT_EQ(got.addressLine, want.addressLine);
    }
    // Notes are compared by line only, in the order the reader gave them.
    std::vector<int> noteLines;
    for (const PlaylistNote& note : playlist.notes) noteLines.push_back(note.line);
    EXPECT_EQ(noteLines, c.noteLines);
}

// Among the cases: a lone CR ends a line, and a last line with no ending is still read. Blank
// lines and "#" comments are skipped, and spaces after an address are trimmed. Group and VLC
// options attach only to the next address, and are dropped with an entry that never gets one. An
// unknown option such as network-caching is ignored. An info line left without an address is
// noted, whether another info line follows or the file ends. Junk lines are noted but do not take
// the pending info.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReaderTable,
    testing::Values(
        ReaderCase{"LfEnds",
                   "#EXTM3U\n#EXTINF:-1,One\nhttp://a/1\n#EXTINF:-1,Two\nhttp://a/2\n",
                   {{"One", "http://a/1", "", "", "", 2, 3}, {"Two", "http://a/2", "", "", "", 4, 5}},
                   {}},
        ReaderCase{"CrLfEndsAndBom",
                   "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:-1,One\r\nhttp://a/1\r\n",
                   {{"One", "http://a/1", "", "", "", 2, 3}},
                   {}},
        ReaderCase{"LoneCrEnds",
                   "#EXTM3U\r#EXTINF:-1,One\rhttp://a/1",
                   {{"One", "http://a/1", "", "", "", 2, 3}},
                   {}},
        ReaderCase{"BlankLinesAndCommentsBetween",
                   "#EXTM3U\n\n#EXTINF:-1,One\n# a comment\n  \nhttp://a/1  \n",
                   {{"One", "http://a/1", "", "", "", 3, 6}},
                   {}},
        ReaderCase{"PlainAddresses",
                   "http://a/1\nhttp://a/2\n",
                   {{"", "http://a/1", "", "", "", 1, 1}, {"", "http://a/2", "", "", "", 2, 2}},
                   {}},
        ReaderCase{"GroupAndOptionsApplyToTheNextAddressOnly",
                   "#EXTINF:-1,One\n#EXTGRP:News\n#EXTVLCOPT:http-user-agent=Agent/1 (X; Y)\n"
                   "#EXTVLCOPT:http-referrer=http://r/\n#EXTVLCOPT:network-caching=1000\nhttp://a/1\n"
                   "#EXTINF:-1,Two\nhttp://a/2\n",
                   {{"One", "http://a/1", "News", "Agent/1 (X; Y)", "http://r/", 1, 6},
                    {"Two", "http://a/2", "", "", "", 7, 8}},
                   {}},
        ReaderCase{"GroupBeforeTheInfoLine",
                   "#EXTGRP:Music\n#EXTINF:-1,One\nhttp://a/1\n",
                   {{"One", "http://a/1", "Music", "", "", 2, 3}},
                   {}},
        ReaderCase{"InfoWithoutAddressIsNoted",
                   "#EXTINF:-1,Lost\n#EXTINF:-1,Kept\nhttp://a/1\n#EXTINF:-1,Last\n",
                   {{"Kept", "http://a/1", "", "", "", 2, 3}},
                   {1, 4}},
        ReaderCase{"InfoWithoutCommaIsNoted",
                   "#EXTINF:-1 tvg-id=\"x\"\nhttp://a/1\n",
                   {{"", "http://a/1", "", "", "", 1, 2}},
                   {1}},
        ReaderCase{"JunkLinesAreSkippedAndNotedWithoutTakingTheEntry",
                   "#EXTM3U\n#EXTINF:-1,One\n====morocco====\nhttp://a/1\nJust a title\n",
                   {{"One", "http://a/1", "", "", "", 2, 4}},
                   {3, 5}},
        ReaderCase{"PathsAndUrlsAreAddresses",
                   "/srv/a.ts\n./b.mp4\nc.m3u8\nC:\\tv\\d.ts\nsub/e.ts\nrtmp://h/l\nfile:/x.ts\nudp://"
                   "@239.0.0.1:1234\n",
                   {{"", "/srv/a.ts", "", "", "", 1, 1},
                    {"", "./b.mp4", "", "", "", 2, 2},
                    {"", "c.m3u8", "", "", "", 3, 3},
                    {"", "C:\\tv\\d.ts", "", "", "", 4, 4},
                    {"", "sub/e.ts", "", "", "", 5, 5},
                    {"", "rtmp://h/l", "", "", "", 6, 6},
                    {"", "file:/x.ts", "", "", "", 7, 7},
                    {"", "udp://@239.0.0.1:1234", "", "", "", 8, 8}},
                   {}},
        ReaderCase{"QuotedOptionValuesLoseTheirQuotes",
                   "#EXTINF:-1,One\n#EXTVLCOPT:http-user-agent=\"Mozilla/5.0 (X; Y) \"\n"
                   "#EXTVLCOPT:http-referrer='http://r/'\nhttp://a/1\n",
                   {{"One", "http://a/1", "", "Mozilla/5.0 (X; Y) ", "http://r/", 1, 4}},
                   {}},
        ReaderCase{"OptionsOfAnEntryWithoutAddressDoNotPassOn",
                   "#EXTINF:-1,Lost\n#EXTVLCOPT:http-user-agent=A\n#EXTGRP:G\n"
                   "#EXTHTTP:{\"Referer\":\"r\"}\n#EXTINF:-1,Two\nhttp://a/2\n",
                   {{"Two", "http://a/2", "", "", "", 5, 6}},
                   {1}},
        ReaderCase{"TagsAnyCase",
                   "#extm3u\n#extinf:-1,One\n#ExtGrp:G\nhttp://a/1\n",
                   {{"One", "http://a/1", "G", "", "", 2, 4}},
                   {}}));

// Single, double and unquoted values are all read, and a comma inside quotes does not end the
// attribute list. The title starts after the first comma outside quotes. An empty value and an
// absent name both give "". Attributes on the #EXTM3U line are kept apart, in their written order.
TEST(ReaderAttributes, QuotedUnquotedAndCommasInsideQuotes) {
    const Playlist playlist = ReadPlaylist(
        "#EXTM3U x-tvg-url=\"http://e/epg.xml\" refresh=3600\n"
        "#EXTINF:-1 tvg-id=\"A.cn\" tvg-name='Name, with comma' group-title=\"News;Local\" radio=true "
        "tvg-logo=\"\" user-agent=\"Mozilla/5.0 (Windows NT 10.0; Win64)\",Title, with comma\nhttp://a/1\n");
    ASSERT_EQ(playlist.entries.size(), 1u);
    const PlaylistEntry& entry = playlist.entries[0];
    EXPECT_EQ(entry.title, "Title, with comma");
    EXPECT_EQ(entry.Attribute("tvg-id"), "A.cn");
    EXPECT_EQ(entry.Attribute("tvg-name"), "Name, with comma");
    EXPECT_EQ(entry.Attribute("group-title"), "News;Local");
    EXPECT_EQ(entry.Attribute("radio"), "true");
    EXPECT_EQ(entry.Attribute("user-agent"), "Mozilla/5.0 (Windows NT 10.0; Win64)");
    EXPECT_EQ(entry.Attribute("tvg-logo"), "");
    EXPECT_EQ(entry.Attribute("absent"), "");
    ASSERT_TRUE(playlist.header);
    ASSERT_EQ(playlist.headerAttributes.size(), 2u);
    EXPECT_EQ(playlist.headerAttributes[0].name, "x-tvg-url");
    EXPECT_EQ(playlist.headerAttributes[1].value, "3600");
}

// With a quote that never closes, the value runs up to the last comma on the line. The title is
// what follows that comma.
TEST(ReaderAttributes, AnUnclosedQuoteEndsAtTheLastComma) {
    const Playlist playlist = ReadPlaylist("#EXTINF:-1 tvg-name=\"Broken,Title\nhttp://a/1\n");
    ASSERT_EQ(playlist.entries.size(), 1u);
    EXPECT_EQ(playlist.entries[0].Attribute("tvg-name"), "Broken");
    EXPECT_EQ(playlist.entries[0].title, "Title");
}

// The \xE9 is followed by a space, so it starts no valid sequence. It is counted once and becomes
// U+FFFD (EF BF BD), while the valid \xC3\xA9 after it is kept unchanged.
TEST(ReaderBytes, MalformedUtf8IsCountedAndReadAsReplacement) {
    const Playlist playlist = ReadPlaylist("#EXTINF:-1,Caf\xE9 \xC3\xA9\nhttp://a/1\n");
    ASSERT_EQ(playlist.entries.size(), 1u);
    EXPECT_EQ(playlist.malformedBytes, 1);
    EXPECT_EQ(playlist.entries[0].title, "Caf\xEF\xBF\xBD \xC3\xA9");
}

TEST(ReaderHeaderFields, ExthttpGivesEveryFieldAndFoldsAgentAndReferrer) {
    const Playlist playlist = ReadPlaylist(
        "#EXTINF:-1,One\n"
        "#EXTHTTP:{\"User-Agent\":\"Agent \\\"1\\\"\", \"referer\" : \"http://r/\",\"Origin\":\"http://o\","
        "\"Cookie\":\"a=1; b=\\u4e2d\",\"bad name\":\"x\"}\n"
        "http://a/1\n"
        "#EXTINF:-1,Two\n#EXTHTTP:{\"Origin\": 3}\nhttp://a/2\n");
    ASSERT_EQ(playlist.entries.size(), 2u);
    const PlaylistEntry& one = playlist.entries[0];
    EXPECT_EQ(one.userAgent, "Agent \"1\"");
    EXPECT_EQ(one.referrer, "http://r/");
    EXPECT_EQ(one.fields,
              (std::vector<HeaderField>{{"Origin", "http://o"}, {"Cookie", "a=1; b=\xE4\xB8\xAD"}}));
    EXPECT_TRUE(playlist.entries[1].fields.empty());
    std::vector<int> noteLines;
    for (const PlaylistNote& note : playlist.notes) noteLines.push_back(note.line);
    EXPECT_EQ(noteLines, (std::vector<int>{2, 5}));  // the unknown name, the value that is no text
}

TEST(ReaderBytes, AnAddressKeepsTheFilesOwnBytesBeyondAscii) {
    // Latin-1 "música": decoding must not turn the address into another one.
    const LineDecoder latin1 = [](std::string_view raw) {
        std::string out;
        for (char c : raw) AppendUtf8(out, static_cast<unsigned char>(c));
        return out;
    };
    // The title goes through the decoder. The address keeps the file's own byte, percent-encoded
    // as %FA, rather than the decoder's UTF-8.
    Playlist playlist = ReadPlaylist("#EXTINF:-1,M\xFAsica\nhttp://h/m\xFAsica.m3u8\n", latin1);
    ASSERT_EQ(playlist.entries.size(), 1u);
    EXPECT_EQ(playlist.entries[0].title, "M\xC3\xBAsica");
    EXPECT_EQ(playlist.entries[0].address, "http://h/m%FAsica.m3u8");
    // Malformed UTF-8 in an address: the same, never U+FFFD.
    playlist = ReadPlaylist("http://h/m\xFAsica.m3u8\nhttp://h/\xE4\xB8\xAD.m3u8\n");
    ASSERT_EQ(playlist.entries.size(), 2u);
    EXPECT_EQ(playlist.entries[0].address, "http://h/m%FAsica.m3u8");
    EXPECT_EQ(playlist.entries[1].address, "http://h/\xE4\xB8\xAD.m3u8");
}

// The length 22 is passed so the embedded NULs stay in the string.
TEST(ReaderBytes, BinaryFilesAreMarked) {
    EXPECT_TRUE(ReadPlaylist(std::string("\x7F"
                                         "ELF\x02\x01\x01\0\0\0/lib64/ld.so\n",
                                         22))
                    .binary);
    // Tab and form feed inside an ordinary line do not make a file binary.
    EXPECT_FALSE(ReadPlaylist("#EXTM3U\n#EXTINF:-1,\tTab\f\nhttp://a/1\n").binary);
}

}  // namespace
}  // namespace lumora

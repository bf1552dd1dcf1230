/*
 * Checks ReadPlaylist on raw bytes. A parameter table gives each input with every expected entry
 * (title, address, group, header values, the line of its #EXTINF and the line of its address) and
 * the lines of its notes in order. The other tests cover attribute quoting, the attributes of the
 * #EXTM3U header, and how malformed UTF-8 is counted and replaced.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/m3u.h"

namespace lumora {
namespace {

// line is the #EXTINF's line, or the address's own line when the address stands alone. Both count
// from 1, and a byte order mark or CRLF adds no line.
struct Expected {
    std::string title, address, group, userAgent, referrer;
    int line = 0, addressLine = 0;
};

struct ReaderCase {
    const char* name;
    std::string bytes;
    std::vector<Expected> entries;
    std::vector<int> noteLines;  // lines of the notes, in order
};

void PrintTo(const ReaderCase& c, std::ostream* os) {
    *os << c.name;
}

class ReaderTable : public testing::TestWithParam<ReaderCase> {};

// The sizes must agree before any entry is indexed, and SCOPED_TRACE names the entry in each
// failure.
TEST_P(ReaderTable, ReadsEntries) {
    const ReaderCase& c = GetParam();
    const Playlist playlist = ReadPlaylist(c.bytes);
    ASSERT_EQ(playlist.entries.size(), c.entries.size());
    for (size_t i = 0; i < c.entries.size(); ++i) {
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
    std::vector<int> noteLines;
    for (const PlaylistNote& note : playlist.notes) noteLines.push_back(note.line);
    EXPECT_EQ(noteLines, c.noteLines);
}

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
        ReaderCase{"TagsAnyCase",
                   "#extm3u\n#extinf:-1,One\n#ExtGrp:G\nhttp://a/1\n",
                   {{"One", "http://a/1", "G", "", "", 2, 4}},
                   {}}));

// Values may be double-quoted, single-quoted or bare. A comma inside quotes neither ends a value
// nor starts the title, so the title is everything after the first comma outside quotes, commas
// included. An empty quoted value and an absent name both read as empty.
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

// When a quote is never closed, the reader falls back to the last comma: the value stops there and
// the title follows it.
TEST(ReaderAttributes, AnUnclosedQuoteEndsAtTheLastComma) {
    const Playlist playlist = ReadPlaylist("#EXTINF:-1 tvg-name=\"Broken,Title\nhttp://a/1\n");
    ASSERT_EQ(playlist.entries.size(), 1u);
    EXPECT_EQ(playlist.entries[0].Attribute("tvg-name"), "Broken");
    EXPECT_EQ(playlist.entries[0].title, "Title");
}

TEST(ReaderBytes, MalformedUtf8IsCountedAndReadAsReplacement) {
    // The lone \xE9 starts no valid UTF-8 sequence, so it is counted once and read as U+FFFD; the
    // valid two-byte sequence after it is left as it is.
    const Playlist playlist = ReadPlaylist("#EXTINF:-1,Caf\xE9 \xC3\xA9\nhttp://a/1\n");
    ASSERT_EQ(playlist.entries.size(), 1u);
    EXPECT_EQ(playlist.malformedBytes, 1);
    EXPECT_EQ(playlist.entries[0].title, "Caf\xEF\xBF\xBD \xC3\xA9");
}

}  // namespace
}  // namespace lumora

// The import rules, each shown on a small playlist, and always through the
// player's own loader: whatever the importer writes must read back row for row.
#include "catalogue/import/importer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/channel_lines.h"
#include "catalogue/import/mend.h"
#include "catalogue/m3u.h"
#include "catalogue/writer.h"

namespace lumora::tool {
namespace {

// One non-placeholder row cut down to what the rule tests compare; category is the row's category
// text as a number, so a table row can be written as {3, title, address}.
struct Channel {
    int category;
    std::string title, address;
};

// Compares field by field, so EXPECT_EQ can compare whole vectors of channels and report the first
// one that differs.
bool operator==(const Channel& a, const Channel& b) {
    return a.category == b.category && a.title == b.title && a.address == b.address;
}

// gtest finds this through argument-dependent lookup, so a failed comparison prints {category,
// "title", "address"} instead of raw bytes.
void PrintTo(const Channel& c, std::ostream* os) {
    *os << "{" << c.category << ", \"" << c.title << "\", \"" << c.address << "\"}";
}

// An expected note: line must equal the note's line exactly, while part only has to occur
// somewhere in its message, so the tests do not pin the whole wording.
struct Note {
    int line;
    std::string part;  // a part of the message
};

// Everything one call of Import produced, copied out so a test can check rows, notes and counts
// after the importer is gone.
struct Imported {
    std::vector<Channel> channels;  // placeholders and end mark left out
    std::vector<CatalogueRow> rows;
    std::vector<ImportNote> notes;
    // Messages the importer stopped keeping, each with how many more of it were counted; after
    // 1100 entries into one category this holds {"left out: the catalogue is full", 92}.
    std::vector<std::pair<std::string, int>> notesNotKept;
    ImportCounts counts;
};

// Writes the importer's rows as a file and reads them with the loader.
void ExpectPlayerReadsBack(const std::vector<CatalogueRow>& rows) {
    // An empty string from EncodeCatalogue means the rows encoded; any other text is its error,
    // which the failing assertion prints. An ASSERT here returns only from this helper, so the
    // caller goes on with its own checks.
    Cp936Encoder encoder;
    std::string bytes;
    ASSERT_EQ(EncodeCatalogue(rows, bytes, encoder), "");
    auto catalogue = std::make_unique<Catalogue>();
    RowTrace trace;
    ASSERT_EQ(ReadCatalogueBytes(bytes, *catalogue, &trace).outcome, LoadOutcome::Ok);
    // The loaded catalogue must hold the very rows the importer gave, so a write followed by a
    // read loses or changes nothing.
    EXPECT_TRUE(HoldsRows(*catalogue, rows));
    EXPECT_EQ(trace.categoriesFound, 14) << "categories 0 to 12 and the end mark";
}

// Runs one playlist through a fresh importer under the file name "list.m3u" and the list name
// "list". The list name can itself be a mapping group: the rule "list=7" sends the entry without
// any group to category 7.
Imported Import(const std::string& playlist, ImportSettings settings = {}) {
    Importer importer(std::move(settings));
    importer.AddPlaylist("list.m3u", "list", ReadPlaylist(playlist));
    Imported out;
    out.rows = importer.Rows();
    out.notes = importer.notes();
    out.notesNotKept = importer.notesNotKept();
    out.counts = importer.counts();
    for (const CatalogueRow& row : out.rows) {
        // Rows with empty title, address and kind are the placeholders that keep each category
        // present; every other row must be a channel of kind "M".
        const bool placeholder = row.title.empty() && row.address.empty() && row.kind.empty();
        if (placeholder) continue;
        EXPECT_EQ(row.kind, "M");
        // std::stoi throws on a category that is not a number, and gtest reports that as a
        // failure.
        out.channels.push_back({std::stoi(row.category), row.title, row.address});
    }
    // Every import, each table case included, is written and read back before the caller sees it.
    ExpectPlayerReadsBack(out.rows);
    return out;
}

// Notes are matched by position. The counts must agree first, and on a mismatch the first message
// is shown as a hint; then each note must carry the expected line and contain the expected part.
void ExpectNotes(const std::vector<ImportNote>& notes, const std::vector<Note>& expected) {
    ASSERT_EQ(notes.size(), expected.size()) << (notes.empty() ? "" : notes.front().message);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(notes[i].line, expected[i].line) << notes[i].message;
        EXPECT_NE(notes[i].message.find(expected[i].part), std::string::npos)
            << "\"" << notes[i].message << "\" lacks \"" << expected[i].part << "\"";
    }
}

// One table case: the playlist text, the --map rules to add, the channels expected in row order,
// and the notes expected in order.
struct RuleCase {
    const char* name;
    std::string playlist;
    std::vector<std::string> rules;  // --map rules
    std::vector<Channel> channels;
    std::vector<Note> notes;
};

// Prints only the name, so gtest labels each instance by its case instead of dumping the playlist.
void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.name;
}

class ImportRules : public testing::TestWithParam<RuleCase> {};

// Add returns empty text for a good rule; a rule it rejects stops the case and is printed beside
// the failure.
TEST_P(ImportRules, WritesWhatThePlayerReadsBack) {
    const RuleCase& c = GetParam();
    ImportSettings settings;
    for (const std::string& rule : c.rules) ASSERT_EQ(settings.mapping.Add(rule), "") << rule;
    const Imported imported = Import(c.playlist, std::move(settings));
    EXPECT_EQ(imported.channels, c.channels);
    ExpectNotes(imported.notes, c.notes);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ImportRules,
    testing::Values(
        RuleCase{
            "SeparatorInTitle",
            "#EXTINF:-1,A;;B\nhttp://a/1\n#EXTINF:-1,Ends;\nhttp://a/2\n#EXTINF:-1,One;semicolon\nhttp://a/"
            "3\n",
            {},
            {{3, "A；；B", "http://a/1"}, {3, "Ends；", "http://a/2"}, {3, "One;semicolon", "http://a/3"}},
            {{1, "every \";\" became \"；\""}, {3, "every \";\" became \"；\""}}},
        RuleCase{
            "CharactersCodePage936CannotHold",
            "#EXTINF:-1,Señor Ñandú\nhttp://a/1\n#EXTINF:-1,TV 📺 café\nhttp://a/2\n"
            "#EXTINF:-1,Москва\nhttp://a/3\n#EXTINF:-1,ไทย\nhttp://a/4\n#EXTINF:-1,Tab\there\nhttp://a/5\n",
            {},
            {{3, "Senor Nandú", "http://a/1"},
             {3, "TV  café", "http://a/2"},
             {3, "Москва", "http://a/3"},
             {3, "Tab here", "http://a/5"}},
            {{1, "replaced \"ñ\" by \"n\" and \"Ñ\" by \"N\""},
             {3, "left out \"📺\""},
             {7, "left out: no usable title"},
             {9, "control characters became blanks"}}},
        RuleCase{"ByteOrderMarkAndCrLf",
                 "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:-1,中文台\r\nhttp://a/1\r\n",
                 {},
                 {{3, "中文台", "http://a/1"}},
                 {}},
        RuleCase{"GroupsRadioAndTheMapping",
                 "#EXTINF:-1 group-title=\"News\",UserRule\nhttp://a/1\n"
                 "#EXTINF:-1,ExtGrp\n#EXTGRP:Movies\nhttp://a/2\n"
                 "#EXTINF:-1 radio=\"true\",Radio\nhttp://a/3\n"
                 "#EXTINF:-1 radio=\"true\" group-title=\"news\",RadioWithRule\nhttp://a/4\n"
                 "#EXTINF:-1 group-title=\"Shop;Music\",SecondPart\nhttp://a/5\n"
                 "#EXTINF:-1,NoGroup\nhttp://a/6\n"
                 "#EXTINF:-1 group-title=\"Shop\",Unknown\nhttp://a/7\n"
                 "#EXTINF:-1 group-title=\"XXX\",Skipped\nhttp://a/8\n"
                 "#EXTINF:-1 group-title=\"港台广播\",Caption\nhttp://a/9\n",
                 {"News=5", "list=7", "xxx=skip"},
                 {{3, "Unknown", "http://a/7"},
                  {4, "ExtGrp", "http://a/2"},
                  {5, "UserRule", "http://a/1"},
                  {5, "RadioWithRule", "http://a/4"},
                  {5, "SecondPart", "http://a/5"},
                  {7, "NoGroup", "http://a/6"},
                  {9, "Caption", "http://a/9"},
                  {10, "Radio", "http://a/3"}},
                 {{16, "skips group \"XXX\""}}},
        RuleCase{
            "HeaderFieldsTravelInTheAddress",
            "#EXTINF:-1,Vlc\n#EXTVLCOPT:http-user-agent=Agent (X; Y)\n#EXTVLCOPT:http-referrer=http://r/\n"
            "http://a/1\n"
            "#EXTINF:-1 user-agent=\"Attr/2\",Attribute\nhttp://a/2\n"
            "#EXTINF:-1,Suffix\n#EXTVLCOPT:http-user-agent=Loses\nhttp://a/3|User-Agent=Wins&Referer=http://"
            "r/\n",
            {},
            {{3, "Vlc", "http://a/1|User-Agent=Agent (X%3B Y)&Referer=http://r/"},
             {3, "Attribute", "http://a/2|User-Agent=Attr/2"},
             {3, "Suffix", "http://a/3|User-Agent=Wins&Referer=http://r/"}},
            {}},
        RuleCase{"DuplicateAddresses",
                 "#EXTINF:-1,First\nhttp://a/1\n#EXTINF:-1,Again\nhttp://a/1\n"
                 "#EXTINF:-1,OtherAgent\nhttp://a/1|User-Agent=x\n",
                 {},
                 {{3, "First", "http://a/1"}},
                 {{4, "the same address as list.m3u:2"}, {6, "the same address as list.m3u:2"}}},
        RuleCase{"AddressesAndMissingTitles",
                 "#EXTINF:-1,Sep\nhttp://a/x;;y\n#EXTINF:-1,End\nhttp://a/end;\n#EXTINF:-1,Wide\nhttp://a/"
                 "中文.m3u8\n"
                 "#EXTINF:-1,Local\n/media/a;;b.mp4\nhttp://a/channel7/index.m3u8\n"
                 "#EXTINF:-1 tvg-name=\"From name\",\nhttp://a/8\n",
                 {},
                 {{3, "Sep", "http://a/x%3B%3By"},
                  {3, "End", "http://a/end%3B"},
                  {3, "Wide", "http://a/%E4%B8%AD%E6%96%87.m3u8"},
                  {3, "channel7", "http://a/channel7/index.m3u8"},
                  {3, "From name", "http://a/8"}},
                 {{2, "\";\" in the address became %3B"},
                  {4, "\";\" in the address became %3B"},
                  {6, "percent-encoded"},
                  {8, "left out: the address holds \";;\""},
                  {9, "no title: took \"channel7\" from the address"}}}));

TEST(ImportSettings, StripTagsAndUniqueTitles) {
    ImportSettings settings;
    settings.stripTitleTags = true;
    settings.uniqueTitles = true;
    const Imported imported = Import(
        "#EXTINF:-1,CCTV-1 (1080p) [Not 24/7]\nhttp://a/1\n#EXTINF:-1,CCTV-1 (576i)\nhttp://a/2\n"
        "#EXTINF:-1,Film (Director's cut)\nhttp://a/3\n#EXTINF:-1,[Only tag]\nhttp://a/4\n",
        std::move(settings));
    EXPECT_EQ(imported.channels, (std::vector<Channel>{{3, "CCTV-1", "http://a/1"},
                                                       {3, "Film (Director's cut)", "http://a/3"},
                                                       {3, "[Only tag]", "http://a/4"}}));
    ExpectNotes(imported.notes, {{3, "already has a channel \"CCTV-1\""}});
}

// Which titles name one channel: the sources a playlist lists one by one become its lines.
TEST(ChannelKey, TitlesOfOneChannelShareAKey) {
    // Tags of quality or region in any bracket style, blanks, hyphens, letter case and full-width
    // forms do not tell channels apart; a different number or a trailing "+" does.
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"CCTV-1", "CCTV1", true},
        {"CCTV-1", "CCTV 1", true},
        {"CCTV-1综合 (1080p)", "CCTV-1综合 (576p) [Not 24/7]", true},
        {"CCTV-1综合", "  CCTV-1综合\t", true},
        {"ＣＣＴＶ－１", "cctv-1", true},  // full-width, and case
        {"CCTV-1", "CCTV-10", false},
        {"CCTV-1", "CCTV-1+", false},
        {"CCTV-5", "CCTV-5+", false},
        {"D5TV", "D5tv", true},
        {"Arirang [Geo-blocked]", "Arirang【Geo-blocked】", true},
        {"金鹰卡通 (湖南) (540p)", "金鹰卡通", true},
        {"凤凰卫视 (HD)", "凤凰卫视（高清）", true},
        {"Film (Director's cut)", "Film", false},  // not a tag of quality or region
        {"凤凰卫视 (资讯台)", "凤凰卫视 (中文台)", false},
        {"[Only tag]", "", false},
    };
    for (const auto& c : cases) {
        // The trace labels each failure with the pair, and the streamed keys show what each title
        // became.
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(ChannelKey(c.a) == ChannelKey(c.b), c.same) << ChannelKey(c.a) << " / " << ChannelKey(c.b);
    }
}

// A base catalogue's row keeps its good lines; a row with none left is left out.
TEST(ImportBase, EachLineOfABaseRowIsJudgedAlone) {
    auto base = std::make_unique<Catalogue>();
    RowTrace trace;
    ASSERT_EQ(
        ReadCatalogueBytes("0;;;;mixed;;http://a/1^fd://0^rtmp://a/3;;M\r\n0;;;;bad;;fd://0^av://x;;M\r\n"
                           "0;;;;good;;http://a/4;;M\r\n1;;;;;;;;\r\n",
                           *base, &trace)
            .outcome,
        LoadOutcome::Ok);
    Importer importer(ImportSettings{});
    importer.AddBase("base.dll", *base, trace);
    const std::vector<CatalogueRow> rows = importer.Rows();
    // Makes sure rows[0] and rows[1] exist before they are read.
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0].address, "http://a/1^rtmp://a/3");
    EXPECT_EQ(rows[1].title, "good");
    EXPECT_EQ(importer.counts().kept, 2);
    EXPECT_EQ(importer.counts().unusable, 1);
    ASSERT_EQ(importer.notes().size(), 2u);
    // The first note names the refused line by its place among the row's lines, 2 of 3.
    EXPECT_EQ(importer.notes()[0].message,
              "left out channel line 2 of 3: address not allowed: scheme not allowed");
    EXPECT_EQ(importer.notes()[1].message, "left out: address not allowed: scheme not allowed");
    // A playlist entry of the same address as a base row's line is a duplicate.
    Playlist playlist = ReadPlaylist("#EXTINF:-1 group-title=\"推荐频道\",Again\nrtmp://a/3\n");
    importer.AddPlaylist("list.m3u", "list", playlist);
    EXPECT_EQ(importer.counts().duplicates, 1);
}

std::string ManyEntries(int count, const std::string& group = "", const std::string& host = "a") {
    std::string playlist;
    for (int i = 0; i < count; ++i) {
        playlist += "#EXTINF:-1" + (group.empty() ? "" : " group-title=\"" + group + "\"") + ",Channel " +
                    std::to_string(i) + "\nhttp://" + host + "/" + std::to_string(i) + "\n";
    }
    return playlist;
}

TEST(ImportCapacity, WhatDoesNotFitIn1001RowsIsReported) {
    // One category: twelve placeholders and the end mark leave 988 rows for channels.
    const Imported imported = Import(ManyEntries(1100));
    // 1001 rows is the whole catalogue; of the 1100 entries, 988 fit and 112 do not.
    EXPECT_EQ(imported.rows.size(), 1001u);
    EXPECT_EQ(imported.counts.imported, 988);
    EXPECT_EQ(imported.counts.full, 112);
    // The first twenty are kept with their lines; the other 92 of that kind are counted.
    ASSERT_EQ(imported.notes.size(), 20u);
    EXPECT_EQ(imported.notesNotKept,
              (std::vector<std::pair<std::string, int>>{{"left out: the catalogue is full", 92}}));
    EXPECT_EQ(imported.notes.front().line, 2 * 988 + 1);  // the #EXTINF of the first channel that did not fit
    EXPECT_NE(imported.notes.front().message.find("the catalogue is full"), std::string::npos);
    // Counting from 0, the 988th kept entry is "Channel 987".
    EXPECT_EQ(imported.channels.back().title, "Channel 987");
}

// Sources of one title merge into one row of at most the lines a channel has; each merge checks
// the new line alone (100,000 entries of one title took 16 s when each re-read the row).
TEST(ImportCapacity, OneTitleHoldsAtMostTheLinesAChannelHas) {
    // All 20000 entries share one title, so they merge into a single row; each entry past
    // kMaxChannelLines is counted as full.
    std::string playlist;
    constexpr int kEntries = 20000;
    for (int i = 0; i < kEntries; ++i) playlist += "#EXTINF:-1,CCTV-1\nhttp://h/" + std::to_string(i) + "\n";
    const auto started = std::chrono::steady_clock::now();
    const Imported imported = Import(playlist);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_EQ(imported.channels.size(), 1u);
    EXPECT_EQ(CountChannelLines(imported.channels[0].address), kMaxChannelLines);
    EXPECT_EQ(imported.counts.full, kEntries - static_cast<int>(kMaxChannelLines));
    // The last note refuses the last entry because the row already holds its most lines.
    EXPECT_NE(imported.notes.back().message.find("64 lines already"), std::string::npos)
        << imported.notes.back().message;
    // A loose bound, so slow machines still pass while a merge whose cost grows with the row's
    // length fails.
    EXPECT_LT(seconds, 10.0);
}

// A downloaded or local playlist that names itself would be read again each time the player
// reaches the entry; a base row that climbs out of the site names the program's own files.
TEST(ImportBase, EntriesThatNameTheListOrTheProgramAreLeftOut) {
    Importer importer(ImportSettings{});
    // The fourth argument is where the playlist came from; the "Self" entry names that same URL
    // and is left out.
    importer.AddPlaylist("http://h/list.m3u", "list",
                         ReadPlaylist("#EXTINF:-1,Self\nhttp://h/list.m3u\n#EXTINF:-1,Good\nhttp://h/a.ts\n"),
                         "http://h/list.m3u");
    auto base = std::make_unique<Catalogue>();
    RowTrace trace;
    // "@SITE@/../" climbs out of the site, so the "own" row is left out while "@SITE@/demo/a.ts"
    // stays.
    ASSERT_EQ(ReadCatalogueBytes("0;;;;own;;@SITE@/../DEZUV.dll;;M\r\n0;;;;demo;;@SITE@/demo/a.ts;;M\r\n"
                                 "1;;;;;;;;\r\n",
                                 *base, &trace)
                  .outcome,
              LoadOutcome::Ok);
    importer.AddBase("base.dll", *base, trace);
    std::vector<std::string> titles, messages;
    for (const CatalogueRow& row : importer.Rows())
        if (!row.title.empty()) titles.push_back(row.title);
    for (const ImportNote& note : importer.notes()) messages.push_back(note.message);
    // "demo" comes first even though its base was added after the playlist.
    EXPECT_EQ(titles, (std::vector<std::string>{"demo", "Good"}));
    EXPECT_EQ(messages,
              (std::vector<std::string>{"left out: the entry names the playlist itself",
                                        "left out: it names the program's own files outside its site"}));
}

TEST(ImportCapacity, ARoomyCategoryKeepsItsPlaceAfterAFullOne) {
    ImportSettings settings;
    // Only five channels fit per category, so three of the eight "News" entries are full. The two
    // "Music" entries after them still reach their own category, 5, as channels[5] shows.
    settings.maxPerCategory = 5;
    const Imported imported =
        Import(ManyEntries(8, "News") + ManyEntries(2, "Music", "b"), std::move(settings));
    ASSERT_EQ(imported.channels.size(), 7u);
    EXPECT_EQ(imported.channels[4].title, "Channel 4");
    EXPECT_EQ(imported.channels[5].category, 5);
    EXPECT_EQ(imported.counts.full, 3);
}

TEST(ImportBase, BaseRowsComeFirstAndCountAsSeen) {
    // The placeholder on the second line is dropped. The playlist entry "New" is expected between
    // the base's category-0 row and its category-1 row.
    const std::string base =
        "0;;demo;;Demo clip;;@SITE@/demo/a.htm;;F\r\n"
        "1;;;;;;;;\r\n"  // a placeholder of an earlier import: not carried over
        "1;;note;;Local;;http://a/1;;M\r\n"
        "2;;;;Game;;@SITE@/g.htm;;F\r\n"
        "3;;end;;;;;;\r\n";
    auto catalogue = std::make_unique<Catalogue>();
    RowTrace trace;
    ASSERT_EQ(ReadCatalogueBytes(base, *catalogue, &trace).outcome, LoadOutcome::Ok);
    Importer importer(ImportSettings{});
    importer.AddBase("base.dll", *catalogue, trace);
    importer.AddPlaylist("list.m3u", "list",
                         ReadPlaylist("#EXTINF:-1 group-title=\"推荐频道\",New\nhttp://a/2\n"
                                      "#EXTINF:-1 group-title=\"地方\",Same\nhttp://a/1\n"));
    const std::vector<CatalogueRow> rows = importer.Rows();
    ExpectPlayerReadsBack(rows);
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[0].title, "Demo clip");
    EXPECT_EQ(rows[0].spare, "demo");
    EXPECT_EQ(rows[1].title, "New");
    EXPECT_EQ(rows[2].title, "Local");
    EXPECT_EQ(rows[3].title, "Game");
    // Counts the three base channels, not the placeholder.
    EXPECT_EQ(importer.counts().kept, 3);
    ExpectNotes(importer.notes(), {{4, "the same address as base.dll:3"}});
}

TEST(CategoryMapping, RulesFromOptionsAndFiles) {
    CategoryMapping mapping;
    // Blanks around "=" are allowed. The later rule for "news" replaces the one for "News",
    // because group names compare without case.
    EXPECT_EQ(mapping.Add("News = 5"), "");
    EXPECT_EQ(mapping.Add("news=6"), "") << "a later rule for the same group replaces the earlier";
    EXPECT_EQ(mapping.Add("A=B=7"), "") << "the last \"=\" separates the category";
    // 13 is past the last category, 12. "Kids" has no "=", and "=3" has no group, so each of these
    // returns an error text.
    EXPECT_NE(mapping.Add("Kids=13"), "");
    EXPECT_NE(mapping.Add("Kids"), "");
    EXPECT_NE(mapping.Add("=3"), "");
    // Find trims blanks and ignores case, and for a group holding ";" it matches a part, so
    // "Shop;News" finds the News rule.
    EXPECT_EQ(mapping.Find(" NEWS "), 6);
    EXPECT_EQ(mapping.Find("Shop;News"), 6);
    EXPECT_EQ(mapping.Find("a=b"), 7);
    EXPECT_EQ(mapping.Find("Kids"), std::nullopt);

    const auto file = std::filesystem::path(testing::TempDir()) / "lumora-mapping-test.txt";
    std::ofstream(file, std::ios::binary)
        << "\xEF\xBB\xBF# groups of my list\n\nKids=skip\r\n 体育 = 3\nbroken\n";
    CategoryMapping fromFile;
    const std::string error = fromFile.AddFile(file);
    EXPECT_EQ(error, file.string() + ":5: a rule is GROUP=N, with N a category 0 to 12 or \"skip\"");
    // Rules read before the bad line still hold, and "skip" reads back as kLeaveOut.
    EXPECT_EQ(fromFile.Find("kids"), kLeaveOut);
    EXPECT_EQ(fromFile.Find("体育"), 3);
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace lumora::tool

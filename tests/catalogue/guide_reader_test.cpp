// Reading guide documents as they come: times with and without their offset, what is kept, and
// the documents a guide reader must refuse (a gzip bomb, entities, a document cut short).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/guide.h"
#include "tests/support/in_zone.h"

namespace lumora {
namespace {

// Every reader here is built with this as its present moment. The kept days and the On/Next
// lookups are measured from it. 1784113200, used below, is one hour earlier: 19:00 Beijing time.
constexpr int64_t kNow = 1784116800;  // 2026-07-15 20:00 Beijing time, 12:00 UTC

using testing_support::InZone;

// Times are passed verbatim, so a case can write them with or without an offset. The desc element
// gives the reader something to skip beside the title. The default channel "1" is the one Document
// declares as CCTV1.
std::string ProgrammeXml(const std::string& start, const std::string& stop, const std::string& title,
                         const std::string& channel = "1") {
    return "<programme start=\"" + start + "\" stop=\"" + stop + "\" channel=\"" + channel +
           "\"><title lang=\"zh\">" + title + "</title><desc>...</desc></programme>\n";
}

// The question's "CCTV-1综合" matches channel "1" (CCTV1). Channel "2" (湖南卫视) is one no default
// question asks for. head goes between the declaration and the root, so a DOCTYPE can be put
// there.
std::string Document(const std::string& programmes, const std::string& head = {}) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + head +
           "<tv generator-info-name=\"test\">\n<channel id=\"1\"><display-name "
           "lang=\"zh\">CCTV1</display-name>"
           "</channel>\n<channel id=\"2\"><display-name>湖南卫视</display-name></channel>\n" +
           programmes + "</tv>\n";
}

// The question names the channel but gives no tvg-id, so the match must go through name folding.
// shift is added to the channel's programme times, as the TvgShift test shows.
GuideQuestion Cctv1(int days = 1, long shift = 0) {
    GuideQuestion question;
    question.names = {"CCTV-1综合"};
    question.days = days;
    question.shiftSeconds = shift;
    return question;
}

// error stays empty when every Feed and the Finish succeeded.
struct Read {
    Guide guide;
    std::string error;
};

// Fed in small pieces, as a network gives them: no piece boundary may change what is read.
Read ReadGuide(const std::string& bytes, std::vector<GuideQuestion> questions = {Cctv1()}, size_t piece = 7) {
    // The questions are moved in. The index later passed to ProgrammesOf, On or Next is the
    // position of a question in this vector.
    GuideReader reader(std::move(questions), kNow);
    bool ok = true;
    // Feeding stops at the first refused piece. The last piece may be shorter than piece.
    for (size_t at = 0; at < bytes.size() && ok; at += piece) {
        ok = reader.Feed(std::string_view(bytes).substr(at, piece));
    }
    // Finish is called only when every piece was taken, so a refused reader is never asked to end
    // the document.
    if (ok) ok = reader.Finish();
    // Take is called even after a refusal, so the refusal tests can check that nothing was kept.
    return {reader.Take(), ok ? std::string() : reader.error()};
}

std::string Gzip(const std::string& text) {
    z_stream zip{};
    // Adding 16 to MAX_WBITS makes zlib write a gzip header and trailer instead of a zlib wrapper.
    EXPECT_EQ(deflateInit2(&zip, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound plus a margin leaves room for all the output, so the single Z_FINISH call below
    // can end the stream.
    std::string out(deflateBound(&zip, text.size()) + 64, '\0');
    zip.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    zip.avail_in = static_cast<uInt>(text.size());
    zip.next_out = reinterpret_cast<Bytef*>(out.data());
    zip.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&zip, Z_FINISH), Z_STREAM_END);
    // total_out is the real compressed size. The rest of the buffer is cut off.
    out.resize(zip.total_out);
    deflateEnd(&zip);
    return out;
}

TEST(GuideTimes, AnOffsetIsTakenAsWrittenAndNoneIsLocalTime) {
    struct Case {
        std::string start, stop;
        const char* zone;
        int64_t expectedStart;
    };
    // Each case has 1784113200 as its start: 19:00 at +0800 is 11:00 UTC, and so is 06:00 at
    // -0500. The last case reads an offsetless 19:00 as 19:00 UTC, which is 8 × 3600 seconds
    // later.
    const Case cases[] = {
        {"20260715190000 +0800", "20260715193100 +0800", "UTC", 1784113200},
        {"20260715190000 +0800", "20260715193100 +0800", "Asia/Shanghai", 1784113200},
        {"20260715110000 +0000", "20260715113100 +0000", "Asia/Shanghai", 1784113200},
        {"20260715110000 +0000", "20260715113100 +0000", "UTC", 1784113200},
        {"20260715060000 -0500", "20260715063100 -0500", "Asia/Shanghai", 1784113200},
        {"20260715190000 +08:00", "20260715193100 +08:00", "UTC", 1784113200},
        {"202607151900 +0800", "202607151931 +0800", "UTC", 1784113200},  // without seconds
        // No offset: Beijing time where the zone is Beijing's, UTC where it is UTC.
        {"20260715190000", "20260715193100", "Asia/Shanghai", 1784113200},
        {"20260715110000", "20260715113100", "UTC", 1784113200},
        {"20260715190000", "20260715193100", "UTC", 1784113200 + 8 * 3600},
    };
    for (const Case& c : cases) {
        // The InZone object lives through the read below. Only the offsetless cases give a start
        // that depends on c.zone.
        InZone in(c.zone);
        const Read read = ReadGuide(Document(ProgrammeXml(c.start, c.stop, "新闻联播")));
        ASSERT_EQ(read.error, "");
        const std::vector<Programme> kept = read.guide.ProgrammesOf(0);
        const std::string what = c.start + " in " + c.zone;
        ASSERT_EQ(kept.size(), 1u) << what;
        EXPECT_EQ(kept[0].start, c.expectedStart) << what;
        // Every case runs from :00 to :31, a 1860-second span whatever the offset.
        EXPECT_EQ(kept[0].stop - kept[0].start, 31 * 60) << what;
        EXPECT_EQ(kept[0].title, "新闻联播") << what;
    }
}

TEST(GuideTimes, TvgShiftMovesTheChannelsProgrammes) {
    // Both questions match the same channel. Each gets its own shifted copy: +3600 for one, -1800
    // for the other.
    const Read read =
        ReadGuide(Document(ProgrammeXml("20260715190000 +0800", "20260715193100 +0800", "新闻联播")),
                  {Cctv1(1, 3600), Cctv1(1, -1800)});
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.guide.ProgrammesOf(0).at(0).start, 1784113200 + 3600);
    EXPECT_EQ(read.guide.ProgrammesOf(1).at(0).start, 1784113200 - 1800);
}

TEST(GuideReading, KeepsTheListsChannelsFromTheCatchupDaysBackToADayAhead) {
    const std::string programmes =
        ProgrammeXml("20260711190000 +0800", "20260711193100 +0800", "四天前") +
        ProgrammeXml("20260714210000 +0800", "20260714213100 +0800", "昨天") +
        ProgrammeXml("20260715190000 +0800", "20260715193100 +0800", "新闻联播") +
        ProgrammeXml("20260715193100 +0800", "20260715194500 +0800", "天气预报") +
        ProgrammeXml("20260715194500 +0800", "20260715203000 +0800", "焦点访谈") +
        ProgrammeXml("20260715203000 +0800", "20260715213000 +0800", "电视剧") +
        ProgrammeXml("20260717190000 +0800", "20260717193100 +0800", "后天") +
        ProgrammeXml("20260715190000 +0800", "20260715203000 +0800", "别的频道", "2");
    // With one catch-up day from 20:00 on the 15th, the 14th at 21:00 is kept. The 11th and the
    // 17th fall outside the window. programmesRead and channelsRead still count all 8 programmes
    // and both channels.
    const Read oneDay = ReadGuide(Document(programmes));
    ASSERT_EQ(oneDay.error, "");
    EXPECT_EQ(oneDay.guide.programmesRead, 8u);
    EXPECT_EQ(oneDay.guide.channelsRead, 2u);
    std::vector<std::string> titles;
    for (const Programme& p : oneDay.guide.ProgrammesOf(0)) titles.emplace_back(p.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"昨天", "新闻联播", "天气预报", "焦点访谈", "电视剧"}));
    EXPECT_EQ(oneDay.guide.channels.size(), 1u) << "only the list's channels are kept";

    // At 20:00, 焦点访谈 (19:45–20:30) is on, and 电视剧 at 20:30 comes next. At exactly 19:31
    // (1784113200 + 1860), the programme that starts then is the one on, not the one ending.
    const std::optional<Programme> on = oneDay.guide.On(0, kNow);
    ASSERT_TRUE(on.has_value());
    EXPECT_EQ(on->title, "焦点访谈");
    EXPECT_EQ(oneDay.guide.Next(0, kNow)->title, "电视剧");
    EXPECT_EQ(oneDay.guide.On(0, 1784113200 + 31 * 60)->title, "天气预报")
        << "the next begins where one ends";

    // Each channel keeps as many days as its own catch-up reaches.
    GuideQuestion hunan;
    hunan.names = {"湖南卫视"};
    // With five days, channel 1 also keeps the 11th, giving 6 programmes; the 17th is still too
    // far ahead. hunan leaves days at its default, so its own programme on the 11th is dropped.
    const Read fiveDays = ReadGuide(
        Document(programmes + ProgrammeXml("20260711190000 +0800", "20260711193100 +0800", "旧", "2")),
        {Cctv1(5), hunan});
    EXPECT_EQ(fiveDays.guide.ProgrammesOf(0).size(), 6u) << "catch-up days reach further back";
    EXPECT_EQ(fiveDays.guide.ProgrammesOf(1).size(), 1u) << "but only for the channel whose they are";
}

TEST(GuideReading, AProgrammeWithoutItsEndEndsWhereTheNextBegins) {
    const std::string programmes =
        "<programme start=\"20260715190000 +0800\" channel=\"1\"><title>新闻联播</title></programme>\n" +
        ProgrammeXml("20260715193100 +0800", "20260715194500 +0800", "天气预报");
    // The first programme has no stop. It ends at the second's start, 19:31.
    const Read read = ReadGuide(Document(programmes));
    ASSERT_EQ(read.error, "");
    ASSERT_EQ(read.guide.ProgrammesOf(0).size(), 2u);
    EXPECT_EQ(read.guide.ProgrammesOf(0)[0].stop, 1784113200 + 31 * 60);
}

TEST(GuideReading, ALongTitleIsCutAtACharacterAndNothingAfterTheCutIsTaken) {
    // The title is 500 characters of three bytes each, 1500 bytes. An entity and the same 1500
    // bytes come after it.
    std::string title;
    for (int i = 0; i < 500; ++i) title += "长";
    // A piece size of 100 makes the title cross many feed boundaries.
    const Read read = ReadGuide(
        Document(ProgrammeXml("20260715194500 +0800", "20260715203000 +0800", title + "&amp;" + title)),
        {Cctv1()}, 100);
    ASSERT_EQ(read.error, "");
    const std::string_view kept = read.guide.On(0, kNow)->title;
    // The kept title is the first 1023 bytes. The cut never splits a character, and neither the
    // entity nor the second half is taken.
    EXPECT_EQ(kept, std::string_view(title).substr(0, 1023)) << "341 whole characters of three bytes";
}

TEST(GuideReading, GzipIsInflatedAsItComesAndGivesTheSameGuide) {
    const std::string xml =
        Document(ProgrammeXml("20260715194500 +0800", "20260715203000 +0800", "焦点访谈"));
    const std::string zipped = Gzip(xml);
    // Two gzip members one after the other are one document, as gzip itself reads them.
    const std::string twoMembers = Gzip(xml.substr(0, 100)) + Gzip(xml.substr(100));
    for (const std::string& bytes : {zipped, twoMembers}) {
        // Pieces of 1 and 5 bytes cut the gzip header and the deflate blocks at many points.
        // bytes.size() feeds everything at once.
        for (size_t piece : {size_t{1}, size_t{5}, bytes.size()}) {
            const Read read = ReadGuide(bytes, {Cctv1()}, piece);
            ASSERT_EQ(read.error, "") << piece;
            EXPECT_EQ(read.guide.On(0, kNow)->title, "焦点访谈");
        }
    }
}

TEST(GuideRefusals, DocumentsAGuideReaderMustNotTake) {
    struct Case {
        std::string what, bytes, error;
    };
    const std::string whole =
        Document(ProgrammeXml("20260715190000 +0800", "20260715193100 +0800", "新闻联播"));
    // Any entity declaration is refused before expansion, whether internal, external or a
    // parameter entity. An undeclared reference is plain malformed XML. Cutting 12 bytes from gzip
    // removes the 8-byte trailer and part of the data.
    const Case cases[] = {
        {"entities declared to expand",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE tv [\n<!ENTITY a \"aaaaaaaaaa\">\n<!ENTITY b "
         "\"&a;&a;&a;&a;&a;&a;\">\n]>\n"
         "<tv><channel id=\"1\"><display-name>&b;</display-name></channel></tv>\n",
         "the document declares entities, which a guide may not"},
        {"an external entity",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE tv [\n<!ENTITY x SYSTEM \"file:///etc/passwd\">\n]>\n"
         "<tv><channel id=\"1\"><display-name>&x;</display-name></channel></tv>\n",
         "the document declares entities, which a guide may not"},
        {"a parameter entity",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE tv [\n<!ENTITY % p SYSTEM "
         "\"http://127.0.0.1:9/x.dtd\">\n%p;\n]>\n<tv/>\n",
         "the document declares entities, which a guide may not"},
        {"an undeclared entity", "<tv><channel id=\"1\"><display-name>&x;</display-name></channel></tv>",
         "not well-formed XML"},
        {"cut short", whole.substr(0, whole.size() / 2), "the document ends early"},
        {"cut short in gzip", Gzip(whole).substr(0, Gzip(whole).size() - 12), "the gzip data ends early"},
        {"damaged gzip", std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xff\xff\xff\xff", 14),
         "the gzip data is damaged"},
        {"not XMLTV", "<html><body>404</body></html>", "not an XMLTV guide"},
        {"not XML", "#EXTM3U\n#EXTINF:-1,CCTV1\nhttp://a/1.m3u8\n", "not well-formed XML"},
        {"empty", "", "the document is empty"},
        {"nested without end",
         "<tv>" + std::string(40 * 3, ' ') +
             [] {
                 // Forty opening tags with no closing ones, under the spaces that follow <tv>.
                 std::string deep;
                 for (int i = 0; i < 40; ++i) deep += "<a>";
                 return deep;
             }(),
         "elements nested deeper than a guide's"},
    };
    for (const Case& c : cases) {
        const Read read = ReadGuide(c.bytes);
        // Only the prefix is compared, so the reader may add detail after the fixed wording.
        EXPECT_EQ(read.error.substr(0, c.error.size()), c.error) << c.what << ": " << read.error;
        // No refused document may leave any channel behind.
        EXPECT_TRUE(read.guide.channels.empty()) << c.what;
    }
}

TEST(GuideRefusals, ADoctypeNamingTheXmltvDtdIsReadWithoutFetchingIt) {
    // The external DTD named in the DOCTYPE is not needed to read the guide. The read succeeds and
    // gives the programme.
    const Read read =
        ReadGuide(Document(ProgrammeXml("20260715194500 +0800", "20260715203000 +0800", "焦点访谈"),
                           "<!DOCTYPE tv SYSTEM \"http://127.0.0.1:9/xmltv.dtd\">\n"));
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.guide.On(0, kNow)->title, "焦点访谈");
}

// 300 MB of XML in little more than a megabyte of gzip: refused once 256 MB have been inflated.
TEST(GuideRefusals, AGzipBombIsRefusedAtTheCap) {
    z_stream zip{};
    // Level 1 is the fastest setting. memLevel 9 is the most memory zlib allows.
    ASSERT_EQ(deflateInit2(&zip, 1, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
    std::string bomb;
    // Output is drained 64 KiB at a time. A chunk that is not filled completely means deflate has
    // taken all its input.
    const auto put = [&](const std::string& text, int flush) {
        zip.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        zip.avail_in = static_cast<uInt>(text.size());
        char out[1 << 16];
        do {
            zip.next_out = reinterpret_cast<Bytef*>(out);
            zip.avail_out = sizeof out;
            deflate(&zip, flush);
            bomb.append(out, sizeof out - zip.avail_out);
        } while (zip.avail_out == 0);
    };
    put("<tv>", Z_NO_FLUSH);
    const std::string blanks(1 << 20, ' ');
    // 300 MiB of spaces at the root's text level. They compress to almost nothing.
    for (int megabyte = 0; megabyte < 300; ++megabyte) put(blanks, Z_NO_FLUSH);
    put("</tv>", Z_FINISH);
    deflateEnd(&zip);
    // The bomb must stay small, or the test would be measuring something other than inflation.
    ASSERT_LT(bomb.size(), 2u << 20);

    // Fed in 64 KiB pieces. The error must be exactly this wording, with no detail added.
    const Read read = ReadGuide(bomb, {Cctv1()}, 1 << 16);
    EXPECT_EQ(read.error, "larger than 256 MB of XML");
}

TEST(GuideRefusals, MarkupThatNeverEndsIsRefusedBeforeItIsHeldWhole) {
    // A 20 MiB comment and a 20 MiB attribute, both left unclosed. Each has to be refused at the
    // 16 MB limit instead of being buffered.
    const std::string comment = "<tv><!--" + std::string(20 << 20, 'x');
    const std::string attribute = "<tv><channel id=\"" + std::string(20 << 20, 'x');
    for (const std::string& bytes : {comment, attribute}) {
        EXPECT_EQ(ReadGuide(bytes, {Cctv1()}, 1 << 16).error, "a piece of markup longer than 16 MB");
    }
    // A long text is no such piece: it comes in parts, and a title is cut.
    const Read text = ReadGuide(Document(ProgrammeXml("20260715194500 +0800", "20260715203000 +0800",
                                                      "焦点访谈" + std::string(20 << 20, ' '))),
                                {Cctv1()}, 1 << 16);
    // The same 20 MiB inside a title is only text, so the read succeeds.
    EXPECT_EQ(text.error, "");
}

TEST(GuideLoading, ALocalFileByPathOrUrlAndWhatTheAddressRuleRefuses) {
    // The directory name carries the process id, so two runs at once do not share files.
    const auto dir =
        std::filesystem::path(testing::TempDir()) / ("lumora-guide-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "e.xml.gz";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // LoadGuide opens it.
    std::ofstream(file, std::ios::binary)
        << Gzip(Document(ProgrammeXml("20260715194500 +0800", "20260715203000 +0800", "焦点访谈")));
    for (const std::string& address : {file.string(), "file://" + file.string()}) {
        const GuideLoad load = LoadGuide(address, {Cctv1()}, kNow);
        ASSERT_EQ(load.error, "") << address;
        EXPECT_EQ(load.guide.On(0, kNow)->title, "焦点访谈") << address;
    }
    // A missing file, a directory and a /proc entry all give the same refusal.
    EXPECT_EQ(LoadGuide((dir / "none.xml").string(), {Cctv1()}, kNow).error,
              "address not allowed: not a regular local file");
    EXPECT_EQ(LoadGuide(dir.string(), {Cctv1()}, kNow).error,
              "address not allowed: not a regular local file");
    EXPECT_EQ(LoadGuide("/proc/self/environ", {Cctv1()}, kNow).error,
              "address not allowed: not a regular local file");
    // Only the first 19 characters are compared, since the detail for an unknown scheme is not
    // fixed here.
    EXPECT_EQ(LoadGuide("ftp://a.example/e.xml", {Cctv1()}, kNow).error.substr(0, 19), "address not allowed");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace lumora

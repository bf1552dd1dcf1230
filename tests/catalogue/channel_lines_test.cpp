// The lines (sources) of a channel in one address field, and how the writers keep them apart.
#include "catalogue/channel_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/playable_address.h"
#include "catalogue/stream_address.h"

namespace lumora {
namespace {

struct SplitCase {
    const char* field;
    std::vector<std::string> lines;
    std::vector<AddressVerdict> verdicts;  // of each line, as the address rule judges it
};

// Single addresses of every awkward kind stay one line; a "^" always starts another, and a
// line that is empty or not an address is there for the rule to refuse.
TEST(ChannelLines, SplitsAtEveryCaretAndNowhereElse) {
    using enum AddressVerdict;
    const SplitCase cases[] = {
        {"http://h/a.m3u8", {"http://h/a.m3u8"}, {Playable}},
        {"http://h/a#frag$x;y|User-Agent=Mozilla/5.0 (X11%3B Linux)&Referer=http://r/?a=1%20b",
         {"http://h/a#frag$x;y|User-Agent=Mozilla/5.0 (X11%3B Linux)&Referer=http://r/?a=1%20b"},
         {Playable}},
        {"http://h/a?x=1|y=2", {"http://h/a?x=1|y=2"}, {Playable}},
        {"http://h/1|Referer=r^rtmp://h/2|User-Agent=u^https://h/3",
         {"http://h/1|Referer=r", "rtmp://h/2|User-Agent=u", "https://h/3"},
         {Playable, Playable, Playable}},
        {"http://h/%5E", {"http://h/%5E"}, {Playable}},
        // Failure rows: what a hand-written field can get wrong.
        {"", {""}, {NoScheme}},
        {"http://h/1^^http://h/2", {"http://h/1", "", "http://h/2"}, {Playable, NoScheme, Playable}},
        {"^http://h/1", {"", "http://h/1"}, {NoScheme, Playable}},
        {"http://h/1^", {"http://h/1", ""}, {Playable, NoScheme}},
        {"http://h/1^av://lavfi:sine^fd://0",
         {"http://h/1", "av://lavfi:sine", "fd://0"},
         {Playable, SchemeNotAllowed, SchemeNotAllowed}},
        {"http://h/a^b", {"http://h/a", "b"}, {Playable, NoScheme}},  // a "^" of the URL's own: write %5E
        {"http://h/1|User-Agent=a^b", {"http://h/1|User-Agent=a", "b"}, {Playable, NoScheme}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.field);
        const std::vector<std::string_view> lines = SplitChannelLines(c.field);
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()), c.lines);
        EXPECT_EQ(CountChannelLines(c.field), c.lines.size());
        EXPECT_EQ(FirstChannelLine(c.field), c.lines.front());
        std::vector<AddressVerdict> verdicts;
        for (std::string_view line : lines) verdicts.push_back(CheckRowAddress(line, {}));
        EXPECT_EQ(verdicts, c.verdicts);
    }
}

TEST(ChannelLines, JoinKeepsEachLineWhole) {
    const struct {
        std::vector<std::string> lines;
        std::string field;
    } cases[] = {
        {{"http://h/1"}, "http://h/1"},
        {{"http://h/1", "http://h/2|Referer=r"}, "http://h/1^http://h/2|Referer=r"},
        {{"http://h/a^b", "http://h/2"}, "http://h/a%5Eb^http://h/2"},  // written so it stays one line
        {{}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const std::string field = JoinChannelLines(c.lines);
        EXPECT_EQ(field, c.field);
        EXPECT_EQ(CountChannelLines(field), std::max<size_t>(c.lines.size(), 1));
    }
}

// The stream address writer never writes a "^" of its own: in the URL and in every header value
// it is %5E, which names the same resource and decodes to the same value.
TEST(ChannelLines, TheStreamAddressWriterLeavesNoCaret) {
    StreamAddress stream;
    stream.url = "http://h/a^b|c";
    stream.userAgent = "U^A";
    stream.referrer = "http://r/^";
    stream.fields = {{"Cookie", "k=^v"}};
    const std::string line = JoinStreamAddress(stream);
    EXPECT_EQ(line, "http://h/a%5Eb%7Cc|User-Agent=U%5EA&Referer=http://r/%5E&Cookie=k%3D%5Ev");
    EXPECT_EQ(CountChannelLines(line), 1u);
    const StreamAddress back = SplitStreamAddress(line);
    EXPECT_EQ(back.userAgent, "U^A");
    EXPECT_EQ(back.referrer, "http://r/^");
    EXPECT_EQ(back.fields, stream.fields);
    const std::string joined[] = {line, line};
    EXPECT_EQ(SplitChannelLines(JoinChannelLines(joined)), (std::vector<std::string_view>{line, line}));
}

}  // namespace
}  // namespace lumora

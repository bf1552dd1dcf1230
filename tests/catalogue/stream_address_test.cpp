/*
 * Tests how a stream address of the form "URL|Name=value&Name=value" is split into URL, user
 * agent, referrer and extra header fields, and how it is joined back. A parameterised table feeds
 * address strings to SplitStreamAddress and compares all five parts of the result. Further tests
 * check which header names are refused and how ExtraHeaderLines turns fields into request lines.
 * They also check that JoinStreamAddress output splits back to the same parts and joins again to
 * the same text.
 */
#include "catalogue/stream_address.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumora {
namespace {

// One table row. The fields and refused lists default to empty, so most rows give only the address
// and three expected strings. The refused list holds the dropped names in the order met and
// spelled as in the address.
struct SplitCase {
    const char* address;
    const char* url;
    const char* userAgent;
    const char* referrer;
    std::vector<HeaderField> fields = {};
    std::vector<std::string> refused = {};
};

class SplitTable : public testing::TestWithParam<SplitCase> {};

// Streaming the address after each check makes a failing row name itself in the output.
TEST_P(SplitTable, Splits) {
    const SplitCase& c = GetParam();
    const StreamAddress stream = SplitStreamAddress(c.address);
    EXPECT_EQ(stream.url, c.url) << c.address;
    EXPECT_EQ(stream.userAgent, c.userAgent) << c.address;
    EXPECT_EQ(stream.referrer, c.referrer) << c.address;
    EXPECT_EQ(stream.fields, c.fields) << c.address;
    EXPECT_EQ(stream.refused, c.refused) << c.address;
}

// The rows show several rules. Names match in any case, and "REFERRER" and "Referer" both fill the
// referrer. Values are percent-decoded, so "%26%7C%25" gives "&|%", while a malformed escape such
// as "%zz%4" is kept as written. A "|" starts the suffix only if everything after it is
// well-formed pairs. In "a|X-A=1&X-C=2|X-B=3" the first bar qualifies, so the later "|X-B=3"
// becomes part of X-C's value. A trailing "&" is an empty pair and stops the split.
INSTANTIATE_TEST_SUITE_P(
    Addresses, SplitTable,
    testing::Values(
        SplitCase{"http://h/a.m3u8", "http://h/a.m3u8", "", ""},
        SplitCase{"http://h/a.m3u8|User-Agent=Mozilla/5.0 (X11; Linux)&Referer=http://r/", "http://h/a.m3u8",
                  "Mozilla/5.0 (X11; Linux)", "http://r/"},
        SplitCase{"http://h/a|user-agent=A%26B%7C%25&REFERRER=x", "http://h/a", "A&B|%", "x"},
        SplitCase{"http://h/a|Origin=o&Referer=r&Cookie=k%3Dv%3B%20j%3Dw&X-Token=t",
                  "http://h/a",
                  "",
                  "r",
                  {{"Origin", "o"}, {"Cookie", "k=v; j=w"}, {"X-Token", "t"}}},
        SplitCase{"http://h/a|b.m3u8", "http://h/a|b.m3u8", "", ""},    // no pairs: part of the URL
        SplitCase{"http://h/x?a=1|b=2", "http://h/x?a=1|b=2", "", ""},  // "b" is no header field
        SplitCase{"http://h/x|user_agent=u", "http://h/x|user_agent=u", "", ""},
        SplitCase{"http://h/a|b|User-Agent=u", "http://h/a|b", "u", ""},
        SplitCase{"http://h/a|User-Agent=u|v", "http://h/a", "u|v", ""},
        SplitCase{"http://h/a|", "http://h/a|", "", ""}, SplitCase{"http://h/a|=x", "http://h/a|=x", "", ""},
        SplitCase{"http://h/a|User-Agent=%zz%4", "http://h/a", "%zz%4", ""},
        // A decoded control character would write a line of its own into the request:
        // that field goes, the rest of the address stays.
        SplitCase{"http://h/a|User-Agent=abc%0D%0AX-Injected: yes&Referer=r",
                  "http://h/a",
                  "",
                  "r",
                  {},
                  {"User-Agent"}},
        SplitCase{"http://h/a|Referer=r%0A&Origin=o%09&Cookie=c%7F&X-Ok=fine",
                  "http://h/a",
                  "",
                  "",
                  {{"X-Ok", "fine"}},
                  {"Referer", "Origin", "Cookie"}},
        SplitCase{"http://h/a|X-A=%00", "http://h/a", "", "", {}, {"X-A"}},
        // Fields that frame the request or route it are refused by name, in any case;
        // the address still splits there and keeps its other fields.
        SplitCase{"http://h/a|Transfer-Encoding=chunked&content-length=0&X-Ok=1",
                  "http://h/a",
                  "",
                  "",
                  {{"X-Ok", "1"}},
                  {"Transfer-Encoding", "content-length"}},
        SplitCase{
            "http://h/a|Host=evil&TE=trailers&connection=close&Keep-Alive=5&UPGRADE=h2c&"
            "Proxy-Authorization=Basic%20eA&proxy-connection=keep&User-Agent=u",
            "http://h/a",
            "u",
            "",
            {},
            {"Host", "TE", "connection", "Keep-Alive", "UPGRADE", "Proxy-Authorization", "proxy-connection"}},
        SplitCase{"http://h/a|Hosting=x", "http://h/a|Hosting=x", "", ""},  // only the names
        SplitCase{
            "http://h/a|X-Host=h&X-Proxy-Id=p", "http://h/a", "", "", {{"X-Host", "h"}, {"X-Proxy-Id", "p"}}},
        // The first "|" whose whole rest is pairs ends the URL.
        SplitCase{"http://h/a|X-A=1&junk|X-B=2", "http://h/a|X-A=1&junk", "", "", {{"X-B", "2"}}},
        SplitCase{"http://h/a|X-A=1&X-C=2|X-B=3", "http://h/a", "", "", {{"X-A", "1"}, {"X-C", "2|X-B=3"}}},
        SplitCase{"http://h/a|X-A=1&", "http://h/a|X-A=1&", "", ""},
        SplitCase{"http://h/a&b|X-A=1", "http://h/a&b", "", "", {{"X-A", "1"}}}));

// Refusal ignores case and covers every "proxy-" name, as "proxy-x" shows. Near misses such as
// "Hosts", "Proxy" and "Tea" pass. A refused name is never a valid header field name.
TEST(HeaderFieldNames, FramingAndHopByHopNamesAreNeverSent) {
    for (const char* name : {"Content-Length", "transfer-encoding", "Connection", "KEEP-ALIVE", "TE", "te",
                             "Upgrade", "Host", "Proxy-Authorization", "Proxy-Connection", "proxy-x"}) {
        EXPECT_TRUE(IsRefusedHeaderFieldName(name)) << name;
        EXPECT_FALSE(IsHeaderFieldName(name)) << name;
    }
    for (const char* name : {"Origin", "Cookie", "X-Host", "Content-Type", "Hosts", "Proxy", "Tea"}) {
        EXPECT_FALSE(IsRefusedHeaderFieldName(name)) << name;
    }
    // Whatever a caller puts into the fields, the player's header lines leave such a field out.
    const StreamAddress stream{
        "http://h/a", "", "", {{"Host", "evil"}, {"Origin", "o"}, {"X-A", "a\r\nB: b"}}, {}};
    // ExtraHeaderLines drops both the refused Host field and the X-A field, whose value holds CR
    // LF.
    EXPECT_EQ(ExtraHeaderLines(stream), std::vector<std::string>{"Origin: o"});
    // JoinStreamAddress also drops Host, but keeps X-A with CR LF escaped as %0D%0A. By the table
    // rows above, splitting that text again would refuse X-A.
    EXPECT_EQ(JoinStreamAddress(stream), "http://h/a|Origin=o&X-A=a%0D%0AB: b");
}

// Values here carry ";", "&", "|", "%", UTF-8 bytes and edge spaces. Each must come back
// unchanged, and joining the split result must give the same text again.
TEST(JoinStreamAddress, ReadsBackAsWrittenAndNeverHoldsTheSeparator) {
    const StreamAddress cases[] = {
        {"http://h/a.m3u8", "", "", {}, {}},
        {"http://h/a.m3u8", "Mozilla/5.0 (Windows NT 10.0; Win64; x64)", "", {}, {}},
        {"http://h/a.m3u8", "", "https://r/?a=1&b=2", {}, {}},
        {"http://h/a.m3u8", "ua;;with=&|% and \xE4\xB8\xAD", "ref;", {}, {}},
        {"http://h/a.m3u8", " edge ", "", {{"Origin", "https://o"}, {"Cookie", "a=1; b=2;;"}}, {}},
    };
    for (const StreamAddress& stream : cases) {
        const std::string address = JoinStreamAddress(stream);
        SCOPED_TRACE(address);
        // A ";" in a value is escaped as %3B, as the final expectation shows, so ";;" and a
        // closing ";" never appear in the joined address.
        EXPECT_EQ(address.find(";;"), std::string::npos);
        EXPECT_FALSE(address.ends_with(";"));
        const StreamAddress back = SplitStreamAddress(address);
        EXPECT_EQ(back.url, stream.url);
        EXPECT_EQ(back.userAgent, stream.userAgent);
        EXPECT_EQ(back.referrer, stream.referrer);
        EXPECT_EQ(back.fields, stream.fields);
        EXPECT_EQ(JoinStreamAddress(back), address);
    }
    // The join order is User-Agent, then Referer, then the fields in their own order. Here only
    // ";" is escaped, and spaces, "/" and ":" stay literal.
    EXPECT_EQ(JoinStreamAddress({"http://h/a", "Agent/1 (X; Y)", "http://r/", {{"Origin", "http://o"}}, {}}),
              "http://h/a|User-Agent=Agent/1 (X%3B Y)&Referer=http://r/&Origin=http://o");
}

// Join escapes a "|" inside the URL as %7C so the split cannot take it for the suffix start. The
// URL therefore comes back escaped, not as it was written.
TEST(JoinStreamAddress, ABarInTheUrlCannotBeTakenForTheSuffix) {
    const StreamAddress stream{"http://h/a|x=y", "u", "", {}, {}};
    const StreamAddress back = SplitStreamAddress(JoinStreamAddress(stream));
    EXPECT_EQ(back.url, "http://h/a%7Cx=y");
    EXPECT_EQ(back.userAgent, "u");
}

// The result has one "Name: value" line per field, in address order and with values decoded. The
// agent and referrer are left out because they are held apart from the fields.
TEST(ExtraHeaderLines, HoldTheFieldsOtherThanAgentAndReferrer) {
    const StreamAddress stream = SplitStreamAddress("http://h/a|User-Agent=u&Origin=o&Cookie=a%3D1");
    EXPECT_EQ(ExtraHeaderLines(stream), (std::vector<std::string>{"Origin: o", "Cookie: a=1"}));
}

}  // namespace
}  // namespace lumora

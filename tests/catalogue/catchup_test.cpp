// The catch-up address of one programme (新闻联播, 2026-07-15 19:00–19:31 Beijing time, asked
// at 20:00) by every mode and placeholder, in Beijing's zone and in UTC.
#include "catalogue/catchup.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <optional>
#include <string>

#include "tests/support/in_zone.h"

namespace lumora {
namespace {

// Begin, end and now in Unix seconds. End minus begin is 1860 s, which {duration} gives as 1860
// and {duration:60} as 31 minutes. Now minus begin is 3600 s, which {offset:1} gives as 3600,
// {offset:60} as 60, and fs as timeshift_rel-3600.
constexpr CatchupTimes kTimes{1784113200, 1784115060, 1784116800};  // 11:00, 11:31, 12:00 UTC

using testing_support::InZone;

// One expectation: what labels the case in failure messages, line is the channel's address, and
// rule holds the guide's settings. Both expected addresses empty means CatchupAddress must give no
// address for that line and rule.
struct Case {
    std::string what, line;
    LineGuide rule;
    std::string shanghai, utc;  // the address in each zone
};

// Each case runs once per zone. Unix seconds and durations give the same text in both zones, but
// the (b), (e) and {Y} to {S} forms follow the local clock, so 19:00 in Shanghai is 11:00 in UTC.
TEST(Catchup, EveryModeAndPlaceholderInBothZones) {
    // In the correction case, "-8" moves begin and end back eight hours: Shanghai's 19:00 reads
    // 11:00, and {utc} becomes 1784113200 − 28800 = 1784084400 in both zones. In the xc case, 31
    // is the programme's length in minutes and 2026-07-15:19-00 is its begin on the local clock.
    const Case cases[] = {
        {"append, begin and end in local time",
         "http://h.example/live/1.m3u8",
         {"append", "?playseek=${(b)yyyyMMddHHmmss}-${(e)yyyyMMddHHmmss}", "7", ""},
         "http://h.example/live/1.m3u8?playseek=20260715190000-20260715193100",
         "http://h.example/live/1.m3u8?playseek=20260715110000-20260715113100"},
        {"append keeps the line's header fields",
         "http://h.example/1.m3u8|Referer=http://r.example/",
         {"append", "?b=${(b)yyyy-MM-ddTHH:mm:ss}", "", ""},
         "http://h.example/1.m3u8?b=2026-07-15T19:00:00|Referer=http://r.example/",
         "http://h.example/1.m3u8?b=2026-07-15T11:00:00|Referer=http://r.example/"},
        {"default, Unix seconds under every name",
         "http://h.example/1.m3u8",
         {"default", "http://a.example/{utc}/{utcend}/{lutc}?b=${start}&e=${end}&n=${now}&t=${timestamp}", "",
          ""},
         "http://a.example/1784113200/1784115060/"
         "1784116800?b=1784113200&e=1784115060&n=1784116800&t=1784116800",
         "http://a.example/1784113200/1784115060/"
         "1784116800?b=1784113200&e=1784115060&n=1784116800&t=1784116800"},
        {"default, durations and offsets",
         "http://h.example/1.m3u8",
         {"default", "http://a.example/a?d={duration}&m={duration:60}&o={offset:1}&om={offset:60}", "", ""},
         "http://a.example/a?d=1860&m=31&o=3600&om=60",
         "http://a.example/a?d=1860&m=31&o=3600&om=60"},
        {"default, the begin's parts in local time",
         "http://h.example/1.m3u8",
         {"default", "http://a.example/{Y}/{m}/{d}/{H}{M}{S}.ts", "", ""},
         "http://a.example/2026/07/15/190000.ts",
         "http://a.example/2026/07/15/110000.ts"},
        {"a placeholder that is none stays as written",
         "http://h.example/1.m3u8",
         {"default", "http://a.example/{unknown}/${what}/{offset:x}/{utc", "", ""},
         "http://a.example/{unknown}/${what}/{offset:x}/{utc",
         "http://a.example/{unknown}/${what}/{offset:x}/{utc"},
        {"catchup-correction hours move begin and end",
         "http://h.example/1.m3u8",
         {"append", "?playseek=${(b)yyyyMMddHHmmss}-${(e)yyyyMMddHHmmss}&u={utc}", "", "-8"},
         "http://h.example/1.m3u8?playseek=20260715110000-20260715113100&u=1784084400",
         "http://h.example/1.m3u8?playseek=20260715030000-20260715033100&u=1784084400"},
        {"shift, to a query",
         "http://h.example/1.m3u8?k=v",
         {"shift", "", "", ""},
         "http://h.example/1.m3u8?k=v&utc=1784113200&lutc=1784116800",
         "http://h.example/1.m3u8?k=v&utc=1784113200&lutc=1784116800"},
        {"shift, without one",
         "http://h.example/1.m3u8",
         {"shift", "", "", ""},
         "http://h.example/1.m3u8?utc=1784113200&lutc=1784116800",
         "http://h.example/1.m3u8?utc=1784113200&lutc=1784116800"},
        {"flussonic HLS",
         "http://f.example/ch1/index.m3u8?token=x",
         {"flussonic", "", "", ""},
         "http://f.example/ch1/index-1784113200-1860.m3u8?token=x",
         "http://f.example/ch1/index-1784113200-1860.m3u8?token=x"},
        {"flussonic MPEG-TS",
         "http://f.example/ch1/mpegts?token=x",
         {"flussonic", "", "", ""},
         "http://f.example/ch1/timeshift_abs-1784113200.ts?token=x",
         "http://f.example/ch1/timeshift_abs-1784113200.ts?token=x"},
        {"fs",
         "http://f.example/ch1/mono.m3u8",
         {"fs", "", "", ""},
         "http://f.example/ch1/mono-timeshift_rel-3600.m3u8",
         "http://f.example/ch1/mono-timeshift_rel-3600.m3u8"},
        {"flussonic with a source of its own",
         "http://f.example/ch1/index.m3u8",
         {"flussonic", "http://f.example/ch1/archive-{utc}-{duration}.m3u8", "", ""},
         "http://f.example/ch1/archive-1784113200-1860.m3u8",
         "http://f.example/ch1/archive-1784113200-1860.m3u8"},
        {"xc",
         "http://x.example:8080/live/u/p/123.ts",
         {"xc", "", "", ""},
         "http://x.example:8080/timeshift/u/p/31/2026-07-15:19-00/123.ts",
         "http://x.example:8080/timeshift/u/p/31/2026-07-15:11-00/123.ts"},
        {"no mode: a source that continues the address is appended",
         "http://h.example/1.m3u8",
         {"", "?start={utc}", "", ""},
         "http://h.example/1.m3u8?start=1784113200",
         "http://h.example/1.m3u8?start=1784113200"},
        {"append without a source is no rule", "http://h.example/1.m3u8", {"append", "", "7", ""}, "", ""},
        {"an unknown mode is no rule", "http://h.example/1.m3u8", {"vod", "?x", "", ""}, "", ""},
        {"xc on an address of another form", "http://x.example/a/b.m3u8", {"xc", "", "", ""}, "", ""},
        {"an unreadable correction is no address",
         "http://h.example/1.m3u8",
         {"append", "?x={utc}", "", "eight"},
         "",
         ""},
    };
    // InZone lives for the whole inner loop, so every case in one pass sees the same local time.
    for (const char* zone : {"Asia/Shanghai", "UTC"}) {
        InZone in(zone);
        for (const Case& c : cases) {
            // Only the UTC pass reads the utc column; the other zone reads the Shanghai one.
            const std::string& expected = std::string(zone) == "UTC" ? c.utc : c.shanghai;
            EXPECT_EQ(CatchupAddress(c.line, c.rule, kTimes), expected) << c.what << " in " << zone;
            // HasCatchup should be true wherever an address comes out. It should also be true for
            // xc on an address of another form and for an unreadable correction: there the rule is
            // usable but this line or correction yields nothing, so HasCatchup judges the rule
            // alone.
            EXPECT_EQ(HasCatchup(c.rule), !c.shanghai.empty() || c.what.starts_with("xc on") ||
                                              c.what.starts_with("an unreadable"))
                << c.what;
        }
    }
}

}  // namespace
}  // namespace lumora

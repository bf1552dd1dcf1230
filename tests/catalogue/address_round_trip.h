// For the fuzz targets: what JoinStreamAddress writes, SplitStreamAddress reads back.
//
// The domain is every StreamAddress that a split can give, since that is what a catalogue row
// holds after import or after loading: for x = SplitStreamAddress(any text), the split of
// JoinStreamAddress(x) is x again, except that a "|" in the URL comes back as "%7C" (Join's one
// change, so the URL cannot be taken for a suffix) and nothing is refused; and joining that
// again gives the same text: Join then Split is a fixed point. A "^" in the URL comes back as
// "%5E" the same way, as it would otherwise start another line of the channel.
//
// For a whole address field: SplitChannelLines cuts it into lines, each line round trips as
// above, and JoinChannelLines of the joined lines splits back into exactly those lines, one for
// one, and joins again to the same field.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/channel_lines.h"
#include "catalogue/stream_address.h"

namespace lumora::test {

inline void AbortUnlessAddressRoundTrips(std::string_view text) {
    StreamAddress x = SplitStreamAddress(text);
    x.refused.clear();
    std::string url;
    for (char c : x.url)
        url += c == '|' ? std::string("%7C") : c == '^' ? std::string("%5E") : std::string(1, c);
    const std::string joined = JoinStreamAddress(x);
    const StreamAddress back = SplitStreamAddress(joined);
    if (back.url != url || back.userAgent != x.userAgent || back.referrer != x.referrer ||
        back.fields != x.fields || !back.refused.empty())
        std::abort();
    if (JoinStreamAddress(back) != joined) std::abort();
}

inline void AbortUnlessLinesRoundTrip(std::string_view field) {
    const std::vector<std::string_view> lines = SplitChannelLines(field);
    if (lines.empty() || lines.size() != CountChannelLines(field) || lines.front() != FirstChannelLine(field))
        std::abort();
    std::vector<std::string> joined;
    for (std::string_view line : lines) {
        if (line.find(kChannelLineSeparator) != std::string_view::npos) std::abort();
        AbortUnlessAddressRoundTrips(line);
        StreamAddress x = SplitStreamAddress(line);
        x.refused.clear();
        joined.push_back(JoinStreamAddress(x));
        if (joined.back().find(kChannelLineSeparator) != std::string::npos) std::abort();
    }
    const std::string written = JoinChannelLines(joined);
    const std::vector<std::string_view> back = SplitChannelLines(written);
    if (back.size() != joined.size()) std::abort();
    for (size_t i = 0; i < back.size(); ++i) {
        if (back[i] != joined[i]) std::abort();
    }
    // The whole field taken as one line: its "^" are written as %5E, so it stays one line.
    const std::string whole[] = {std::string(field)};
    if (CountChannelLines(JoinChannelLines(whole)) != 1) std::abort();
}

}  // namespace lumora::test

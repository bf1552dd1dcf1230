// For the fuzz targets: what JoinStreamAddress writes, SplitStreamAddress reads back.
//
// The domain is every StreamAddress that a split can give, since that is what a catalogue row
// holds after import or after loading: for x = SplitStreamAddress(any text), the split of
// JoinStreamAddress(x) is x again, except that a "|" in the URL comes back as "%7C" (Join's one
// change, so the URL cannot be taken for a suffix) and nothing is refused; and joining that
// again gives the same text: Join then Split is a fixed point.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

#include "catalogue/stream_address.h"

namespace lumora::test {

inline void AbortUnlessAddressRoundTrips(std::string_view text) {
    StreamAddress x = SplitStreamAddress(text);
    x.refused.clear();
    std::string url;
    for (char c : x.url) url += c == '|' ? std::string("%7C") : std::string(1, c);
    const std::string joined = JoinStreamAddress(x);
    const StreamAddress back = SplitStreamAddress(joined);
    if (back.url != url || back.userAgent != x.userAgent || back.referrer != x.referrer ||
        back.fields != x.fields || !back.refused.empty())
        std::abort();
    if (JoinStreamAddress(back) != joined) std::abort();
}

}  // namespace lumora::test

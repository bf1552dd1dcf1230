// Splitting an address takes time in proportion to its length, however its "|" and "&" fall: a
// playlist line is outside input, and one of a megabyte must not stall an import. CTest gives
// this program a timeout, so a split that grows faster fails instead of hanging the run.
#include <gtest/gtest.h>

#include <string>

#include "catalogue/stream_address.h"

namespace lumora {
namespace {

constexpr size_t kMegabyte = 1 << 20;

std::string Repeated(std::string_view piece, size_t length) {
    std::string out = "http://h/";
    while (out.size() < length) out += piece;
    return out;
}

TEST(SplitStreamAddressScale, AMegabyteLineSplitsAtOnce) {
    // Nothing but "|": no suffix anywhere, the whole line is the URL.
    const std::string bars = Repeated("|", kMegabyte);
    EXPECT_EQ(SplitStreamAddress(bars).url, bars);

    // Pairs everywhere, but a last one that is not: no "|" starts a suffix.
    const std::string pairs = Repeated("|X-A=1&", kMegabyte) + "junk";
    const StreamAddress noSuffix = SplitStreamAddress(pairs);
    EXPECT_EQ(noSuffix.url, pairs);
    EXPECT_TRUE(noSuffix.fields.empty());

    // Only the last "|" starts a suffix.
    const std::string last = Repeated("|", kMegabyte) + "X-A=1";
    const StreamAddress lastBar = SplitStreamAddress(last);
    EXPECT_EQ(lastBar.url, last.substr(0, last.size() - 6));
    EXPECT_EQ(lastBar.fields, (std::vector<HeaderField>{{"X-A", "1"}}));

    // Name-like runs between the bars, each ending just short of a pair.
    const std::string names = Repeated("|X-Name-Without-Value", kMegabyte);
    EXPECT_EQ(SplitStreamAddress(names).url, names);

    // A suffix of a hundred thousand pairs, each read once.
    std::string suffix = "http://h/a|X-A=1";
    while (suffix.size() < kMegabyte) suffix += "&X-B=2";
    const StreamAddress many = SplitStreamAddress(suffix);
    EXPECT_EQ(many.url, "http://h/a");
    EXPECT_GT(many.fields.size(), 100000u);
}

}  // namespace
}  // namespace lumora

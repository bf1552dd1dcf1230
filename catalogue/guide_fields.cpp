/*
 * Reads and writes the guide and catch-up suffix kept in a channel row's spare field and in the
 * end mark row, and turns its texts into numbers. Reading tries each "|" from the left and cuts
 * only where Groups splits the rest on "^" and ReadPairs finds every "&" piece to be "name=value"
 * with an allowed name; the values are then percent-decoded into a RowGuide or a list of
 * addresses. Writing goes the other way, and AppendPair percent-encodes every value so that no
 * framing byte appears inside one. CatchupDays and HoursAsSeconds read the stored texts as
 * numbers.
 */
#include "catalogue/guide_fields.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "catalogue/grid_shape.h"
#include "catalogue/stream_address.h"

namespace lumora {
namespace {

constexpr char kSuffixMark = '|';
constexpr char kGroupMark = '^';
constexpr std::string_view kListAddresses = "x-tvg-url";

// The names a line's group may hold; the first group may also hold the channel's.
constexpr std::array<std::string_view, 4> kLineNames = {"catchup", "catchup-source", "catchup-days",
                                                        "catchup-correction"};
// Names accepted only in the first group, before any "^".
constexpr std::array<std::string_view, 2> kRowNames = {"tvg-name", "tvg-shift"};

bool IsLineName(std::string_view name) {
    return std::find(kLineNames.begin(), kLineNames.end(), name) != kLineNames.end();
}
bool IsRowName(std::string_view name) {
    return std::find(kRowNames.begin(), kRowNames.end(), name) != kRowNames.end();
}

std::string* LineField(LineGuide& line, std::string_view name) {
    if (name == "catchup") return &line.catchup;
    if (name == "catchup-source") return &line.catchupSource;
    if (name == "catchup-days") return &line.catchupDays;
    if (name == "catchup-correction") return &line.catchupCorrection;
    return nullptr;
}

// Every byte that frames the suffix or the catalogue, every control byte, blanks (which could be
// trimmed at a field's edge) and every byte beyond ASCII (which code page 936 may not hold).
std::string PercentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // Compared as unsigned, so every UTF-8 byte (0x80 and up) falls under c >= 0x7F: a space
        // becomes "%20", and each Chinese character becomes three escapes.
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c >= 0x7F || ch == '%' || ch == '&' || ch == '|' || ch == ';' || ch == '=' ||
            ch == '^' || ch == '"') {
            // '%' itself is encoded, so decoding never takes a literal percent for an escape.
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        } else {
            out += ch;
        }
    }
    return out;
}

struct Pair {
    std::string_view name, value;
};

// One group's pairs, when every piece is "name=value" with a name `allowed` takes.
template <typename Allowed>
std::optional<std::vector<Pair>> ReadPairs(std::string_view group, Allowed allowed) {
    std::vector<Pair> pairs;
    // An empty group is valid and holds no pairs; that is how a line says "no catch-up".
    if (group.empty()) return pairs;
    size_t from = 0;
    // The <= reads the text after a final "&" as one more piece; that piece is empty and has no
    // "=", so a trailing "&" fails the whole group.
    while (from <= group.size()) {
        const size_t end = std::min(group.find('&', from), group.size());
        const std::string_view piece = group.substr(from, end - from);
        const size_t equals = piece.find('=');
        // One bad piece rejects the group, and with it the whole suffix, so the "|" stays in the
        // tvg-id.
        if (equals == std::string_view::npos || !allowed(piece.substr(0, equals))) return std::nullopt;
        // The value is everything after the first "=", so "a=b=c" gives "b=c". A name given twice
        // yields two pairs, and ReadSuffix keeps the last.
        pairs.push_back({piece.substr(0, equals), piece.substr(equals + 1)});
        from = end + 1;
    }
    return pairs;
}

std::vector<std::string_view> Groups(std::string_view suffix) {
    std::vector<std::string_view> groups;
    size_t from = 0;
    for (;;) {
        // There is always at least one group: "" gives one empty group, and "a^" gives "a" and "".
        const size_t end = suffix.find(kGroupMark, from);
        groups.push_back(
            suffix.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
        if (end == std::string_view::npos) break;
        from = end + 1;
    }
    return groups;
}

// The row's guide from a suffix, or nullopt when the suffix is not well-formed.
std::optional<RowGuide> ReadSuffix(std::string_view suffix) {
    // Nothing after the "|" is no suffix, so "id|" stays whole as the tvg-id.
    if (suffix.empty()) return std::nullopt;
    RowGuide guide;
    const std::vector<std::string_view> groups = Groups(suffix);
    for (size_t g = 0; g < groups.size(); ++g) {
        const bool first = g == 0;
        auto pairs = ReadPairs(
            groups[g], [&](std::string_view name) { return IsLineName(name) || (first && IsRowName(name)); });
        if (!pairs) return std::nullopt;
        LineGuide line;
        for (const Pair& pair : *pairs) {
            std::string value = PercentDecode(pair.value);
            if (pair.name == "tvg-name") {
                guide.tvgName = std::move(value);
            } else if (pair.name == "tvg-shift") {
                guide.tvgShift = std::move(value);
            } else if (std::string* field = LineField(line, pair.name)) {
                *field = std::move(value);
            }
        }
        // Every group, even an empty one, becomes a line, so each group's place matches its line
        // number.
        guide.lines.push_back(std::move(line));
    }
    // A suffix of the channel's fields alone says nothing of its lines.
    if (guide.lines.size() == 1 && guide.lines[0].Empty()) guide.lines.clear();
    return guide;
}

void AppendPair(std::string& out, std::string_view name, std::string_view value, bool& first) {
    if (value.empty()) return;
    if (!first) out += '&';
    first = false;
    out += name;
    out += '=';
    out += PercentEncode(value);
}

void AppendLine(std::string& out, const LineGuide& line, bool& first) {
    AppendPair(out, "catchup", line.catchup, first);
    AppendPair(out, "catchup-source", line.catchupSource, first);
    AppendPair(out, "catchup-days", line.catchupDays, first);
    AppendPair(out, "catchup-correction", line.catchupCorrection, first);
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

const LineGuide* RowGuide::LineAt(size_t n) const {
    if (lines.empty()) return nullptr;
    // A line number past the last group takes the last group. An empty group gives null: with
    // lines A and an empty one, n = 5 gives null.
    const LineGuide& line = lines[std::min(n, lines.size() - 1)];
    return line.Empty() ? nullptr : &line;
}

RowGuide ReadRowGuide(std::string_view spare) {
    // The first "|" whose rest reads well is the cut. In "a|b|tvg-name=X" the rest after the first
    // "|" fails, because "b|tvg-name" is not an allowed name, so the tvg-id is "a|b".
    for (size_t at = spare.find(kSuffixMark); at != std::string_view::npos;
         at = spare.find(kSuffixMark, at + 1)) {
        if (std::optional<RowGuide> guide = ReadSuffix(spare.substr(at + 1))) {
            guide->tvgId = std::string(spare.substr(0, at));
            return std::move(*guide);
        }
    }
    RowGuide guide;
    guide.tvgId = std::string(spare);
    return guide;
}

std::string WriteRowGuide(const RowGuide& guide) {
    std::string out = guide.tvgId;
    if (!guide.HasSuffix()) return out;
    // Trailing groups equal to the one before are dropped, and LineAt restores them when reading:
    // lines A, B, B are written as "A^B".
    size_t groups = guide.lines.size();
    while (groups > 1 && guide.lines[groups - 1] == guide.lines[groups - 2]) --groups;
    out += kSuffixMark;
    // first is shared by the channel's pairs and the first line's, so both sit in one group joined
    // by "&"; each "^" starts it again. Empty values are never written.
    bool first = true;
    AppendPair(out, "tvg-name", guide.tvgName, first);
    AppendPair(out, "tvg-shift", guide.tvgShift, first);
    for (size_t g = 0; g < groups; ++g) {
        if (g > 0) {
            out += kGroupMark;
            first = true;
        }
        AppendLine(out, guide.lines[g], first);
    }
    return out;
}

std::vector<std::string> ReadListGuides(const Catalogue& catalogue) {
    // Category 13 is found only after categories 0 to 12, so its start is never row 0.
    const int end = catalogue.CategoryStart[kEndMarkCategory];
    if (end <= 0) return {};
    const std::string_view spare = catalogue.ChannelCatalogue[static_cast<size_t>(end)].spare;
    // As in ReadRowGuide, the first "|" after which every pair is x-tvg-url is taken. An empty
    // rest also counts, and gives no addresses.
    for (size_t at = spare.find(kSuffixMark); at != std::string_view::npos;
         at = spare.find(kSuffixMark, at + 1)) {
        auto pairs =
            ReadPairs(spare.substr(at + 1), [](std::string_view name) { return name == kListAddresses; });
        if (!pairs) continue;
        std::vector<std::string> addresses;
        for (const Pair& pair : *pairs) {
            // An address repeated within or across pairs is kept once, in the order first seen.
            for (std::string& address : SplitGuideAddresses(PercentDecode(pair.value))) {
                if (std::find(addresses.begin(), addresses.end(), address) == addresses.end())
                    addresses.push_back(std::move(address));
            }
        }
        return addresses;
    }
    return {};
}

std::string_view ListGuideText(std::string_view spare) {
    for (size_t at = spare.find(kSuffixMark); at != std::string_view::npos;
         at = spare.find(kSuffixMark, at + 1)) {
        if (ReadPairs(spare.substr(at + 1), [](std::string_view name) { return name == kListAddresses; }))
            return spare.substr(0, at);
    }
    return spare;
}

std::string WriteListGuides(std::string_view text, const std::vector<std::string>& addresses) {
    std::string out(text);
    if (addresses.empty()) return out;
    std::string joined;
    for (const std::string& address : addresses) {
        if (!joined.empty()) joined += ',';
        joined += address;
    }
    out += kSuffixMark;
    out += kListAddresses;
    out += '=';
    // Commas are not among the encoded bytes, so SplitGuideAddresses can split the decoded value
    // back into its addresses.
    out += PercentEncode(joined);
    return out;
}

std::vector<std::string> SplitGuideAddresses(std::string_view text) {
    std::vector<std::string> out;
    size_t from = 0;
    // The same <= pattern: "" gives one empty piece, which is dropped, so it yields none, and "a,
    // ,b" yields "a" and "b".
    while (from <= text.size()) {
        const size_t end = std::min(text.find(',', from), text.size());
        const std::string_view piece = Trimmed(text.substr(from, end - from));
        if (!piece.empty()) out.emplace_back(piece);
        from = end + 1;
    }
    return out;
}

int CatchupDays(const LineGuide& line) {
    if (line.catchup.empty() && line.catchupSource.empty()) return 0;
    int days = 0;
    const std::string_view text = Trimmed(line.catchupDays);
    // from_chars stops at the first character that is not a digit, and the end is not checked, so
    // "7 days" reads as 7.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), days);
    // A rule with days missing, unreadable, zero or negative still gets one day; "45" becomes 30
    // below.
    if (error != std::errc() || days < 1) return 1;
    return std::min(days, 30);  // an archive of a month is the most any provider keeps
}

std::optional<long> HoursAsSeconds(std::string_view hours) {
    std::string_view text = Trimmed(hours);
    if (text.empty()) return 0L;
    // from_chars does not accept a leading "+", so it is removed first.
    if (text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number, and it must lie within 48 hours either way.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        std::fabs(value) > 48)
        return std::nullopt;
    // Rounded to whole seconds: "-0.5" gives -1800, and "8" gives 28800.
    return std::lround(value * 3600);
}

}  // namespace lumora

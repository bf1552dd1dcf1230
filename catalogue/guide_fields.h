// What a list keeps for the programme guide and catch-up, inside the five fields it always had.
//
// A channel row's spare field holds the channel's guide id (tvg-id), as it always did. A list
// imported from a playlist that names a guide or catch-up may add, after a "|", the rest of the
// playlist's attributes as "name=value" pairs joined by "&", the values percent-encoded:
//
//     CCTV1.cn|tvg-name=CCTV1&catchup=append&catchup-source=%3Fplayseek%3D...^catchup=default&...
//
// The pairs before the first "^" belong to the channel (tvg-name, tvg-shift) and to its first
// line; the pairs after the n-th "^" to line n + 1. A line without a group of its own takes the
// last one written, so a channel whose lines share a rule writes it once; an empty group means
// "no catch-up" for its line. The end mark row (category 13) holds the list's guide addresses the
// same way: "结束标记|x-tvg-url=ADDRESS,ADDRESS".
//
// Why there: the loader passes the spare field through unread, the player shows it nowhere, and
// no row or category is added, so the 1001 rows, the category scan and the labels stay exactly
// as they were; a list without the suffix reads exactly as before. A spare field is cut only where
// everything after its "|" is well-formed pairs of the names below, so a tvg-id holding a "|" of
// its own stays whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"

namespace lumora {

// One line's catch-up rule, the playlist's texts as written (so export gives them back).
struct LineGuide {
    std::string catchup;            // default, append, shift, flussonic, fs, xc (or anything written)
    std::string catchupSource;      // the source or template of the catch-up address
    std::string catchupDays;        // how many days back the archive reaches
    std::string catchupCorrection;  // hours added to the programme's times for the catch-up address
    bool Empty() const {
        return catchup.empty() && catchupSource.empty() && catchupDays.empty() && catchupCorrection.empty();
    }
    bool operator==(const LineGuide&) const = default;
};

struct RowGuide {
    std::string tvgId;     // the spare field without the suffix
    std::string tvgName;   // the playlist's tvg-name
    std::string tvgShift;  // hours added to the guide's times for this channel
    // Line n's rule is lines[n], or the last of them for a line beyond; none when empty.
    std::vector<LineGuide> lines;

    const LineGuide* LineAt(size_t n) const;
    bool HasSuffix() const { return !tvgName.empty() || !tvgShift.empty() || !lines.empty(); }
    bool operator==(const RowGuide&) const = default;
};

// The spare field read as above; a field without a suffix is all tvg-id.
RowGuide ReadRowGuide(std::string_view spare);
// The spare field for `guide`: the bare tvg-id when there is nothing else, so such a row is
// written exactly as before. Trailing line groups equal to the one before them are not written.
std::string WriteRowGuide(const RowGuide& guide);

// The list's guide addresses, from the spare field of its end mark row (the row of category 13
// after categories 0 to 12), in order; none for a list that names none.
std::vector<std::string> ReadListGuides(const Catalogue& catalogue);
// The end mark row's spare field: `text` (its words, such as "结束标记") and the addresses.
std::string WriteListGuides(std::string_view text, const std::vector<std::string>& addresses);
// The words of an end mark's spare field, without the addresses.
std::string_view ListGuideText(std::string_view spare);

// The comma-separated addresses of an x-tvg-url / url-tvg attribute, trimmed, empty ones dropped.
std::vector<std::string> SplitGuideAddresses(std::string_view text);

// Reading the rule's numbers: catch-up days (at least 1 where a rule exists, 0 without), and
// hours (tvg-shift, catchup-correction: "8", "-0.5", "+2"), as seconds; nullopt when unreadable.
int CatchupDays(const LineGuide& line);
std::optional<long> HoursAsSeconds(std::string_view hours);

}  // namespace lumora

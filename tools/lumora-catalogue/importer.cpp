/*
 * Collects catalogue rows for each category from a base catalogue and from playlist entries.
 * AddBase and AddPlaylist both end in Place, which enforces the per-category limit and the
 * catalogue's row limit. After a successful Place they record the address in seenAddresses_ and
 * the title in seenTitles_, and later entries are checked against both, so call order decides
 * which copy survives. Counts and notes gathered along the way feed the summary. Rows lays the
 * lists out with a placeholder for each empty category and an end mark last.
 */
#include "tools/lumora-catalogue/importer.h"

#include <algorithm>
#include <cctype>

#include "catalogue/stream_address.h"
#include "tools/lumora-catalogue/mend.h"

namespace lumora::tool {
namespace {

// Spare-field texts of the rows Rows writes for an empty category and for the end mark.
constexpr std::string_view kPlaceholderSpare = "空分类";
constexpr std::string_view kEndMarkSpare = "结束标记";

// A base row with empty title, address and kind is treated as its category's placeholder and
// skipped. Rows adds a fresh placeholder if the category stays empty.
bool IsPlaceholder(const CatalogueRow& row) {
    return row.title.empty() && row.address.empty() && row.kind.empty();
}

// For example, 3 gives "3 (" plus kCaptions[3] plus ")". category must index kCaptions, so
// kLeaveOut never reaches here.
std::string Named(int category) {
    return std::to_string(category) + " (" + std::string(kCaptions[category]) + ")";
}

// A case-insensitive match of true, 1 or yes; anything else, including empty, is false.
bool SaysTrue(std::string_view value) {
    std::string folded(value);
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded == "true" || folded == "1" || folded == "yes";
}

// Returns the value of the first attribute that is non-empty, in the given order, or an empty view
// when none is.
std::string_view FirstOf(const PlaylistEntry& entry, std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) {
        if (std::string_view value = entry.Attribute(name); !value.empty()) return value;
    }
    return {};
}

// Joins the changes with "; " between them, e.g. {"a","b"} gives "a; b".
std::string Joined(const std::vector<std::string>& changes) {
    std::string out;
    for (const std::string& change : changes) out += (out.empty() ? "" : "; ") + change;
    return out;
}

}  // namespace

Importer::Importer(ImportSettings settings) : settings_(std::move(settings)) {}

void Importer::Note(const std::string& source, int line, std::string message) {
    notes_.push_back({source, line, std::move(message)});
}

// The row total if category gained one channel: one end mark plus, for each shown category, its
// channels or 1 for the placeholder. A category going from empty to its first channel adds
// nothing, since max(0+1,1) equals the placeholder's 1.
int Importer::RowsWith(int category) const {
    int total = 1;  // the end mark
    for (int c = 0; c < kShownCategories; ++c) {
        const int channels = static_cast<int>(rows_[c].size()) + (c == category ? 1 : 0);
        total += std::max(channels, 1);  // a category without channels still takes its placeholder
    }
    return total;
}

// The per-category limit is checked first, and a maxPerCategory of 0 disables it. On false the row
// is dropped and counted as full, and callers skip their seen-set bookkeeping.
bool Importer::Place(int category, CatalogueRow row, const std::string& source, int line) {
    if (settings_.maxPerCategory > 0 && ChannelsIn(category) >= settings_.maxPerCategory) {
        Note(source, line,
             "left out: category " + Named(category) + " already holds " +
                 std::to_string(settings_.maxPerCategory) + " channels");
        ++counts_.full;
        return false;
    }
    if (RowsWith(category) > kCatalogueRows) {
        Note(source, line, "left out: the catalogue is full (the player reads 1001 rows)");
        ++counts_.full;
        return false;
    }
    rows_[category].push_back(std::move(row));
    return true;
}

// Precedence: the explicit mapping, then a caption match on the group, then radio="true", then the
// default table for the group, then, for a groupless entry only, the playlist's name in the
// mapping, and finally otherCategory. So a radio entry goes to radioCategory even when
// DefaultCategoryOf would place its group.
int Importer::CategoryOf(const PlaylistEntry& entry, std::string_view name) const {
    std::string_view group = entry.Attribute("group-title");
    if (group.empty()) group = entry.group;
    if (!group.empty()) {
        if (auto category = settings_.mapping.Find(group)) return *category;
        if (auto category = CaptionCategoryOf(group)) return *category;
    }
    if (SaysTrue(entry.Attribute("radio"))) return settings_.radioCategory;
    if (!group.empty()) {
        if (auto category = DefaultCategoryOf(group)) return *category;
    }
    if (group.empty()) {
        if (auto category = settings_.mapping.Find(name)) return *category;
    }
    return settings_.otherCategory;
}

// Walks each category's range CategoryStart[c] to CategoryStart[c+1] and reassigns every row the
// category of the range it sits in. Base rows are not checked against seenAddresses_, so a base
// that repeats an address keeps both rows.
void Importer::AddBase(const std::string& source, const Catalogue& catalogue, const RowTrace& trace) {
    for (int c = 0; c < kShownCategories; ++c) {
        const int start = catalogue.CategoryStart[c];
        const int end = catalogue.CategoryStart[c + 1];
        for (int k = start; k < end; ++k) {
            CatalogueRow row = catalogue.ChannelCatalogue[k];
            if (IsPlaceholder(row)) continue;
            row.category = std::to_string(c);
            const std::string* fields[] = {&row.spare, &row.title, &row.address, &row.kind};
            FieldFault fault = FieldFault::None;
            // Spare, title, address and kind are checked in that order and the check stops at the
            // first fault. Only kind is checked with the flag set to true.
            for (int f = 0; f < 4 && fault == FieldFault::None; ++f) {
                fault = FindFieldFault(*fields[f], f == 3, encoder_);
            }
            if (fault != FieldFault::None) {
                Note(source, trace.line[k], "left out: a field " + std::string(Describe(fault)));
                ++counts_.unusable;
                continue;
            }
            // The URL and the location text are taken before row is moved into Place.
            const std::string url = SplitStreamAddress(row.address).url;
            const std::string where = source + ":" + std::to_string(trace.line[k]);
            if (!Place(c, std::move(row), source, trace.line[k])) continue;
            // try_emplace keeps the first location when the base itself repeats an address.
            if (!url.empty()) seenAddresses_.try_emplace(url, where);
            // back() because row was moved into rows_ by Place.
            seenTitles_[c].insert(rows_[c].back().title);
            ++counts_.kept;
        }
    }
}

void Importer::AddPlaylist(const std::string& source, std::string_view name, const Playlist& playlist) {
    for (const PlaylistNote& note : playlist.notes) Note(source, note.line, note.message);
    if (playlist.malformedBytes > 0) {
        Note(source, 0,
             std::to_string(playlist.malformedBytes) +
                 " bytes are not UTF-8; each was read as U+FFFD (left out of titles)");
    }
    for (const PlaylistEntry& entry : playlist.entries) {
        ++counts_.entries;

        StreamAddress stream = SplitStreamAddress(entry.address);
        // Header fields: the address's own suffix first, then #EXTVLCOPT, then attributes.
        if (stream.userAgent.empty()) {
            stream.userAgent = !entry.userAgent.empty()
                                   ? entry.userAgent
                                   : std::string(FirstOf(entry, {"user-agent", "http-user-agent"}));
        }
        if (stream.referrer.empty()) {
            stream.referrer = !entry.referrer.empty()
                                  ? entry.referrer
                                  : std::string(FirstOf(entry, {"http-referrer", "referrer", "referer"}));
        }
        // A refused address drops the entry. Its changes are only reported later, once the entry
        // has been placed.
        Mended url = MendUrl(stream.url, encoder_);
        if (!url.refusal.empty()) {
            Note(source, entry.addressLine, "left out: " + url.refusal);
            ++counts_.unusable;
            continue;
        }
        stream.url = url.text;

        std::string title = entry.title;
        std::vector<std::string> titleChanges;
        // The title falls back from the entry's title to tvg-name, then to one taken from the URL,
        // and only that last fallback is reported as a change.
        if (title.empty()) title = FirstOf(entry, {"tvg-name"});
        if (title.empty()) {
            title = TitleFromUrl(stream.url);
            titleChanges.push_back("no title: took \"" + title + "\" from the address");
        }
        // Tags are stripped before mending, so MendText sees the shortened title.
        if (settings_.stripTitleTags) title = StripTitleTags(title);
        Mended mendedTitle = MendText(title, true, encoder_);
        if (!mendedTitle.refusal.empty()) {
            Note(source, entry.line, "left out: no usable title (" + mendedTitle.refusal + ")");
            ++counts_.unusable;
            continue;
        }
        titleChanges.insert(titleChanges.end(), mendedTitle.changes.begin(), mendedTitle.changes.end());
        // The mended tvg-id text becomes the row's spare field; only its changes are reported.
        Mended spare = MendText(entry.Attribute("tvg-id"), false, encoder_);

        // Checks run in order: mapping skip, same address, same title, then room. A skipped entry
        // never counts as a duplicate, and its address is not recorded.
        const int category = CategoryOf(entry, name);
        if (category == kLeaveOut) {
            std::string_view group = entry.Attribute("group-title");
            if (group.empty()) group = entry.group;
            Note(source, entry.line,
                 group.empty() ? "left out: the mapping skips this channel"
                               : "left out: the mapping skips group \"" + std::string(group) + "\"");
            ++counts_.skipped;
            continue;
        }
        // Matched on the mended URL across all categories and playlists; the message cites where
        // that address was first kept.
        if (auto seen = seenAddresses_.find(stream.url); seen != seenAddresses_.end()) {
            Note(source, entry.addressLine, "left out: the same address as " + seen->second);
            ++counts_.duplicates;
            continue;
        }
        // Titles are unique only within a category, so the same title may appear in another one.
        if (settings_.uniqueTitles && seenTitles_[category].contains(mendedTitle.text)) {
            Note(source, entry.line,
                 "left out: category " + Named(category) + " already has a channel \"" + mendedTitle.text +
                     "\"");
            ++counts_.duplicates;
            continue;
        }

        CatalogueRow row{std::to_string(category), spare.text, mendedTitle.text, JoinStreamAddress(stream),
                         "M"};
        if (!Place(category, std::move(row), source, entry.line)) continue;
        // Recorded only after Place succeeds, so an entry dropped for want of room does not block
        // a later entry with the same address.
        seenAddresses_.emplace(stream.url, source + ":" + std::to_string(entry.addressLine));
        seenTitles_[category].insert(mendedTitle.text);
        ++counts_.imported;

        if (!spare.changes.empty()) titleChanges.push_back("tvg-id: " + Joined(spare.changes));
        if (!titleChanges.empty()) Note(source, entry.line, "mended the title: " + Joined(titleChanges));
        if (!url.changes.empty())
            Note(source, entry.addressLine, "mended the address: " + Joined(url.changes));
        // An entry counts as mended once, however many of its fields changed.
        if (!titleChanges.empty() || !url.changes.empty()) ++counts_.mended;
    }
}

// An empty category yields exactly one placeholder row, matching the 1 RowsWith reserves for it;
// the end mark always comes last.
std::vector<CatalogueRow> Importer::Rows() const {
    std::vector<CatalogueRow> rows;
    for (int c = 0; c < kShownCategories; ++c) {
        if (rows_[c].empty()) {
            rows.push_back({std::to_string(c), std::string(kPlaceholderSpare), "", "", ""});
        } else {
            rows.insert(rows.end(), rows_[c].begin(), rows_[c].end());
        }
    }
    rows.push_back({std::to_string(kEndMarkCategory), std::string(kEndMarkSpare), "", "", ""});
    return rows;
}

}  // namespace lumora::tool

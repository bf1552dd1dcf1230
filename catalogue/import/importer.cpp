/*
 * Builds catalogue rows, per shown category, from playlist entries and from the rows of an
 * existing catalogue. Each entry's address is split into a URL and header fields, resolved against
 * its playlist, mended and checked the way the player checks it; its title is mended and its
 * category chosen. A repeated address, or a repeated title where titles must be unique, is left
 * out. Otherwise an entry whose title keys to an earlier row becomes one more line of that row.
 * Every refusal and repair goes through Note, and header_ holds the current playlist's header
 * attributes until FinishPlaylist or AddPlaylist clears them.
 */
#include "catalogue/import/importer.h"

#include <algorithm>
#include <cctype>

#include "catalogue/catalogue.h"
#include "catalogue/channel_lines.h"
#include "catalogue/file_url.h"
#include "catalogue/guide_fields.h"
#include "catalogue/import/mend.h"
#include "catalogue/playable_address.h"
#include "catalogue/site_address.h"
#include "catalogue/stream_address.h"

namespace lumora {
namespace {

// Spare text of the row that Rows writes for a category with no channels.
constexpr std::string_view kPlaceholderSpare = "空分类";
// Spare label of the end-mark row; WriteListGuides stores the guide addresses alongside it.
constexpr std::string_view kEndMarkSpare = "结束标记";

// The rows that Rows writes for empty categories have an empty title, address and kind. AddBase
// skips them, so reading back a written list never turns a placeholder into a channel.
bool IsPlaceholder(const CatalogueRow& row) {
    return row.title.empty() && row.address.empty() && row.kind.empty();
}

// Gives, for example, "2 (caption)", using category 2's caption. The category must be a valid
// index into kCategoryCaptions.
std::string Named(int category) {
    return std::to_string(category) + " (" + std::string(kCategoryCaptions[category]) + ")";
}

// Case is ignored, so "TRUE", "Yes" and "1" all count as true. Anything else, including an empty
// value, is false.
bool SaysTrue(std::string_view value) {
    std::string folded(value);
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded == "true" || folded == "1" || folded == "yes";
}

// The first name with a non-empty value wins: for {"user-agent", "http-user-agent"}, the second is
// read only when the first is absent or empty.
std::string_view FirstOf(const PlaylistEntry& entry, std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) {
        if (std::string_view value = entry.Attribute(name); !value.empty()) return value;
    }
    return {};
}

// Matches the attribute name exactly, case included, and takes the first match. Returns empty when
// no attribute matches.
std::string_view HeaderValue(const std::vector<PlaylistAttribute>& attributes, std::string_view name) {
    for (const PlaylistAttribute& attribute : attributes) {
        if (attribute.name == name) return attribute.value;
    }
    return {};
}

// The entry's own catch-up attributes, each in place of the header's.
LineGuide CatchupOf(const PlaylistEntry& entry, const std::vector<PlaylistAttribute>& header) {
    // Each of the four fields falls back to the header on its own. An entry's catchup-days can
    // therefore sit alongside the header's catchup-source.
    const auto pick = [&](std::string_view name) {
        std::string_view value = entry.Attribute(name);
        if (value.empty()) value = HeaderValue(header, name);
        return std::string(value);
    };
    LineGuide line{pick("catchup"), pick("catchup-source"), pick("catchup-days"), pick("catchup-correction")};
    if (line.catchup.empty() && line.catchupSource.empty()) return {};  // days alone are no rule
    return line;
}

// Joins the changes with "; " into a single note, for example "a; b".
std::string Joined(const std::vector<std::string>& changes) {
    std::string out;
    for (const std::string& change : changes) out += (out.empty() ? "" : "; ") + change;
    return out;
}

bool HasScheme(std::string_view address) {
    const size_t colon = address.find(':');
    if (colon == std::string_view::npos || colon < 2 || !std::isalpha(static_cast<unsigned char>(address[0])))
        return false;
    for (size_t i = 1; i < colon; ++i) {
        const char c = address[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

// "a/./b/../c" as "a/c", for the path of a URL or a file.
std::string Normalised(std::string_view path) {
    // An empty part from a doubled slash is dropped, but an empty last part is kept, so a trailing
    // slash survives: "a//b/" becomes "a/b/". A ".." at the root is dropped, so "/../x" becomes
    // "/x".
    std::vector<std::string_view> parts;
    size_t at = 0;
    const bool absolute = path.starts_with('/');
    // The loop runs up to and including the end, so the part after the last slash is always seen,
    // even when it is empty.
    while (at <= path.size()) {
        const size_t end = std::min(path.find('/', at), path.size());
        const std::string_view part = path.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (part != "." && !(part.empty() && end < path.size())) {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string out = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += '/';
        out += parts[i];
    }
    return out;
}

}  // namespace

// Leaves an address as it is when there is no base, or when it already has a scheme or is a site
// address. Otherwise it is resolved as a URL against a URL base, or as a path beside a playlist
// file.
std::string ResolveAddress(std::string_view address, std::string_view base) {
    // "@SITE@" stands for the player's own site folder, wherever it is.
    if (base.empty() || address.empty() || HasScheme(address) || IsSiteAddress(address))
        return std::string(address);
    // Checked after the scheme test, because "C:" has only one letter before its colon and so is
    // not taken for a scheme.
    if (address.size() >= 3 && address[1] == ':' && (address[2] == '\\' || address[2] == '/'))
        return std::string(address);  // a drive letter: another system's path
    if (HasScheme(base)) {
        const size_t authority = base.find("//");
        const size_t pathStart =
            authority == std::string_view::npos ? base.find(':') + 1 : base.find('/', authority + 2);
        if (address.starts_with("//"))
            return std::string(base.substr(0, base.find(':') + 1)) + std::string(address);
        const std::string_view origin = base.substr(0, std::min(pathStart, base.size()));
        std::string_view path = pathStart == std::string_view::npos ? "/" : base.substr(pathStart);
        path = path.substr(0, std::min(path.find_first_of("?#"), path.size()));
        const std::string joined =
            address.starts_with('/')
                ? std::string(address)
                : std::string(path.substr(0, path.rfind('/') + 1)) + std::string(address);
        // Only the part before the address's own query or fragment is normalised; that query is
        // appended as written.
        const size_t query = joined.find_first_of("?#");
        return std::string(origin) + Normalised(joined.substr(0, query)) +
               (query == std::string::npos ? "" : joined.substr(query));
    }
    // A path beside a playlist file: the player opens files by their URL.
    const std::string path =
        address.starts_with('/') ? std::string(address) : std::string(base) + "/" + std::string(address);
    return FileUrl(Normalised(path));
}

std::optional<int> CountryCategoryOf(std::string_view country) {
    // Only the first code of a list counts, and it is upper-cased: "cn;us" is read as "CN".
    std::string first(country.substr(0, std::min(country.find_first_of(";,| "), country.size())));
    for (char& c : first) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // No country gives no category, so CategoryOf falls back to otherCategory.
    if (first.empty()) return std::nullopt;
    if (first == "CN") return 1;
    if (first == "HK" || first == "TW" || first == "MO") return 2;
    // Any other non-empty code, known or not, goes to category 3.
    return 3;
}

Importer::Importer(ImportSettings settings) : settings_(std::move(settings)) {
    // Guides from the settings are added first, so they come first in the list, and their notes
    // name "--guide" as the source.
    for (const std::string& guide : settings_.guides) AddGuide("--guide", guide);
}

// The message up to its first quote or parenthesis, with digits removed and trailing blanks and
// colons trimmed. "left out: category 3 (x) already holds 500 channels" becomes "left out:
// category", so messages that differ only in numbers or quoted names share a kind.
std::string Importer::KindOf(std::string_view message) {
    std::string kind;
    for (char c : message.substr(0, std::min(message.find_first_of("\"("), message.size()))) {
        if (!std::isdigit(static_cast<unsigned char>(c))) kind.push_back(c);
    }
    while (!kind.empty() && (kind.back() == ' ' || kind.back() == ':')) kind.pop_back();
    return kind;
}

void Importer::Note(const std::string& source, int line, std::string message) {
    std::string kind = KindOf(message);
    // notesOfKind_ counts every note of a kind. Only the first kNotesOfAKind are stored; the rest
    // are counted in notKept_, one entry per kind in the order the kind first overflowed.
    if (++notesOfKind_[kind] <= kNotesOfAKind) {
        notes_.push_back({source, line, std::move(message)});
        return;
    }
    const auto known =
        std::find_if(notKept_.begin(), notKept_.end(), [&](const auto& k) { return k.first == kind; });
    if (known == notKept_.end()) {
        notKept_.emplace_back(std::move(kind), 1);
    } else {
        ++known->second;
    }
}

// Gives how many rows the catalogue would have if `category` gained one channel. Every shown
// category takes at least one row, a placeholder when it has no channels, and the end mark adds
// one more. For categories holding 0, 5 and 0 channels, adding to the first gives 1 + 1 + 5 + 1 =
// 8.
int Importer::RowsWith(int category) const {
    int total = 1;  // the end mark
    for (int c = 0; c < kShownCategories; ++c) {
        const int channels = static_cast<int>(rows_[c].size()) + (c == category ? 1 : 0);
        total += std::max(channels, 1);  // a category without channels still takes its placeholder
    }
    return total;
}

bool Importer::Place(int category, CatalogueRow row, const std::string& source, int line) {
    // A maxPerCategory of zero or less sets no limit per category.
    if (settings_.maxPerCategory > 0 && ChannelsIn(category) >= settings_.maxPerCategory) {
        Note(source, line,
             "left out: category " + Named(category) + " already holds " +
                 std::to_string(settings_.maxPerCategory) + " channels");
        ++counts_.full;
        return false;
    }
    // The row's own fault is checked before the catalogue's size. A row that would be unusable
    // anyway is therefore counted as unusable, not as full.
    if (std::string fault = RowFault(row, encoder_); !fault.empty()) {
        Note(source, line, "left out: " + fault);
        ++counts_.unusable;
        return false;
    }
    // The limit is on the rows the player reads, placeholders and end mark included, not only on
    // channels.
    if (RowsWith(category) > kCatalogueRows) {
        Note(
            source, line,
            "left out: the catalogue is full (the player reads " + std::to_string(kCatalogueRows) + " rows)");
        ++counts_.full;
        return false;
    }
    rows_[category].push_back(std::move(row));
    return true;
}

// The group comes from the group-title attribute, or else the entry's own group. Checks run in
// this order: the mapping by group, the caption by group, the radio flag, the default for the
// group, the mapping on `name` when there is no group, then tvg-country. The mapping can return
// kLeaveOut, which AddEntry acts on.
int Importer::CategoryOf(const PlaylistEntry& entry, std::string_view name) const {
    std::string_view group = entry.Attribute("group-title");
    if (group.empty()) group = entry.group;
    if (!group.empty()) {
        if (auto category = settings_.mapping.Find(group)) return *category;
        if (auto category = CaptionCategoryOf(group)) return *category;
    }
    // Comes after the mapping and caption checks, so a mapped group wins over the radio flag,
    // while the flag wins over the default category for the group.
    if (SaysTrue(entry.Attribute("radio"))) return settings_.radioCategory;
    if (!group.empty()) {
        if (auto category = DefaultCategoryOf(group)) return *category;
    }
    if (group.empty()) {
        // AddEntry passes the playlist's name here, so a mapping can place an entire playlist
        // whose entries have no group.
        if (auto category = settings_.mapping.Find(name)) return *category;
    }
    if (auto category = CountryCategoryOf(entry.Attribute("tvg-country"))) return *category;
    return settings_.otherCategory;
}

void Importer::AddGuide(const std::string& source, std::string_view address) {
    // A guide is read by the player as it reads a stream: a network address or a local file.
    constexpr size_t kLongestAddress = 2048;
    if (address.size() > kLongestAddress) {
        Note(source, 0,
             "left out the guide address: longer than " + std::to_string(kLongestAddress) + " bytes");
        return;
    }
    // The same address is kept once, in the order it first appeared, however many playlists or
    // settings name it.
    if (std::find(guides_.begin(), guides_.end(), address) == guides_.end()) guides_.emplace_back(address);
}

void Importer::SetPlaylistHeader(const std::string& source,
                                 const std::vector<PlaylistAttribute>& attributes) {
    for (const PlaylistAttribute& attribute : attributes) {
        if (attribute.name != "x-tvg-url" && attribute.name != "url-tvg") continue;
        // Either header attribute may hold several guide addresses; each is added on its own.
        for (const std::string& address : SplitGuideAddresses(attribute.value)) AddGuide(source, address);
    }
    // Kept for the entries that follow, which take their catch-up and tvg-shift defaults from it.
    header_ = attributes;
}

void Importer::AddBase(const std::string& source, const Catalogue& catalogue, const RowTrace& trace) {
    // Guide addresses stored in the old catalogue are carried over, ahead of those the playlists
    // add.
    for (const std::string& address : ReadListGuides(catalogue)) AddGuide(source, address);
    for (int c = 0; c < kShownCategories; ++c) {
        const int start = catalogue.CategoryStart[c];
        const int end = catalogue.CategoryStart[c + 1];
        for (int k = start; k < end; ++k) {
            CatalogueRow row = catalogue.ChannelCatalogue[k];
            if (IsPlaceholder(row)) continue;
            // The row takes the index of the category it was read from, whatever its own category
            // field said.
            row.category = std::to_string(c);
            const std::string* fields[] = {&row.spare, &row.title, &row.address, &row.kind};
            FieldFault fault = FieldFault::None;
            // The four fields are checked in turn, and the first fault found ends the checks.
            for (int f = 0; f < 4 && fault == FieldFault::None; ++f) {
                fault = FindFieldFault(*fields[f], f == 3, encoder_);
            }
            if (fault != FieldFault::None) {
                Note(source, trace.line[k], "left out: a field " + std::string(Describe(fault)));
                ++counts_.unusable;
                continue;
            }
            std::vector<std::string> urls;
            // Only a stream row holds several lines. Any other row's address is taken whole, as a
            // single URL.
            if (ParseRowKind(row.kind) == RowKind::Stream) {
                // Each line on its own: a bad one is left out, and the row only when none is left.
                const std::vector<std::string_view> lines = SplitChannelLines(row.address);
                std::vector<std::string> kept, lineNotes;
                std::string firstReason;  // why the first line left out was left out
                for (size_t n = 0; n < lines.size(); ++n) {
                    // Each line is checked as the player will check it, with no base.
                    const AddressVerdict verdict = CheckRowAddress(lines[n], {});
                    std::string reason;
                    if (verdict != AddressVerdict::Playable) {
                        reason = "address not allowed: " + std::string(DescribeAddressVerdict(verdict));
                    } else if (LeavesSite(lines[n])) {
                        reason = "it names the program's own files outside its site";
                    } else if (kept.size() == kMaxChannelLines) {
                        reason =
                            "the player tries no more than " + std::to_string(kMaxChannelLines) + " lines";
                    } else {
                        kept.emplace_back(lines[n]);
                        continue;
                    }
                    if (firstReason.empty()) firstReason = reason;
                    lineNotes.push_back("left out channel line " + std::to_string(n + 1) + " of " +
                                        std::to_string(lines.size()) + ": " + reason);
                }
                // A row with no line left is counted once, under the reason its first line failed.
                // Its other line notes are not kept.
                if (kept.empty()) {
                    Note(source, trace.line[k], "left out: " + firstReason);
                    ++counts_.unusable;
                    continue;
                }
                for (std::string& note : lineNotes) Note(source, trace.line[k], std::move(note));
                // The kept lines are joined back in their original order, so the surviving lines
                // stay as they were.
                row.address = JoinChannelLines(kept);
                for (const std::string& line : kept) urls.push_back(SplitStreamAddress(line).url);
            } else {
                urls.push_back(SplitStreamAddress(row.address).url);
            }
            // Records where this row came from; later entries with the same address name this
            // place in their duplicate note.
            const std::string where = source + ":" + std::to_string(trace.line[k]);
            if (!Place(c, std::move(row), source, trace.line[k])) continue;
            for (const std::string& url : urls) {
                // try_emplace keeps the first place an address was seen. Addresses are recorded
                // only after Place has kept the row.
                if (!url.empty()) seenAddresses_[c].try_emplace(url, where);
            }
            // Rows from the base go into seenTitles_ but not into channelOf_. A later entry with
            // the same title can be refused when titles are unique, but is never merged into a
            // base row as an extra line.
            seenTitles_[c].insert(rows_[c].back().title);
            ++counts_.kept;
        }
    }
}

void Importer::AddPlaylist(const std::string& source, std::string_view name, const Playlist& playlist,
                           const std::string& base) {
    // A playlist read whole goes through the same steps as one read entry by entry. FinishPlaylist
    // runs first here, clearing any earlier header before this playlist's own header is set.
    for (const PlaylistNote& note : playlist.notes) AddReaderNote(source, note);
    FinishPlaylist(source, playlist);
    SetPlaylistHeader(source, playlist.headerAttributes);
    for (const PlaylistEntry& entry : playlist.entries) AddEntry(source, name, entry, base);
    // Cleared so that the next playlist's entries do not inherit this playlist's header.
    header_.clear();
}

void Importer::AddReaderNote(const std::string& source, const PlaylistNote& note) {
    Note(source, note.line, note.message);
}

void Importer::FinishPlaylist(const std::string& source, const Playlist& playlist) {
    // ReadPlaylistsInto calls this after the last entry, so clearing here ends the header's scope
    // for that path as well.
    header_.clear();
    if (playlist.malformedBytes > 0) {
        Note(source, 0,
             std::to_string(playlist.malformedBytes) +
                 " bytes are not UTF-8; each was read as U+FFFD (left out of titles)");
    }
}

void Importer::AddEntry(const std::string& source, std::string_view name, const PlaylistEntry& entry,
                        const std::string& base) {
    {
        // Every entry is counted, including those left out below, so the counts of each outcome
        // add up to this total.
        ++counts_.entries;

        StreamAddress stream = SplitStreamAddress(entry.address);
        // Header fields: the address's own suffix first, then #EXTVLCOPT / #EXTHTTP, then attributes.
        // None may hold a control character: it would write a line of its own into the request.
        std::vector<std::string> refused = stream.refused;
        // The first non-empty value wins: one from the address's own suffix first, then the
        // entry's own fields, then its attributes. An unsafe value is recorded under its header
        // name instead of being taken.
        const auto take = [&](std::string& into, std::string_view field, std::string_view value) {
            if (!into.empty() || value.empty()) return;
            if (IsSafeHeaderValue(value)) {
                into = value;
            } else {
                refused.emplace_back(field);
            }
        };
        take(stream.userAgent, "User-Agent", entry.userAgent);
        take(stream.userAgent, "User-Agent", FirstOf(entry, {"user-agent", "http-user-agent"}));
        take(stream.referrer, "Referer", entry.referrer);
        take(stream.referrer, "Referer", FirstOf(entry, {"http-referrer", "referrer", "referer"}));
        // A field the address already sets is skipped, with names compared case-insensitively. A
        // field is added only when its name is a valid field name and its value is safe.
        for (const HeaderField& field : entry.fields) {
            const bool known =
                std::any_of(stream.fields.begin(), stream.fields.end(), [&](const HeaderField& f) {
                    return f.name.size() == field.name.size() &&
                           std::equal(f.name.begin(), f.name.end(), field.name.begin(), [](char a, char b) {
                               return std::tolower(static_cast<unsigned char>(a)) ==
                                      std::tolower(static_cast<unsigned char>(b));
                           });
                });
            if (known || field.value.empty()) continue;
            if (IsHeaderFieldName(field.name) && IsSafeHeaderValue(field.value)) {
                stream.fields.push_back(field);
            } else {
                refused.push_back(field.name);
            }
        }
        // The reason is chosen by the field's name. A refused name means the field could change
        // the request's framing or destination; any other refusal means the value held a control
        // character.
        for (const std::string& field : refused) {
            Note(source, entry.addressLine,
                 "dropped the header field \"" + field + "\": " +
                     (IsRefusedHeaderFieldName(field)
                          ? "it would change how the request is framed or where it goes"
                          : "its value holds a line break or another control character"));
        }
        // Resolved before mending, so a relative address is mended and checked as the full URL the
        // player will open.
        stream.url = ResolveAddress(stream.url, base);
        Mended url = MendUrl(stream.url, encoder_);
        if (!url.refusal.empty()) {
            Note(source, entry.addressLine, "left out: " + url.refusal);
            ++counts_.unusable;
            return;
        }
        stream.url = url.text;
        // As the player will read the row; a file must be a regular file here and now.
        if (const AddressVerdict verdict = CheckRowAddress(JoinStreamAddress(stream), {});
            verdict != AddressVerdict::Playable) {
            Note(source, entry.addressLine,
                 "left out: address not allowed: " + std::string(DescribeAddressVerdict(verdict)));
            ++counts_.unusable;
            return;
        }

        // A playlist that names itself: the player would read it again each time it reaches the entry.
        if (stream.url == source || stream.url == base || NamesOwnFiles(stream.url, source, {})) {
            Note(source, entry.addressLine, "left out: the entry names the playlist itself");
            ++counts_.unusable;
            return;
        }

        std::string title = entry.title;
        std::vector<std::string> titleChanges;
        // The title falls back to tvg-name, then to one made from the address.
        if (title.empty()) title = FirstOf(entry, {"tvg-name"});
        // A title made up from the address says nothing of which channel it is: never merged.
        const bool madeUpTitle = title.empty();
        if (madeUpTitle) {
            title = TitleFromUrl(stream.url);
            titleChanges.push_back("no title: took \"" + title + "\" from the address");
        }
        // Tags are stripped before mending, so mending sees the title that will actually be
        // written.
        if (settings_.stripTitleTags) title = StripTitleTags(title);
        Mended mendedTitle = MendText(title, true, encoder_);
        if (!mendedTitle.refusal.empty()) {
            Note(source, entry.line, "left out: no usable title (" + mendedTitle.refusal + ")");
            ++counts_.unusable;
            return;
        }
        titleChanges.insert(titleChanges.end(), mendedTitle.changes.begin(), mendedTitle.changes.end());
        // The tvg-id becomes the row's guide id. Its repairs are noted together with the title's,
        // and only for a new row.
        Mended spare = MendText(entry.Attribute("tvg-id"), false, encoder_);
        const LineGuide catchup = CatchupOf(entry, header_);
        RowGuide guide;
        guide.tvgId = spare.text;
        guide.tvgName = entry.Attribute("tvg-name");
        guide.tvgShift = entry.Attribute("tvg-shift");
        // An entry's own tvg-shift wins over the header's.
        if (guide.tvgShift.empty()) guide.tvgShift = HeaderValue(header_, "tvg-shift");
        if (!catchup.Empty()) guide.lines.push_back(catchup);
        // Only a list that names a guide or a catch-up needs the channel's guide name and shift, so
        // the rows of any other list are written exactly as before.
        if (guides_.empty() && guide.lines.empty()) {
            guide.tvgName.clear();
            guide.tvgShift.clear();
        }

        const int category = CategoryOf(entry, name);
        // Counted as skipped, not as unusable. The note names the group when the entry has one.
        if (category == kLeaveOut) {
            std::string_view group = entry.Attribute("group-title");
            if (group.empty()) group = entry.group;
            Note(source, entry.line,
                 group.empty() ? "left out: the mapping skips this channel"
                               : "left out: the mapping skips group \"" + std::string(group) + "\"");
            ++counts_.skipped;
            return;
        }
        // Duplicates are checked by URL alone, headers aside, and only within one category: the
        // same address may appear in two categories.
        if (auto seen = seenAddresses_[category].find(stream.url); seen != seenAddresses_[category].end()) {
            Note(source, entry.addressLine, "left out: the same address as " + seen->second);
            ++counts_.duplicates;
            return;
        }
        // The title check runs only when the settings ask for unique titles. Without it, a
        // repeated title is merged below instead.
        if (settings_.uniqueTitles && seenTitles_[category].contains(mendedTitle.text)) {
            Note(source, entry.line,
                 "left out: category " + Named(category) + " already has a channel \"" + mendedTitle.text +
                     "\"");
            ++counts_.duplicates;
            return;
        }

        std::string line = JoinStreamAddress(stream);
        // When not merging, the key is empty. The lookup still runs, but `merges` makes its result
        // count for nothing.
        const bool merges = !settings_.uniqueTitles && !madeUpTitle;
        const std::string key = merges ? ChannelKey(mendedTitle.text) : std::string();
        if (auto known = channelOf_[category].find(key); merges && known != channelOf_[category].end()) {
            // Another source of a channel seen before: one more line of its row, if the row has room.
            CatalogueRow& row = rows_[category][known->second];
            // The line limit is checked before the catch-up rules are built, so a full row is
            // never altered.
            if (CountChannelLines(row.address) >= kMaxChannelLines) {
                Note(source, entry.addressLine,
                     "left out: \"" + row.title + "\" has " + std::to_string(kMaxChannelLines) +
                         " lines already, the most the player tries");
                ++counts_.full;
                return;
            }
            // The new line's catch-up rule, after as many groups as the row has lines; it is
            // percent-encoded, so only the length it adds can spoil the row.
            std::string withRule = row.spare;
            // The row's rules are padded to one per existing line, repeating the last rule or an
            // empty one, and the new line's rule is appended, so rule i belongs to line i. Two
            // lines with one stored rule R become [R, R, C]. When neither side has a rule, the
            // spare field is left untouched.
            if (RowGuide kept = ReadRowGuide(row.spare); !kept.lines.empty() || !catchup.Empty()) {
                kept.lines.resize(CountChannelLines(row.address),
                                  kept.lines.empty() ? LineGuide{} : kept.lines.back());
                kept.lines.push_back(catchup);
                withRule = WriteRowGuide(kept);
            }
            // The new spare field is swapped in so ExtraLineFault judges the row as it would
            // become. On a fault it is swapped back, leaving the row as it was.
            std::swap(row.spare, withRule);
            // The row is sound as it stands: only the new line and the length can spoil it.
            if (std::string fault = ExtraLineFault(row, line, encoder_); !fault.empty()) {
                std::swap(row.spare, withRule);
                Note(source, entry.addressLine,
                     "left out: one more line would make the row of \"" + row.title + "\" unreadable (" +
                         fault + ")");
                ++counts_.full;
                return;
            }
            row.address += kChannelLineSeparator;
            row.address += line;
            // Only the address is recorded; the title is already in seenTitles_ through the row's
            // first line.
            seenAddresses_[category].emplace(stream.url, source + ":" + std::to_string(entry.addressLine));
            ++counts_.lines;
            // Only the address repairs of a merged line are noted. Its title is not written, so
            // repairs to the title are not noted.
            if (!url.changes.empty()) {
                Note(source, entry.addressLine, "mended the address: " + Joined(url.changes));
                ++counts_.mended;
            }
            return;
        }
        // A new row stores its guide in the spare field. Its kind is "M", as written.
        CatalogueRow row{std::to_string(category), WriteRowGuide(guide), mendedTitle.text, std::move(line),
                         "M"};
        // The bookkeeping below happens only after Place keeps the row. A refused row leaves no
        // address, title or key behind that could block or absorb later entries.
        if (!Place(category, std::move(row), source, entry.line)) return;
        seenAddresses_[category].emplace(stream.url, source + ":" + std::to_string(entry.addressLine));
        seenTitles_[category].insert(mendedTitle.text);
        // Rows of a category are only ever appended, so the stored index keeps pointing at this
        // row.
        if (merges) channelOf_[category].emplace(key, rows_[category].size() - 1);
        ++counts_.imported;
        ++counts_.lines;

        // Repairs are noted only for a row that was kept, and one entry counts once toward mended
        // however many repairs it had.
        if (!spare.changes.empty()) titleChanges.push_back("tvg-id: " + Joined(spare.changes));
        if (!titleChanges.empty()) Note(source, entry.line, "mended the title: " + Joined(titleChanges));
        if (!url.changes.empty())
            Note(source, entry.addressLine, "mended the address: " + Joined(url.changes));
        if (!titleChanges.empty() || !url.changes.empty()) ++counts_.mended;
    }
}

// A stream row counts each of its lines; any other row counts as one.
int Importer::LinesIn(int category) const {
    int lines = 0;
    for (const CatalogueRow& row : rows_[category]) {
        lines +=
            ParseRowKind(row.kind) == RowKind::Stream ? static_cast<int>(CountChannelLines(row.address)) : 1;
    }
    return lines;
}

// Categories are written in order: a category's rows, or one placeholder row that IsPlaceholder
// recognises when it has none, then the end mark carrying the guide addresses. This is the row
// count that RowsWith predicts.
std::vector<CatalogueRow> Importer::Rows() const {
    std::vector<CatalogueRow> rows;
    for (int c = 0; c < kShownCategories; ++c) {
        if (rows_[c].empty()) {
            rows.push_back({std::to_string(c), std::string(kPlaceholderSpare), "", "", ""});
        } else {
            rows.insert(rows.end(), rows_[c].begin(), rows_[c].end());
        }
    }
    rows.push_back({std::to_string(kEndMarkCategory), WriteListGuides(kEndMarkSpare, guides_), "", "", ""});
    return rows;
}

}  // namespace lumora

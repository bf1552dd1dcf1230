// Turns playlists (and, optionally, the rows of an existing catalogue that are
// to come first) into the rows of a catalogue that the player accepts.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/grid_shape.h"
#include "catalogue/import/mapping.h"
#include "catalogue/m3u.h"
#include "catalogue/writer.h"

namespace lumora {

struct ImportSettings {
    CategoryMapping mapping;
    int radioCategory = 10;  // 海外广播
    int otherCategory = 3;   // 国外电视; kLeaveOut leaves such channels out
    bool stripTitleTags = false;
    // Per category: a title seen before leaves the channel out. Without it (the default), entries
    // whose titles have one ChannelKey become one channel whose lines are their addresses.
    bool uniqueTitles = false;
    int maxPerCategory = 0;  // 0: no limit but the catalogue's
    // Guide addresses (--guide), before those the playlists' headers name.
    std::vector<std::string> guides;
};

// One line of the import report: "source:line: message".
struct ImportNote {
    std::string source;
    int line = 0;
    std::string message;
};

struct ImportCounts {
    int entries = 0;     // read from the playlists
    int kept = 0;        // rows taken from the base catalogue
    int imported = 0;    // channels from the playlists that made it in
    int lines = 0;       // their lines (sources): one each, and one per entry merged into one of them
    int mended = 0;      // of them, with texts changed
    int duplicates = 0;  // left out: an address (or title, with uniqueTitles) seen before in its category
    int unusable = 0;    // left out: no usable title or address
    int skipped = 0;     // left out by the mapping
    int full = 0;        // left out: no room in the catalogue, the category or the channel's row
};

// An address relative to `base` (a folder or a URL) made whole: a path beside a
// folder becomes its file URL. Addresses with a scheme stay as they are.
std::string ResolveAddress(std::string_view address, std::string_view base);

// The category of a tvg-country value ("CN", "hk;tw", ...): 1 for China, 2 for
// Hong Kong, Taiwan and Macau, 3 for any other country; none when empty.
std::optional<int> CountryCategoryOf(std::string_view country);

// Channel rows are kept per category in the order they come. The rows written
// are: each category 0 to 12 in turn, a category without channels holding one
// placeholder row (empty title, address and kind: its label stays hidden) so
// the categories after it are still found; then the end mark, a row of
// category 13. All of that fits in the player's 1001 rows: a channel that would
// not fit is left out and reported.
class Importer {
  public:
    explicit Importer(ImportSettings settings);

    // The rows the player shows in categories 0 to 12 of `catalogue`, in order,
    // come first; their texts are kept as they are (the category is written as
    // the number of the category that shows them). Placeholder rows of an
    // earlier import are not carried over.
    void AddBase(const std::string& source, const Catalogue& catalogue, const RowTrace& trace);

    // `name`: the playlist's file name without folder and extension, which
    // CategoryMapping rules may name for its channels without a group.
    // `base`: what a relative address is relative to, the playlist's folder
    // (absolute) or its URL; empty leaves relative addresses as they are.
    void AddPlaylist(const std::string& source, std::string_view name, const Playlist& playlist,
                     const std::string& base = {});
    // The same one entry or note at a time, as a playlist is read; then
    // FinishPlaylist with what the reader counted.
    void AddEntry(const std::string& source, std::string_view name, const PlaylistEntry& entry,
                  const std::string& base);
    void AddReaderNote(const std::string& source, const PlaylistNote& note);
    // The attributes of the playlist's #EXTM3U line, read before its entries: its guide
    // addresses, and the catch-up rule and tvg-shift of every entry that has none of its own.
    void SetPlaylistHeader(const std::string& source, const std::vector<PlaylistAttribute>& attributes);
    void FinishPlaylist(const std::string& source, const Playlist& playlist);

    // Notes of one kind past the first kNotesOfAKind are counted, not kept: a
    // large playlist would otherwise give more warnings than channels.
    static constexpr int kNotesOfAKind = 20;
    // The kind of a note: its text before anything quoted or in brackets, without numbers.
    static std::string KindOf(std::string_view message);
    // Per kind, in order of first appearance, the notes that were not kept.
    const std::vector<std::pair<std::string, int>>& notesNotKept() const { return notKept_; }

    std::vector<CatalogueRow> Rows() const;
    // The guide addresses the list will name: --guide, then the playlists', each once.
    const std::vector<std::string>& guides() const { return guides_; }

    const std::vector<ImportNote>& notes() const { return notes_; }
    const ImportCounts& counts() const { return counts_; }
    int ChannelsIn(int category) const { return static_cast<int>(rows_[category].size()); }
    // The lines of the channels in `category`, rows of the base catalogue included.
    int LinesIn(int category) const;

  private:
    // The category of `entry`, or kLeaveOut. The first that applies: the
    // user's rule for its group (group-title, else #EXTGRP); the category whose
    // caption the group is; radioCategory for radio="true"; the built-in rule
    // for the group; for a channel without a group, the user's rule for the
    // playlist's name; the country of tvg-country; otherCategory.
    int CategoryOf(const PlaylistEntry& entry, std::string_view name) const;
    // Rows the file would have with one more channel in `category`.
    int RowsWith(int category) const;
    // Takes `row` into `category` if there is room; reports otherwise.
    bool Place(int category, CatalogueRow row, const std::string& source, int line);
    void Note(const std::string& source, int line, std::string message);
    void AddGuide(const std::string& source, std::string_view address);

    std::vector<std::string> guides_;
    std::vector<PlaylistAttribute> header_;  // of the playlist being read

    ImportSettings settings_;
    Cp936Encoder encoder_;
    std::array<std::vector<CatalogueRow>, kShownCategories> rows_;
    // Per category, URL -> where it was first seen: the same stream may stand in several categories.
    std::array<std::unordered_map<std::string, std::string>, kShownCategories> seenAddresses_;
    std::array<std::unordered_set<std::string>, kShownCategories> seenTitles_;
    // Per category, ChannelKey of a channel from the playlists -> its index in rows_.
    std::array<std::unordered_map<std::string, size_t>, kShownCategories> channelOf_;
    std::vector<ImportNote> notes_;
    std::unordered_map<std::string, int> notesOfKind_;
    std::vector<std::pair<std::string, int>> notKept_;
    ImportCounts counts_;
};

}  // namespace lumora

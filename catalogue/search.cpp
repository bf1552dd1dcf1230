/*
 * Folds titles and queries into comparable code-point strings and finds a query as a contiguous
 * run inside a title. A query letter also matches any character whose pinyin-initials bitmask has
 * that letter's bit set. FoldForSearch decodes UTF-8, folds width and ASCII case, and drops
 * ignored characters. MakeSearchKey pairs each folded character with its initials from a table
 * sorted by code point. CatalogueSearch::Index builds the keys once for the titled rows of the
 * shown categories, and Find folds the query and scans every entry in row order.
 */
#include "catalogue/search.h"

#include <algorithm>

#include "catalogue/pinyin/initials_table.h"
#include "catalogue/utf8.h"

namespace lumora {

namespace {

bool IsAsciiLetter(char32_t c) {
    return c >= 'a' && c <= 'z';
}

// Blanks and punctuation the search passes over: ASCII's, Latin-1's signs, the general
// punctuation block, the CJK symbols and punctuation (but not the ideographic zero), the
// vertical and small forms, the full-width forms that have no ASCII counterpart, the
// katakana middle dot and the replacement character.
bool IsIgnored(char32_t c) {
    // Inside ASCII only digits and letters are kept; space, control characters and all punctuation
    // are passed over.
    if (c < 0x80) return !((c >= '0' && c <= '9') || IsAsciiLetter(c) || (c >= 'A' && c <= 'Z'));
    if (c >= 0x80 && c <= 0xBF) return true;
    if (c == 0xD7 || c == 0xF7) return true;
    if (c >= 0x2000 && c <= 0x206F) return true;
    if (c >= 0x3000 && c <= 0x303F) return c != 0x3007;
    if (c >= 0xFE10 && c <= 0xFE1F) return true;
    if (c >= 0xFE30 && c <= 0xFE6F) return true;
    if (c >= 0xFF5F && c <= 0xFF65) return true;
    if (c >= 0xFFE0 && c <= 0xFFEF) return true;
    return c == 0x30FB || c == 0xFEFF || c == kReplacementCharacter;
}

char32_t FoldCharacter(char32_t c) {
    // Full-width forms shift by a fixed offset: U+FF21 becomes 'A' and is then lower-cased to 'a'.
    // The fold runs before IsIgnored, so full-width punctuation turns into ASCII punctuation and
    // is dropped.
    if (c >= 0xFF01 && c <= 0xFF5E) c = c - 0xFF01 + 0x21;  // full-width ASCII
    if (c == 0x3000) c = ' ';
    if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
    return c;
}

}  // namespace

std::uint32_t PinyinInitials(char32_t c) {
    const InitialsEntry* begin = kInitialsTable;
    const InitialsEntry* end = kInitialsTable + kInitialsTableSize;
    const InitialsEntry* found = std::lower_bound(
        begin, end, c, [](const InitialsEntry& entry, char32_t code) { return entry.codePoint < code; });
    // lower_bound needs kInitialsTable sorted by codePoint; a code point absent from the table
    // gives 0.
    return found != end && found->codePoint == c ? found->letters : 0;
}

std::u32string FoldForSearch(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const char32_t c = FoldCharacter(NextCodePoint(utf8, at));
        if (!IsIgnored(c)) out.push_back(c);
    }
    return out;
}

SearchKey MakeSearchKey(std::string_view title) {
    SearchKey key;
    key.chars = FoldForSearch(title);
    key.initials.reserve(key.chars.size());
    // ASCII characters get no initials, so a query letter matches them only as themselves.
    for (char32_t c : key.chars) key.initials.push_back(c >= 0x80 ? PinyinInitials(c) : 0);
    return key;
}

bool KeyMatches(const SearchKey& key, std::u32string_view query) {
    // A query longer than the folded title cannot fit; also keeps the subtraction below from
    // wrapping.
    if (query.empty() || query.size() > key.chars.size()) return false;
    const std::size_t last = key.chars.size() - query.size();
    for (std::size_t start = 0; start <= last; ++start) {
        std::size_t j = 0;
        for (; j < query.size(); ++j) {
            const char32_t q = query[j];
            const std::size_t at = start + j;
            if (key.chars[at] == q) continue;
            // Tests bit q - 'a' of the initials: for q = 'h' the mask is shifted right by 7 and
            // the low bit is read.
            if (IsAsciiLetter(q) && (key.initials[at] >> (q - 'a') & 1u) != 0) continue;
            break;
        }
        if (j == query.size()) return true;
    }
    return false;
}

bool TitleMatches(std::string_view title, std::string_view query) {
    return KeyMatches(MakeSearchKey(title), FoldForSearch(query));
}

void CatalogueSearch::Index(const Catalogue& catalogue) {
    rows_.clear();
    const auto& starts = catalogue.CategoryStart;
    for (int c = 0; c < kShownCategories; ++c) {
        // A category the scan did not find has no rows of its own.
        const int first = starts[static_cast<std::size_t>(c)];
        const int next = starts[static_cast<std::size_t>(c) + 1];
        // A category after the first that starts at 0 is taken as not found, since only the first
        // category can really begin at row 0.
        if (c > 0 && first == 0) continue;
        for (int row = first; row < next && row < kCatalogueRows; ++row) {
            const CatalogueRow& entry = catalogue.ChannelCatalogue[static_cast<std::size_t>(row)];
            if (entry.title.empty()) continue;
            rows_.push_back({static_cast<std::int16_t>(row), MakeSearchKey(entry.title)});
        }
    }
    // Sorting and removing duplicate rows keeps each row once even when category ranges overlap,
    // and gives Find its catalogue order.
    std::sort(rows_.begin(), rows_.end(), [](const Entry& a, const Entry& b) { return a.row < b.row; });
    rows_.erase(std::unique(rows_.begin(), rows_.end(),
                            [](const Entry& a, const Entry& b) { return a.row == b.row; }),
                rows_.end());
}

std::vector<std::int16_t> CatalogueSearch::Find(std::string_view query) const {
    std::vector<std::int16_t> found;
    const std::u32string folded = FoldForSearch(query);
    // A query of only blanks or punctuation folds to nothing and finds nothing.
    if (folded.empty()) return found;
    for (const Entry& entry : rows_) {
        if (KeyMatches(entry.key, folded)) found.push_back(entry.row);
    }
    return found;
}

}  // namespace lumora

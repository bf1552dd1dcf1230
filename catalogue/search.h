// Finding channels by title: a substring that ignores case, width, blanks and
// punctuation, and that also reads a Latin letter of the query as the pinyin
// initial of a Chinese character ("hnws" finds 湖南卫视).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"

namespace lumora {

// Letters a character's readings start with: bit n stands for 'a' + n. 0 when the
// character has no entry in the table (it then matches only as itself).
std::uint32_t PinyinInitials(char32_t c);

// The text as the search compares it: full-width forms folded to their ASCII
// counterparts, Latin letters in lower case, blanks and punctuation left out.
std::u32string FoldForSearch(std::string_view utf8);

// One title prepared for matching: its folded characters with their initials.
struct SearchKey {
    std::u32string chars;
    std::vector<std::uint32_t> initials;
};
SearchKey MakeSearchKey(std::string_view title);

// Whether the folded query occurs in the key, each query character standing for
// itself or, when it is a Latin letter, for any character with that initial.
// An empty query matches nothing.
bool KeyMatches(const SearchKey& key, std::u32string_view foldedQuery);
bool TitleMatches(std::string_view title, std::string_view query);

// The titled rows of the shown categories, prepared once; a query answers with the
// matching rows in catalogue order.
class CatalogueSearch {
  public:
    void Index(const Catalogue& catalogue);
    std::vector<std::int16_t> Find(std::string_view query) const;
    std::size_t Size() const { return rows_.size(); }

  private:
    struct Entry {
        std::int16_t row;
        SearchKey key;
    };
    std::vector<Entry> rows_;
};

}  // namespace lumora

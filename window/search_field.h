// The search field over the ticker strip: it filters every channel of the
// catalogue by title as the user types, and the grid pages over the results.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/search.h"

namespace lumora {

struct FrmMain;
struct BrowseState;

struct SearchFieldState {
    bool indexed = false;
    std::int16_t savedCategory = 0;  // what the grid showed before the search
    std::int16_t savedPage = 0;
    std::string savedTitle;  // the title label to bring back
    // Asked of the channel grid: show this page of what it pages over.
    std::function<void(std::int16_t page)> ShowPageAt;
};

// What the field works on: the form (null before it exists), the grid's browse state, and the
// catalogue with its title index.
struct SearchField {
    FrmMain* m;
    BrowseState& browse;
    const Catalogue& catalogue;
    CatalogueSearch& search;
    SearchFieldState& state;
};

bool SearchFieldOpen(const SearchField& field);
// Opens the field (or gives it the keys again) with the grid as it is.
void OpenSearch(const SearchField& field);
// The user changed the text: the grid shows what matches.
void SearchTextChanged(const SearchField& field);
// Closes the field and brings back the category and page shown before.
void CloseSearch(const SearchField& field);
// Closes the field and leaves the grid to the caller (a category click).
void EndSearch(const SearchField& field);
// A channel was opened: the title label keeps it when the search closes.
void SearchChannelOpened(const SearchField& field);

}  // namespace lumora

// The search field over the ticker strip: it filters every channel of the
// catalogue by title as the user types, and the grid pages over the results.
#pragma once

#include <cstdint>
#include <string>

namespace lumora {

struct Program;

struct SearchFieldState {
    bool indexed = false;
    std::int16_t savedCategory = 0;  // what the grid showed before the search
    std::int16_t savedPage = 0;
    std::string savedTitle;  // the title label to bring back
};

bool SearchFieldOpen(const Program& program);
// Opens the field (or gives it the keys again) with the grid as it is.
void OpenSearch(Program& program);
// The user changed the text: the grid shows what matches.
void SearchTextChanged(Program& program);
// Closes the field and brings back the category and page shown before.
void CloseSearch(Program& program);
// Closes the field and leaves the grid to the caller (a category click).
void EndSearch(Program& program);
// A channel was opened: the title label keeps it when the search closes.
void SearchChannelOpened(Program& program);

}  // namespace lumora

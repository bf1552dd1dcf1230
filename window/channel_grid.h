// The channel grid: category and page navigation over the channel labels, and their feedback.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/grid_shape.h"
#include "platform/backend.h"

namespace lumora {

struct Catalogue;
struct FrmMain;

struct LabelRectEntry {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;  // twips, client area of frmMain
};

struct BrowseState {
    std::int16_t currentCategory = 0;
    std::int16_t currentPage = 0;
    std::int16_t firstRow = 0;
    std::int16_t revealStep = -1;
    std::int16_t pressedLeft = 0;
    std::int16_t pressedTop = 0;
    std::array<LabelRectEntry, kChannelLabels> LabelRect{};
    // A category caption was pressed (it shows in the pressed colour until another one is).
    bool categoryPressed = false;

    // The keyboard cursor: a channel label, drawn in the hover colour once a key moved it.
    std::int16_t cursor = 0;
    bool cursorShown = false;
    // While a search is shown, the grid pages over its results instead of a category.
    bool searching = false;
    std::vector<std::int16_t> searchRows;
    // The channel opened last, for zapping through its category; -1 before the first.
    std::int16_t lastRow = -1;
    std::int16_t lastCategory = -1;
};

// What the grid asks of the rest of the program.
struct GridRequests {
    std::function<void()> EndSearch;  // a category was clicked while the search field is open
    std::function<void()> ToolsMenu;  // the strip's tools slot was clicked
    std::function<void()> HelpMenu;   // the strip's help slot was clicked
    // What a channel label's tool tip says of its row (what is on, what is next); empty: nothing,
    // and the label shows its caption whole when the caption is cut short. May be null.
    std::function<std::string(int row)> LabelToolTip;
};

// What the grid works on: the form, the backend (for the mouse pointer), the catalogue, the browse
// state and its requests.
struct ChannelGrid {
    FrmMain& m;
    platform::Backend& backend;
    const Catalogue& catalogue;
    BrowseState& browse;
    const GridRequests& requests;
};

// Load step: the hover rectangles from the channel labels' places.
void TakeLabelRects(const ChannelGrid& grid);

void ShowPage(const ChannelGrid& grid);
// Shows page `page` of what the grid shows (a category or the search results) with the page labels
// enabled to match, as the page labels' clicks leave them.
void ShowPageAt(const ChannelGrid& grid, std::int16_t page);
// The catalogue row behind channel label `index`, as a click on it would open it; -1 for none.
int RowOfLabel(const ChannelGrid& grid, int index);
// Asks again what each shown channel label's tool tip says (the programme guide came, or time
// moved on).
void RefreshLabelToolTips(const ChannelGrid& grid);
// The category whose rows hold `row`, or -1.
int CategoryOfRow(const Catalogue& catalogue, int row);
void CategoryClick(const ChannelGrid& grid, int index);      // lblCaption(index) Click
void CategoryMouseDown(const ChannelGrid& grid, int index);  // lblCaption(index) MouseDown, any button
void CmdNextClick(const ChannelGrid& grid);
void CmdUpClick(const ChannelGrid& grid);
void RevealSweepTick(const ChannelGrid& grid);  // timerHK
void HoverTick(const ChannelGrid& grid);        // timerUrl
bool PointInRect(platform::Point clientPixels, const LabelRectEntry& rect);
void ChannelMouseDown(const ChannelGrid& grid, int index, std::int16_t button);
void ChannelMouseUp(const ChannelGrid& grid, int index, std::int16_t button);

// Connects the category strip, the page labels, the channel labels' press and the two timers.
void WireNavigation(const ChannelGrid& grid);

}  // namespace lumora

// Category and page navigation over the channel grid, and the three kinds of
// feedback on the channel labels: the reveal sweep, hover colouring and the
// pressed-label shift.
//
// The browsing state is kept in signed 16-bit integers and every sum on it is
// taken modulo 2^16, so the numbers behave the same whatever the catalogue.
#include "window/channel_grid.h"

#include <cstdint>

#include "catalogue/catalogue.h"
#include "window/frm_main.h"

namespace lumora {

namespace {

constexpr int kLastCategory = kShownCategories - 1;
constexpr std::int16_t kLastSweepStep = kGridRows - 1 + kGridColumns - 1;  // the last anti-diagonal
constexpr std::int32_t kPressShift = 20;                                   // twips, right and down

std::int16_t Wrap16(std::int32_t value) {
    return static_cast<std::int16_t>(value);
}

// Rows between firstRow and the start of the next category: what is left to show from this page on.
// Over search results: the results from this page on.
std::int16_t RowsLeft(const ChannelGrid& g) {
    if (g.browse.searching) {
        return Wrap16(static_cast<std::int32_t>(g.browse.searchRows.size()) -
                      kChannelLabels * g.browse.currentPage);
    }
    const auto& starts = g.catalogue.CategoryStart;
    return Wrap16(starts[g.browse.currentCategory + 1] - g.browse.firstRow);
}

const CatalogueRow* RowAt(const ChannelGrid& g, std::int32_t row) {
    if (row < 0 || row >= kCatalogueRows) return nullptr;
    return &g.catalogue.ChannelCatalogue[static_cast<std::size_t>(row)];
}

// The normal text colour of channel and category labels follows the title label.
platform::Rgb TitleColour(const ChannelGrid& g) {
    return g.m.lblMove->ForeColor();
}

}  // namespace

void TakeLabelRects(const ChannelGrid& g) {
    FrmMain& m = g.m;
    for (int i = 0; i < kChannelLabels; ++i) {
        const platform::Label& label = *m.lblUrl[i];
        g.browse.LabelRect[i] = {label.Left(), label.Top(), label.Left() + label.Width(),
                                 label.Top() + label.Height()};
    }
}

void ShowPage(const ChannelGrid& g) {
    FrmMain& m = g.m;
    BrowseState& b = g.browse;

    // A sweep already under way goes on from where it is.
    m.timerHK->SetEnabled(true);

    b.firstRow = Wrap16(g.catalogue.CategoryStart[b.currentCategory] + kChannelLabels * b.currentPage);
    for (platform::Label* label : m.lblUrl) label->SetCaption("");

    const std::int16_t count = RowsLeft(g);
    const int filled = count > kChannelLabels ? kChannelLabels : count;
    for (int i = 0; i < filled; ++i) {
        if (const CatalogueRow* row = RowAt(g, RowOfLabel(g, i))) m.lblUrl[i]->SetCaption(row->title);
    }

    // An untitled row keeps its slot: the grid shows a gap there.
    for (platform::Label* label : m.lblUrl) label->SetVisible(!label->Caption().empty());
    RefreshLabelToolTips(g);

    // A new page puts the keyboard cursor on its first channel.
    b.cursor = 0;
    for (int i = 0; i < kChannelLabels; ++i) {
        if (m.lblUrl[i]->Visible()) {
            b.cursor = static_cast<std::int16_t>(i);
            break;
        }
    }
}

void ShowPageAt(const ChannelGrid& g, std::int16_t page) {
    FrmMain& m = g.m;
    g.browse.currentPage = page;
    ShowPage(g);
    m.cmdUp->SetEnabled(page > 0);
    m.cmdNext->SetEnabled(RowsLeft(g) > kChannelLabels);
}

void RefreshLabelToolTips(const ChannelGrid& g) {
    for (int i = 0; i < kChannelLabels; ++i) {
        platform::Label& label = *g.m.lblUrl[i];
        std::string tip;
        if (label.Visible() && g.requests.LabelToolTip) tip = g.requests.LabelToolTip(RowOfLabel(g, i));
        label.SetToolTip(std::move(tip));
    }
}

int RowOfLabel(const ChannelGrid& g, int index) {
    const BrowseState& b = g.browse;
    if (b.searching) {
        const std::int32_t at = kChannelLabels * b.currentPage + index;
        if (at < 0 || at >= static_cast<std::int32_t>(b.searchRows.size())) return -1;
        return b.searchRows[static_cast<std::size_t>(at)];
    }
    // Formed modulo 2^16 like the rest of the browsing arithmetic.
    const std::int16_t row =
        Wrap16(g.catalogue.CategoryStart[b.currentCategory] + index + kChannelLabels * b.currentPage);
    return row < 0 || row >= kCatalogueRows ? -1 : row;
}

int CategoryOfRow(const Catalogue& catalogue, int row) {
    const auto& starts = catalogue.CategoryStart;
    for (int c = 0; c <= kLastCategory; ++c) {
        if (c > 0 && starts[c] == 0) continue;  // not in the catalogue
        if (starts[c] <= row && row < starts[c + 1]) return c;
    }
    return -1;
}

void CategoryClick(const ChannelGrid& g, int index) {
    if (index >= 0 && index <= kLastCategory) {
        FrmMain& m = g.m;
        g.requests.EndSearch();
        g.browse.currentPage = 0;
        g.browse.currentCategory = static_cast<std::int16_t>(index);
        ShowPage(g);
        m.cmdNext->SetEnabled(RowsLeft(g) > kChannelLabels);
        m.cmdUp->SetEnabled(false);
    } else if (index == kToolsSlot) {
        g.requests.ToolsMenu();
    } else if (index == kHelpSlot) {
        g.requests.HelpMenu();
    }
}

void CategoryMouseDown(const ChannelGrid& g, int index) {
    if (index < 0 || index > kLastCategory) return;
    FrmMain& m = g.m;
    const platform::Rgb normal = TitleColour(g);
    for (platform::Label* label : m.lblCaption) label->SetForeColor(normal);
    m.lblCaption[index]->SetForeColor(colours::Yellow);
    g.browse.categoryPressed = true;
}

void CmdNextClick(const ChannelGrid& g) {
    FrmMain& m = g.m;
    g.browse.currentPage = Wrap16(g.browse.currentPage + 1);
    ShowPage(g);
    m.cmdUp->SetEnabled(true);
    if (RowsLeft(g) <= kChannelLabels) m.cmdNext->SetEnabled(false);
}

void CmdUpClick(const ChannelGrid& g) {
    FrmMain& m = g.m;
    g.browse.currentPage = Wrap16(g.browse.currentPage - 1);
    ShowPage(g);
    m.cmdNext->SetEnabled(true);
    if (g.browse.currentPage == 0) m.cmdUp->SetEnabled(false);
}

void RevealSweepTick(const ChannelGrid& g) {
    FrmMain& m = g.m;
    BrowseState& b = g.browse;
    if (b.revealStep > kLastSweepStep) {
        m.timerHK->SetEnabled(false);
        b.revealStep = -1;
        return;
    }
    b.revealStep = Wrap16(b.revealStep + 1);
    if (b.revealStep < 0 || b.revealStep > kLastSweepStep) return;

    // Step s is the anti-diagonal row + column == s of the grid.
    for (int row = 0; row < kGridRows; ++row) {
        const int column = b.revealStep - row;
        if (column >= 0 && column < kGridColumns)
            m.lblUrl[kGridColumns * row + column]->SetForeColor(colours::Sea);
    }
}

void HoverTick(const ChannelGrid& g) {
    FrmMain& m = g.m;
    const platform::Rgb normal = TitleColour(g);
    for (int i = 0; i < kChannelLabels; ++i) {
        const platform::Point mouse = g.backend.ScreenToClient(m.form, g.backend.CursorPos());
        // The keyboard cursor takes the hover colour too.
        const bool underCursor = g.browse.cursorShown && g.browse.cursor == i;
        m.lblUrl[i]->SetForeColor(PointInRect(mouse, g.browse.LabelRect[i]) || underCursor ? colours::Black
                                                                                           : normal);
    }
}

bool PointInRect(platform::Point clientPixels, const LabelRectEntry& rect) {
    const std::int32_t x = clientPixels.x * 15;
    const std::int32_t y = clientPixels.y * 15;
    return rect.left < x && x < rect.right && rect.top < y && y < rect.bottom;
}

void ChannelMouseDown(const ChannelGrid& g, int index, std::int16_t button) {
    if (button != platform::kLeftButton) return;
    platform::Label& label = *g.m.lblUrl[index];
    g.browse.pressedLeft = Wrap16(label.Left());
    g.browse.pressedTop = Wrap16(label.Top());
    label.SetLeft(label.Left() + kPressShift);
    label.SetTop(label.Top() + kPressShift);
}

void ChannelMouseUp(const ChannelGrid& g, int index, std::int16_t button) {
    if (button != platform::kLeftButton) return;
    platform::Label& label = *g.m.lblUrl[index];
    label.SetLeft(g.browse.pressedLeft);
    label.SetTop(g.browse.pressedTop);
}

void WireNavigation(const ChannelGrid& g) {
    FrmMain& m = g.m;
    for (int k = 0; k < kCategorySlots; ++k) {
        m.lblCaption[k]->Click = [g, k] { CategoryClick(g, k); };
        m.lblCaption[k]->MouseDown = [g, k](std::int16_t, std::int16_t, std::int32_t, std::int32_t) {
            CategoryMouseDown(g, k);
        };
    }
    m.cmdUp->Click = [g] { CmdUpClick(g); };
    m.cmdNext->Click = [g] { CmdNextClick(g); };
    for (int i = 0; i < kChannelLabels; ++i) {
        m.lblUrl[i]->MouseDown = [g, i](std::int16_t button, std::int16_t, std::int32_t, std::int32_t) {
            ChannelMouseDown(g, i, button);
        };
        m.lblUrl[i]->MouseUp = [g, i](std::int16_t button, std::int16_t, std::int32_t, std::int32_t) {
            ChannelMouseUp(g, i, button);
        };
    }
    m.timerHK->Tick = [g] { RevealSweepTick(g); };
    m.timerUrl->Tick = [g] { HoverTick(g); };
}

}  // namespace lumora

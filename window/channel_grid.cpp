// Category and page navigation over the channel grid, and the three kinds of
// feedback on the channel labels: the reveal sweep, hover colouring and the
// pressed-label shift.
//
// The browsing state is kept in signed 16-bit integers and every sum on it is
// taken modulo 2^16, so the numbers behave the same whatever the catalogue.
#include "window/channel_grid.h"

#include <cstdint>

#include "app/program.h"
#include "window/frm_main.h"
#include "window/search_field.h"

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
std::int16_t RowsLeft(const Program& p) {
    if (p.browse.searching) {
        return Wrap16(static_cast<std::int32_t>(p.browse.searchRows.size()) -
                      kChannelLabels * p.browse.currentPage);
    }
    const auto& starts = p.catalogue.CategoryStart;
    return Wrap16(starts[p.browse.currentCategory + 1] - p.browse.firstRow);
}

const CatalogueRow* RowAt(const Program& p, std::int32_t row) {
    if (row < 0 || row >= kCatalogueRows) return nullptr;
    return &p.catalogue.ChannelCatalogue[static_cast<std::size_t>(row)];
}

// The normal text colour of channel and category labels follows the title label.
platform::Rgb TitleColour(Program& p) {
    return p.main().lblMove->ForeColor();
}

}  // namespace

void TakeLabelRects(Program& p) {
    FrmMain& m = p.main();
    for (int i = 0; i < kChannelLabels; ++i) {
        const platform::Label& label = *m.lblUrl[i];
        p.browse.LabelRect[i] = {label.Left(), label.Top(), label.Left() + label.Width(),
                                 label.Top() + label.Height()};
    }
}

void ShowPage(Program& p) {
    FrmMain& m = p.main();
    BrowseState& b = p.browse;

    // A sweep already under way goes on from where it is.
    m.timerHK->SetEnabled(true);

    b.firstRow = Wrap16(p.catalogue.CategoryStart[b.currentCategory] + kChannelLabels * b.currentPage);
    for (platform::Label* label : m.lblUrl) label->SetCaption("");

    const std::int16_t count = RowsLeft(p);
    const int filled = count > kChannelLabels ? kChannelLabels : count;
    for (int i = 0; i < filled; ++i) {
        if (const CatalogueRow* row = RowAt(p, RowOfLabel(p, i))) m.lblUrl[i]->SetCaption(row->title);
    }

    // An untitled row keeps its slot: the grid shows a gap there.
    for (platform::Label* label : m.lblUrl) label->SetVisible(!label->Caption().empty());

    // A new page puts the keyboard cursor on its first channel.
    b.cursor = 0;
    for (int i = 0; i < kChannelLabels; ++i) {
        if (m.lblUrl[i]->Visible()) {
            b.cursor = static_cast<std::int16_t>(i);
            break;
        }
    }
}

void ShowPageAt(Program& p, std::int16_t page) {
    FrmMain& m = p.main();
    p.browse.currentPage = page;
    ShowPage(p);
    m.cmdUp->SetEnabled(page > 0);
    m.cmdNext->SetEnabled(RowsLeft(p) > kChannelLabels);
}

int RowOfLabel(const Program& p, int index) {
    const BrowseState& b = p.browse;
    if (b.searching) {
        const std::int32_t at = kChannelLabels * b.currentPage + index;
        if (at < 0 || at >= static_cast<std::int32_t>(b.searchRows.size())) return -1;
        return b.searchRows[static_cast<std::size_t>(at)];
    }
    // Formed modulo 2^16 like the rest of the browsing arithmetic.
    const std::int16_t row =
        Wrap16(p.catalogue.CategoryStart[b.currentCategory] + index + kChannelLabels * b.currentPage);
    return row < 0 || row >= kCatalogueRows ? -1 : row;
}

int CategoryOfRow(const Program& p, int row) {
    const auto& starts = p.catalogue.CategoryStart;
    for (int c = 0; c <= kLastCategory; ++c) {
        if (c > 0 && starts[c] == 0) continue;  // not in the catalogue
        if (starts[c] <= row && row < starts[c + 1]) return c;
    }
    return -1;
}

void CategoryClick(Program& p, int index) {
    if (index >= 0 && index <= kLastCategory) {
        FrmMain& m = p.main();
        EndSearch(p);
        p.browse.currentPage = 0;
        p.browse.currentCategory = static_cast<std::int16_t>(index);
        ShowPage(p);
        m.cmdNext->SetEnabled(RowsLeft(p) > kChannelLabels);
        m.cmdUp->SetEnabled(false);
    } else if (index == kToolsSlot) {
        PopupMenu(p, "tools");
    } else if (index == kHelpSlot) {
        PopupMenu(p, "Help");
    }
}

void CategoryMouseDown(Program& p, int index) {
    if (index < 0 || index > kLastCategory) return;
    FrmMain& m = p.main();
    const platform::Rgb normal = TitleColour(p);
    for (platform::Label* label : m.lblCaption) label->SetForeColor(normal);
    m.lblCaption[index]->SetForeColor(colours::Yellow);
    p.browse.categoryPressed = true;
}

void CmdNextClick(Program& p) {
    FrmMain& m = p.main();
    p.browse.currentPage = Wrap16(p.browse.currentPage + 1);
    ShowPage(p);
    m.cmdUp->SetEnabled(true);
    if (RowsLeft(p) <= kChannelLabels) m.cmdNext->SetEnabled(false);
}

void CmdUpClick(Program& p) {
    FrmMain& m = p.main();
    p.browse.currentPage = Wrap16(p.browse.currentPage - 1);
    ShowPage(p);
    m.cmdNext->SetEnabled(true);
    if (p.browse.currentPage == 0) m.cmdUp->SetEnabled(false);
}

void RevealSweepTick(Program& p) {
    FrmMain& m = p.main();
    BrowseState& b = p.browse;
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

void HoverTick(Program& p) {
    FrmMain& m = p.main();
    const platform::Rgb normal = TitleColour(p);
    for (int i = 0; i < kChannelLabels; ++i) {
        const platform::Point mouse = p.backend.ScreenToClient(m.form, p.backend.CursorPos());
        // The keyboard cursor takes the hover colour too.
        const bool underCursor = p.browse.cursorShown && p.browse.cursor == i;
        m.lblUrl[i]->SetForeColor(PointInRect(mouse, p.browse.LabelRect[i]) || underCursor ? colours::Black
                                                                                           : normal);
    }
}

bool PointInRect(platform::Point clientPixels, const LabelRectEntry& rect) {
    const std::int32_t x = clientPixels.x * 15;
    const std::int32_t y = clientPixels.y * 15;
    return rect.left < x && x < rect.right && rect.top < y && y < rect.bottom;
}

void ChannelMouseDown(Program& p, int index, std::int16_t button) {
    if (button != platform::kLeftButton) return;
    platform::Label& label = *p.main().lblUrl[index];
    p.browse.pressedLeft = Wrap16(label.Left());
    p.browse.pressedTop = Wrap16(label.Top());
    label.SetLeft(label.Left() + kPressShift);
    label.SetTop(label.Top() + kPressShift);
}

void ChannelMouseUp(Program& p, int index, std::int16_t button) {
    if (button != platform::kLeftButton) return;
    platform::Label& label = *p.main().lblUrl[index];
    label.SetLeft(p.browse.pressedLeft);
    label.SetTop(p.browse.pressedTop);
}

void WireNavigation(Program& p) {
    FrmMain& m = p.main();
    for (int k = 0; k < kCategorySlots; ++k) {
        m.lblCaption[k]->Click = [&p, k] { CategoryClick(p, k); };
        m.lblCaption[k]->MouseDown = [&p, k](std::int16_t, std::int16_t, std::int32_t, std::int32_t) {
            CategoryMouseDown(p, k);
        };
    }
    m.cmdUp->Click = [&p] { CmdUpClick(p); };
    m.cmdNext->Click = [&p] { CmdNextClick(p); };
    for (int i = 0; i < kChannelLabels; ++i) {
        m.lblUrl[i]->MouseDown = [&p, i](std::int16_t button, std::int16_t, std::int32_t, std::int32_t) {
            ChannelMouseDown(p, i, button);
        };
        m.lblUrl[i]->MouseUp = [&p, i](std::int16_t button, std::int16_t, std::int32_t, std::int32_t) {
            ChannelMouseUp(p, i, button);
        };
    }
    m.timerHK->Tick = [&p] { RevealSweepTick(p); };
    m.timerUrl->Tick = [&p] { HoverTick(p); };
}

}  // namespace lumora

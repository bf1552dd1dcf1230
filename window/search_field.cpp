// The search field. The catalogue is prepared for searching the first time the
// field opens, so start-up pays nothing for it.
#include "window/search_field.h"

#include <string>

#include "window/channel_grid.h"
#include "window/frm_main.h"

namespace lumora {

namespace {

constexpr std::int32_t kFieldWidth = 3000;  // twips
constexpr std::int32_t kFieldInset = 30;

// Over the ticker strip, just right of the box at its left end, wherever the layout put the strip.
void PlaceField(FrmMain& m) {
    const std::int32_t left = m.picXS->Left() + m.picXS->Width();
    m.txtSearch->Move(left, m.picShow->Top() + kFieldInset, kFieldWidth,
                      m.picShow->Height() - 2 * kFieldInset);
}

void ShowSavedGrid(const SearchField& f) {
    SearchFieldState& s = f.state;
    f.browse.searching = false;
    f.browse.searchRows.clear();
    f.browse.currentCategory = s.savedCategory;
    s.ShowPageAt(s.savedPage);
}

}  // namespace

bool SearchFieldOpen(const SearchField& f) {
    return f.m != nullptr && f.m->txtSearch->Visible();
}

void OpenSearch(const SearchField& f) {
    FrmMain& m = *f.m;
    SearchFieldState& s = f.state;
    if (!s.indexed) {
        f.search.Index(f.catalogue);
        s.indexed = true;
    }
    if (!m.txtSearch->Visible()) {
        s.savedCategory = f.browse.currentCategory;
        s.savedPage = f.browse.currentPage;
        s.savedTitle = m.lblMove->Caption();
        m.txtSearch->SetText("");
        PlaceField(m);
        m.txtSearch->SetVisible(true);
    }
    m.txtSearch->SetFocus();
}

void SearchTextChanged(const SearchField& f) {
    FrmMain& m = *f.m;
    if (!m.txtSearch->Visible()) return;
    const std::string& text = m.txtSearch->Text();
    std::vector<std::int16_t> rows = f.search.Find(text);
    if (FoldForSearch(text).empty()) {
        // Nothing to look for (yet): the grid and the title as they were.
        if (f.browse.searching) ShowSavedGrid(f);
        m.lblMove->SetCaption(f.state.savedTitle);
        return;
    }
    f.browse.searching = true;
    f.browse.searchRows = std::move(rows);
    f.state.ShowPageAt(0);
    const std::size_t found = f.browse.searchRows.size();
    m.lblMove->SetCaption(found == 0 ? std::string("没有找到")
                                     : "搜索：" + text + "  " + std::to_string(found) + " 个结果");
}

void CloseSearch(const SearchField& f) {
    FrmMain& m = *f.m;
    if (!m.txtSearch->Visible()) return;
    if (f.browse.searching) ShowSavedGrid(f);
    EndSearch(f);
}

void EndSearch(const SearchField& f) {
    FrmMain& m = *f.m;
    if (!m.txtSearch->Visible()) return;
    f.browse.searching = false;
    f.browse.searchRows.clear();
    m.txtSearch->SetVisible(false);
    m.lblMove->SetCaption(f.state.savedTitle);
}

void SearchChannelOpened(const SearchField& f) {
    if (SearchFieldOpen(f)) f.state.savedTitle = f.m->lblMove->Caption();
}

}  // namespace lumora

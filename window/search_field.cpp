// The search field. The catalogue is prepared for searching the first time the
// field opens, so start-up pays nothing for it.
#include "window/search_field.h"

#include <string>

#include "app/program.h"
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

void ShowSavedGrid(Program& p) {
    SearchFieldState& s = p.searchField;
    p.browse.searching = false;
    p.browse.searchRows.clear();
    p.browse.currentCategory = s.savedCategory;
    ShowPageAt(p, s.savedPage);
}

}  // namespace

bool SearchFieldOpen(const Program& p) {
    return p.frmMain && p.frmMain->txtSearch->Visible();
}

void OpenSearch(Program& p) {
    FrmMain& m = p.main();
    SearchFieldState& s = p.searchField;
    if (!s.indexed) {
        p.search.Index(p.catalogue);
        s.indexed = true;
    }
    if (!m.txtSearch->Visible()) {
        s.savedCategory = p.browse.currentCategory;
        s.savedPage = p.browse.currentPage;
        s.savedTitle = m.lblMove->Caption();
        m.txtSearch->SetText("");
        PlaceField(m);
        m.txtSearch->SetVisible(true);
    }
    m.txtSearch->SetFocus();
}

void SearchTextChanged(Program& p) {
    FrmMain& m = p.main();
    if (!m.txtSearch->Visible()) return;
    const std::string& text = m.txtSearch->Text();
    std::vector<std::int16_t> rows = p.search.Find(text);
    if (FoldForSearch(text).empty()) {
        // Nothing to look for (yet): the grid and the title as they were.
        if (p.browse.searching) ShowSavedGrid(p);
        m.lblMove->SetCaption(p.searchField.savedTitle);
        return;
    }
    p.browse.searching = true;
    p.browse.searchRows = std::move(rows);
    ShowPageAt(p, 0);
    const std::size_t found = p.browse.searchRows.size();
    m.lblMove->SetCaption(found == 0 ? std::string("没有找到")
                                     : "搜索：" + text + "  " + std::to_string(found) + " 个结果");
}

void CloseSearch(Program& p) {
    FrmMain& m = p.main();
    if (!m.txtSearch->Visible()) return;
    if (p.browse.searching) ShowSavedGrid(p);
    EndSearch(p);
}

void EndSearch(Program& p) {
    FrmMain& m = p.main();
    if (!m.txtSearch->Visible()) return;
    p.browse.searching = false;
    p.browse.searchRows.clear();
    m.txtSearch->SetVisible(false);
    m.lblMove->SetCaption(p.searchField.savedTitle);
}

void SearchChannelOpened(Program& p) {
    if (SearchFieldOpen(p)) p.searchField.savedTitle = p.main().lblMove->Caption();
}

}  // namespace lumora

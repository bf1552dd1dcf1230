/*
 * Builds the main window: CreateFrmMain makes a FrmMain, then adds every control to its form at a
 * fixed design position and stores a typed, non-owning pointer to it, since the form owns the
 * controls. The order of the Add calls sets how the controls stack, with later ones above earlier
 * ones, so the frames go first and the ticker strip goes in before its two end boxes. The small
 * helpers make one kind of control each, and the Create functions group them by area of the
 * window. The media player and the browser come from the backend, and the timers are made last.
 */
#include "window/frm_main.h"

#include <string>
#include <string_view>

namespace lumora {

namespace {

using platform::Align;
using platform::Rgb;

// Slots below kShownCategories index kCategoryCaptions directly, so kShownCategories must not
// exceed that table's size and slot must not be negative. Slot 13 is the tools menu and slot 15
// the help menu. Any other slot, such as the empty slot 14, gets an empty caption but still gets
// its frame and label.
std::string_view SlotCaption(int slot) {
    if (slot < kShownCategories) return kCategoryCaptions[static_cast<std::size_t>(slot)];
    if (slot == kToolsSlot) return "必备工具";
    if (slot == kHelpSlot) return "使用帮助";
    return "";
}

// Callers pass -1 for a lone control and the array position for members of a control array such as
// lblCaption or lblUrl.
platform::Label& AddLabel(FrmMain& m, const char* name, int index, std::int32_t l, std::int32_t t,
                          std::int32_t w, std::int32_t h) {
    auto& label = m.form.Add<platform::Label>(name, index);
    label.Move(l, t, w, h);
    return label;
}

// Frames are navy outlines with no fill, so whatever lies beneath them stays visible.
platform::Shape& AddFrame(FrmMain& m, const char* name, int index, std::int32_t l, std::int32_t t,
                          std::int32_t w, std::int32_t h) {
    auto& shape = m.form.Add<platform::Shape>(name, index);
    shape.Move(l, t, w, h);
    shape.SetBorderColor(colours::Navy);
    shape.SetFilled(false);
    return shape;
}

// Every image here is 240 by 240.
platform::Image& AddImage(FrmMain& m, const char* name, std::int32_t l, std::int32_t t, platform::Picture p) {
    auto& image = m.form.Add<platform::Image>(name);
    image.Move(l, t, 240, 240);
    image.SetPicture(p);
    return image;
}

// The child is created on the form and then adopted by the picture box, so it moves and shows with
// the box.
template <class T>
T& AddChild(FrmMain& m, platform::PictureBox& box, const char* name) {
    auto& child = m.form.Add<T>(name);
    box.Adopt(child);
    return child;
}

// lblMove runs the full width of the frames below it (left 45, width 8895), and imgMain and
// imgSwitch sit on top of it at its two ends.
void CreateCaptionBar(FrmMain& m) {
    auto& move = AddLabel(m, "lblMove", -1, 45, 45, 8895, 240);
    move.SetCaption("Lumora 1.13");
    move.SetAlignment(Align::Centre);
    move.SetBackColor(colours::Navy);
    move.SetForeColor(colours::LightAqua);
    m.lblMove = &move;

    m.imgMain = &AddImage(m, "imgMain", 75, 45, platform::Picture::ProgramIcon);
    m.imgMain->SetAccessibleName("菜单");  // the icon opens the program's menu
    m.imgSwitch = &AddImage(m, "imgSwitch", 8190, 45, platform::Picture::SwitchOnBak);
    m.imgSwitch->SetToolTip("切换到外观模式");

    const platform::Font song{"宋体", 12, 134, false};
    auto& min = AddLabel(m, "lblMin", -1, 8445, 60, 240, 240);
    min.SetCaption("－");
    min.SetAlignment(Align::Right);
    min.SetTransparent(true);
    min.SetForeColor(colours::PaleCyan);
    min.SetFont(song);
    min.SetToolTip("最小化");
    m.lblMin = &min;

    // Despite its name, lblMax carries the close mark and the close tooltip.
    auto& max = AddLabel(m, "lblMax", -1, 8685, 45, 240, 240);
    max.SetCaption("×");
    max.SetAlignment(Align::Centre);
    max.SetTransparent(true);
    max.SetForeColor(colours::PaleCyan);
    max.SetFont(song);
    max.SetToolTip("关闭");
    m.lblMax = &max;
}

// Eight slots per row: k / 8 gives the row and k % 8 the column. For example, k = 13 gives row 1,
// column 5, so its frame sits at left 150 + 5 × 1105 = 5675 and top 390 + 390 = 780.
void CreateCategoryGrid(FrmMain& m) {
    for (int k = 0; k < kCategorySlots; ++k) {
        const int r = k / 8, c = k % 8;
        m.Shape[k] = &AddFrame(m, "Shape", k, 150 + 1105 * c, 390 + 390 * r, 950, 255);
        // For the help slot the usual left would be 165 + 7 × 1105 = 7900; it is set to 7905
        // instead.
        const std::int32_t left = k == kHelpSlot ? 7905 : 165 + 1105 * c;
        auto& label = AddLabel(m, "lblCaption", k, left, 420 + 390 * r, 945, 195);
        label.SetCaption(std::string(SlotCaption(k)));
        label.SetAlignment(Align::Centre);
        label.SetTransparent(true);
        label.SetForeColor(colours::Cyan);
        label.SetHandCursor(true);
        m.lblCaption[k] = &label;
    }
}

void CreateChannelGrid(FrmMain& m) {
    // The row index k / kGridColumns indexes this table, so kChannelLabels must not exceed
    // kGridRows × kGridColumns.
    static constexpr std::int32_t kRowTops[kGridRows] = {6150, 6480, 6825};
    for (int k = 0; k < kChannelLabels; ++k) {
        const int r = k / kGridColumns, c = k % kGridColumns;
        // No caption is set here; the labels start empty.
        auto& label = AddLabel(m, "lblUrl", k, 195 + 1095 * c, kRowTops[r], 1080, 195);
        label.SetAlignment(Align::Centre);
        label.SetBackColor(colours::Teal);
        label.SetForeColor(colours::PaleCyan);
        label.SetHandCursor(true);
        m.lblUrl[k] = &label;
    }

    auto& up = AddLabel(m, "cmdUp", -1, 8025, 6465, 255, 555);
    up.SetCaption("上一页");
    up.SetAlignment(Align::Centre);
    up.SetBackColor(colours::Teal);
    up.SetForeColor(colours::White);
    // Both page buttons and lblFull start disabled, so their clicks do nothing until something
    // enables them.
    up.SetEnabled(false);
    up.SetHandCursor(true);
    m.cmdUp = &up;

    auto& next = AddLabel(m, "cmdNext", -1, 8520, 6450, 255, 555);
    next.SetCaption("下一页");
    next.SetAlignment(Align::Centre);
    next.SetBackColor(colours::Teal);
    next.SetForeColor(platform::kSystemButtonTextColour);
    next.SetEnabled(false);
    next.SetHandCursor(true);
    m.cmdNext = &next;

    auto& full = AddLabel(m, "lblFull", -1, 7995, 6150, 810, 210);
    full.SetCaption("全屏播放");
    full.SetAlignment(Align::Centre);
    full.SetTransparent(true);
    full.SetForeColor(colours::Pink);
    full.SetEnabled(false);
    full.SetToolTip("取消全屏按ESC键");
    full.SetHandCursor(true);
    m.lblFull = &full;
}

void CreatePictureStores(FrmMain& m) {
    // The four stores hold the switch pictures and are hidden at once. imgSwitch starts with the
    // same picture as imgSwitchOnBak.
    m.imgSwitchOn = &AddImage(m, "imgSwitchOn", 2160, 4110, platform::Picture::SwitchOn);
    m.imgSwitchDown = &AddImage(m, "imgSwitchDown", 2400, 4110, platform::Picture::SwitchDown);
    m.imgSwitchOnBak = &AddImage(m, "imgSwitchOnBak", 1680, 4125, platform::Picture::SwitchOnBak);
    m.imgSwitchDownBak = &AddImage(m, "imgSwitchDownBak", 1920, 4125, platform::Picture::SwitchDownBak);
    for (auto* store : {m.imgSwitchOn, m.imgSwitchDown, m.imgSwitchOnBak, m.imgSwitchDownBak}) {
        store->SetVisible(false);
    }
}

void CreateTickerArea(FrmMain& m) {
    // The strip first, so both end boxes lie above it and it slides in and out beneath them.
    auto& show = m.form.Add<platform::PictureBox>("picShow");
    // The strip is 10395 wide from left 1845, so it reaches 12240, well past the form's width of
    // 8985. The auto-sized text inside it starts 11070 wide.
    show.Move(1845, 5685, 10395, 300);
    show.SetBackColor(colours::Teal);
    m.picShow = &show;
    auto& text = AddChild<platform::Label>(m, show, "lblShow");
    text.Move(135, 45, 11070, 180);
    text.SetTransparent(true);
    text.SetForeColor(colours::PaleCyan);
    text.SetCaption(kTickerText);
    text.SetAutoSize(true);
    m.lblShow = &text;

    auto& xs = m.form.Add<platform::PictureBox>("picXS");
    // picXS covers the strip's left end, from -15 to 2025, which overlaps the strip from 1845 on.
    xs.Move(-15, 5655, 2040, 315);
    xs.SetBackColor(colours::Teal);
    m.picXS = &xs;
    auto& line1 = AddChild<platform::Line>(m, xs, "Line1");
    line1.SetPoints(60, 0, 60, 360);
    line1.SetBorderColor(colours::Navy);
    m.Line1 = &line1;
    auto& switchLabel = AddChild<platform::Label>(m, xs, "lblXS");
    switchLabel.Move(390, 75, 1095, 210);
    switchLabel.SetCaption("关闭实时信息");
    switchLabel.SetBackColor(colours::Teal);
    switchLabel.SetForeColor(colours::Cyan);
    switchLabel.SetHandCursor(true);
    m.lblXS = &switchLabel;
    auto& surround = AddChild<platform::Shape>(m, xs, "Shape1");
    surround.Move(1590, 75, 180, 180);
    surround.SetFilled(true);
    surround.SetFillColor(colours::Sea);
    surround.SetBorderColor(colours::Navy);
    m.Shape1 = &surround;
    auto& lamp = AddChild<platform::Shape>(m, xs, "shapeColor");
    // The lamp sits inside the surround shape, which is 30 larger on each side.
    lamp.Move(1620, 105, 120, 135);
    lamp.SetFilled(true);
    lamp.SetFillColor(colours::LightGreen);
    lamp.SetBorderColor(colours::Navy);
    m.shapeColor = &lamp;
    auto& line3 = AddChild<platform::Line>(m, xs, "Line3");
    line3.SetPoints(1665, 135, 1650, 165);
    line3.SetBorderColor(platform::kSystemWindowColour);
    m.Line3 = &line3;

    auto& xs2 = m.form.Add<platform::PictureBox>("picXS2");
    // picXS2 covers the strip from 8625 to 9015, past the form's right edge.
    xs2.Move(8625, 5670, 390, 315);
    xs2.SetBackColor(colours::Teal);
    m.picXS2 = &xs2;
    auto& line2 = AddChild<platform::Line>(m, xs2, "Line2");
    line2.SetPoints(300, 0, 300, 315);
    line2.SetBorderColor(colours::Navy);
    m.Line2 = &line2;
}

}  // namespace

std::unique_ptr<FrmMain> CreateFrmMain(platform::Backend& backend) {
    auto m = std::make_unique<FrmMain>();
    platform::Form& f = m->form;
    f.SetCaption("Lumora");
    // These bounds hold the whole design: the last frame ends at 6015 + 1140 = 7155, below which
    // 60 is left.
    f.SetBounds(0, 0, 8985, 7215);

    // Frames lie beneath everything else.
    m->shapeBox[0] = &AddFrame(*m, "shapeBox", 0, 45, 315, 8895, 795);
    m->shapeBox[1] = &AddFrame(*m, "shapeBox", 1, 45, 1125, 8895, 4485);
    m->shapeBox[2] = &AddFrame(*m, "shapeBox", 2, 45, 5625, 8895, 375);
    m->shapeBox[3] = &AddFrame(*m, "shapeBox", 3, 45, 6015, 8895, 1140);

    // These calls must stay in this order, because it fixes the stacking described above.
    CreateCaptionBar(*m);
    CreateCategoryGrid(*m);
    CreateChannelGrid(*m);
    CreatePictureStores(*m);
    CreateTickerArea(*m);

    // The search field lies above the ticker strip; it shows only while a search is open.
    auto& search = f.Add<platform::TextBox>("txtSearch");
    search.SetVisible(false);
    m->txtSearch = &search;

    // A ControlCreationError thrown here or for the browser leaves m to its unique_ptr, so the
    // form and the controls added so far are destroyed.
    auto player = backend.CreateMediaPlayer(f, "MediaPlayer");
    player->Move(270, 1380, 2400, 2475);
    player->SetVisible(false);
    // The raw pointer has to be taken before the move, because after Adopt the local player no
    // longer holds the control.
    m->MediaPlayer = player.get();
    f.Adopt(std::move(player));

    auto browser = backend.CreateWebBrowser(f, "IE");
    browser->Move(3525, 1365, 3165, 2580);
    m->IE = browser.get();
    f.Adopt(std::move(browser));

    // The second argument is the interval in milliseconds. timerHK and timerGuide are the only
    // timers created with the last flag false.
    m->timerShow = &f.AddTimer("timerShow", 10, true);
    m->timerColor = &f.AddTimer("timerColor", 500, true);
    m->timerUrl = &f.AddTimer("timerUrl", 100, true);
    m->timerHK = &f.AddTimer("timerHK", 50, false);
    // Once a minute while a programme guide is there: what is on moves on.
    m->timerGuide = &f.AddTimer("timerGuide", 60000, false);
    return m;
}

}  // namespace lumora

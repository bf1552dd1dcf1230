// Full, Floating and Mini: the two flags, the remembered geometry, and the steps that move between them.
//
// The order of the steps matters more than it seems: every size change of the window runs
// ResizeLayout at once, nested inside the switch, and that layout reads CompactFlag as it stands.
// So the flag changes only after the window has been moved and the explicit layout applied.
#include "window/display_mode.h"

#include <algorithm>
#include <limits>

#include "app/program.h"
#include "menus/menus.h"
#include "platform/user32.h"
#include "window/layout.h"
#include "window/search_field.h"

namespace lumora {

namespace {

constexpr const char* kToFloatingText = "切换到悬浮窗口";
constexpr const char* kToFullText = "返回到完整模式";

constexpr std::int32_t kFullWidthPixels = 599;
constexpr std::int32_t kFullHeightPixels = 481;
// Widening and narrowing the window again makes the window system redraw the frame with its new style.
constexpr std::int32_t kFrameRefreshTwips = 100;

// Where the mini window goes, in twips from the screen's right and bottom edges.
struct MiniPlacement {
    std::int32_t rightFromFull, bottomFromFull;
    std::int32_t rightFromFloating, bottomFromFloating;
    std::int32_t width, height;
};
constexpr MiniPlacement kIconMenuPlacement{2450, 2500, 2250, 2400, 2200, 1980};
constexpr MiniPlacement kPlayerMenuPlacement{2250, 2400, 2250, 2400, 2000, 1850};

// Mini is entered only from outside it: both of its menu items go while it lasts.
void SetMiniItemsVisible(Program& p, bool visible) {
    MenuItemNamed(p, "iconMini").SetVisible(visible);
    MenuItemNamed(p, "mpMini").SetVisible(visible);
}

// The controls only the full window shows, always in this order.
void SetFullLayoutControlsVisible(FrmMain& m, bool show) {
    m.cmdUp->SetVisible(show);
    m.cmdNext->SetVisible(show);
    m.lblFull->SetVisible(show);
    for (int k = 0; k < kCategorySlots; ++k) {
        m.Shape[k]->SetVisible(show);
        m.lblCaption[k]->SetVisible(show);
    }
    // A channel label without a caption stays hidden: clicking it would open a row of whatever
    // category happens to follow the current page.
    for (platform::Label* label : m.lblUrl) label->SetVisible(show && !label->Caption().empty());
    for (platform::Shape* box : m.shapeBox) box->SetVisible(show);
    m.picXS->SetVisible(show);
    m.picXS2->SetVisible(show);
    m.picShow->SetVisible(show);
}

void SetSwitchPresentation(Program& p, platform::Image& releasedPicture, const char* text) {
    FrmMain& m = p.main();
    m.imgSwitch->SetPicture(releasedPicture.Picture());
    m.imgSwitch->SetToolTip(text);
    MenuItemNamed(p, "mpSwitch").SetCaption(text);
}

void LeaveFull(Program& p) {
    // The search belongs to the full window's grid: it ends with the grid as it was.
    CloseSearch(p);
    FrmMain& m = p.main();
    platform::Form& form = m.form;
    DisplayModeState& mode = p.mode;

    mode.FullModeOrigin.Top = TwipsToStoredPixels(form.Top());
    mode.FullModeOrigin.Left = TwipsToStoredPixels(form.Left());

    const std::int32_t style = platform::GetWindowLongA(form, platform::GWL_STYLE);
    platform::SetWindowLongA(form, platform::GWL_STYLE, style | platform::WS_THICKFRAME);

    form.SetWidth(form.Width() + kFrameRefreshTwips);
    form.SetWidth(form.Width() - kFrameRefreshTwips);

    SetFullLayoutControlsVisible(m, false);

    mode.SavedTitle = m.lblMove->Caption();
    m.lblMove->SetCaption(" ");
    m.lblMove->SetAlignment(platform::Align::Left);

    SetSwitchPresentation(p, *m.imgSwitchOn, kToFullText);

    platform::SetWindowPos(form, platform::HWND_TOPMOST, mode.FloatingRect.Left, mode.FloatingRect.Top,
                           mode.FloatingRect.Width, mode.FloatingRect.Height, platform::SWP_SHOWWINDOW);
    ApplyCompactLayout(m);
    mode.CompactFlag = kTrue;
    m.MediaPlayer->SetUiMode(platform::UiMode::None);
}

void ReturnToFull(Program& p) {
    FrmMain& m = p.main();
    platform::Form& form = m.form;
    DisplayModeState& mode = p.mode;

    // Only the floating window's place is the user's to keep; the mini window's place is ours.
    if (mode.MiniFlag == kFalse) {
        mode.FloatingRect.Top = TwipsToStoredPixels(form.Top());
        mode.FloatingRect.Left = TwipsToStoredPixels(form.Left());
        mode.FloatingRect.Width = TwipsToStoredPixels(form.Width());
        mode.FloatingRect.Height = TwipsToStoredPixels(form.Height());
    }

    const std::int32_t style = platform::GetWindowLongA(form, platform::GWL_STYLE);
    platform::SetWindowLongA(form, platform::GWL_STYLE, style & ~platform::WS_THICKFRAME);

    SetFullLayoutControlsVisible(m, true);

    SetSwitchPresentation(p, *m.imgSwitchOnBak, kToFloatingText);

    platform::SetWindowPos(form, platform::HWND_NOTOPMOST, mode.FullModeOrigin.Left, mode.FullModeOrigin.Top,
                           kFullWidthPixels, kFullHeightPixels, platform::SWP_SHOWWINDOW);

    m.lblMove->SetCaption(mode.SavedTitle);
    m.lblMove->SetAlignment(platform::Align::Centre);

    mode.CompactFlag = kFalse;
    mode.MiniFlag = kFalse;
    SetMiniItemsVisible(p, true);
    ApplyFullLayout(m);
    m.MediaPlayer->SetUiMode(platform::UiMode::Full);
}

}  // namespace

std::int16_t TwipsToStoredPixels(std::int32_t twips) {
    const std::int32_t pixels = platform::TwipsToPixels(twips);
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(
        pixels, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

void SwitchDisplayMode(Program& program) {
    if (program.mode.CompactFlag == kFalse) {
        LeaveFull(program);
    } else {
        ReturnToFull(program);
    }
}

void EnterMiniMode(Program& program, MiniVariant variant) {
    FrmMain& m = program.main();
    m.MediaPlayer->SetFullScreen(false);  // a refusal leaves nothing to undo
    program.mode.MiniFlag = kTrue;
    SetMiniItemsVisible(program, false);

    // The corner of the screen the window is on when the user asks, clear of any panel: on a
    // desktop with a taskbar or a second monitor the whole-screen corner would put the mini window
    // under the panel or on the other monitor. Read before the switch below moves the window.
    platform::Form& form = m.form;
    const platform::Rect area = program.backend.WorkAreaTwips(form);

    const bool fromFull = program.mode.CompactFlag == kFalse;
    if (fromFull) SwitchDisplayMode(program);

    const MiniPlacement& place = variant == MiniVariant::IconMenu ? kIconMenuPlacement : kPlayerMenuPlacement;
    form.SetLeft(area.left + area.width - (fromFull ? place.rightFromFull : place.rightFromFloating));
    form.SetTop(area.top + area.height - (fromFull ? place.bottomFromFull : place.bottomFromFloating));
    form.SetWidth(place.width);
    form.SetHeight(place.height);
}

void ImgSwitchMouseDown(Program& program) {
    FrmMain& m = program.main();
    const platform::Image& pressed =
        program.mode.CompactFlag != kFalse ? *m.imgSwitchDown : *m.imgSwitchDownBak;
    m.imgSwitch->SetPicture(pressed.Picture());
}

void ImgSwitchMouseUp(Program& program) {
    FrmMain& m = program.main();
    const platform::Image& released = program.mode.CompactFlag != kFalse ? *m.imgSwitchOn : *m.imgSwitchOnBak;
    m.imgSwitch->SetPicture(released.Picture());
}

void MpSwitchClick(Program& program) {
    program.main().MediaPlayer->SetFullScreen(false);
    SwitchDisplayMode(program);
}

void WireDisplayMode(Program& program) {
    platform::Image& button = *program.main().imgSwitch;
    button.MouseDown = [&program](std::int16_t, std::int16_t, std::int32_t, std::int32_t) {
        ImgSwitchMouseDown(program);
    };
    button.MouseUp = [&program](std::int16_t, std::int16_t, std::int32_t, std::int32_t) {
        ImgSwitchMouseUp(program);
    };
    button.Click = [&program] { SwitchDisplayMode(program); };
}

}  // namespace lumora

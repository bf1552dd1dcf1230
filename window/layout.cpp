// Geometry of the main window. Everything here is arithmetic on twips; the
// window system only mirrors the results. Sizes of frmMain are read at the
// moment each rule needs them, because setting the window's size from inside
// ResizeLayout runs a nested ResizeLayout before the outer one goes on.
#include "window/layout.h"

#include "platform/form.h"
#include "window/display_mode.h"

namespace lumora {

namespace {

// The window is never smaller than this; a side of exactly this size counts as too small.
constexpr std::int32_t kMinWidth = 1500;
constexpr std::int32_t kMinHeight = 1200;

// Right-aligned caption buttons from the window's width: the chain used on a mode switch.
void PlaceCaptionButtonsFromWindow(FrmMain& m, std::int32_t top) {
    const platform::Form& f = m.form;
    m.lblMax->SetLeft(f.Width() - m.lblMax->Width() - 90);
    m.lblMax->SetTop(top);
    m.lblMin->SetLeft(f.Width() - m.lblMax->Width() - m.lblMin->Width() - 90);
    m.lblMin->SetTop(top);
    m.imgSwitch->SetLeft(f.Width() - m.lblMax->Width() - m.lblMin->Width() - m.imgSwitch->Width() - 90);
    m.imgSwitch->SetTop(top);
}

void PlaceTitle(FrmMain& m, std::int32_t left, std::int32_t top, std::int32_t margin) {
    m.lblMove->SetLeft(left);
    m.lblMove->SetTop(top);
    m.lblMove->SetHeight(240);
    m.lblMove->SetWidth(m.form.Width() - margin);
}

// In a compact mode the player or the browser fills the window below the title strip.
void FillBelowTitle(FrmMain& m, platform::Control& c) {
    c.SetLeft(0);
    c.SetWidth(m.form.Width() - 80);
    c.SetHeight(m.form.Height() - 360);
    c.SetTop(270);
}

}  // namespace

void AlignCaptionButtons(FrmMain& m) {
    // Chained from the title's width, not the window's: the buttons keep the title's right end.
    m.lblMax->SetLeft(m.lblMove->Width() - 220);
    m.lblMin->SetLeft(m.lblMax->Left() - 280);
    m.imgSwitch->SetLeft(m.lblMin->Left() - 280);
}

void InitialLayout(FrmMain& m) {
    PlaceTitle(m, 45, 45, 90);
    AlignCaptionButtons(m);
    // The window manager hears of the smallest size too, so a drag on the sizing border stops
    // there instead of fighting the resize below.
    m.form.SetMinimumSize(kMinWidth, kMinHeight);
}

void PlaceInPlayerFrame(FrmMain& m, platform::Control& control) {
    const platform::Shape& frame = *m.shapeBox[1];
    control.SetLeft(frame.Left() + 10);
    control.SetTop(frame.Top() + 10);
    control.SetWidth(frame.Width() - 20);
    control.SetHeight(frame.Height() - 20);
}

void ResizeLayout(FrmMain& m, const DisplayModeState& mode) {
    platform::Form& f = m.form;
    if (f.State() == platform::WindowState::Minimised) return;

    AlignCaptionButtons(m);

    // Each of these raises a nested ResizeLayout that finishes before this one reads the size again.
    if (f.Width() <= kMinWidth) f.SetWidth(kMinWidth);
    if (f.Height() <= kMinHeight) f.SetHeight(kMinHeight);

    if (mode.CompactFlag != kFalse) {
        ApplyCompactLayout(m);
    } else {
        // The browser keeps its place here: only a mode switch moves it back into the frame.
        PlaceInPlayerFrame(m, *m.MediaPlayer);
    }
}

void ApplyCompactLayout(FrmMain& m) {
    PlaceTitle(m, 0, 15, 30);
    PlaceCaptionButtonsFromWindow(m, 15);
    m.imgMain->SetLeft(40);
    m.imgMain->SetTop(15);
    FillBelowTitle(m, *m.MediaPlayer);
    FillBelowTitle(m, *m.IE);
}

void ApplyFullLayout(FrmMain& m) {
    PlaceTitle(m, 45, 45, 90);
    PlaceCaptionButtonsFromWindow(m, 45);
    m.imgMain->SetLeft(80);
    m.imgMain->SetTop(45);
    PlaceInPlayerFrame(m, *m.MediaPlayer);
    PlaceInPlayerFrame(m, *m.IE);
}

void WireLayout(FrmMain& m, const DisplayModeState& mode) {
    m.form.Resize = [&m, &mode] { ResizeLayout(m, mode); };
}

}  // namespace lumora

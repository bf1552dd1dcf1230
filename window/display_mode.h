// The display modes: the full window, the floating window on top, and the mini window.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/backend.h"

namespace lumora {

struct FrmMain;

// What the display modes ask of the other features.
struct DisplayModeRequests {
    std::function<void()> EndSearch;                                 // the search belongs to the full window
    std::function<void(bool visible)> ShowMiniItems;                 // iconMini and mpMini
    std::function<void(const std::string& text)> CaptionSwitchItem;  // mpSwitch
    std::function<platform::Rect()> WorkAreaTwips;                   // of the screen the window is on
};

struct DisplayModeState {
    std::int16_t CompactFlag = 0;
    std::int16_t MiniFlag = 0;
    struct {
        std::int16_t Left = 0, Top = 0, Width = 0, Height = 0;
    } FloatingRect;  // pixels
    struct {
        std::int16_t Left = 0, Top = 0;
    } FullModeOrigin;  // pixels
    std::string SavedTitle;
    DisplayModeRequests requests;
};

enum class MiniVariant { IconMenu, PlayerMenu };

void SwitchDisplayMode(FrmMain& m, DisplayModeState& mode);
void EnterMiniMode(FrmMain& m, DisplayModeState& mode, MiniVariant variant);
void ImgSwitchMouseDown(FrmMain& m, const DisplayModeState& mode);
void ImgSwitchMouseUp(FrmMain& m, const DisplayModeState& mode);
void MpSwitchClick(FrmMain& m, DisplayModeState& mode);  // the player menu's mode item

// Twips to a remembered pixel value: nearest, halves to even, 16-bit.
std::int16_t TwipsToStoredPixels(std::int32_t twips);

// Connects imgSwitch's press, release and click.
void WireDisplayMode(FrmMain& m, DisplayModeState& mode);

}  // namespace lumora

// The display modes: the full window, the floating window on top, and the mini window.
#pragma once

#include <cstdint>
#include <string>

namespace lumora {

struct Program;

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
};

enum class MiniVariant { IconMenu, PlayerMenu };

void SwitchDisplayMode(Program& program);
void EnterMiniMode(Program& program, MiniVariant variant);
void ImgSwitchMouseDown(Program& program);
void ImgSwitchMouseUp(Program& program);
void MpSwitchClick(Program& program);  // the player menu's mode item

// Twips to a remembered pixel value: nearest, halves to even, 16-bit.
std::int16_t TwipsToStoredPixels(std::int32_t twips);

// Connects imgSwitch's press, release and click.
void WireDisplayMode(Program& program);

}  // namespace lumora

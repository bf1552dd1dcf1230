// Category and page navigation over the channel grid.
#pragma once

#include <array>
#include <cstdint>

#include "platform/backend.h"

namespace lumora {

struct Program;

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
    std::array<LabelRectEntry, 21> LabelRect{};
};

// Load step: the hover rectangles from the channel labels' places.
void TakeLabelRects(Program& program);

void ShowPage(Program& program);
void CategoryClick(Program& program, int index);      // lblCaption(index) Click
void CategoryMouseDown(Program& program, int index);  // lblCaption(index) MouseDown, any button
void CmdNextClick(Program& program);
void CmdUpClick(Program& program);
void RevealSweepTick(Program& program);  // timerHK
void HoverTick(Program& program);        // timerUrl
bool PointInRect(platform::Point clientPixels, const LabelRectEntry& rect);
void ChannelMouseDown(Program& program, int index, std::int16_t button);
void ChannelMouseUp(Program& program, int index, std::int16_t button);

// Connects the category strip, the page labels, the channel labels' press and the two timers.
void WireNavigation(Program& program);

}  // namespace lumora

// The keys' meaning. Alt combinations are left alone: Alt+1 is the boss key.
#include "window/key_map.h"

#include <algorithm>

#include "platform/keys.h"

namespace lumora {

using namespace platform;

// Alt is tested before anything else, so any combination with Alt maps to None whatever the key.
KeyCommand MapKey(KeyPlace place, std::int16_t key, std::int16_t shift) {
    if ((shift & kAltMask) != 0) return KeyCommand::None;
    const bool ctrl = (shift & kCtrlMask) != 0;
    const bool shifted = (shift & kShiftMask) != 0;
    const bool inField = place == KeyPlace::SearchField;

    // Ctrl combinations skip the search-field check, so Ctrl+F and the Ctrl arrows work inside the
    // field too. Any Ctrl+Shift combination maps to None.
    if (ctrl) {
        if (shifted) return KeyCommand::None;
        if (key == VK_UP) return KeyCommand::ZapPrevious;
        if (key == VK_DOWN) return KeyCommand::ZapNext;
        if (key == 'F') return KeyCommand::Search;
        if (key == 'O') return KeyCommand::ImportList;
        return KeyCommand::None;
    }
    // Tab and Escape count with or without Shift and in both places. Shift only turns Tab
    // backwards.
    if (key == VK_TAB) return shifted ? KeyCommand::PreviousCategory : KeyCommand::NextCategory;
    if (key == VK_ESCAPE) return KeyCommand::CloseSearch;
    // With Shift held, only +, - and / go on, and those three then reach the second switch only
    // outside the field. For example, Shift+Up maps to None.
    if (shifted && key != VK_ADD && key != VK_SUBTRACT && key != VK_SLASH) return KeyCommand::None;
    switch (key) {
        case VK_UP:
            return KeyCommand::Up;
        case VK_DOWN:
            return KeyCommand::Down;
        case VK_RETURN:
            return KeyCommand::Open;
        case VK_PRIOR:
            return KeyCommand::PageUp;
        case VK_NEXT:
            return KeyCommand::PageDown;
        default:
            break;
    }
    // The rest are characters or moves within the text while the field has the keys.
    if (inField) return KeyCommand::None;
    switch (key) {
        case VK_LEFT:
            return KeyCommand::Left;
        case VK_RIGHT:
            return KeyCommand::Right;
        case VK_SPACE:
            return KeyCommand::StopOrPlay;
        case 'M':
            return KeyCommand::Mute;
        case 'L':
            return KeyCommand::NextLine;
        case VK_ADD:
            return KeyCommand::VolumeUp;
        case VK_SUBTRACT:
            return KeyCommand::VolumeDown;
        // A plain F means full screen; with Ctrl held it was already taken as Search above.
        case 'F':
        case VK_F11:
            return KeyCommand::FullScreen;
        case VK_SLASH:
            return KeyCommand::Search;
        default:
            return KeyCommand::None;
    }
}

int SettleCursor(const ShownLabels& shown, int wanted) {
    // Out-of-range input is clamped first. For example, -3 becomes 0 and any value past the page
    // becomes its last label.
    wanted = std::clamp(wanted, 0, kChannelLabels - 1);
    for (int i = wanted; i >= 0; --i) {
        if (shown[static_cast<std::size_t>(i)]) return i;
    }
    for (int i = wanted + 1; i < kChannelLabels; ++i) {
        if (shown[static_cast<std::size_t>(i)]) return i;
    }
    return wanted;
}

// Returns pageStep 0 with the new index when a shown label lies in the direction; otherwise it
// turns the page when one exists and stays put when none does.
CursorStep StepCursor(const ShownLabels& shown, int cursor, KeyCommand direction, bool hasPrevious,
                      bool hasNext) {
    const auto isShown = [&](int i) {
        return i >= 0 && i < kChannelLabels && shown[static_cast<std::size_t>(i)];
    };
    const int column = cursor % kGridColumns;
    switch (direction) {
        case KeyCommand::Right:
            for (int i = cursor + 1; i < kChannelLabels; ++i) {
                if (isShown(i)) return {0, i};
            }
            return hasNext ? CursorStep{1, 0} : CursorStep{0, cursor};
        case KeyCommand::Left:
            for (int i = cursor - 1; i >= 0; --i) {
                if (isShown(i)) return {0, i};
            }
            // Turning back aims at the last label of the previous page, the one just before, in
            // grid order, the page's first label.
            return hasPrevious ? CursorStep{-1, kChannelLabels - 1} : CursorStep{0, cursor};
        case KeyCommand::Down:
            // The label below, or the nearest shown one after it in grid order, or failing those
            // (a short last row) the last shown one between; off the bottom row, the next page.
            for (int i = cursor + kGridColumns; i < kChannelLabels; ++i) {
                if (isShown(i)) return {0, i};
            }
            // The backward walk runs only when the cursor is not on the bottom row. It stops short
            // of the cursor, so it never returns the cursor itself.
            if (cursor + kGridColumns < kChannelLabels) {
                for (int i = cursor + kGridColumns - 1; i > cursor; --i) {
                    if (isShown(i)) return {0, i};
                }
            }
            return hasNext ? CursorStep{1, column} : CursorStep{0, cursor};
        case KeyCommand::Up:
            for (int i = cursor - kGridColumns; i >= 0; --i) {
                if (isShown(i)) return {0, i};
            }
            if (cursor - kGridColumns >= 0) {
                for (int i = cursor - kGridColumns + 1; i < cursor; ++i) {
                    if (isShown(i)) return {0, i};
                }
            }
            // Turning back aims at the same column on the bottom row of the previous page, which
            // assumes that row is full. SettleCursor corrects this after the page shows.
            return hasPrevious ? CursorStep{-1, kChannelLabels - kGridColumns + column}
                               : CursorStep{0, cursor};
        default:
            return {0, cursor};
    }
}

}  // namespace lumora

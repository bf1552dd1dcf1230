// The keys' meaning, apart from what they act on: which command a key stands for in each place,
// and how the cursor steps over a page of channel labels. Pure functions of their arguments.
#pragma once

#include <array>
#include <cstdint>

#include "catalogue/grid_shape.h"

namespace lumora {

enum class KeyCommand : std::uint8_t {
    None,
    Left,
    Right,
    Up,
    Down,
    Open,
    PageUp,
    PageDown,
    NextCategory,
    PreviousCategory,
    StopOrPlay,
    Mute,
    VolumeUp,
    VolumeDown,
    FullScreen,
    ZapPrevious,
    ZapNext,
    NextLine,
    Search,
    CloseSearch,
    ImportList,
};

// Where the key was pressed: the window itself, or the search field (which keeps the keys
// that edit text).
enum class KeyPlace : std::uint8_t { Window, SearchField };

KeyCommand MapKey(KeyPlace place, std::int16_t keyCode, std::int16_t shift);

// One step of the cursor over a page of channel labels, row by row, passing over hidden ones.
// A step off the page turns it (pageStep -1 or +1, when that page exists); `index` is then
// the label wanted on the new page, to be settled with SettleCursor once it shows.
struct CursorStep {
    int pageStep = 0;
    int index = 0;
};
using ShownLabels = std::array<bool, kChannelLabels>;
CursorStep StepCursor(const ShownLabels& shown, int cursor, KeyCommand direction, bool hasPrevious,
                      bool hasNext);
// The shown label nearest `wanted`, looking back first; `wanted` itself when none is shown.
int SettleCursor(const ShownLabels& shown, int wanted);

}  // namespace lumora

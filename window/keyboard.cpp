// The main window's keys. Every command goes through what a click on the same
// control does (RaiseClick respects a disabled control), so the keyboard and the
// mouse cannot drift apart. Alt combinations are left alone: Alt+1 is the boss key.
#include "window/keyboard.h"

#include <algorithm>

#include "app/program.h"
#include "platform/keys.h"
#include "playback/playback.h"
#include "window/frm_main.h"
#include "window/search_field.h"

namespace lumora {

namespace {

using namespace platform;

constexpr int kVolumeStep = 5;

bool FullMode(const Program& p) {
    return p.mode.CompactFlag == 0 && p.mode.MiniFlag == 0;
}

bool PlayerInFront(Program& p) {
    return p.main().lblFull->Enabled() && p.main().MediaPlayer->Visible();
}

ShownLabels Shown(Program& p) {
    ShownLabels shown{};
    for (int i = 0; i < kChannelLabels; ++i)
        shown[static_cast<std::size_t>(i)] = p.main().lblUrl[i]->Visible();
    return shown;
}

void ChangeVolume(Program& p, int delta) {
    platform::MediaPlayer& player = *p.main().MediaPlayer;
    player.SetVolume(std::clamp(player.Volume() + delta, 0, 100));
}

void ToggleMute(Program& p) {
    platform::MediaPlayer& player = *p.main().MediaPlayer;
    player.SetMuted(!player.Muted());
}

void StopOrPlay(Program& p) {
    if (p.keys.playerStopped) {
        PlayCommand(p);
        p.keys.playerStopped = false;
    } else {
        StopCommand(p);
        p.keys.playerStopped = true;
    }
}

void ShowCursor(Program& p) {
    HoverTick(p);
}

void MoveCursor(Program& p, KeyCommand direction) {
    FrmMain& m = p.main();
    BrowseState& b = p.browse;
    const ShownLabels shown = Shown(p);
    if (!b.cursorShown) {
        // The first arrow shows the cursor where it starts: the page's first channel.
        b.cursorShown = true;
        b.cursor = static_cast<std::int16_t>(SettleCursor(shown, 0));
        ShowCursor(p);
        return;
    }
    const CursorStep step = StepCursor(shown, b.cursor, direction, m.cmdUp->Enabled(), m.cmdNext->Enabled());
    if (step.pageStep > 0) {
        m.cmdNext->RaiseClick();
    } else if (step.pageStep < 0) {
        m.cmdUp->RaiseClick();
    }
    b.cursor =
        static_cast<std::int16_t>(step.pageStep == 0 ? step.index : SettleCursor(Shown(p), step.index));
    ShowCursor(p);
}

void OpenUnderCursor(Program& p) {
    platform::Label& label = *p.main().lblUrl[p.browse.cursor];
    if (label.Visible()) label.RaiseClick();
}

// Tab and Shift+Tab: the category after or before the one shown (before the search, while one is
// shown). Before any category was pressed, Tab shows the first and Shift+Tab the last.
void StepCategory(Program& p, int step) {
    FrmMain& m = p.main();
    int to = step > 0 ? 0 : kShownCategories - 1;
    if (p.browse.categoryPressed) {
        const int from = p.browse.searching ? p.searchField.savedCategory : p.browse.currentCategory;
        to = ((from + step) % kShownCategories + kShownCategories) % kShownCategories;
    }
    platform::Label& caption = *m.lblCaption[to];
    caption.RaiseMouseDown(kLeftButton, 0, 0, 0);
    caption.RaiseClick();
}

}  // namespace

KeyCommand MapKey(KeyPlace place, std::int16_t key, std::int16_t shift) {
    if ((shift & kAltMask) != 0) return KeyCommand::None;
    const bool ctrl = (shift & kCtrlMask) != 0;
    const bool shifted = (shift & kShiftMask) != 0;
    const bool inField = place == KeyPlace::SearchField;

    if (ctrl) {
        if (shifted) return KeyCommand::None;
        if (key == VK_UP) return KeyCommand::ZapPrevious;
        if (key == VK_DOWN) return KeyCommand::ZapNext;
        if (key == 'F') return KeyCommand::Search;
        return KeyCommand::None;
    }
    if (key == VK_TAB) return shifted ? KeyCommand::PreviousCategory : KeyCommand::NextCategory;
    if (key == VK_ESCAPE) return KeyCommand::CloseSearch;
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
    wanted = std::clamp(wanted, 0, kChannelLabels - 1);
    for (int i = wanted; i >= 0; --i) {
        if (shown[static_cast<std::size_t>(i)]) return i;
    }
    for (int i = wanted + 1; i < kChannelLabels; ++i) {
        if (shown[static_cast<std::size_t>(i)]) return i;
    }
    return wanted;
}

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
            return hasPrevious ? CursorStep{-1, kChannelLabels - 1} : CursorStep{0, cursor};
        case KeyCommand::Down:
            // The label below, or the nearest shown one after it in grid order, or failing those
            // (a short last row) the last shown one between; off the bottom row, the next page.
            for (int i = cursor + kGridColumns; i < kChannelLabels; ++i) {
                if (isShown(i)) return {0, i};
            }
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
            return hasPrevious ? CursorStep{-1, kChannelLabels - kGridColumns + column}
                               : CursorStep{0, cursor};
        default:
            return {0, cursor};
    }
}

void ChannelOpened(Program& p) {
    p.keys.playerStopped = false;
    SearchChannelOpened(p);
}

void Zap(Program& p, int direction) {
    const int category = p.browse.lastCategory;
    const int from = p.browse.lastRow;
    if (category < 0 || from < 0) return;
    const auto& starts = p.catalogue.CategoryStart;
    const int first = starts[static_cast<std::size_t>(category)];
    const int end = std::min<int>(starts[static_cast<std::size_t>(category) + 1], kCatalogueRows);
    const int count = end - first;
    if (count <= 0 || from < first || from >= end) return;

    // Round the category, past the untitled rows; a category of one channel has nowhere to go.
    int row = from;
    for (int tries = 0; tries < count; ++tries) {
        row = first + ((row - first + direction) % count + count) % count;
        if (row == from) return;
        if (!p.catalogue.ChannelCatalogue[static_cast<std::size_t>(row)].title.empty()) break;
    }
    if (row == from || p.catalogue.ChannelCatalogue[static_cast<std::size_t>(row)].title.empty()) return;

    // The grid follows when it shows that category.
    BrowseState& b = p.browse;
    if (!b.searching && b.currentCategory == category) {
        const auto page = static_cast<std::int16_t>((row - first) / kChannelLabels);
        if (page != b.currentPage) ShowPageAt(p, page);
        b.cursor = static_cast<std::int16_t>((row - first) % kChannelLabels);
        if (b.cursorShown) ShowCursor(p);
    }
    OpenRow(p, row, category);
}

bool HandleKey(Program& p, KeyPlace place, std::int16_t key, std::int16_t shift) {
    const KeyCommand command = MapKey(place, key, shift);
    if (command == KeyCommand::None) return false;
    FrmMain& m = p.main();

    // The player's keys work in every display mode; the grid's only where the grid is shown.
    switch (command) {
        case KeyCommand::StopOrPlay:
            if (PlayerInFront(p)) StopOrPlay(p);
            return true;
        case KeyCommand::Mute:
            ToggleMute(p);
            return true;
        case KeyCommand::VolumeUp:
            ChangeVolume(p, kVolumeStep);
            return true;
        case KeyCommand::VolumeDown:
            ChangeVolume(p, -kVolumeStep);
            return true;
        case KeyCommand::FullScreen:
            if (PlayerInFront(p)) ToggleFullScreen(p);
            return true;
        case KeyCommand::ZapPrevious:
            Zap(p, -1);
            return true;
        case KeyCommand::ZapNext:
            Zap(p, 1);
            return true;
        case KeyCommand::NextLine:
            if (PlayerInFront(p)) NextLineCommand(p);
            return true;
        default:
            break;
    }
    if (!FullMode(p)) return false;
    switch (command) {
        case KeyCommand::Left:
        case KeyCommand::Right:
        case KeyCommand::Up:
        case KeyCommand::Down:
            MoveCursor(p, command);
            return true;
        case KeyCommand::Open:
            OpenUnderCursor(p);
            return true;
        case KeyCommand::PageUp:
            m.cmdUp->RaiseClick();
            return true;
        case KeyCommand::PageDown:
            m.cmdNext->RaiseClick();
            return true;
        case KeyCommand::NextCategory:
            StepCategory(p, 1);
            return true;
        case KeyCommand::PreviousCategory:
            StepCategory(p, -1);
            return true;
        case KeyCommand::Search:
            OpenSearch(p);
            return true;
        case KeyCommand::CloseSearch:
            if (!SearchFieldOpen(p)) return false;
            CloseSearch(p);
            return true;
        default:
            return false;
    }
}

void PlayerWheel(Program& p, int notches) {
    ChangeVolume(p, kVolumeStep * notches);
}

void WireKeyboard(Program& p) {
    FrmMain& m = p.main();
    m.form.KeyDown = [&p](std::int16_t key, std::int16_t shift) {
        return HandleKey(p, KeyPlace::Window, key, shift);
    };
    m.txtSearch->KeyDown = [&p](std::int16_t key, std::int16_t shift) {
        return HandleKey(p, KeyPlace::SearchField, key, shift);
    };
    m.txtSearch->Change = [&p] { SearchTextChanged(p); };
    m.MediaPlayer->PlayerWheel = [&p](int notches) { PlayerWheel(p, notches); };
}

}  // namespace lumora

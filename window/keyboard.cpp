// The main window's keys. Every command goes through what a click on the same
// control does (RaiseClick respects a disabled control), so the keyboard and the
// mouse cannot drift apart.
#include "window/keyboard.h"

#include "platform/keys.h"
#include "window/display_mode.h"
#include "window/frm_main.h"

namespace lumora {

namespace {

using namespace platform;

// Full mode is the only mode with both flags zero.
bool FullMode(const Keyboard& k) {
    return k.mode.CompactFlag == 0 && k.mode.MiniFlag == 0;
}

// The player counts as in front only while it is visible and lblFull is enabled.
bool PlayerInFront(const Keyboard& k) {
    return k.grid.m.lblFull->Enabled() && k.grid.m.MediaPlayer->Visible();
}

// A snapshot of the labels' visibility; it goes stale once a page turns.
ShownLabels Shown(const Keyboard& k) {
    ShownLabels shown{};
    for (int i = 0; i < kChannelLabels; ++i)
        shown[static_cast<std::size_t>(i)] = k.grid.m.lblUrl[i]->Visible();
    return shown;
}

void ShowCursor(const Keyboard& k) {
    HoverTick(k.grid);
}

// b.cursor must stay within 0 to kChannelLabels - 1. StepCursor and SettleCursor only ever return
// values in that range.
void MoveCursor(const Keyboard& k, KeyCommand direction) {
    FrmMain& m = k.grid.m;
    BrowseState& b = k.grid.browse;
    const ShownLabels shown = Shown(k);
    // The first arrow ignores its direction.
    if (!b.cursorShown) {
        // The first arrow shows the cursor where it starts: the page's first channel.
        b.cursorShown = true;
        b.cursor = static_cast<std::int16_t>(SettleCursor(shown, 0));
        ShowCursor(k);
        return;
    }
    // The page buttons' enabled state stands for whether the previous or next page exists.
    const CursorStep step = StepCursor(shown, b.cursor, direction, m.cmdUp->Enabled(), m.cmdNext->Enabled());
    if (step.pageStep > 0) {
        m.cmdNext->RaiseClick();
    } else if (step.pageStep < 0) {
        m.cmdUp->RaiseClick();
    }
    // After a page turn the labels' visibility is read again, because settling against the old
    // snapshot would pick a label of the page that is gone.
    b.cursor =
        static_cast<std::int16_t>(step.pageStep == 0 ? step.index : SettleCursor(Shown(k), step.index));
    ShowCursor(k);
}

void OpenUnderCursor(const Keyboard& k) {
    // A cursor resting on a hidden label opens nothing.
    platform::Label& label = *k.grid.m.lblUrl[k.grid.browse.cursor];
    if (label.Visible()) label.RaiseClick();
}

// Tab and Shift+Tab: the category after or before the one shown (before the search, while one is
// shown). Before any category was pressed, Tab shows the first and Shift+Tab the last.
void StepCategory(const Keyboard& k, int step) {
    FrmMain& m = k.grid.m;
    int to = step > 0 ? 0 : kShownCategories - 1;
    if (k.grid.browse.categoryPressed) {
        const int from =
            k.grid.browse.searching ? k.search.state.savedCategory : k.grid.browse.currentCategory;
        // The double modulo keeps a negative sum in range: from 0 with step -1 gives (-1 % 13 +
        // 13) % 13 = 12, the last category.
        to = ((from + step) % kShownCategories + kShownCategories) % kShownCategories;
    }
    platform::Label& caption = *m.lblCaption[to];
    // The press comes before the click, so the caption goes through the same sequence as a mouse
    // press.
    caption.RaiseMouseDown(kLeftButton, 0, 0, 0);
    caption.RaiseClick();
}

}  // namespace

// Returns true when the key was used. Player commands return true even when PlayerInFront is
// false, so those keys are swallowed in any case.
bool HandleKey(const Keyboard& k, KeyPlace place, std::int16_t key, std::int16_t shift) {
    const KeyCommand command = MapKey(place, key, shift);
    if (command == KeyCommand::None) return false;
    FrmMain& m = k.grid.m;

    // The player's keys work in every display mode; the grid's only where the grid is shown.
    switch (command) {
        case KeyCommand::StopOrPlay:
            if (PlayerInFront(k)) k.requests.StopOrPlay();
            return true;
        case KeyCommand::Mute:
            k.requests.Mute();
            return true;
        case KeyCommand::VolumeUp:
            k.requests.StepVolume(1);
            return true;
        case KeyCommand::VolumeDown:
            k.requests.StepVolume(-1);
            return true;
        case KeyCommand::FullScreen:
            if (PlayerInFront(k)) k.requests.FullScreen();
            return true;
        case KeyCommand::ZapPrevious:
            k.requests.Zap(-1);
            return true;
        case KeyCommand::ZapNext:
            k.requests.Zap(1);
            return true;
        case KeyCommand::NextLine:
            if (PlayerInFront(k)) k.requests.NextLine();
            return true;
        default:
            break;
    }
    // Outside full mode, grid commands return false and the key is left unhandled.
    if (!FullMode(k)) return false;
    switch (command) {
        case KeyCommand::Left:
        case KeyCommand::Right:
        case KeyCommand::Up:
        case KeyCommand::Down:
            MoveCursor(k, command);
            return true;
        case KeyCommand::Open:
            OpenUnderCursor(k);
            return true;
        case KeyCommand::PageUp:
            m.cmdUp->RaiseClick();
            return true;
        case KeyCommand::PageDown:
            m.cmdNext->RaiseClick();
            return true;
        case KeyCommand::NextCategory:
            StepCategory(k, 1);
            return true;
        case KeyCommand::PreviousCategory:
            StepCategory(k, -1);
            return true;
        case KeyCommand::Search:
            OpenSearch(k.search);
            return true;
        case KeyCommand::ImportList:
            k.requests.ImportList();
            return true;
        case KeyCommand::CloseSearch:
            // Escape is taken only while the search field is open; otherwise the key is left to
            // others.
            if (!SearchFieldOpen(k.search)) return false;
            CloseSearch(k.search);
            return true;
        default:
            return false;
    }
}

void WireKeyboard(const Keyboard& k) {
    FrmMain& m = k.grid.m;
    // Each handler captures its own copy of k by value.
    m.form.KeyDown = [k](std::int16_t key, std::int16_t shift) {
        return HandleKey(k, KeyPlace::Window, key, shift);
    };
    m.txtSearch->KeyDown = [k](std::int16_t key, std::int16_t shift) {
        return HandleKey(k, KeyPlace::SearchField, key, shift);
    };
    m.txtSearch->Change = [k] { SearchTextChanged(k.search); };
}

}  // namespace lumora

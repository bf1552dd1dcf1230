// The player's commands. Zapping walks the category of the channel opened last, and the grid
// follows when it shows that category.
#include "playback/player_commands.h"

#include <algorithm>
#include <cstdint>

#include "catalogue/catalogue.h"
#include "catalogue/channel_lines.h"
#include "window/frm_main.h"

namespace lumora {

void LblFullClick(FrmMain& m) {
    // A player that refuses full screen shows nothing to the user; neither do we.
    static_cast<void>(m.MediaPlayer->SetFullScreen(true));
}

void ToggleFullScreen(FrmMain& m) {
    platform::MediaPlayer& player = *m.MediaPlayer;
    static_cast<void>(player.SetFullScreen(!player.FullScreen()));
}

void StopCommand(FrmMain& m) {
    m.MediaPlayer->Stop();
}

void PlayCommand(FrmMain& m) {
    m.MediaPlayer->Play();
}

void StopOrPlay(const Playback& pb) {
    if (pb.keys.playerStopped) {
        PlayCommand(pb.grid.m);
        pb.keys.playerStopped = false;
    } else {
        StopCommand(pb.grid.m);
        pb.keys.playerStopped = true;
    }
}

void ToggleMute(FrmMain& m) {
    platform::MediaPlayer& player = *m.MediaPlayer;
    player.SetMuted(!player.Muted());
}

void StepVolume(FrmMain& m, int steps) {
    constexpr int kVolumeStep = 5;
    platform::MediaPlayer& player = *m.MediaPlayer;
    player.SetVolume(std::clamp(player.Volume() + kVolumeStep * steps, 0, 100));
}

void NextLineCommand(const Playback& pb) {
    if (pb.grid.m.MediaPlayer->NextLine()) ChannelOpened(pb);
}

bool HasOtherLines(const FrmMain& m) {
    const platform::MediaPlayer& player = *m.MediaPlayer;
    return player.Visible() && CountChannelLines(player.URL()) > 1;
}

void Zap(const Playback& pb, int direction) {
    BrowseState& b = pb.grid.browse;
    const Catalogue& catalogue = pb.grid.catalogue;
    const int category = b.lastCategory;
    const int from = b.lastRow;
    if (category < 0 || from < 0) return;
    const auto& starts = catalogue.CategoryStart;
    const int first = starts[static_cast<std::size_t>(category)];
    const int end = std::min<int>(starts[static_cast<std::size_t>(category) + 1], kCatalogueRows);
    const int count = end - first;
    if (count <= 0 || from < first || from >= end) return;

    // Round the category, past the untitled rows; a category of one channel has nowhere to go.
    int row = from;
    for (int tries = 0; tries < count; ++tries) {
        row = first + ((row - first + direction) % count + count) % count;
        if (row == from) return;
        if (!catalogue.ChannelCatalogue[static_cast<std::size_t>(row)].title.empty()) break;
    }
    if (row == from || catalogue.ChannelCatalogue[static_cast<std::size_t>(row)].title.empty()) return;

    // The grid follows when it shows that category.
    if (!b.searching && b.currentCategory == category) {
        const auto page = static_cast<std::int16_t>((row - first) / kChannelLabels);
        if (page != b.currentPage) ShowPageAt(pb.grid, page);
        b.cursor = static_cast<std::int16_t>((row - first) % kChannelLabels);
        if (b.cursorShown) HoverTick(pb.grid);  // the cursor shows in the hover colour
    }
    OpenRow(pb, row, category);
}

}  // namespace lumora

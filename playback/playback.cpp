// Channel playback: the media player and the web browser share the player
// frame, and after the first channel click exactly one of them is in front.
#include "playback/playback.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue/catalogue.h"
#include "catalogue/channel_lines.h"
#include "catalogue/site_address.h"
#include "playback/player_commands.h"
#include "window/frm_main.h"

namespace lumora {

namespace {

constexpr std::int32_t kLastRow = kCatalogueRows - 1;

// Any line of a channel may name a file of the program's own site.
std::string ResolveSiteLines(const Playback& pb, std::string_view field) {
    std::string out;
    bool first = true;
    for (const std::string_view line : SplitChannelLines(field)) {
        if (!first) out += kChannelLineSeparator;
        first = false;
        out += ResolveSiteAddress(line, pb.siteBase);
    }
    return out;
}

}  // namespace

void OpenChannel(const Playback& pb, int labelIndex) {
    // A row outside the table (only reachable through untitled labels made visible by a
    // mode switch) opens nothing, not even a new title.
    const int row = RowOfLabel(pb.grid, labelIndex);
    if (row < 0 || row > kLastRow) return;
    const BrowseState& b = pb.grid.browse;
    const int category = b.searching ? CategoryOfRow(pb.grid.catalogue, row) : b.currentCategory;
    OpenRow(pb, row, category);
}

void OpenRow(const Playback& pb, int row, int category) {
    if (row < 0 || row > kLastRow) return;
    pb.grid.browse.lastRow = static_cast<std::int16_t>(row);
    pb.grid.browse.lastCategory = static_cast<std::int16_t>(category);
    const CatalogueRow& entry = pb.grid.catalogue.ChannelCatalogue[static_cast<std::size_t>(row)];
    pb.grid.m.lblMove->SetCaption("Lumora  " + entry.title);
    ChannelOpened(pb);
    switch (ParseRowKind(entry.kind)) {
        case RowKind::Stream:
            PlayStream(pb, entry.address);
            break;
        case RowKind::Page:
            ShowWebPage(pb, entry.address);
            break;
        case RowKind::Inert:
            break;
    }
}

void PutInFront(FrmMain& m, InFront which) {
    if (which == InFront::Player) {
        m.IE->Navigate("");
        m.IE->SetVisible(false);
        m.lblFull->SetEnabled(true);
        m.MediaPlayer->SetVisible(true);
    } else {
        m.MediaPlayer->SetURL("");
        m.MediaPlayer->SetVisible(false);
        m.lblFull->SetEnabled(false);
        m.IE->SetVisible(true);
    }
}

void ShowServicePage(FrmMain& m, const std::string& address) {
    PutInFront(m, InFront::Browser);
    // The blank page first, so the old page is gone even while the new one is still loading.
    m.IE->Navigate("");
    m.IE->Navigate(address);
}

void PlayStream(const Playback& pb, const std::string& address) {
    FrmMain& m = pb.grid.m;
    const std::string resolved = ResolveSiteLines(pb, address);
    PutInFront(m, InFront::Player);
    m.MediaPlayer->SetURL(resolved);
    // Lets the clicks and ticks that queued up meanwhile run now, possibly another OpenChannel.
    pb.grid.backend.DoEvents();
}

void ShowWebPage(const Playback& pb, const std::string& address) {
    FrmMain& m = pb.grid.m;
    const std::string resolved = ResolveSiteAddress(address, pb.siteBase);
    PutInFront(m, InFront::Browser);
    m.IE->Navigate(resolved);
}

void ChannelOpened(const Playback& pb) {
    pb.keys.playerStopped = false;
    pb.requests.ChannelOpened();
}

void PlayerMouseEvent(const Playback& pb, std::int16_t button, std::int16_t, std::int32_t, std::int32_t) {
    if (button != platform::kRightButton) return;
    pb.requests.PlayerMenu(HasOtherLines(pb.grid.m));
}

void WirePlayback(const Playback& pb) {
    FrmMain& m = pb.grid.m;
    for (int i = 0; i < kChannelLabels; ++i) m.lblUrl[i]->Click = [pb, i] { OpenChannel(pb, i); };
    m.lblFull->Click = [&m] { LblFullClick(m); };
    m.MediaPlayer->PlayerMouseDown = [pb](std::int16_t button, std::int16_t shift, std::int32_t x,
                                          std::int32_t y) { PlayerMouseEvent(pb, button, shift, x, y); };
    m.MediaPlayer->PlayerWheel = [&m](int notches) { StepVolume(m, notches); };
}

}  // namespace lumora

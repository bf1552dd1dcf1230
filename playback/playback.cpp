// Channel playback: the media player and the web browser share the player
// frame, and after the first channel click exactly one of them is in front.
#include "playback/playback.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "app/program.h"
#include "catalogue/channel_lines.h"
#include "catalogue/site_address.h"
#include "menus/menus.h"
#include "window/frm_main.h"
#include "window/keyboard.h"

namespace lumora {

namespace {

constexpr std::int32_t kLastRow = kCatalogueRows - 1;

// Any line of a channel may name a file of the program's own site.
std::string ResolveSiteLines(const Program& p, std::string_view field) {
    std::string out;
    bool first = true;
    for (const std::string_view line : SplitChannelLines(field)) {
        if (!first) out += kChannelLineSeparator;
        first = false;
        out += ResolveSiteAddress(line, p.links.siteBase);
    }
    return out;
}

}  // namespace

void OpenChannel(Program& p, int labelIndex) {
    // A row outside the table (only reachable through untitled labels made visible by a
    // mode switch) opens nothing, not even a new title.
    const int row = RowOfLabel(p, labelIndex);
    if (row < 0 || row > kLastRow) return;
    const int category = p.browse.searching ? CategoryOfRow(p, row) : p.browse.currentCategory;
    OpenRow(p, row, category);
}

void OpenRow(Program& p, int row, int category) {
    if (row < 0 || row > kLastRow) return;
    p.browse.lastRow = static_cast<std::int16_t>(row);
    p.browse.lastCategory = static_cast<std::int16_t>(category);
    const CatalogueRow& entry = p.catalogue.ChannelCatalogue[static_cast<std::size_t>(row)];
    p.main().lblMove->SetCaption("Lumora  " + entry.title);
    ChannelOpened(p);
    switch (ParseRowKind(entry.kind)) {
        case RowKind::Stream:
            PlayStream(p, entry.address);
            break;
        case RowKind::Page:
            ShowWebPage(p, entry.address);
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

void PlayStream(Program& p, const std::string& address) {
    FrmMain& m = p.main();
    const std::string resolved = ResolveSiteLines(p, address);
    PutInFront(m, InFront::Player);
    m.MediaPlayer->SetURL(resolved);
    // Lets the clicks and ticks that queued up meanwhile run now, possibly another OpenChannel.
    p.backend.DoEvents();
}

void ShowWebPage(Program& p, const std::string& address) {
    FrmMain& m = p.main();
    const std::string resolved = ResolveSiteAddress(address, p.links.siteBase);
    PutInFront(m, InFront::Browser);
    m.IE->Navigate(resolved);
}

void LblFullClick(Program& p) {
    // A player that refuses full screen shows nothing to the user; neither do we.
    static_cast<void>(p.main().MediaPlayer->SetFullScreen(true));
}

void ToggleFullScreen(Program& p) {
    platform::MediaPlayer& player = *p.main().MediaPlayer;
    static_cast<void>(player.SetFullScreen(!player.FullScreen()));
}

void StopCommand(Program& p) {
    p.main().MediaPlayer->Stop();
}

void PlayCommand(Program& p) {
    p.main().MediaPlayer->Play();
}

void NextLineCommand(Program& p) {
    if (p.main().MediaPlayer->NextLine()) ChannelOpened(p);
}

bool HasOtherLines(Program& p) {
    const platform::MediaPlayer& player = *p.main().MediaPlayer;
    return player.Visible() && CountChannelLines(player.URL()) > 1;
}

void PlayerMouseEvent(Program& p, std::int16_t button, std::int16_t, std::int32_t, std::int32_t) {
    if (button != platform::kRightButton) return;
    MenuItemNamed(p, "mpLine").SetVisible(HasOtherLines(p));
    PopupMenu(p, "mpMedia");
}

void WirePlayback(Program& p) {
    FrmMain& m = p.main();
    for (int i = 0; i < kChannelLabels; ++i) m.lblUrl[i]->Click = [&p, i] { OpenChannel(p, i); };
    m.lblFull->Click = [&p] { LblFullClick(p); };
    m.MediaPlayer->PlayerMouseDown = [&p](std::int16_t button, std::int16_t shift, std::int32_t x,
                                          std::int32_t y) { PlayerMouseEvent(p, button, shift, x, y); };
}

}  // namespace lumora

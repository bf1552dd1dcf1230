// The main window on the headless backend with only navigation, playback and the
// menus' commands wired to it, and a catalogue read from rows of our choosing: enough to drive
// the channel grid and the player frame without the rest of the program.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/wiring.h"
#include "platform/headless/headless_backend.h"
#include "playback/playback.h"
#include "playback/player_commands.h"
#include "session/session_player.h"
#include "tests/support/fixture.h"
#include "window/channel_grid.h"

namespace lumora::testing {

inline FrmMain& CreatedFrmMain(Program& p) {
    p.frmMain = CreateFrmMain(p.backend);
    return *p.frmMain;
}

struct Bench {
    explicit Bench(const std::vector<Row>& rows = RowsWithCounts({5})) {
        WireFeatureRequests(program);
        WireNavigation(program.gridParts());
        WirePlayback(program.playbackParts());
        WireMenus(program);
        backend.Realise(m.form);
        TakeLabelRects(program.gridParts());
        const LoadReport report = ReadCatalogueBytes(CatalogueBytes(rows), program.catalogue);
        EXPECT_EQ(report.outcome, LoadOutcome::Ok) << report.reason;
        // As after the load steps: the grid starts hidden.
        for (platform::Label* label : m.lblUrl) label->SetVisible(false);
    }

    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    platform::headless::HeadlessBackend backend;
    Program program{backend};
    FrmMain& m = CreatedFrmMain(program);

    lumora::SessionPlayer& player() { return static_cast<lumora::SessionPlayer&>(*m.MediaPlayer); }
    // The engine under the player, with the stream the test plays.
    platform::headless::HeadlessEngine& engine() {
        return static_cast<platform::headless::HeadlessEngine&>(player().Engine());
    }
    platform::headless::HeadlessBrowser& browser() {
        return static_cast<platform::headless::HeadlessBrowser&>(*m.IE);
    }

    // Log entries from position `from` on.
    std::vector<std::string> LogSince(std::size_t from) const {
        return {backend.log.begin() + static_cast<std::ptrdiff_t>(from), backend.log.end()};
    }

    int VisibleChannelLabels() const {
        return static_cast<int>(std::count_if(m.lblUrl.begin(), m.lblUrl.end(),
                                              [](const platform::Label* l) { return l->Visible(); }));
    }
};

}  // namespace lumora::testing

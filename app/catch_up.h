// Catch-up in the player: what its menu offers for the channel that plays (the programme list,
// the programme on now from its start, the way back to live), and the channel with its programme
// over the picture after a change of channel in the small windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/programme_guide.h"

namespace lumora {

struct Program;

// A programme the archive can play: its address, and what the status line says of it
// ("新闻联播 19:00–19:31", after "回看 ").
struct CatchupChoice {
    std::string address;
    std::string what;
    bool operator==(const CatchupChoice&) const = default;
};

// One entry of the programme list: "19:00 新闻联播", the one on now marked; what it plays, if the
// archive has it (a programme still to come, or older than the archive keeps, has nothing).
struct ListedChoice {
    std::string caption;
    std::optional<CatchupChoice> choice;
};

// What the player's menu offers: the programme list (节目单) when it has entries, the programme on
// now from its start (从头播放) when there is one, and the way back (返回直播) while a catch-up plays.
struct CatchupOffer {
    std::vector<ListedChoice> programmes;
    std::optional<CatchupChoice> fromStart;
    bool backToLive = false;
};

// What the offer depends on.
struct CatchupQuestion {
    int row = -1;                // the channel opened last; -1 none
    int line = 0;                // the player's line, 1-based; 0 none
    bool playerInFront = false;  // not the browser
    bool catchupPlays = false;
    std::int64_t now = 0;  // Unix seconds
};

// The offer for a channel of `catalogue` (the list `guide` was read for; no guide: none was read).
// A channel's line offers catch-up only with a rule of its own, and only what the guide knows:
// today's programmes (of the local day of `now`), those within the rule's catch-up days playable.
CatchupOffer CatchupOfferFor(const Catalogue& catalogue, const ProgrammeGuide* guide,
                             const CatchupQuestion& q);

// Before the player's menu pops up: its catch-up items for the channel that plays.
void ShowCatchupItems(Program& p);
// The menu's commands, on the offer the menu was shown with.
void PlayFromStart(Program& p);
void PlayListedProgramme(Program& p, std::size_t index);
void BackToLive(Program& p);

// A channel was opened: in the floating and mini windows, which have no status line, the channel
// and the programme on now go over the picture for a few seconds, when the guide knows it.
void SayChannelOverPicture(Program& p);

}  // namespace lumora

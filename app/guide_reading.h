// The programme guide in the player: read off the user-interface thread once the window is on
// the screen, only when the list names a guide, and shown in the channel labels' tool tips, the
// player's status line and what the desktop's media controls say. Nothing of it is written; it
// goes with the program.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/programme_guide.h"

namespace lumora {

struct Program;

// A guide read, with the copy of the list it was read for (the reading thread never touches the
// program's own, and the guide answers from that copy).
struct LoadedGuide {
    Catalogue catalogue;
    ProgrammeGuide guide;
};

struct GuideState {
    std::vector<std::string> addresses;  // the list's guides; none: nothing is ever read
    std::shared_ptr<const LoadedGuide> loaded;
    bool reading = false;
    int list = 0;  // counts the lists taken: a guide read for an earlier one is dropped
    std::vector<std::string> failuresSaid;  // each failing guide is said once
};

// "19:00" in local time.
std::string ClockTime(std::int64_t unixSeconds);
// The tool tip of a channel label: "正在播出 新闻联播 19:00–19:31" and "下一个 焦点访谈 19:38",
// one a line; empty when the guide does not know the row or has nothing around `now`.
std::string ProgrammeToolTip(const ProgrammeGuide& guide, int row, std::int64_t now);
// The title of the programme on the row at `now`, or nothing.
std::optional<std::string> ProgrammeOn(const Program& p, int row);

// After the window is shown: begins reading the list's guides, if it names any.
void StartGuideReading(Program& p);
// The program took another list: its guide goes, and the new list's guides are read.
void GuideListChanged(Program& p);
// Says again everything the guide shows (a guide came, the minute moved on, a channel opened).
void ShowGuide(Program& p);

}  // namespace lumora

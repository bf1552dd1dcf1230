// `lumora-catalogue check`: what the player would do with a catalogue file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"
#include "tools/lumora-catalogue/command.h"

namespace lumora::tool {

inline constexpr int kExitStarts = 0;  // the player would start
inline constexpr int kExitEnds = 1;    // the player would end (missing or fatal catalogue)

// Something in a loaded catalogue that the player accepts but its author
// probably did not mean.
struct Warning {
    int row = -1;  // catalogue row, -1 when the warning is about a category
    int line = 0;  // physical line of that row, 0 when none
    std::string message;
};

// `siteBase`: the file URL of the folder that "@SITE@" stands for; empty when there is none.
// `listFile`: the list's own file, beside the program's folder; a row that names it, or the
// program's files outside its site, is warned of.
std::vector<Warning> FindWarnings(const Catalogue& catalogue, const RowTrace& trace,
                                  std::string_view siteBase = {}, const std::filesystem::path& listFile = {});

extern const Command kCheckCommand;

}  // namespace lumora::tool

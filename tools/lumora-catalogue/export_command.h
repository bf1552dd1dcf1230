// `lumora-catalogue export-m3u`: the catalogue as an M3U playlist for other players.
#pragma once

#include <string>

#include "catalogue/catalogue.h"
#include "tools/lumora-catalogue/command.h"

namespace lumora::tool {

struct ExportCounts {
    int channels = 0;  // written
    int lines = 0;     // entries written: one for each line (source) of a channel
    int pages = 0;     // kind "F" rows, left out: other players cannot show a web page
    int other = 0;  // rows with another kind or no title, left out: the player shows or plays nothing of them
};

// UTF-8 M3U of the channels the player shows in categories 0 to 12, in row
// order, each with its category's caption as group-title; a channel with
// several lines as one entry per line, all with its title.
std::string ExportM3u(const Catalogue& catalogue, ExportCounts& counts);

extern const Command kExportM3uCommand;

}  // namespace lumora::tool

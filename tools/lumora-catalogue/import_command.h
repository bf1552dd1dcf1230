// `lumora-catalogue import-m3u`: a catalogue from M3U playlists.
#pragma once

#include "tools/lumora-catalogue/command.h"

namespace lumora::tool {

extern const Command kImportM3uCommand;

}  // namespace lumora::tool

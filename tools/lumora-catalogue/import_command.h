// `lumora-catalogue import-m3u`: a catalogue from M3U playlists.
#pragma once

#include <span>
#include <string_view>

namespace lumora::tool {

int RunImportM3u(std::span<const std::string_view> args);

}  // namespace lumora::tool

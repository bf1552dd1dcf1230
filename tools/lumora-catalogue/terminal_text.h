// Text from playlists and lists on its way to a terminal. A terminal acts on
// some characters instead of showing them: escape sequences move the cursor,
// clear the screen or retitle the window, and the bidirectional controls
// reverse the text that follows, so a title could hide or forge a warning.
#pragma once

#include <string>
#include <string_view>

namespace lumora::tool {

// C0 controls (line breaks and tabs included), DEL, C1 controls
// (U+0080 to U+009F), the line and paragraph separators, and the
// bidirectional marks, embeddings, overrides and isolates (U+061C, U+200E,
// U+200F, U+202A to U+202E, U+2066 to U+2069).
bool IsTerminalControl(char32_t c);

// `utf8` with each such character written as "\xNN" (below U+0080) or
// "\uNNNN", and each byte of malformed UTF-8 as "\xNN". Every message the tools
// print goes through it, for whatever part of it came from a file.
std::string Shown(std::string_view utf8);

}  // namespace lumora::tool

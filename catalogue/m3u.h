// Reading M3U / M3U8 channel playlists, as people have them: UTF-8 with or
// without a byte-order mark, lines ended by LF, CR LF or CR, an optional
// "#EXTM3U" header with attributes, "#EXTINF" lines with attributes and a
// title, "#EXTGRP" and "#EXTVLCOPT" lines, and one address per entry.
//
// The reader accepts any bytes: what it cannot use it passes over and notes,
// and malformed UTF-8 is read as U+FFFD. It knows nothing of catalogues.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumora {

struct PlaylistAttribute {
    std::string name;  // lower case
    std::string value;
};

struct PlaylistEntry {
    int line = 0;          // the entry's #EXTINF line, or its address line when it has none
    int addressLine = 0;   // the address line
    bool hasInfo = false;  // an #EXTINF came before the address
    std::string title;     // the #EXTINF text after the attributes' comma, trimmed
    std::vector<PlaylistAttribute> attributes;  // of the #EXTINF, in order
    std::string group;                          // from #EXTGRP
    std::string userAgent, referrer;            // from #EXTVLCOPT:http-user-agent / http-referrer
    std::string address;                        // the address line, trimmed, as written

    // The value of the first attribute named `name` (lower case); empty when absent.
    std::string_view Attribute(std::string_view name) const;
};

struct PlaylistNote {
    int line = 0;
    std::string message;
};

struct Playlist {
    bool byteOrderMark = false;
    bool header = false;                              // an #EXTM3U line was seen
    std::vector<PlaylistAttribute> headerAttributes;  // of #EXTM3U
    std::vector<PlaylistEntry> entries;
    std::vector<PlaylistNote> notes;  // what was passed over, and why
    int malformedBytes = 0;           // bytes of malformed UTF-8, read as U+FFFD
};

Playlist ReadPlaylist(std::string_view bytes);

// Attributes of the form name="value", name='value' or name=value, separated by
// blanks, from the start of `text`; stops at a comma outside quotes and sets
// `rest` to what follows it (npos when there is none).
std::vector<PlaylistAttribute> ReadAttributes(std::string_view text, size_t& rest);

}  // namespace lumora

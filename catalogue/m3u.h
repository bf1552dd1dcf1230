// Reading M3U / M3U8 channel playlists, as people have them: UTF-8 with or
// without a byte-order mark, lines ended by LF, CR LF or CR, an optional
// "#EXTM3U" header with attributes, "#EXTINF" lines with attributes and a
// title, "#EXTGRP" and "#EXTVLCOPT" lines, and one address per entry.
//
// And the TXT lists common among Chinese users: "分组名,#genre#" starts a
// group, "名称,地址" is a channel, several addresses joined by "#" are its
// sources (an entry each, with the same title), and an address may end in
// "$标签", a label that is no part of it. A file is read as TXT when no line
// starts with "#EXTM3U" or "#EXTINF" and some line is a group or a channel line
// of that form (see LooksLikeTxt).
//
// The reader accepts any bytes: what it cannot use it passes over and notes,
// and malformed UTF-8 is read as U+FFFD. A playlist in another encoding is read
// through a line decoder (see ReadPlaylist). It knows nothing of catalogues.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/stream_address.h"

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
    std::string userAgent, referrer;            // from #EXTVLCOPT:http-user-agent / http-referrer, #EXTHTTP
    std::vector<HeaderField> fields;            // the other header fields of #EXTHTTP, in order
    // The address line, trimmed. When the line is not UTF-8, its bytes beyond
    // ASCII are percent-encoded from the file's own bytes, so no path or query
    // is changed by decoding it; only a host name is decoded, as it is a name.
    std::string address;

    // The value of the first attribute named `name` (lower case); empty when absent.
    std::string_view Attribute(std::string_view name) const;
};

struct PlaylistNote {
    int line = 0;
    std::string message;
};

struct PlaylistSink;

struct Playlist {
    bool byteOrderMark = false;
    bool header = false;                              // an #EXTM3U line was seen
    bool info = false;                                // an #EXTINF line was seen
    bool binary = false;                              // the bytes are not text (NUL and the like)
    bool txt = false;                                 // read as a TXT list ("名称,地址" lines)
    std::vector<PlaylistAttribute> headerAttributes;  // of #EXTM3U
    std::vector<PlaylistEntry> entries;
    std::vector<PlaylistNote> notes;     // what was passed over, and why
    int malformedBytes = 0;              // bytes of malformed UTF-8, read as U+FFFD
    const PlaylistSink* sink = nullptr;  // while ReadPlaylist runs: where entries and notes go
};

// Decodes one line of a playlist's bytes to UTF-8.
using LineDecoder = std::function<std::string(std::string_view)>;

// Takes the entries and notes as they are read, so a large playlist need not
// be held whole; when `entry` is empty they go into the Playlist instead.
struct PlaylistSink {
    std::function<void(PlaylistEntry&&)> entry;
    std::function<void(PlaylistNote&&)> note;
    // The #EXTM3U line's attributes so far, each time one is read (before the entries after it).
    std::function<void(const std::vector<PlaylistAttribute>&)> header;
};

// Reads `bytes`: UTF-8 (a byte-order mark is passed over) when `decode` is
// empty, else each line through `decode`. Lines end at LF, CR LF or CR.
Playlist ReadPlaylist(std::string_view bytes, const LineDecoder& decode = {}, const PlaylistSink& sink = {});

// Whether `bytes` (UTF-8, or an encoding whose bytes below 0x40 are always
// ASCII: GBK, GB18030, Big5, Shift JIS) are a TXT list: no line starts with
// "#EXTM3U" or "#EXTINF", and some line is "名称,#genre#" or "名称,地址" with an
// address that has a scheme ("http://..."). Anything else is read as M3U.
bool LooksLikeTxt(std::string_view bytes);

// Whether a playlist line (trimmed, not a directive) can be an address: a URL
// with a scheme ("http://", "file:/"), or a path ("/x", "./x", "C:\x", "a/b",
// "a.m3u8"). Anything else ("====news====", a title alone) is not.
bool LooksLikeAddress(std::string_view line);

// Attributes of the form name="value", name='value' or name=value, separated by
// blanks, from the start of `text`; stops at a comma outside quotes and sets
// `rest` to what follows it (npos when there is none).
std::vector<PlaylistAttribute> ReadAttributes(std::string_view text, size_t& rest);

}  // namespace lumora

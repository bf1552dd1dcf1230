// Reading a playlist's bytes whatever their encoding, and fetching a playlist
// by its address.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/m3u.h"

namespace lumora {

// Reads `bytes` as a playlist. The encoding: `forced` when not empty; else a
// byte-order mark (UTF-8, UTF-16 LE or BE); else UTF-8 when the bytes are
// valid UTF-8; else the guess of the character set detector. Sets `encoding`
// to the name of the encoding used. Returns nothing, with `error` set, when
// the encoding is unknown to the C library.
std::optional<Playlist> ReadPlaylistText(std::string_view bytes, const std::string& forced,
                                         std::string& encoding, std::string& error,
                                         const PlaylistSink& sink = {});

// Whether the C library can decode `encoding`.
bool KnownEncoding(const std::string& encoding);

inline constexpr long kMaxPlaylistBytes = 64L * 1024 * 1024;

struct Fetched {
    std::string bytes;
    std::string url;    // where it came from in the end, after redirects
    std::string error;  // not empty: why there is nothing ("HTTP 404", "host not found", ...)
};

// Told the bytes received so far, about once a second and on each piece that comes; false ends
// the transfer, with the error "cancelled".
using FetchWatch = std::function<bool(long long bytes)>;

// GETs an http or https playlist: redirects followed (at most 5, to http or
// https only), compressed answers accepted, at most kMaxPlaylistBytes, within
// `timeoutSeconds`.
Fetched FetchPlaylist(const std::string& url, long timeoutSeconds = 30, const FetchWatch& watch = {});

bool IsPlaylistUrl(std::string_view argument);

}  // namespace lumora

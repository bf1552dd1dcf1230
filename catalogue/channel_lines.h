// A channel often has several sources: the same programme from other servers, to be tried in
// turn when one fails. A kind "M" row's address field holds them all, in order, joined by "^":
//
//     http://a.example/1/index.m3u8^http://b.example/live.m3u8|Referer=https://b.example/
//
// Each of these lines is a stream address of its own, with its own header suffix
// (stream_address.h). A field without "^" is one line, the whole field, so a row written before
// channels had lines reads as it always did.
//
// Why "^": it may not stand unencoded in a URL (RFC 3986), so percent-encoding it as %5E names
// the same resource, and header values are percent-decoded, so %5E in one reads back as "^".
// JoinStreamAddress writes it so in the URL and in every value; a field written by the tools
// therefore holds a "^" only between lines. It is no delimiter of URLs, of the header suffix
// ("|", "&", "="), of the catalogue (";;") or of the playlists' own lists ("#", "$", ","), and
// is ASCII, so code page 936 holds it and a hand-written list can type it. A hand-written
// address that holds a "^" of its own must write it as %5E.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumora {

inline constexpr char kChannelLineSeparator = '^';

// The most lines one channel has: the player tries no more than these, the importer adds no more,
// and the checker warns about the rest. Real lists give a channel up to about twenty sources;
// a row of thousands is a list written to make the player spin.
inline constexpr size_t kMaxChannelLines = 64;

// The lines of an address field, in order, cut at every "^". Always at least one; a line may
// be empty ("a^^b", a "^" at an edge), which no address rule lets through.
std::vector<std::string_view> SplitChannelLines(std::string_view address);

// The first line: what plays when the channel is opened.
std::string_view FirstChannelLine(std::string_view address);

// How many lines SplitChannelLines gives.
size_t CountChannelLines(std::string_view address);

// The address field for `lines`: joined by "^", each "^" inside a line written as %5E (which
// names the same resource and decodes to the same header value), so the field splits back into
// exactly these lines. No lines give an empty field.
std::string JoinChannelLines(std::span<const std::string> lines);

}  // namespace lumora

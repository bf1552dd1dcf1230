// The address field of a kind "M" row may carry the HTTP header fields that a
// stream needs, after a "|":
//
//     https://host/live.m3u8|User-Agent=Mozilla/5.0 (X11)&Referer=https://host/
//
// The URL ends at the first "|" that is followed by nothing but "Name=Value"
// pairs joined by "&" (names of letters, digits, "-" and "_"); a "|" followed by
// anything else belongs to the URL. Names are matched without regard to case:
// "User-Agent" and "Referer" (or "Referrer") are understood, others are
// ignored. Values are percent-decoded (%XX). This keeps the catalogue's five
// fields as they are: the header fields travel inside the address.
#pragma once

#include <string>
#include <string_view>

namespace lumora {

struct StreamAddress {
    std::string url;        // what the player opens
    std::string userAgent;  // empty: the player's own
    std::string referrer;   // empty: none
};

StreamAddress SplitStreamAddress(std::string_view address);

// The address field for `stream`: the URL ("|" in it written as %7C) and, when
// a header is set, the suffix. Values are percent-encoded where they hold "%",
// "&", "|", ";", "=", control characters or anything beyond ASCII, so the
// suffix never holds the catalogue's separator ";;" and always reads back the same.
std::string JoinStreamAddress(const StreamAddress& stream);

// Replaces each %XX (hexadecimal) by its byte; a "%" that starts no such pair stays.
std::string PercentDecode(std::string_view text);

}  // namespace lumora

// The address field of a kind "M" row may carry the HTTP header fields that a
// stream needs, after a "|":
//
//     https://host/live.m3u8|User-Agent=Mozilla/5.0 (X11)&Referer=https://host/&Origin=https://host
//
// The URL ends at the first "|" that is followed by nothing but "Name=Value"
// pairs joined by "&" whose names are header field names: letters, digits and
// "-", with at least one "-" or one of a few one-word names (Origin, Cookie,
// Referer, ...). A "|" followed by anything else belongs to the URL, so
// "?a=1|b=2" stays whole. Names are matched without regard to case. Values are
// percent-decoded (%XX). This keeps the catalogue's five fields as they are:
// the header fields travel inside the address.
//
// A channel list comes from anywhere, and must not be able to write lines of
// its own into a request: a field whose decoded value holds a line break or any
// other control character is dropped (and named in `refused`), and the rest of
// the address is used. So is a field that would change how the request is
// framed or forwarded (see IsRefusedHeaderFieldName): a list must not be able
// to split one request into two, or speak to a proxy or another host.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumora {

struct HeaderField {
    std::string name;  // as written
    std::string value;
    bool operator==(const HeaderField&) const = default;
};

struct StreamAddress {
    std::string url;                   // what the player opens
    std::string userAgent;             // empty: the player's own
    std::string referrer;              // empty: none
    std::vector<HeaderField> fields;   // every other header field, in order
    std::vector<std::string> refused;  // names of the fields dropped: a refused name or a control character
};

StreamAddress SplitStreamAddress(std::string_view address);

// The address field for `stream`: the URL ("|" in it written as %7C, "^" as
// %5E) and, when a header is set, the suffix (User-Agent, Referer, then the
// other fields). Values are percent-encoded where they hold "%", "&", "|", ";",
// "=", "^", control characters or anything beyond ASCII, so the suffix never
// holds the catalogue's separator ";;" nor the channel lines' "^"
// (channel_lines.h), and always reads back the same.
std::string JoinStreamAddress(const StreamAddress& stream);

// Whether `name` may name a header field of the suffix (see above) and be sent.
bool IsHeaderFieldName(std::string_view name);

// The framing and hop-by-hop fields, which no list may set: Content-Length,
// Transfer-Encoding, Connection, Keep-Alive, TE, Upgrade, Host and every
// Proxy-* field, in any case. A suffix holding one is still read as a suffix;
// the field is dropped and named in `refused`.
bool IsRefusedHeaderFieldName(std::string_view name);

// Whether `value` may be sent as a header value: no control character.
bool IsSafeHeaderValue(std::string_view value);

// The fields of `stream` other than User-Agent and Referer as "Name: value"
// lines, as a player's list of extra header fields takes them; a field that
// IsHeaderFieldName or IsSafeHeaderValue refuses is left out.
std::vector<std::string> ExtraHeaderLines(const StreamAddress& stream);

// Replaces each %XX (hexadecimal) by its byte; a "%" that starts no such pair stays.
std::string PercentDecode(std::string_view text);

}  // namespace lumora

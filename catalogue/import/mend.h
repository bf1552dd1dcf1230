// Making playlist texts fit to be catalogue fields. Each function says what it
// changed, in words fit for the import report, or why the text cannot be used.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/writer.h"

namespace lumora {

struct Mended {
    std::string text;
    std::vector<std::string> changes;  // empty when the text was used as it is
    std::string refusal;               // not empty: the text cannot be used
};

// A title or free text:
//  - control characters (line breaks and tabs included) become blanks;
//  - a Latin letter with a mark that code page 936 cannot hold loses the mark
//    ("é" to "e"), a few typographic signs become their ASCII look-alikes, and any
//    other character it cannot hold is left out;
//  - when the text holds ";;" or ends with ";", every ";" becomes the
//    full-width "；", so the separator cannot arise.
// A text that ends up empty or blank is refused when `required`.
Mended MendText(std::string_view utf8, bool required, Cp936Encoder& encoder);

// The URL of an address. A URL with a scheme ("name:") gets its characters
// beyond ASCII, and each ";" when it holds ";;" or ends with ";",
// percent-encoded as UTF-8, which names the same resource; its host name beyond
// ASCII is written as IDNA ("xn--..."), and refused when it cannot be, or would
// come out holding anything but letters, digits, hyphens and dots. A path without a
// scheme cannot be encoded so and is refused instead, as is a URL holding
// control characters or nothing at all.
Mended MendUrl(std::string_view url, Cp936Encoder& encoder);

// Drops the markers that channel lists append to titles: a trailing "[...]"
// (such as "[Not 24/7]") and a trailing picture height such as "(1080p)",
// repeatedly.
std::string StripTitleTags(std::string_view title);

// What two titles of one channel have in common, for telling that entries of a
// playlist are sources of the same channel: the title with full-width letters,
// digits and signs as their ASCII forms, Latin letters in lower case, trailing
// tags dropped (any "[...]", a "(...)" of picture quality: "(1080p)", "(576i)",
// "(HD)", "(4K)", "(高清)", ..., and one naming a province: "(湖南)"), and
// without blanks, "-" and "_", so
// "CCTV-1", "CCTV1" and "ＣＣＴＶ 1 (1080p)" have one key and "CCTV-10" another.
std::string ChannelKey(std::string_view title);

// A title from an address that has none: its last path segment without its
// extension, percent-decoded, or else its host.
std::string TitleFromUrl(std::string_view url);

// The ASCII stand-in for `c` when it has one ("é" to "e", "’" to "'").
std::optional<std::string_view> AsciiLookAlike(char32_t c);

}  // namespace lumora

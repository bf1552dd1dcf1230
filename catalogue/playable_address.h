// Which stream addresses may be played at all: the one rule that the player, the prober, the
// list checker and the importer share, so none of them can let through what another refuses.
//
// A channel list is outside input. libmpv and FFmpeg understand addresses that reach far beyond
// a stream: fd:// and "-" read our own inputs, av:// and lavf:// open filters (which can write
// files) and raw sockets, edl:// and archive:// open other files. So only network streams and
// local files pass, written as a URL with one of the schemes below; no byte of the address may
// be a control character (FFmpeg writes an rtsp:// address into its request line as it is, so a
// line break would start a request line of the list's choosing); and a file:// address must name
// a regular file (a folder is opened as a playlist of the whole tree below it, and /dev, /proc
// and /sys hold our own inputs and the machine's devices).
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "catalogue/site_address.h"

namespace lumora {

enum class AddressVerdict {
    Playable,
    NoScheme,          // not a URL: a bare path, "-", empty
    SchemeNotAllowed,  // a scheme that is not a network stream or a local file
    ControlCharacter,  // a byte below 0x20, or 0x7F
    NotRegularFile,    // file:// with a host, or to a folder, device, pipe, nothing, or in /proc, /sys, /dev
};

// `url` is the address without its header suffix (SplitStreamAddress(...).url).
AddressVerdict CheckPlayableAddress(std::string_view url);

inline bool IsPlayableAddress(std::string_view url) {
    return CheckPlayableAddress(url) == AddressVerdict::Playable;
}

// The verdict on a catalogue row's whole address field as the player sees it: "@SITE@" at its
// start stands for `siteBase` (the file URL of the site folder), then the header suffix is set
// apart. With `siteBase` empty (not known, as when importing), such an address is judged on what
// can be judged without the folder: no control character; the player judges the file itself.
AddressVerdict CheckRowAddress(std::string_view address, std::string_view siteBase);

// The file a "file:///" URL names, as the player opens it: percent-decoded, links followed. None
// for another scheme or a file that is not there.
std::optional<std::filesystem::path> LocalFileOf(std::string_view url);

// Whether a local address names files of Lumora's own: the list it stands in (`list`), or the
// program's folder (the one that holds `siteFolder`) outside the site. A list that names itself
// makes the player read it again as a playlist; one that names the program's files reads them.
bool NamesOwnFiles(std::string_view url, const std::filesystem::path& list,
                   const std::filesystem::path& siteFolder);

// Whether the browser shows a page row's address (`@SITE@` resolved with `siteBase`, the file URL of
// the site folder): http or https with a host, a bare host name (taken as http), or a file inside
// the site folder. Anything else (another scheme, a file elsewhere, a device) it refuses, and the
// page shown stays.
bool IsShownPage(std::string_view address, std::string_view siteBase);

// A short English reason for the catalogue tools' messages ("scheme not allowed", ...).
std::string_view DescribeAddressVerdict(AddressVerdict verdict);

}  // namespace lumora

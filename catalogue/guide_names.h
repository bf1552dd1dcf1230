// How a channel of the list and a channel of the guide are found to be one, by name. Chinese
// guides number their channels, so a list's tvg-id rarely names one; the names are folded alike
// on both sides and must then be equal, never only share a beginning:
//
// - full-width letters, digits and signs as their ASCII forms, Latin letters in lower case, a
//   few traditional characters of channel names as their simplified forms;
// - blanks, "-", "_" and "·" left out; a trailing tag of picture quality or source ("HD", "高清",
//   "超清", "1080p", "[Not 24/7]", "(湖南)") left out;
// - CCTV and a number: the channel is "cctv", the number and a "+", "K" or "P" right after it
//   ("PLUS" is "+"), Latin letters right after it ("CCTV4EUO"), and 美洲 or 欧洲 where the name
//   says so (also as "America", "Europe", "AME", "EUO"); the Chinese name after the number does
//   not count ("CCTV-1 综合", "CCTV1", "CCTV 1" and "CCTV-1综合" are one; "CCTV-4 中文国际" is
//   CCTV4 and not CCTV4欧洲); a "4K" later in the name is a channel of its own ("CCTV-16 4K");
// - a brand prefix ("CCTV" before something that is not a number, "NewTV", "iHOT", "SiTV",
//   "TVB") may be dropped on one side when the other has the rest exactly ("CCTV-风云足球" and
//   "风云足球", "SiTV法治天地" and "法治天地").
#pragma once

#include <string>
#include <string_view>

namespace lumora {

struct ChannelNameKey {
    std::string key;        // the folded name; empty when nothing is left
    std::string unbranded;  // the same without its brand prefix; empty when it has none
};

ChannelNameKey FoldChannelName(std::string_view utf8);

}  // namespace lumora

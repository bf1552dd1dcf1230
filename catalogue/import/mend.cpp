/*
 * Makes imported titles and stream addresses fit the catalogue. MendText keeps what the
 * Cp936Encoder can hold, turns control characters into blanks, and swaps other characters for
 * ASCII look-alikes or drops them. MendUrl refuses an address or rewrites it, writing a host
 * beyond ASCII as IDNA and percent-encoding the rest. Both return a Mended whose changes list what
 * was altered and whose refusal, when set, says why the value cannot be used. StripTitleTags,
 * ChannelKey and TitleFromUrl derive names: a title without its trailing quality tags, the folded
 * key that matches entries of one channel, and a title taken from an address's path.
 */
#include "catalogue/import/mend.h"

#include <idn2.h>

#include <algorithm>
#include <cctype>
#include <iterator>

#include "catalogue/stream_address.h"
#include "catalogue/utf8.h"

namespace lumora {
namespace {

constexpr std::string_view kFullWidthSemicolon = "\xEF\xBC\x9B";  // ；

// Covers the C0 controls, DEL, the C1 range and the Unicode line and paragraph separators.
// MendText turns each into a blank; in MendUrl any one of them refuses the address.
bool IsControl(char32_t c) {
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029;
}

// True for a doubled ";" anywhere or for a ";" at the very end.
bool BreaksSeparator(std::string_view text) {
    return text.find(";;") != std::string_view::npos || text.ends_with(';');
}

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// "a", "b" and "c"
std::string JoinList(const std::vector<std::string>& items) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += i + 1 == items.size() ? " and " : ", ";
        out += items[i];
    }
    return out;
}

// Keeps the first-seen order, so the report names each distinct replacement or dropped character
// once.
void AddOnce(std::vector<std::string>& list, std::string item) {
    for (const std::string& known : list) {
        if (known == item) return;
    }
    list.push_back(std::move(item));
}

bool HasScheme(std::string_view url) {
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon < 2) return false;  // "C:" is a drive, not a scheme
    if (!std::isalpha(static_cast<unsigned char>(url[0]))) return false;
    for (size_t i = 1; i < colon; ++i) {
        const char c = url[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

// Encodes every byte it is given, ASCII ones too, with upper-case hex: ";" becomes "%3B", and a
// three-byte UTF-8 character becomes three %XX groups.
void AppendPercentEncoded(std::string& out, std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out.push_back('%');
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 0x0F]);
    }
}

// Letters, digits, hyphens and dots only: what a host name written as IDNA may hold.
bool IsHostName(std::string_view host) {
    // An empty string fails, so a refused conversion, which ToIdna returns as empty, never passes
    // as a host name.
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '.';
    });
}

// `host` as IDNA ("xn--..."); empty when libidn2 refuses it.
std::string ToIdna(const std::string& host, int flags) {
    // converted is released with idn2_free after every call. Any status other than IDN2_OK gives
    // an empty string.
    char* converted = nullptr;
    const int status = idn2_to_ascii_8z(host.c_str(), &converted, flags);
    std::string ascii = status == IDN2_OK && converted != nullptr ? converted : "";
    idn2_free(converted);
    return ascii;
}

// The host of a URL with an authority ("scheme://user@host:port/..."): where it
// starts and how long it is; length 0 when there is none.
std::pair<size_t, size_t> HostOf(std::string_view url) {
    const size_t slashes = url.find("://");
    if (slashes == std::string_view::npos) return {0, 0};
    size_t start = slashes + 3;
    const size_t end = std::min(url.find_first_of("/?#", start), url.size());
    if (const size_t at = url.rfind('@', end); at != std::string_view::npos && at >= start) start = at + 1;
    size_t stop = end;
    // The port is cut only when everything after the last colon is digits (or nothing). In "[::1]"
    // the text after the last colon is "1]", so nothing is cut.
    if (const size_t colon = url.rfind(':', end);
        colon != std::string_view::npos && colon >= start &&
        url.substr(colon + 1, end - colon - 1).find_first_not_of("0123456789") == std::string_view::npos) {
        stop = colon;
    }
    return {start, stop - start};
}

}  // namespace

// Walks the text code point by code point and sorts each into blank, kept, replaced or dropped.
// The notes are gathered into changes in that order, then the ";" guard and the emptiness check
// run on the result.
Mended MendText(std::string_view utf8, bool required, Cp936Encoder& encoder) {
    Mended result;
    bool controls = false;
    std::vector<std::string> replaced, dropped;
    std::string text;
    text.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();) {
        const size_t from = at;
        const char32_t c = NextCodePoint(utf8, at);
        // The code point counts as malformed only when it is kReplacementCharacter and took a
        // single byte. Such a byte is never copied or looked up, and is listed among the dropped
        // characters.
        const bool malformed = c == kReplacementCharacter && at - from == 1;
        if (IsControl(c)) {
            controls = true;
            text.push_back(' ');
        } else if (!malformed && encoder.CanHold(c)) {
            text.append(utf8.substr(from, at - from));
        } else if (auto ascii = malformed ? std::nullopt : AsciiLookAlike(c)) {
            text.append(*ascii);
            AddOnce(replaced, Quoted(utf8.substr(from, at - from)) + " by " + Quoted(*ascii));
        } else {
            std::string shown;
            AppendUtf8(shown, c);
            AddOnce(dropped, Quoted(shown));
        }
    }
    if (controls) result.changes.push_back("line breaks or control characters became blanks");
    if (!replaced.empty()) result.changes.push_back("replaced " + JoinList(replaced));
    if (!dropped.empty()) {
        result.changes.push_back("left out " + JoinList(dropped) + ", which code page 936 cannot hold");
    }

    std::string safeText = std::move(text);
    // All ";" are replaced, not only the doubled or final ones: "a;b;" becomes "a；b；".
    if (BreaksSeparator(safeText)) {
        std::string safe;
        for (char c : safeText) {
            if (c == ';') {
                safe += kFullWidthSemicolon;
            } else {
                safe.push_back(c);
            }
        }
        safeText = std::move(safe);
        result.changes.push_back("every \";\" became \"；\", so the text holds no separator \";;\"");
    }
    result.text = std::move(safeText);
    // Empty or all-blank text is refused only when `required` is set. The text is still returned
    // alongside the refusal.
    if (required && result.text.find_first_not_of(' ') == std::string::npos) {
        result.refusal = "nothing is left of the text but blanks";
    }
    return result;
}

// Empty addresses and addresses with control characters are refused at once. An address without a
// scheme is accepted or refused as written. An address with a scheme is rewritten only when it
// holds bytes beyond ASCII or breaks the ";" separator rule.
Mended MendUrl(std::string_view url, Cp936Encoder& encoder) {
    Mended result;
    if (url.empty()) {
        result.refusal = "the address is empty";
        return result;
    }
    bool beyondAscii = false;
    for (size_t at = 0; at < url.size();) {
        const size_t from = at;
        const char32_t c = NextCodePoint(url, at);
        if (IsControl(c)) {
            result.refusal = "the address holds control characters";
            return result;
        }
        // A multi-byte code point, or a single byte at or above 0x80, marks the address as needing
        // encoding.
        if (at - from > 1 || c >= 0x80) beyondAscii = true;
    }
    const bool scheme = HasScheme(url);
    const bool separator = BreaksSeparator(url);
    // Without a scheme nothing can be percent-encoded. A separator problem, or a character
    // FindFieldFault reports as Unheld, refuses the address; anything else passes unchanged.
    if (!scheme) {
        if (separator) {
            result.refusal = "the address holds \";;\" or ends with \";\", and has no scheme to encode it in";
            return result;
        }
        if (FindFieldFault(url, false, encoder) == FieldFault::Unheld) {
            result.refusal = "the address holds characters that code page 936 cannot hold";
            return result;
        }
        result.text = url;
        return result;
    }
    if (!beyondAscii && !separator) {
        result.text = url;
        return result;
    }
    // A host name beyond ASCII is written as IDNA ("xn--..."): percent-encoded, it names no host.
    std::string withHost;
    // withHost is declared outside this block because url is pointed at it below and is still read
    // by the encoding loop.
    if (const auto [hostStart, hostLength] = HostOf(url); hostLength > 0) {
        const std::string host(url.substr(hostStart, hostLength));
        const bool wide = std::any_of(host.begin(), host.end(),
                                      [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        if (wide) {
            // Without the STD3 rules a full-width "／", "＃", "＠" or "：" comes out as the delimiter
            // it looks like, and the address names another host. The libidn2 of Debian 12 (2.3.3)
            // drops, instead of refusing, what those rules disallow, which changes the host too; so
            // the host is taken only when both ways give the same letters, digits, hyphens and dots.
            const std::string ascii = ToIdna(host, IDN2_NONTRANSITIONAL | IDN2_USE_STD3_ASCII_RULES);
            if (!IsHostName(ascii) || ascii != ToIdna(host, IDN2_NONTRANSITIONAL)) {
                result.refusal =
                    "the host name \"" + host + "\" cannot be written as an ASCII host name (IDNA)";
                return result;
            }
            withHost = std::string(url.substr(0, hostStart)) + ascii +
                       std::string(url.substr(hostStart + hostLength));
            result.changes.push_back("the host name became \"" + ascii + "\" (IDNA)");
            url = withHost;
            // After the host is converted, the rest of the address decides again whether encoding
            // is needed. An address whose only non-ASCII part was the host returns with just the
            // host change.
            beyondAscii = std::any_of(url.begin(), url.end(),
                                      [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        }
        if (!beyondAscii && !separator) {
            result.text = url;
            return result;
        }
    }
    for (size_t at = 0; at < url.size();) {
        const size_t from = at;
        NextCodePoint(url, at);
        const std::string_view bytes = url.substr(from, at - from);
        if (bytes.size() > 1 || static_cast<unsigned char>(bytes[0]) >= 0x80 ||
            (separator && bytes[0] == ';')) {
            AppendPercentEncoded(result.text, bytes);
        } else {
            result.text += bytes;
        }
    }
    if (beyondAscii) result.changes.push_back("characters beyond ASCII in the address were percent-encoded");
    if (separator) result.changes.push_back("\";\" in the address became %3B");
    return result;
}

std::string StripTitleTags(std::string_view title) {
    // Repeatedly trims trailing blanks and removes one trailing "[...]" or picture-height tag.
    // "News [HD] (1080p)" loses "(1080p)", then "[HD]", and gives "News".
    for (;;) {
        while (!title.empty() && title.back() == ' ') title.remove_suffix(1);
        if (title.ends_with(']')) {
            const size_t open = title.rfind('[');
            // An opening bracket at index 0 would leave no title, so the tag is kept and stripping
            // stops.
            if (open == std::string_view::npos || open == 0) break;
            title = title.substr(0, open);
            continue;
        }
        // "(1080p)", "(576i)"
        if (title.size() > 4 && title.ends_with(')') &&
            (title[title.size() - 2] == 'p' || title[title.size() - 2] == 'i')) {
            const size_t open = title.rfind('(');
            if (open == std::string_view::npos || open == 0) break;
            // The digits lie between "(" and the closing "p)" or "i)", and at most four are
            // accepted. "(576i)" gives "576"; "(backup)" ends in "p)" but is not digits, so it
            // stops the stripping.
            const std::string_view digits = title.substr(open + 1, title.size() - open - 3);
            const bool height = !digits.empty() && digits.size() <= 4 &&
                                digits.find_first_not_of("0123456789") == std::string_view::npos;
            if (!height) break;
            title = title.substr(0, open);
            continue;
        }
        break;
    }
    return std::string(title);
}

namespace {

// The text inside a trailing "(...)" that tells a picture's quality, not which channel it is.
bool IsQualityTag(std::string_view tag) {
    // A picture height such as "720p" or "1080i", a quality word, or a region name. Tags arrive
    // from ChannelKey already folded, so "HD" is compared as "hd".
    if (tag.size() >= 2 && tag.size() <= 5 && (tag.back() == 'p' || tag.back() == 'i') &&
        tag.substr(0, tag.size() - 1).find_first_not_of("0123456789") == std::string_view::npos)
        return true;
    constexpr std::string_view kTags[] = {"hd",   "sd",   "fhd",  "uhd",  "4k",    "8k",
                                          "高清", "超清", "标清", "蓝光", "超高清"};
    if (std::find(std::begin(kTags), std::end(kTags), tag) != std::end(kTags)) return true;
    // Where a provincial source comes from: "金鹰卡通 (湖南)" is 金鹰卡通.
    constexpr std::string_view kRegions[] = {
        "北京", "天津", "上海", "重庆",   "河北", "山西", "辽宁", "吉林", "黑龙江", "江苏", "浙江", "安徽",
        "福建", "江西", "山东", "河南",   "湖北", "湖南", "广东", "海南", "四川",   "贵州", "云南", "陕西",
        "甘肃", "青海", "台湾", "内蒙古", "广西", "西藏", "宁夏", "新疆", "香港",   "澳门"};
    return std::find(std::begin(kRegions), std::end(kRegions), tag) != std::end(kRegions);
}

}  // namespace

// Folds a title to the key that merges entries of one channel. Full-width ASCII and 【】 become
// their ASCII forms, ASCII letters are lowered, and trailing tags are cut. Then blanks, tabs, "-"
// and "_" are removed. "CCTV-1 【高清】" and "cctv1 (1080p)" both give "cctv1".
std::string ChannelKey(std::string_view title) {
    std::string folded;
    for (size_t at = 0; at < title.size();) {
        char32_t c = NextCodePoint(title, at);
        // The range also holds the full-width parentheses, which therefore become "(" and ")" and
        // are stripped like ASCII ones.
        if (c >= 0xFF01 && c <= 0xFF5E) c -= 0xFEE0;  // full-width ASCII
        if (c == 0x3000) c = ' ';                     // ideographic space
        if (c == 0x3010) c = '[';                     // 【
        if (c == 0x3011) c = ']';                     // 】
        if (c < 0x80) c = static_cast<char32_t>(std::tolower(static_cast<int>(c)));
        AppendUtf8(folded, c);
    }
    std::string_view text = folded;
    for (;;) {
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
        const char close = text.empty() ? '\0' : text.back();
        if (close != ']' && close != ')') break;
        const size_t open = text.rfind(close == ']' ? '[' : '(');
        if (open == std::string_view::npos || open == 0) break;
        // A trailing "[...]" is always removed, but a trailing "(...)" only when it is a quality
        // or region tag. So "(backup)" stays part of the key, as does a bracket starting at index
        // 0.
        if (close == ')' && !IsQualityTag(text.substr(open + 1, text.size() - open - 2))) break;
        text = text.substr(0, open);
    }
    std::string key;
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '-' && c != '_') key.push_back(c);
    }
    return key;
}

std::string TitleFromUrl(std::string_view url) {
    std::string_view rest = url;
    if (const size_t scheme = rest.find("://"); scheme != std::string_view::npos)
        rest.remove_prefix(scheme + 3);
    rest = rest.substr(0, std::min(rest.find_first_of("?#"), rest.size()));
    while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    const std::string_view host = rest.substr(0, rest.find('/'));
    // Stream servers name the file after its role ("index.m3u8"); the folder above names the channel.
    constexpr std::string_view kRoleNames[] = {"index",  "playlist",  "master", "live",
                                               "stream", "chunklist", "mono"};
    while (rest.size() > host.size()) {
        const size_t slash = rest.rfind('/');
        std::string_view segment = rest.substr(slash + 1);
        // The extension is cut only after a dot past the first character, so ".ts" keeps its dot.
        if (const size_t dot = segment.rfind('.'); dot != std::string_view::npos && dot > 0) {
            segment = segment.substr(0, dot);
        }
        rest = rest.substr(0, slash);
        const bool role =
            std::find(std::begin(kRoleNames), std::end(kRoleNames), segment) != std::end(kRoleNames);
        if (!segment.empty() && (!role || rest.size() <= host.size())) return PercentDecode(segment);
    }
    return std::string(host);
}

}  // namespace lumora

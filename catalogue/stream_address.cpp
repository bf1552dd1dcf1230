#include "catalogue/stream_address.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <vector>

namespace lumora {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool IsNameCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
}

// A name the suffix may hold, refused or not: a refused field is still taken for a header field, so
// the address splits where its writer meant it to and only that field is dropped.
bool IsSuffixFieldName(std::string_view name) {
    return IsHeaderFieldName(name) || IsRefusedHeaderFieldName(name);
}

// Whether `text` from `at` starts with "Name=": the end of the name run must be a "=". Looks
// only as far as the run of name characters, which no "|" or "&" can be part of, so looking
// from every "|" and every "&" of an address reads each byte a bounded number of times.
bool StartsWithPair(std::string_view text, size_t at) {
    size_t end = at;
    while (end < text.size() && IsNameCharacter(text[end])) ++end;
    return end < text.size() && text[end] == '=' && IsSuffixFieldName(text.substr(at, end - at));
}

void AppendEncoded(std::string& out, std::string_view value, std::string_view reserved) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F || reserved.find(c) != std::string_view::npos) {
            out.push_back('%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0x0F]);
        } else {
            out.push_back(c);
        }
    }
}

}  // namespace

bool IsRefusedHeaderFieldName(std::string_view name) {
    if (name.size() > 6 && SameName(name.substr(0, 6), "Proxy-")) {
        return std::all_of(name.begin(), name.end(), IsNameCharacter) && name.back() != '-';
    }
    constexpr std::string_view kRefused[] = {
        "Content-Length", "Transfer-Encoding", "Connection", "Keep-Alive", "TE", "Upgrade", "Host"};
    return std::any_of(std::begin(kRefused), std::end(kRefused),
                       [&](std::string_view refused) { return SameName(name, refused); });
}

bool IsHeaderFieldName(std::string_view name) {
    if (name.empty() || IsRefusedHeaderFieldName(name)) return false;
    bool dash = false;
    for (char c : name) {
        if (c == '-') {
            dash = true;
        } else if (!std::isalnum(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    if (dash) return name.front() != '-' && name.back() != '-';
    // One-word names that streams are known to want; any other single word (as in
    // "?a=1|b=2") is more likely part of the URL.
    constexpr std::string_view kOneWord[] = {"Accept", "Authorization", "Cookie",  "DNT",
                                             "Origin", "Pragma",        "Referer", "Referrer"};
    for (std::string_view known : kOneWord) {
        if (SameName(name, known)) return true;
    }
    return false;
}

bool IsSafeHeaderValue(std::string_view value) {
    for (char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
}

std::vector<std::string> ExtraHeaderLines(const StreamAddress& stream) {
    std::vector<std::string> lines;
    for (const HeaderField& field : stream.fields) {
        if (IsHeaderFieldName(field.name) && IsSafeHeaderValue(field.value))
            lines.push_back(field.name + ": " + field.value);
    }
    return lines;
}

std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
            HexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

StreamAddress SplitStreamAddress(std::string_view address) {
    StreamAddress stream;
    // The suffix after a "|" is a header suffix when every "&"-separated pair of it starts with
    // "Name=". The pairs after its first are those after the "&"s that follow the "|", so one
    // pass finds the last "&" whose pair does not start so: only a "|" after it can begin a
    // suffix. Then the first such "|" whose own first pair starts so is where the URL ends. Each
    // step reads each byte a bounded number of times: a line of a million "|" stays linear.
    size_t lastBadPair = std::string_view::npos;
    for (size_t amp = address.find('&'); amp != std::string_view::npos; amp = address.find('&', amp + 1)) {
        if (!StartsWithPair(address, amp + 1)) lastBadPair = amp;
    }
    size_t bar = lastBadPair == std::string_view::npos ? address.find('|') : address.find('|', lastBadPair);
    while (bar != std::string_view::npos && !StartsWithPair(address, bar + 1))
        bar = address.find('|', bar + 1);
    if (bar == std::string_view::npos) {
        stream.url = address;
        return stream;
    }
    stream.url = address.substr(0, bar);
    const std::string_view suffix = address.substr(bar + 1);
    for (size_t at = 0; at <= suffix.size();) {
        const size_t end = std::min(suffix.find('&', at), suffix.size());
        const std::string_view pair = suffix.substr(at, end - at);
        at = end + 1;
        const size_t equals = pair.find('=');
        const std::string_view name = pair.substr(0, equals);
        std::string value = PercentDecode(pair.substr(equals + 1));
        if (IsRefusedHeaderFieldName(name) || !IsSafeHeaderValue(value)) {
            stream.refused.emplace_back(name);
        } else if (SameName(name, "User-Agent")) {
            stream.userAgent = std::move(value);
        } else if (SameName(name, "Referer") || SameName(name, "Referrer")) {
            stream.referrer = std::move(value);
        } else if (!value.empty()) {
            stream.fields.push_back({std::string(name), std::move(value)});
        }
    }
    return stream;
}

std::string JoinStreamAddress(const StreamAddress& stream) {
    std::string out;
    out.reserve(stream.url.size());
    for (char c : stream.url) {
        // "|" would start a header suffix, "^" another line of the channel (channel_lines.h).
        if (c == '|') {
            out += "%7C";
        } else if (c == '^') {
            out += "%5E";
        } else {
            out.push_back(c);
        }
    }
    const char* joiner = "|";
    if (!stream.userAgent.empty()) {
        out += joiner;
        out += "User-Agent=";
        AppendEncoded(out, stream.userAgent, "%&|;=^");
        joiner = "&";
    }
    if (!stream.referrer.empty()) {
        out += joiner;
        out += "Referer=";
        AppendEncoded(out, stream.referrer, "%&|;=^");
        joiner = "&";
    }
    for (const HeaderField& field : stream.fields) {
        if (field.value.empty() || !IsHeaderFieldName(field.name)) continue;
        out += joiner;
        out += field.name;
        out += '=';
        AppendEncoded(out, field.value, "%&|;=^");
        joiner = "&";
    }
    return out;
}

}  // namespace lumora

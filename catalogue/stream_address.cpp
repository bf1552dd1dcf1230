#include "catalogue/stream_address.h"

#include <cctype>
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

struct HeaderPair {
    std::string_view name, value;
};

// The pairs of `suffix`, or false when it is not a header suffix at all.
bool ReadPairs(std::string_view suffix, std::vector<HeaderPair>& pairs) {
    if (suffix.empty()) return false;
    size_t at = 0;
    while (at <= suffix.size()) {
        const size_t end = std::min(suffix.find('&', at), suffix.size());
        const std::string_view pair = suffix.substr(at, end - at);
        const size_t equals = pair.find('=');
        if (equals == std::string_view::npos) return false;
        const std::string_view name = pair.substr(0, equals);
        if (!IsHeaderFieldName(name)) return false;
        pairs.push_back({name, pair.substr(equals + 1)});
        at = end + 1;
    }
    return true;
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

bool IsHeaderFieldName(std::string_view name) {
    if (name.empty()) return false;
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
    for (const HeaderField& field : stream.fields) lines.push_back(field.name + ": " + field.value);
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
    for (size_t bar = address.find('|'); bar != std::string_view::npos; bar = address.find('|', bar + 1)) {
        std::vector<HeaderPair> pairs;
        if (!ReadPairs(address.substr(bar + 1), pairs)) continue;
        stream.url = address.substr(0, bar);
        for (const HeaderPair& pair : pairs) {
            std::string value = PercentDecode(pair.value);
            if (!IsSafeHeaderValue(value)) {
                stream.refused.emplace_back(pair.name);
            } else if (SameName(pair.name, "User-Agent")) {
                stream.userAgent = std::move(value);
            } else if (SameName(pair.name, "Referer") || SameName(pair.name, "Referrer")) {
                stream.referrer = std::move(value);
            } else if (!value.empty()) {
                stream.fields.push_back({std::string(pair.name), std::move(value)});
            }
        }
        return stream;
    }
    stream.url = address;
    return stream;
}

std::string JoinStreamAddress(const StreamAddress& stream) {
    std::string out;
    out.reserve(stream.url.size());
    for (char c : stream.url) {
        if (c == '|') {
            out += "%7C";
        } else {
            out.push_back(c);
        }
    }
    const char* joiner = "|";
    if (!stream.userAgent.empty()) {
        out += joiner;
        out += "User-Agent=";
        AppendEncoded(out, stream.userAgent, "%&|;=");
        joiner = "&";
    }
    if (!stream.referrer.empty()) {
        out += joiner;
        out += "Referer=";
        AppendEncoded(out, stream.referrer, "%&|;=");
        joiner = "&";
    }
    for (const HeaderField& field : stream.fields) {
        if (field.value.empty() || !IsHeaderFieldName(field.name)) continue;
        out += joiner;
        out += field.name;
        out += '=';
        AppendEncoded(out, field.value, "%&|;=");
        joiner = "&";
    }
    return out;
}

}  // namespace lumora

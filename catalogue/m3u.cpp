#include "catalogue/m3u.h"

#include <cctype>
#include <optional>

#include "catalogue/utf8.h"

namespace lumora {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Whether `line` starts with `tag` (upper case), without regard to case.
bool StartsWithTag(std::string_view line, std::string_view tag) {
    if (line.size() < tag.size()) return false;
    for (size_t i = 0; i < tag.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(line[i])) != tag[i]) return false;
    }
    return true;
}

// What the directives since the last address say about the next one.
struct Pending {
    std::optional<PlaylistEntry> info;
    std::string group, userAgent, referrer;
};

void ReadInfo(std::string_view line, int number, Pending& pending, Playlist& playlist) {
    if (pending.info) {
        playlist.notes.push_back({pending.info->line, "#EXTINF without an address; passed over"});
    }
    PlaylistEntry& entry = pending.info.emplace();
    entry.line = number;
    entry.hasInfo = true;
    std::string_view text = line.substr(7);  // after "#EXTINF"
    if (!text.empty() && text.front() == ':') text.remove_prefix(1);
    text = Trim(text);
    size_t at = 0;
    while (at < text.size() && !IsBlank(text[at]) && text[at] != ',') ++at;  // the duration
    size_t rest = 0;
    entry.attributes = ReadAttributes(text.substr(at), rest);
    if (rest == std::string_view::npos) {
        playlist.notes.push_back({number, "#EXTINF has no comma before a title"});
    } else {
        entry.title = Trim(text.substr(at + rest));
    }
}

void ReadOption(std::string_view option, Pending& pending) {
    const size_t equals = option.find('=');
    if (equals == std::string_view::npos) return;
    const std::string name = Lower(Trim(option.substr(0, equals)));
    const std::string_view value = Trim(option.substr(equals + 1));
    if (name == "http-user-agent") {
        pending.userAgent = value;
    } else if (name == "http-referrer" || name == "http-referer") {
        pending.referrer = value;
    }
}

void ReadLine(std::string_view line, int number, Pending& pending, Playlist& playlist) {
    line = Trim(line);
    if (line.empty()) return;
    if (line.front() != '#') {
        PlaylistEntry entry = pending.info ? std::move(*pending.info) : PlaylistEntry{};
        if (!entry.hasInfo) entry.line = number;
        entry.addressLine = number;
        entry.address = line;
        entry.group = std::move(pending.group);
        entry.userAgent = std::move(pending.userAgent);
        entry.referrer = std::move(pending.referrer);
        playlist.entries.push_back(std::move(entry));
        pending = Pending{};
    } else if (StartsWithTag(line, "#EXTM3U")) {
        playlist.header = true;
        size_t rest = 0;
        for (PlaylistAttribute& attribute : ReadAttributes(line.substr(7), rest)) {
            playlist.headerAttributes.push_back(std::move(attribute));
        }
    } else if (StartsWithTag(line, "#EXTINF")) {
        ReadInfo(line, number, pending, playlist);
    } else if (StartsWithTag(line, "#EXTGRP:")) {
        pending.group = Trim(line.substr(8));
    } else if (StartsWithTag(line, "#EXTVLCOPT:")) {
        ReadOption(line.substr(11), pending);
    }
    // Any other line starting with "#" is a comment or a directive of no use here.
}

}  // namespace

std::string_view PlaylistEntry::Attribute(std::string_view name) const {
    for (const PlaylistAttribute& attribute : attributes) {
        if (attribute.name == name) return attribute.value;
    }
    return {};
}

std::vector<PlaylistAttribute> ReadAttributes(std::string_view text, size_t& rest) {
    std::vector<PlaylistAttribute> attributes;
    size_t at = 0;
    for (;;) {
        while (at < text.size() && IsBlank(text[at])) ++at;
        if (at == text.size()) {
            rest = std::string_view::npos;
            return attributes;
        }
        if (text[at] == ',') {
            rest = at + 1;
            return attributes;
        }
        const size_t nameStart = at;
        while (at < text.size() && text[at] != '=' && text[at] != ',' && !IsBlank(text[at])) ++at;
        PlaylistAttribute attribute{Lower(text.substr(nameStart, at - nameStart)), {}};
        if (at < text.size() && text[at] == '=') {
            ++at;
            const char quote = at < text.size() ? text[at] : '\0';
            if (quote == '"' || quote == '\'') {
                const size_t close = text.find(quote, at + 1);
                if (close == std::string_view::npos) {
                    // An unclosed quote: the title most likely follows the last comma.
                    const size_t comma = text.rfind(',');
                    const bool titleFollows = comma != std::string_view::npos && comma > at;
                    const size_t end = titleFollows ? comma : text.size();
                    attribute.value = text.substr(at + 1, end - at - 1);
                    if (!attribute.name.empty()) attributes.push_back(std::move(attribute));
                    rest = titleFollows ? comma + 1 : std::string_view::npos;
                    return attributes;
                }
                attribute.value = text.substr(at + 1, close - at - 1);
                at = close + 1;
            } else {
                const size_t valueStart = at;
                while (at < text.size() && text[at] != ',' && !IsBlank(text[at])) ++at;
                attribute.value = text.substr(valueStart, at - valueStart);
            }
        }
        if (!attribute.name.empty()) attributes.push_back(std::move(attribute));
    }
}

Playlist ReadPlaylist(std::string_view bytes) {
    Playlist playlist;
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        playlist.byteOrderMark = true;
        bytes.remove_prefix(3);
    }
    const std::string text = ValidUtf8(bytes, &playlist.malformedBytes);
    const std::string_view all = text;
    Pending pending;
    int number = 0;
    for (size_t at = 0; at < all.size();) {
        const size_t end = std::min(all.find_first_of("\r\n", at), all.size());
        ReadLine(all.substr(at, end - at), ++number, pending, playlist);
        at = end;
        if (at < all.size()) at += all.compare(at, 2, "\r\n") == 0 ? 2 : 1;  // CR LF, LF or CR
    }
    if (pending.info) {
        playlist.notes.push_back({pending.info->line, "#EXTINF without an address; passed over"});
    }
    return playlist;
}

}  // namespace lumora

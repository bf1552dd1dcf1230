#include "catalogue/m3u.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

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

void Notify(Playlist& playlist, PlaylistNote note) {
    if (playlist.sink != nullptr && playlist.sink->note) {
        playlist.sink->note(std::move(note));
    } else {
        playlist.notes.push_back(std::move(note));
    }
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && Lower(a) == Lower(b);
}

// What the directives since the last address say about the next one.
struct Pending {
    std::optional<PlaylistEntry> info;
    std::string group, userAgent, referrer;
    std::vector<HeaderField> fields;
};

void ReadInfo(std::string_view line, int number, Pending& pending, Playlist& playlist) {
    playlist.info = true;
    if (pending.info) {
        Notify(playlist, {pending.info->line, "#EXTINF without an address; passed over"});
        // What came with the entry that had no address is not the next one's.
        pending = Pending{};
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
        Notify(playlist, {number, "#EXTINF has no comma before a title"});
    } else {
        entry.title = Trim(text.substr(at + rest));
    }
}

// A value in quotes, as playlists often write them, without its quotes.
std::string_view Unquoted(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

void ReadOption(std::string_view option, Pending& pending) {
    const size_t equals = option.find('=');
    if (equals == std::string_view::npos) return;
    const std::string name = Lower(Trim(option.substr(0, equals)));
    const std::string_view value = Unquoted(Trim(option.substr(equals + 1)));
    if (name == "http-user-agent") {
        pending.userAgent = value;
    } else if (name == "http-referrer" || name == "http-referer") {
        pending.referrer = value;
    }
}

void AppendHex(std::string& out, unsigned char byte) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out.push_back('%');
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0x0F]);
}

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// An address line that decoding changed (`raw` its bytes, `decoded` its text).
// Beyond ASCII the file's own bytes are kept, percent-encoded: decoding cannot
// change which resource a path or a query names. A host name is a name, not
// bytes, so its decoded text is kept, for the importer to write as IDNA; the
// user name and password before it stay bytes, so the decoded authority is
// taken only when they are ASCII. "/", "?" and "#", which end the authority,
// are below 0x40, where no trail byte of GBK, Big5 or Shift JIS lies, so they
// end it at the same place in both.
std::string AddressOfDecodedLine(std::string_view raw, std::string_view decoded) {
    std::string address;
    size_t rest = 0;
    const size_t rawSlashes = raw.find("://");
    const size_t textSlashes = decoded.find("://");
    if (rawSlashes != std::string_view::npos && rawSlashes == textSlashes &&
        raw.substr(0, rawSlashes) == decoded.substr(0, textSlashes) && IsAscii(raw.substr(0, rawSlashes))) {
        const size_t start = rawSlashes + 3;
        const size_t rawEnd = std::min(raw.find_first_of("/?#", start), raw.size());
        const size_t textEnd = std::min(decoded.find_first_of("/?#", start), decoded.size());
        const std::string_view authority = decoded.substr(start, textEnd - start);
        const size_t at = authority.rfind('@');
        const std::string_view user = at == std::string_view::npos ? "" : authority.substr(0, at);
        const bool readable = authority.find("\xEF\xBF\xBD") == std::string_view::npos;  // no U+FFFD
        if (!IsAscii(authority) && IsAscii(user) && readable) {
            address = decoded.substr(0, textEnd);
            rest = rawEnd;
        }
    }
    for (const char c : raw.substr(rest)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            AppendHex(address, byte);
        } else {
            address.push_back(c);
        }
    }
    return address;
}

// A JSON string at `at` (just after its opening quote); false when malformed.
bool ReadJsonString(std::string_view text, size_t& at, std::string& out) {
    while (at < text.size()) {
        const char c = text[at++];
        if (c == '"') return true;
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        if (at >= text.size()) return false;
        const char escape = text[at++];
        switch (escape) {
            case '"':
            case '\\':
            case '/':
                out.push_back(escape);
                break;
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'u': {
                if (at + 4 > text.size()) return false;
                char32_t code = 0;
                for (int i = 0; i < 4; ++i) {
                    const char h = text[at++];
                    code <<= 4;
                    if (h >= '0' && h <= '9') {
                        code |= static_cast<char32_t>(h - '0');
                    } else if (h >= 'a' && h <= 'f') {
                        code |= static_cast<char32_t>(h - 'a' + 10);
                    } else if (h >= 'A' && h <= 'F') {
                        code |= static_cast<char32_t>(h - 'A' + 10);
                    } else {
                        return false;
                    }
                }
                AppendUtf8(out, code >= 0xD800 && code < 0xE000 ? kReplacementCharacter : code);
                break;
            }
            default:
                return false;
        }
    }
    return false;
}

// {"Name": "value", ...}: an object of strings only.
bool ReadJsonObject(std::string_view text, std::vector<HeaderField>& out) {
    size_t at = 0;
    const auto skip = [&] {
        while (at < text.size() && (IsBlank(text[at]) || text[at] == '\r' || text[at] == '\n')) ++at;
    };
    skip();
    if (at >= text.size() || text[at++] != '{') return false;
    skip();
    if (at < text.size() && text[at] == '}') return true;
    for (;;) {
        HeaderField field;
        skip();
        if (at >= text.size() || text[at++] != '"' || !ReadJsonString(text, at, field.name)) return false;
        skip();
        if (at >= text.size() || text[at++] != ':') return false;
        skip();
        if (at >= text.size() || text[at++] != '"' || !ReadJsonString(text, at, field.value)) return false;
        out.push_back(std::move(field));
        skip();
        if (at >= text.size()) return false;
        const char next = text[at++];
        if (next == '}') return true;
        if (next != ',') return false;
    }
}

void ReadHttp(std::string_view json, int number, Pending& pending, Playlist& playlist) {
    std::vector<HeaderField> fields;
    if (!ReadJsonObject(json, fields)) {
        Notify(playlist, {number, "#EXTHTTP does not hold a JSON object of texts; passed over"});
        return;
    }
    for (HeaderField& field : fields) {
        if (SameName(field.name, "User-Agent")) {
            pending.userAgent = std::move(field.value);
        } else if (SameName(field.name, "Referer") || SameName(field.name, "Referrer")) {
            pending.referrer = std::move(field.value);
        } else if (IsHeaderFieldName(field.name) || IsRefusedHeaderFieldName(field.name)) {
            pending.fields.push_back(std::move(field));  // a refused one is dropped, and said so, on import
        } else {
            Notify(playlist, {number, "#EXTHTTP field \"" + field.name +
                                          "\" is not a header field name known here; passed over"});
        }
    }
}

void ReadLine(std::string_view raw, std::string_view line, int number, Pending& pending, Playlist& playlist) {
    line = Trim(line);
    if (line.empty()) return;
    if (line.front() != '#') {
        if (!LooksLikeAddress(line)) {
            Notify(playlist, {number, "not an address (no scheme such as http:// and not a path); skipped"});
            return;
        }
        PlaylistEntry entry = pending.info ? std::move(*pending.info) : PlaylistEntry{};
        if (!entry.hasInfo) entry.line = number;
        entry.addressLine = number;
        entry.address = raw.empty() ? std::string(line) : AddressOfDecodedLine(Trim(raw), line);
        entry.group = std::move(pending.group);
        entry.userAgent = std::move(pending.userAgent);
        entry.referrer = std::move(pending.referrer);
        entry.fields = std::move(pending.fields);
        if (playlist.sink != nullptr && playlist.sink->entry) {
            playlist.sink->entry(std::move(entry));
        } else {
            playlist.entries.push_back(std::move(entry));
        }
        pending = Pending{};
    } else if (StartsWithTag(line, "#EXTM3U")) {
        playlist.header = true;
        size_t rest = 0;
        for (PlaylistAttribute& attribute : ReadAttributes(line.substr(7), rest)) {
            playlist.headerAttributes.push_back(std::move(attribute));
        }
        if (playlist.sink != nullptr && playlist.sink->header)
            playlist.sink->header(playlist.headerAttributes);
    } else if (StartsWithTag(line, "#EXTINF")) {
        ReadInfo(line, number, pending, playlist);
    } else if (StartsWithTag(line, "#EXTGRP:")) {
        pending.group = Trim(line.substr(8));
    } else if (StartsWithTag(line, "#EXTVLCOPT:")) {
        ReadOption(line.substr(11), pending);
    } else if (StartsWithTag(line, "#EXTHTTP:")) {
        ReadHttp(line.substr(9), number, pending, playlist);
    }
    // Any other line starting with "#" is a comment or a directive of no use here.
}

// "name://" at the start of `text`: a scheme and "://".
bool StartsWithScheme(std::string_view text) {
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    size_t at = 1;
    while (at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '+' ||
                                text[at] == '-' || text[at] == '.')) {
        ++at;
    }
    return text.substr(at).starts_with("://");
}

// A TXT channel line cut into its parts: the name before the first ",", and the addresses
// after it, cut at each "#" that starts another address (a "#" followed by anything else is
// the address's own fragment), each without a trailing "$标签". The cuts are at ASCII bytes
// below 0x40, which no multi-byte character of the encodings read per line holds, so the file's
// raw bytes cut into the same parts as their decoded text.
struct TxtParts {
    std::string_view name;
    std::vector<std::string_view> addresses;
};

std::string_view WithoutLabel(std::string_view address) {
    const size_t dollar = address.rfind('$');
    if (dollar == std::string_view::npos) return address;
    // A label names the source ("$高清", "$IPV6", "$1920x1080"); a "$" followed by more of a path,
    // query or suffix is the address's own.
    if (address.find_first_of("/?=&.|", dollar) != std::string_view::npos) return address;
    return Trim(address.substr(0, dollar));
}

std::optional<TxtParts> CutTxtLine(std::string_view line) {
    const size_t comma = line.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    TxtParts parts{Trim(line.substr(0, comma)), {}};
    const std::string_view rest = Trim(line.substr(comma + 1));
    size_t start = 0;
    for (size_t at = rest.find('#'); at != std::string_view::npos; at = rest.find('#', at + 1)) {
        if (!StartsWithScheme(Trim(rest.substr(at + 1)))) continue;
        parts.addresses.push_back(rest.substr(start, at - start));
        start = at + 1;
    }
    parts.addresses.push_back(rest.substr(start));
    for (std::string_view& address : parts.addresses) address = WithoutLabel(Trim(address));
    return parts;
}

bool IsGenreMark(std::string_view text) {
    return Lower(Trim(text)) == "#genre#";
}

void ReadTxtLine(std::string_view raw, std::string_view line, int number, std::string& group,
                 Playlist& playlist) {
    line = Trim(line);
    if (line.empty() || line.front() == '#') return;  // blank, or a comment
    const std::optional<TxtParts> parts = CutTxtLine(line);
    if (!parts) {
        Notify(playlist, {number, "not a channel line (no comma between a name and an address); skipped"});
        return;
    }
    const size_t comma = line.find(',');
    if (IsGenreMark(line.substr(comma + 1))) {
        group = parts->name;
        return;
    }
    // Where decoding changed the line, each address is taken from the file's own bytes.
    const std::optional<TxtParts> rawParts = raw.empty() ? std::nullopt : CutTxtLine(Trim(raw));
    const bool paired = rawParts && rawParts->addresses.size() == parts->addresses.size();
    for (size_t i = 0; i < parts->addresses.size(); ++i) {
        const std::string_view address = parts->addresses[i];
        if (!LooksLikeAddress(address)) {
            Notify(playlist,
                   {number, address.empty() ? std::string("a channel line without an address; skipped")
                                            : std::string("not an address (no scheme such as http:// "
                                                          "and not a path); skipped")});
            continue;
        }
        PlaylistEntry entry;
        entry.line = number;
        entry.addressLine = number;
        entry.title = parts->name;
        entry.group = group;
        entry.address = paired ? AddressOfDecodedLine(rawParts->addresses[i], address) : std::string(address);
        if (playlist.sink != nullptr && playlist.sink->entry) {
            playlist.sink->entry(std::move(entry));
        } else {
            playlist.entries.push_back(std::move(entry));
        }
    }
}

}  // namespace

bool LooksLikeTxt(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    bool txt = false;
    for (size_t at = 0; at < bytes.size();) {
        const size_t end = std::min(bytes.find_first_of("\r\n", at), bytes.size());
        const std::string_view line = Trim(bytes.substr(at, end - at));
        at = end + 1;
        if (StartsWithTag(line, "#EXTM3U") || StartsWithTag(line, "#EXTINF")) return false;
        if (txt || line.empty() || line.front() == '#') continue;
        const size_t comma = line.find(',');
        if (comma == std::string_view::npos) continue;
        if (IsGenreMark(line.substr(comma + 1))) {
            txt = true;
            continue;
        }
        const std::optional<TxtParts> parts = CutTxtLine(line);
        txt = parts && StartsWithScheme(parts->addresses.front());
    }
    return txt;
}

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

bool LooksLikeAddress(std::string_view line) {
    const auto alpha = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
    if (line.empty()) return false;
    // A scheme: a letter, then letters, digits, "+", "-" or "."; then ":" and a "/".
    size_t at = 0;
    if (alpha(line[0])) {
        while (at < line.size() && (std::isalnum(static_cast<unsigned char>(line[at])) || line[at] == '+' ||
                                    line[at] == '-' || line[at] == '.')) {
            ++at;
        }
        if (at < line.size() && line[at] == ':') {
            if (at == 1) return at + 1 < line.size() && (line[2] == '\\' || line[2] == '/');  // C:\ or C:/
            return at + 1 < line.size() && line[at + 1] == '/';
        }
    }
    if (line.front() == '/' || line.front() == '\\' || line.starts_with("./") || line.starts_with("../") ||
        line.starts_with(".\\") || line.starts_with("..\\")) {
        return true;
    }
    if (line.find_first_of(" \t") != std::string_view::npos) return false;
    if (line.find('/') != std::string_view::npos || line.find('\\') != std::string_view::npos) return true;
    // A file name alone: a name, a dot, and an extension of two to five letters or digits.
    const size_t dot = line.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || line.size() - dot - 1 < 2 || line.size() - dot - 1 > 5)
        return false;
    for (size_t i = dot + 1; i < line.size(); ++i) {
        if (!std::isalnum(static_cast<unsigned char>(line[i]))) return false;
    }
    return true;
}

Playlist ReadPlaylist(std::string_view bytes, const LineDecoder& decode, const PlaylistSink& sink) {
    Playlist playlist;
    playlist.sink = &sink;
    if (!decode && bytes.starts_with("\xEF\xBB\xBF")) {
        playlist.byteOrderMark = true;
        bytes.remove_prefix(3);
    }
    // Text has no NUL, and few other control characters.
    size_t controls = 0;
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0) playlist.binary = true;
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\f') ++controls;
    }
    if (controls * 100 > bytes.size()) playlist.binary = true;
    playlist.txt = !playlist.binary && LooksLikeTxt(bytes);
    std::string txtGroup;
    Pending pending;
    int number = 0;
    for (size_t at = 0; at < bytes.size();) {
        const size_t end = std::min(bytes.find_first_of("\r\n", at), bytes.size());
        const std::string_view raw = bytes.substr(at, end - at);
        int malformed = 0;
        const std::string line = decode ? decode(raw) : ValidUtf8(raw, &malformed);
        playlist.malformedBytes += malformed;
        // The file's bytes are kept for an address only where decoding changed them.
        const bool keepBytes = decode ? line != raw : malformed > 0;
        if (playlist.txt) {
            ReadTxtLine(keepBytes ? raw : std::string_view(), line, ++number, txtGroup, playlist);
        } else {
            ReadLine(keepBytes ? raw : std::string_view(), line, ++number, pending, playlist);
        }
        at = end;
        if (at < bytes.size()) at += bytes.compare(at, 2, "\r\n") == 0 ? 2 : 1;  // CR LF, LF or CR
    }
    if (pending.info) {
        Notify(playlist, {pending.info->line, "#EXTINF without an address; passed over"});
    }
    playlist.sink = nullptr;
    return playlist;
}

}  // namespace lumora

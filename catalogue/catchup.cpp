/*
 * Turns a channel line and its catch-up rule into the address of a programme that has already
 * aired. ModeOf reads the rule's catchup and catchup-source fields into one Mode. CatchupAddress
 * then either builds on the line's URL (append, shift) or takes a template: the rule's source, or
 * one that FlussonicAddress or XtreamAddress derive from the URL. It fills that template with
 * FillCatchupPlaceholders, which asks Value for each braced name. The correction is added to the
 * times before any placeholder is filled, and the line's header suffix is split off first and
 * joined back on last.
 */
#include "catalogue/catchup.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <vector>

#include "catalogue/stream_address.h"

namespace lumora {
namespace {

enum class Mode { None, Default, Append, Shift, Flussonic, FlussonicFs, Xc };

// Lowercases ASCII letters only, so the mode comparison ignores case: "Append" and "APPEND" both
// select append.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// A rule without a mode but with a source: a source that continues an address ("?", "&") is
// appended, one that is a whole address used as it is.
Mode ModeOf(const LineGuide& rule) {
    const std::string mode = Lower(rule.catchup);
    // Append and default have nothing to build from without a source, so without one they give
    // None.
    if (mode == "append") return rule.catchupSource.empty() ? Mode::None : Mode::Append;
    if (mode == "default") return rule.catchupSource.empty() ? Mode::None : Mode::Default;
    if (mode == "shift") return Mode::Shift;
    if (mode == "flussonic" || mode == "flussonic-hls" || mode == "flussonic-ts") return Mode::Flussonic;
    if (mode == "fs") return Mode::FlussonicFs;
    if (mode == "xc") return Mode::Xc;
    if (mode.empty() && !rule.catchupSource.empty()) {
        const char first = rule.catchupSource.front();
        return first == '?' || first == '&' ? Mode::Append : Mode::Default;
    }
    return Mode::None;
}

std::tm Local(int64_t when) {
    const auto t = static_cast<std::time_t>(when);
    std::tm parts{};
    localtime_r(&t, &parts);
    return parts;
}

// Left-pads with zeros up to `width` and keeps a longer number whole: Padded(7, 2) gives "07" and
// Padded(123, 2) gives "123".
std::string Padded(int value, int width) {
    std::string text = std::to_string(value);
    while (static_cast<int>(text.size()) < width) text.insert(text.begin(), '0');
    return text;
}

// FORMAT of ${(b)FORMAT}: yyyy MM dd HH mm ss stand for the parts, anything else for itself.
std::string Formatted(std::string_view format, int64_t when) {
    const std::tm t = Local(when);
    const std::pair<std::string_view, std::string> parts[] = {
        {"yyyy", Padded(t.tm_year + 1900, 4)}, {"MM", Padded(t.tm_mon + 1, 2)}, {"dd", Padded(t.tm_mday, 2)},
        {"HH", Padded(t.tm_hour, 2)},          {"mm", Padded(t.tm_min, 2)},     {"ss", Padded(t.tm_sec, 2)}};
    std::string out;
    // At each position the tokens are tried in the listed order and matching is case-sensitive, so
    // "MM" is the month and "mm" the minute. Any other character, a lone "y" for example, is
    // copied as it is.
    for (size_t at = 0; at < format.size();) {
        bool matched = false;
        for (const auto& [token, value] : parts) {
            if (format.substr(at, token.size()) == token) {
                out += value;
                at += token.size();
                matched = true;
                break;
            }
        }
        if (!matched) out += format[at++];
    }
    return out;
}

// Takes only 1 to 9 decimal digits, so the value fits easily, and rejects zero, so the callers'
// divisions never divide by zero. "60" gives 60, while "0", "" and "6a" give nullopt.
std::optional<int64_t> Divisor(std::string_view text) {
    if (text.empty() || text.size() > 9) return std::nullopt;
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value > 0 ? std::optional<int64_t>(value) : std::nullopt;
}

// The value of one placeholder's name (the text between its braces), or nullopt for a name that
// is no placeholder, which then stays as written.
std::optional<std::string> Value(std::string_view name, bool dollar, const CatchupTimes& times) {
    const int64_t duration = times.stop - times.start;
    if (dollar) {
        if (name.substr(0, 3) == "(b)") return Formatted(name.substr(3), times.start);
        if (name.substr(0, 3) == "(e)") return Formatted(name.substr(3), times.stop);
        if (name == "start") return std::to_string(times.start);
        if (name == "end") return std::to_string(times.stop);
        if (name == "now" || name == "timestamp") return std::to_string(times.now);
        return std::nullopt;
    }
    if (name == "utc") return std::to_string(times.start);
    if (name == "utcend") return std::to_string(times.stop);
    if (name == "lutc") return std::to_string(times.now);
    if (name == "duration") return std::to_string(duration);
    if (name.substr(0, 9) == "duration:") {
        // The division truncates: a 5400-second programme gives "90" with {duration:60} and "1"
        // with {duration:3600}.
        if (auto n = Divisor(name.substr(9))) return std::to_string(duration / *n);
        return std::nullopt;
    }
    if (name.substr(0, 7) == "offset:") {
        // Measured from the corrected start to now: a programme that began 7200 s ago gives "7200"
        // with {offset:1}.
        if (auto n = Divisor(name.substr(7))) return std::to_string((times.now - times.start) / *n);
        return std::nullopt;
    }
    if (name.size() == 1) {
        const std::tm t = Local(times.start);
        switch (name[0]) {
            case 'Y':
                return Padded(t.tm_year + 1900, 4);
            case 'm':
                return Padded(t.tm_mon + 1, 2);
            case 'd':
                return Padded(t.tm_mday, 2);
            case 'H':
                return Padded(t.tm_hour, 2);
            case 'M':
                return Padded(t.tm_min, 2);
            case 'S':
                return Padded(t.tm_sec, 2);
            default:
                break;
        }
    }
    return std::nullopt;
}

// The URL's path part (before "?" or "#") and the rest.
std::pair<std::string, std::string> PathAndQuery(const std::string& url) {
    const size_t at = url.find_first_of("?#");
    if (at == std::string::npos) return {url, {}};
    return {url.substr(0, at), url.substr(at)};
}

std::string FlussonicAddress(const std::string& url, bool fs) {
    auto [path, query] = PathAndQuery(url);
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash < 8) return {};
    const std::string name = path.substr(slash + 1);
    const std::string folder = path.substr(0, slash + 1);
    if (name == "mpegts") return folder + "timeshift_abs-{utc}.ts" + query;
    constexpr std::string_view kHls = ".m3u8";
    if (name.size() <= kHls.size() || name.compare(name.size() - kHls.size(), kHls.size(), kHls) != 0)
        return {};
    const std::string stem = name.substr(0, name.size() - kHls.size());
    return folder + stem + (fs ? "-timeshift_rel-{offset:1}.m3u8" : "-{utc}-{duration}.m3u8") + query;
}

std::string XtreamAddress(const std::string& url) {
    auto [path, query] = PathAndQuery(url);
    // scheme://host/[live/]USER/PASS/ID[.EXT]
    const size_t host = path.find("://");
    if (host == std::string::npos) return {};
    const size_t root = path.find('/', host + 3);
    if (root == std::string::npos) return {};
    std::vector<std::string> parts;
    // Cuts the path after the host at every slash. Because of the `<=` bound, a path ending in "/"
    // also yields an empty last part, which the check below then rejects.
    for (size_t at = root + 1; at <= path.size();) {
        const size_t end = std::min(path.find('/', at), path.size());
        parts.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    if (!parts.empty() && parts.front() == "live") parts.erase(parts.begin());
    if (parts.size() != 3 || parts[0].empty() || parts[1].empty() || parts[2].empty()) return {};
    std::string id = parts[2], extension = ".ts";
    // The extension defaults to ".ts". A dot at index 0 is kept as part of the ID.
    if (const size_t dot = id.rfind('.'); dot != std::string::npos && dot > 0) {
        extension = id.substr(dot);
        id.erase(dot);
    }
    return path.substr(0, root) + "/timeshift/" + parts[0] + "/" + parts[1] +
           "/{duration:60}/{Y}-{m}-{d}:{H}-{M}/" + id + extension + query;
}

}  // namespace

bool HasCatchup(const LineGuide& rule) {
    return ModeOf(rule) != Mode::None;
}

std::string FillCatchupPlaceholders(std::string_view source, const CatchupTimes& times) {
    std::string out;
    out.reserve(source.size() + 32);
    // When a brace has no closing "}" or holds a name that Value does not know, only that one
    // character is copied and the scan goes on, so the text inside stays as written.
    for (size_t at = 0; at < source.size();) {
        const bool dollar = source.substr(at, 2) == "${";
        if (dollar || source[at] == '{') {
            const size_t open = at + (dollar ? 2 : 1);
            const size_t close = source.find('}', open);
            if (close != std::string_view::npos) {
                if (auto value = Value(source.substr(open, close - open), dollar, times)) {
                    out += *value;
                    at = close + 1;
                    continue;
                }
            }
        }
        out += source[at++];
    }
    return out;
}

std::string CatchupAddress(std::string_view line, const LineGuide& rule, const CatchupTimes& given) {
    const Mode mode = ModeOf(rule);
    // A programme whose stop is not after its start yields no address.
    if (mode == Mode::None || given.stop <= given.start) return {};
    CatchupTimes times = given;
    // A correction that HoursAsSeconds cannot read cancels the whole address.
    const std::optional<long> correction = HoursAsSeconds(rule.catchupCorrection);
    if (!correction) return {};
    times.start += *correction;
    times.stop += *correction;

    StreamAddress stream = SplitStreamAddress(line);
    const std::string& url = stream.url;
    std::string address;
    const bool ownSource = !rule.catchupSource.empty();
    switch (mode) {
        case Mode::Append:
            address = url + FillCatchupPlaceholders(rule.catchupSource, times);
            break;
        case Mode::Shift: {
            auto [path, query] = PathAndQuery(url);
            const std::string fragment =
                query.find('#') != std::string::npos ? query.substr(query.find('#')) : "";
            if (!fragment.empty()) query.erase(query.find('#'));
            address = path + query + (query.empty() ? "?" : "&") + "utc=" + std::to_string(times.start) +
                      "&lutc=" + std::to_string(times.now) + fragment;
            break;
        }
        case Mode::Flussonic:
        case Mode::FlussonicFs:
        case Mode::Xc: {
            // The rule's own source takes precedence. An empty derived template means the URL does
            // not have the shape that mode expects.
            const std::string source = ownSource          ? rule.catchupSource
                                       : mode == Mode::Xc ? XtreamAddress(url)
                                                          : FlussonicAddress(url, mode == Mode::FlussonicFs);
            if (source.empty()) return {};
            address = FillCatchupPlaceholders(source, times);
            break;
        }
        case Mode::Default:
            address = FillCatchupPlaceholders(rule.catchupSource, times);
            break;
        case Mode::None:
            return {};
    }
    stream.url = std::move(address);
    return JoinStreamAddress(stream);
}

}  // namespace lumora

/*
 * Reads an XMLTV guide, plain or gzip, pushed in pieces, and keeps only the programmes of guide
 * channels that answer some question (a catalogue row matched by tvg-id or folded name) inside a
 * time window around now. GuideReader::State holds the whole read: Feed sniffs gzip from the first
 * two bytes, inflates if needed, counts the XML against kMaxGuideBytes and hands it to expat,
 * whose Start, End and Text callbacks collect channels and programmes. Finish ends the parse, and
 * Take sorts each channel's programmes, fills missing ends and gives each question one channel.
 * Guide then answers On, Next and ProgrammesOf by binary search, moved by each question's shift.
 * LoadGuide drives a reader from an http address or a local file, and QuestionsOf builds the
 * questions from the catalogue's rows.
 */
#include "catalogue/guide.h"

#include <expat.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>
#include <unordered_map>
#include <utility>

#include "catalogue/channel_lines.h"
#include "catalogue/fetch.h"
#include "catalogue/file_url.h"
#include "catalogue/grid_shape.h"
#include "catalogue/guide_fields.h"
#include "catalogue/guide_names.h"
#include "catalogue/local_file.h"
#include "catalogue/playable_address.h"
#include "catalogue/stream_address.h"

namespace lumora {
namespace {

// Start fails the read as soon as the depth passes this.
constexpr int kDeepestElement = 32;    // a guide nests four deep; anything far deeper is no guide
// Text stops collecting at this many bytes and cuts back to a whole UTF-8 character.
constexpr size_t kLongestText = 1024;  // of a title or display name kept
// expat holds a piece of markup (a tag with its attributes, a comment) whole until it ends; a guide's
// are short, and one longer than this would only make the reader hold it.
constexpr long long kLongestMarkup = 16LL * 1024 * 1024;
// Seconds in a day, the unit of every kept window.
constexpr int64_t kDay = 24 * 3600;

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Counting years from March puts February 29 at the end of a year, so leap days need no
    // special case.
    y -= m <= 2 ? 1 : 0;
    // Subtracting 399 makes the division round down for negative years, where plain division would
    // round toward zero.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01: y=1969, era=4, yoe=369, doy=306, doe=135080, and 4*146097+135080-719468 = 0.
    return era * 146097 + doe - 719468;
}

// Reads exactly `count` decimal digits starting at `at`; false if the text is too short or any of
// them is not a digit, in which case `out` may hold a partial value.
bool Digits(std::string_view text, size_t at, size_t count, int64_t& out) {
    // Checked before any read, so a short text fails without indexing past its end.
    if (at + count > text.size()) return false;
    out = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

// Local time to Unix seconds through the C library, once per hour of the guide: mktime reads the
// zone's rules each time, and a guide has a hundred thousand times.
struct LocalHours {
    // INT64_MIN matches no real hour, so the first call always asks mktime.
    int64_t lastHour = INT64_MIN, lastOffset = 0;
};

namespace {

// Treats the wall-clock reading as if it were UTC, breaks its hour back into calendar parts and
// has mktime read them as local time; the difference is the zone's offset for that hour. In a zone
// at UTC+8, local = hour*3600 - 28800, so 28800 seconds are taken off every time in that hour.
int64_t LocalToUnix(int64_t asIfUtc, LocalHours& cache) {
    int64_t& lastHour = cache.lastHour;
    int64_t& lastOffset = cache.lastOffset;
    const int64_t hour = asIfUtc / 3600;
    if (hour != lastHour) {
        const auto t = static_cast<std::time_t>(hour * 3600);
        std::tm parts{};
        gmtime_r(&t, &parts);
        // -1 lets mktime itself decide whether daylight saving applies at that hour.
        parts.tm_isdst = -1;
        const std::time_t local = std::mktime(&parts);
        lastHour = hour;
        lastOffset = static_cast<int64_t>(local) - hour * 3600;
    }
    return asIfUtc + lastOffset;
}

// Accepts YYYYMMDDhhmm with optional ss, then nothing (local time), "Z", "UTC" or "GMT" (UTC), or
// a sign with hours and minutes; anything else is nullopt.
std::optional<int64_t> ParseTime(std::string_view text, LocalHours& cache) {
    int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!Digits(text, 0, 4, year) || !Digits(text, 4, 2, month) || !Digits(text, 6, 2, day) ||
        !Digits(text, 8, 2, hour) || !Digits(text, 10, 2, minute))
        return std::nullopt;
    size_t at = 12;
    // Seconds are optional: without them the zone part starts at offset 12.
    if (Digits(text, 12, 2, second)) at = 14;
    // Day is checked only against 31, not the month's length; second 60 is allowed for a leap
    // second.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    const int64_t asIfUtc = DaysFromCivil(year, month, day) * kDay + hour * 3600 + minute * 60 + second;
    while (at < text.size() && text[at] == ' ') ++at;
    // No zone given: the time is local, converted through the hour cache.
    if (at >= text.size()) return LocalToUnix(asIfUtc, cache);
    // "Z" is recognised by its first character alone; "UTC" and "GMT" must be all that follows.
    if (text[at] == 'Z' || text.substr(at) == "UTC" || text.substr(at) == "GMT") return asIfUtc;
    if (text[at] != '+' && text[at] != '-') return std::nullopt;
    const int64_t sign = text[at] == '-' ? -1 : 1;
    int64_t offsetHours = 0, offsetMinutes = 0;
    if (!Digits(text, at + 1, 2, offsetHours)) return std::nullopt;
    size_t minutesAt = at + 3;
    // The colon is optional, so "+0800" and "+08:00" both read as eight hours.
    if (minutesAt < text.size() && text[minutesAt] == ':') ++minutesAt;
    if (!Digits(text, minutesAt, 2, offsetMinutes) || offsetHours > 14 || offsetMinutes > 59)
        return std::nullopt;
    // "202401011200 +0800" is 12:00 at UTC+8, so eight hours are subtracted to give 04:00 UTC.
    return asIfUtc - sign * (offsetHours * 3600 + offsetMinutes * 60);
}

}  // namespace

// A fresh cache each call, so every call runs mktime once for a local time.
std::optional<int64_t> ParseGuideTime(std::string_view text) {
    LocalHours cache;
    return ParseTime(text, cache);
}

// An empty view when `q` is out of range or the question matched no guide channel (channelOf -1).
std::string_view Guide::ChannelOf(size_t q) const {
    if (q >= channelOf.size() || channelOf[q] < 0) return {};
    return channels[static_cast<size_t>(channelOf[q])].id;
}

// Moves both ends by the question's shift; the title is a view into the guide's `titles`, valid
// only while the Guide lives.
Programme Guide::Make(const Stored& stored, long shift) const {
    return {stored.start + shift, stored.stop + shift,
            std::string_view(titles).substr(stored.titleAt, stored.titleSize)};
}

std::optional<Programme> Guide::On(size_t q, int64_t at) const {
    if (q >= channelOf.size() || channelOf[q] < 0) return std::nullopt;
    const std::vector<Stored>& list = channels[static_cast<size_t>(channelOf[q])].programmes;
    // The asked time is moved back into the guide's own clock, so the search runs on stored times.
    const int64_t raw = at - shiftOf[q];
    // The last programme that begins at or before `at`, if it has not ended.
    auto after = std::upper_bound(list.begin(), list.end(), raw,
                                  [](int64_t t, const Stored& p) { return t < p.start; });
    // Every programme begins after `at`: nothing is on yet.
    if (after == list.begin()) return std::nullopt;
    const Stored& on = *(after - 1);
    // Stop is exclusive: with 10:00–11:00 and 11:00–12:00, at 11:00 the first is over and
    // upper_bound lands on the second.
    if (on.stop <= raw) return std::nullopt;
    return Make(on, shiftOf[q]);
}

// The first programme that starts strictly after `at`, whether or not one is on at that moment.
std::optional<Programme> Guide::Next(size_t q, int64_t at) const {
    if (q >= channelOf.size() || channelOf[q] < 0) return std::nullopt;
    const std::vector<Stored>& list = channels[static_cast<size_t>(channelOf[q])].programmes;
    const int64_t raw = at - shiftOf[q];
    auto after = std::upper_bound(list.begin(), list.end(), raw,
                                  [](int64_t t, const Stored& p) { return t < p.start; });
    if (after == list.end()) return std::nullopt;
    return Make(*after, shiftOf[q]);
}

// A copy of every kept programme with the shift applied, in the start order Take sorted them into.
std::vector<Programme> Guide::ProgrammesOf(size_t q) const {
    std::vector<Programme> out;
    if (q >= channelOf.size() || channelOf[q] < 0) return out;
    for (const Stored& stored : channels[static_cast<size_t>(channelOf[q])].programmes)
        out.push_back(Make(stored, shiftOf[q]));
    return out;
}

// The whole reader behind GuideReader; expat's callbacks reach it through the user data pointer
// set in the constructor.
struct GuideReader::State {
    std::vector<GuideQuestion> questions;
    int64_t now = 0;
    // Programmes starting at or after this are dropped: now plus a day plus the largest absolute
    // shift of any question.
    int64_t keepUntil = 0;

    XML_Parser parser = nullptr;
    z_stream zip{};
    // zipOpen: inflateInit2 succeeded, so the destructor must call inflateEnd; zipEnded: the
    // current gzip member is complete; sniffed: the first two bytes have been looked at.
    bool zipOpen = false, zipEnded = false, sniffed = false, gzipped = false;
    std::string head;  // the first bytes, until there are two
    // Bytes of XML handed on, counted after inflating when the input is gzip, and limited to
    // kMaxGuideBytes.
    long long inflated = 0;
    std::string error;
    // Once set, Fail keeps the first reason and every later Parse, Feed and Finish returns false.
    bool failed = false;

    // Questions by what may match them, with how good a match it is (lower is better).
    std::unordered_map<std::string, std::vector<int>> byTvgId;
    // Ranks: 0 for a tvg-id match, 1 for the row's title, 2 for its tvg-name, 3 for a match only
    // with the brand left out.
    std::unordered_map<std::string, std::vector<std::pair<int, int>>> byKey, byUnbranded;

    // Guide channels that answer some question: id -> index into `channels`. Looked up by the
    // programme's attribute as it is, without a string made for each of a guide's programmes.
    struct Hash {
        using is_transparent = void;
        // With is_transparent, `kept` can be searched with a string_view straight from expat's
        // attributes.
        size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
    };
    // Holds guide channels that matched a question, plus every question's tvg-id, entered in the
    // constructor.
    std::unordered_map<std::string, int, Hash, std::equal_to<>> kept;
    std::vector<Guide::Channel> channels;
    std::vector<bool> declared;        // a <channel> element named it
    // Starts at keepUntil and is lowered by each question that takes the channel, so a channel's
    // window covers its widest question.
    std::vector<int64_t> channelFrom;  // programmes ending before it are of no question's days
    // Per question: (rank, channel index) of each candidate.
    std::vector<std::vector<std::pair<int, int>>> candidates;
    // Titles of all kept programmes end to end; each Stored keeps a 32-bit offset and length into
    // it.
    std::string titles;
    // Count every <channel> and <programme> element read, kept or not.
    size_t channelsRead = 0, programmesRead = 0;

    // Where the parse is.
    int depth = 0;
    bool rootSeen = false;
    std::string channelId;
    std::vector<std::string> displayNames;
    std::string text;
    // capturing: collecting the text of a display-name or title; textCut: that text reached
    // kLongestText and the rest is passed over.
    bool capturing = false, textCut = false;
    int programmeOf = -1;  // the channel index of the programme being read, or -1 to pass it over
    // Only the first <title> of a programme is kept; later ones are passed over.
    bool titleTaken = false;
    Guide::Stored programme{};
    LocalHours hours;

    // XML_StopParser makes the running XML_Parse return an error, which Parse sees through
    // `failed` so this reason is kept.
    void Fail(std::string why) {
        if (failed) return;
        failed = true;
        error = std::move(why);
        if (parser != nullptr) XML_StopParser(parser, XML_FALSE);
    }

    // Returns the existing index or appends a channel that is not yet declared, with its window
    // starting at keepUntil until a question lowers it.
    int ChannelIndex(const std::string& id) {
        auto [at, added] = kept.try_emplace(id, static_cast<int>(channels.size()));
        if (added) {
            channels.push_back({id, {}});
            declared.push_back(false);
            channelFrom.push_back(keepUntil);
        }
        return at->second;
    }

    // The earliest end time a question needs: its catch-up days (at least one) before now, widened
    // by its absolute shift. With days 7 and shift -3600: now - 604800 - 3600.
    int64_t KeepFrom(const GuideQuestion& q) const {
        const long shift = q.shiftSeconds < 0 ? -q.shiftSeconds : q.shiftSeconds;
        return now - std::max(q.days, 1) * kDay - shift;
    }

    // Widens the channel's window for this question, and keeps one entry per (question, channel)
    // with the better of its ranks.
    void Candidate(int question, int channel, int rank) {
        int64_t& from = channelFrom[static_cast<size_t>(channel)];
        from = std::min(from, KeepFrom(questions[static_cast<size_t>(question)]));
        auto& list = candidates[static_cast<size_t>(question)];
        for (auto& [r, c] : list) {
            if (c == channel) {
                r = std::min(r, rank);
                return;
            }
        }
        list.emplace_back(rank, channel);
    }

    // Runs at each </channel>: the id is matched first, then every display name folded. The
    // `index` lambda makes a channel entry only on the first match, so guide channels no question
    // wants take no entry.
    void ChannelEnded() {
        ++channelsRead;
        if (channelId.empty()) return;
        int channel = -1;
        const auto index = [&] {
            if (channel < 0) channel = ChannelIndex(channelId);
            return channel;
        };
        if (auto found = byTvgId.find(channelId); found != byTvgId.end()) {
            for (int q : found->second) Candidate(q, index(), 0);
        }
        for (const std::string& name : displayNames) {
            const ChannelNameKey key = FoldChannelName(name);
            if (key.key.empty()) continue;
            if (auto found = byKey.find(key.key); found != byKey.end()) {
                for (auto [q, rank] : found->second) Candidate(q, index(), rank);
            }
            // The row has a brand the guide leaves out, or the other way round.
            if (auto found = byUnbranded.find(key.key); found != byUnbranded.end()) {
                // Whatever rank the row's name had, a match without the brand counts as 3.
                for (auto [q, rank] : found->second) Candidate(q, index(), 3);
            }
            if (!key.unbranded.empty()) {
                if (auto found = byKey.find(key.unbranded); found != byKey.end()) {
                    for (auto [q, rank] : found->second) Candidate(q, index(), 3);
                }
            }
        }
        // Only a channel some question matched is marked declared.
        if (channel >= 0) declared[static_cast<size_t>(channel)] = true;
    }

    // expat gives name/value pairs ending in a null name; a missing attribute reads as empty.
    static std::string_view Attribute(const XML_Char** attributes, std::string_view name) {
        for (const XML_Char** a = attributes; a[0] != nullptr; a += 2) {
            if (name == a[0]) return a[1];
        }
        return {};
    }

    // Together with `parsed`, tells how far expat has read without a callback: that is how long a
    // single piece of markup it is still holding.
    long long lastEvent = 0;  // where in the document the parser last said something
    long long parsed = 0;     // bytes of the document handed to the parser

    void Saw() { lastEvent = XML_GetCurrentByteIndex(parser); }

    // Each element raises `depth`; End lowers it, so depth 2 is a child of <tv> and depth 3 a
    // child of <channel> or <programme>.
    void Start(const XML_Char* name, const XML_Char** attributes) {
        Saw();
        if (++depth > kDeepestElement) return Fail("elements nested deeper than a guide's");
        const std::string_view element = name;
        if (depth == 1) {
            rootSeen = true;
            // The root must be <tv>; its children are handled from depth 2.
            if (element != "tv") Fail("not an XMLTV guide (its root element is not <tv>)");
            return;
        }
        if (depth == 2 && element == "channel") {
            channelId = Attribute(attributes, "id");
            displayNames.clear();
        } else if (depth == 3 && element == "display-name" && !channelId.empty()) {
            text.clear();
            capturing = true;
            textCut = false;
        } else if (depth == 2 && element == "programme") {
            ++programmesRead;
            programmeOf = -1;
            titleTaken = false;
            // Programmes of guide channels not in `kept` are passed over with programmeOf left at
            // -1, so their titles are never collected.
            const auto found = kept.find(Attribute(attributes, "channel"));
            if (found == kept.end()) return;
            const std::optional<int64_t> start = ParseTime(Attribute(attributes, "start"), hours);
            if (!start) return;
            const std::optional<int64_t> stop = ParseTime(Attribute(attributes, "stop"), hours);
            // A programme without its end ends where the next begins (see Take).
            const int64_t end = stop ? *stop : 0;
            const int64_t from = channelFrom[static_cast<size_t>(found->second)];
            // With now N, one day and no shift, the window is N-86400 to N+86400: a programme
            // starting after it, ending by its start, or of zero or negative length is dropped.
            if (*start >= keepUntil || (stop && (end <= from || end <= *start))) return;
            // With no stop the end is unknown, so one starting up to a day before the window is
            // still kept.
            if (!stop && *start < from - kDay) return;
            programmeOf = found->second;
            // The title defaults to empty at the current end of `titles`, for a programme with no
            // <title>.
            programme = {*start, end, static_cast<uint32_t>(titles.size()), 0};
        } else if (depth == 3 && element == "title" && programmeOf >= 0 && !titleTaken) {
            text.clear();
            capturing = true;
            textCut = false;
        }
    }

    void End(const XML_Char* name) {
        Saw();
        const std::string_view element = name;
        // At depth 3 only a display-name or the first title can be capturing.
        if (depth == 3 && capturing) {
            capturing = false;
            if (element == "display-name") {
                // The text is moved into the list, and cleared so the buffer is in a known state
                // for the next capture.
                displayNames.push_back(std::move(text));
                text.clear();
            } else if (element == "title" && programmeOf >= 0) {
                titleTaken = true;
                // Offsets are 32-bit: a title that would reach past that is left out and the
                // programme keeps an empty one.
                if (titles.size() + text.size() < UINT32_MAX) {
                    programme.titleAt = static_cast<uint32_t>(titles.size());
                    programme.titleSize = static_cast<uint32_t>(text.size());
                    titles += text;
                }
            }
        } else if (depth == 2 && element == "channel") {
            ChannelEnded();
            channelId.clear();
        } else if (depth == 2 && element == "programme" && programmeOf >= 0) {
            // Only a programme that passed the checks in Start is stored.
            channels[static_cast<size_t>(programmeOf)].programmes.push_back(programme);
            programmeOf = -1;
        }
        --depth;
    }

    // expat may deliver one element's text in several calls, so pieces are appended until
    // kLongestText.
    void Text(const XML_Char* data, int length) {
        Saw();
        if (!capturing || textCut) return;
        // The length taken never exceeds what is left before kLongestText, since textCut stops
        // appends once it is reached.
        text.append(data, std::min(static_cast<size_t>(length), kLongestText - text.size()));
        if (text.size() < kLongestText) return;
        // Cut short, not inside a character, and nothing after the cut taken.
        textCut = true;
        while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
        if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0) text.pop_back();
    }

    // Hands expat at most 1 MiB per call, as XML_Parse takes an int length; a final call with no
    // bytes still makes one XML_Parse call marked final.
    bool Parse(const char* data, size_t size, bool final) {
        if (failed) return false;
        while (size > 0 || final) {
            const int piece = static_cast<int>(std::min<size_t>(size, 1 << 20));
            // Only the piece that ends the data of a final call is marked final to expat.
            const bool last = final && static_cast<size_t>(piece) == size;
            if (XML_Parse(parser, data, piece, last ? XML_TRUE : XML_FALSE) == XML_STATUS_ERROR) {
                // If a callback failed first, expat's error is the stop it asked for and the
                // callback's reason stands.
                if (!failed) {
                    const XML_Error code = XML_GetErrorCode(parser);
                    // Errors meaning the text just stopped read as "ends early" only on the final
                    // call; before it they cannot occur.
                    const bool early = code == XML_ERROR_NO_ELEMENTS || code == XML_ERROR_UNCLOSED_TOKEN ||
                                       code == XML_ERROR_PARTIAL_CHAR ||
                                       code == XML_ERROR_UNCLOSED_CDATA_SECTION;
                    Fail(std::string(early && final ? "the document ends early" : "not well-formed XML") +
                         " (line " + std::to_string(XML_GetCurrentLineNumber(parser)) + ": " +
                         XML_ErrorString(code) + ")");
                }
                return false;
            }
            if (failed) return false;
            parsed += piece;
            // If the last callback was at byte 1000 and more than 16 MiB beyond it has been handed
            // over, one piece of markup is that long.
            if (parsed - lastEvent > kLongestMarkup) {
                Fail("a piece of markup longer than " + std::to_string(kLongestMarkup / (1024 * 1024)) +
                     " MB");
                return false;
            }
            data += piece;
            size -= static_cast<size_t>(piece);
            // Needed for a final call with size 0, where the loop condition would stay true.
            if (last) break;
        }
        return true;
    }

    // Counts bytes after inflating, so a small gzip cannot expand past kMaxGuideBytes.
    bool Count(size_t bytes) {
        inflated += static_cast<long long>(bytes);
        if (inflated > kMaxGuideBytes) {
            Fail("larger than " + std::to_string(kMaxGuideBytes / (1024 * 1024)) + " MB of XML");
            return false;
        }
        return true;
    }

    // Inflates into a 64 KiB buffer; each output chunk is counted and parsed before the next, so
    // no more than that is held at once.
    bool Inflate(const char* data, size_t size) {
        char out[1 << 16];
        zip.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        zip.avail_in = static_cast<uInt>(size);
        while (zip.avail_in > 0) {
            // After a member ends, inflateReset starts the next one in the same stream.
            if (zipEnded) {
                // Several gzip members follow one another: each is inflated in turn.
                if (inflateReset(&zip) != Z_OK) {
                    Fail("not gzip data");
                    return false;
                }
                zipEnded = false;
            }
            zip.next_out = reinterpret_cast<Bytef*>(out);
            zip.avail_out = sizeof out;
            const int result = inflate(&zip, Z_NO_FLUSH);
            // Z_BUF_ERROR only means no progress was possible with these buffers, not damage.
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
                Fail(std::string("the gzip data is damaged (") + (zip.msg != nullptr ? zip.msg : "zlib") +
                     ")");
                return false;
            }
            const size_t produced = sizeof out - zip.avail_out;
            if (!Count(produced) || !Parse(out, produced, false)) return false;
            if (result == Z_STREAM_END) zipEnded = true;
            // No output and no progress: the remaining input cannot advance this round.
            if (result == Z_BUF_ERROR && produced == 0) break;
        }
        // Input used up: drain what inflate still holds.
        for (;;) {
            zip.next_out = reinterpret_cast<Bytef*>(out);
            zip.avail_out = sizeof out;
            const int result = inflate(&zip, Z_NO_FLUSH);
            const size_t produced = sizeof out - zip.avail_out;
            if (produced == 0) break;
            if (!Count(produced) || !Parse(out, produced, false)) return false;
            if (result == Z_STREAM_END) {
                zipEnded = true;
                break;
            }
        }
        return true;
    }

    // The route every byte takes: through zlib when the start was gzip, straight to the count and
    // expat otherwise.
    bool Pass(std::string_view bytes) {
        return gzipped ? Inflate(bytes.data(), bytes.size())
                       : Count(bytes.size()) && Parse(bytes.data(), bytes.size(), false);
    }

    bool Feed(std::string_view bytes) {
        if (failed) return false;
        if (!sniffed) {
            // gzip is known by its first two bytes, which may come in two pieces.
            const size_t held = head.size();
            // Takes only as many bytes as are still needed: with one held, one more.
            head.append(bytes.substr(0, 2 - held));
            // Fewer than two bytes so far: held until the next piece or Finish.
            if (head.size() < 2) return true;
            sniffed = true;
            gzipped =
                static_cast<unsigned char>(head[0]) == 0x1F && static_cast<unsigned char>(head[1]) == 0x8B;
            if (gzipped) {
                if (inflateInit2(&zip, 16 + MAX_WBITS) != Z_OK) {
                    Fail("zlib cannot start");
                    return false;
                }
                zipOpen = true;
            }
            // Only a byte held from an earlier call goes first; this call's bytes are passed whole
            // below. With pieces "\x1F" then "\x8B…": first is "\x1F", then the whole second
            // piece.
            const std::string first = head.substr(0, held);  // a byte that came alone before this piece
            head.clear();
            if (!first.empty() && !Pass(first)) return false;
        }
        return Pass(bytes);
    }

    // A document of a single byte never reaches the sniffing in Feed and is passed here as plain
    // XML.
    bool Finish() {
        if (failed) return false;
        if (!sniffed) {
            if (head.empty()) {
                Fail("the document is empty");
                return false;
            }
            sniffed = true;  // one byte: no gzip
            if (!Pass(head)) return false;
        }
        // A gzip stream must end a member: one that stops part way fails.
        if (gzipped && !zipEnded) {
            Fail("the gzip data ends early");
            return false;
        }
        if (!Parse(nullptr, 0, true)) return false;
        // Guards against a parse that ended without ever reaching a root element.
        if (!rootSeen) {
            Fail("not an XMLTV guide");
            return false;
        }
        return true;
    }
};

namespace {

// The C callbacks only forward to State, found through the user data.
void OnStart(void* user, const XML_Char* name, const XML_Char** attributes) {
    static_cast<GuideReader::State*>(user)->Start(name, attributes);
}
void OnEnd(void* user, const XML_Char* name) {
    static_cast<GuideReader::State*>(user)->End(name);
}
void OnText(void* user, const XML_Char* data, int length) {
    static_cast<GuideReader::State*>(user)->Text(data, length);
}
// An entity declared in the document could expand to anything: a guide has no need of one.
void OnEntity(void* user, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
              const XML_Char*, const XML_Char*) {
    // Fail also stops expat, so nothing after the declaration is read.
    static_cast<GuideReader::State*>(user)->Fail("the document declares entities, which a guide may not");
}
// Returning an error makes expat fail the parse at any external entity reference.
int OnExternalEntity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
    return XML_STATUS_ERROR;
}

}  // namespace

// Indexes every question by tvg-id and by folded names, sets the time window and hooks up expat;
// the questions are copied into the state.
GuideReader::GuideReader(std::vector<GuideQuestion> questions, int64_t now)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.questions = std::move(questions);
    s.now = now;
    long shift = 0;
    for (const GuideQuestion& q : s.questions)
        shift = std::max(shift, q.shiftSeconds < 0 ? -q.shiftSeconds : q.shiftSeconds);
    // With shifts of -7200 and 3600 the largest absolute shift is 7200, so keepUntil is now +
    // 86400 + 7200.
    s.keepUntil = now + kDay + shift;
    s.candidates.resize(s.questions.size());
    for (size_t q = 0; q < s.questions.size(); ++q) {
        const GuideQuestion& question = s.questions[q];
        const int index = static_cast<int>(q);
        if (!question.tvgId.empty()) {
            s.byTvgId[question.tvgId].push_back(index);
            // A programme may name the id without a <channel> element before it.
            int64_t& from = s.channelFrom[static_cast<size_t>(s.ChannelIndex(question.tvgId))];
            from = std::min(from, s.KeepFrom(question));
        }
        for (size_t n = 0; n < question.names.size(); ++n) {
            const ChannelNameKey key = FoldChannelName(question.names[n]);
            if (key.key.empty()) continue;
            // The first name is the row's title (rank 1); later names, the tvg-name, rank 2.
            s.byKey[key.key].emplace_back(index, n == 0 ? 1 : 2);
            // A row name whose brand the guide may leave out is indexed without it, at rank 3.
            if (!key.unbranded.empty()) s.byUnbranded[key.unbranded].emplace_back(index, 3);
        }
    }
    s.parser = XML_ParserCreate("UTF-8");
    // Without a parser the reader is failed from the start, and every Feed returns false.
    if (s.parser == nullptr) {
        s.Fail("expat cannot start");
        return;
    }
    XML_SetUserData(s.parser, &s);
    XML_SetElementHandler(s.parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(s.parser, OnText);
    XML_SetEntityDeclHandler(s.parser, OnEntity);
    XML_SetExternalEntityRefHandler(s.parser, OnExternalEntity);
    // Parameter entities are never read, keeping external DTD parts out of the parse.
    XML_SetParamEntityParsing(s.parser, XML_PARAM_ENTITY_PARSING_NEVER);
}

// Frees the parser and zlib state only when they were made.
GuideReader::~GuideReader() {
    if (state_->parser != nullptr) XML_ParserFree(state_->parser);
    if (state_->zipOpen) inflateEnd(&state_->zip);
}

// An empty piece never reaches State, so it cannot disturb the gzip sniffing; it reports only
// whether the reader is still sound.
bool GuideReader::Feed(std::string_view bytes) {
    return bytes.empty() ? !state_->failed : state_->Feed(bytes);
}

bool GuideReader::Finish() {
    return state_->Finish();
}

const std::string& GuideReader::error() const {
    return state_->error;
}

// Counts and keptUntil are filled even after a failure, which otherwise leaves the guide empty.
// The chosen channels and the titles are moved out of the state.
Guide GuideReader::Take() {
    State& s = *state_;
    Guide guide;
    guide.channelsRead = s.channelsRead;
    guide.programmesRead = s.programmesRead;
    guide.keptUntil = s.keepUntil;
    if (s.failed) return guide;
    for (Guide::Channel& channel : s.channels) {
        auto& list = channel.programmes;
        // Stable, so programmes with the same start keep their order in the document.
        std::stable_sort(list.begin(), list.end(),
                         [](const Guide::Stored& a, const Guide::Stored& b) { return a.start < b.start; });
        for (size_t i = 0; i < list.size(); ++i) {
            // A missing end becomes the next start: starts 10:00 and 11:00 with no stops give
            // 10:00–11:00; the last one gets 0 and is removed next.
            if (list[i].stop == 0) list[i].stop = i + 1 < list.size() ? list[i + 1].start : 0;
        }
        // Removes zero-length and inverted programmes and any end left at 0.
        std::erase_if(list, [](const Guide::Stored& p) { return p.stop <= p.start; });
    }
    // Each question takes its best candidate: the best rank, then the most programmes; a channel
    // known only from a tvg-id that no <channel> or programme names is none.
    std::vector<int> used(s.channels.size(), -1);
    guide.channelOf.assign(s.questions.size(), -1);
    guide.shiftOf.resize(s.questions.size());
    for (size_t q = 0; q < s.questions.size(); ++q) {
        guide.shiftOf[q] = s.questions[q].shiftSeconds;
        int best = -1, bestRank = 0;
        size_t bestCount = 0;
        for (auto [rank, channel] : s.candidates[q]) {
            const size_t count = s.channels[static_cast<size_t>(channel)].programmes.size();
            // Skips a channel entered only for a tvg-id that no <channel> declared and no
            // programme filled.
            if (!s.declared[static_cast<size_t>(channel)] && count == 0) continue;
            // Rank 1 with 5 programmes beats rank 2 with 100; at equal rank the one with more
            // programmes wins, and on a tie the earlier candidate stays.
            if (best < 0 || rank < bestRank || (rank == bestRank && count > bestCount)) {
                best = channel;
                bestRank = rank;
                bestCount = count;
            }
        }
        // A tvg-id that matched no candidate may still be named by programmes alone.
        if (best < 0 && !s.questions[q].tvgId.empty()) {
            // The constructor entered every non-empty tvg-id into `kept`, so `at` finds it.
            const int channel = s.kept.at(s.questions[q].tvgId);
            if (!s.channels[static_cast<size_t>(channel)].programmes.empty()) best = channel;
        }
        if (best < 0) continue;
        // Questions sharing a channel share one copy; `used` maps the state's index to the
        // guide's.
        if (used[static_cast<size_t>(best)] < 0) {
            used[static_cast<size_t>(best)] = static_cast<int>(guide.channels.size());
            guide.channels.push_back(std::move(s.channels[static_cast<size_t>(best)]));
        }
        guide.channelOf[q] = used[static_cast<size_t>(best)];
    }
    guide.titles = std::move(s.titles);
    return guide;
}

// One question per stream row with a title in the shown categories; `rows` holds each question's
// row index in the same order.
ListQuestions QuestionsOf(const Catalogue& catalogue) {
    ListQuestions out;
    for (int c = 0; c < kShownCategories; ++c) {
        for (int k = catalogue.CategoryStart[c]; k < catalogue.CategoryStart[c + 1]; ++k) {
            const CatalogueRow& row = catalogue.ChannelCatalogue[static_cast<size_t>(k)];
            if (ParseRowKind(row.kind) != RowKind::Stream || row.title.empty()) continue;
            const RowGuide fields = ReadRowGuide(row.spare);
            GuideQuestion question;
            question.tvgId = fields.tvgId;
            question.names.push_back(row.title);
            if (!fields.tvgName.empty()) question.names.push_back(fields.tvgName);
            // The question asks for as many days as the largest catch-up of any of the row's
            // lines.
            for (size_t n = 0; n < CountChannelLines(row.address); ++n) {
                if (const LineGuide* line = fields.LineAt(n))
                    question.days = std::max(question.days, CatchupDays(*line));
            }
            // An unreadable tvg-shift counts as no shift.
            question.shiftSeconds = HoursAsSeconds(fields.tvgShift).value_or(0);
            out.questions.push_back(std::move(question));
            out.rows.push_back(k);
        }
    }
    return out;
}

// Feeds the reader straight from the network or the file, so the guide is never held whole as
// bytes.
GuideLoad LoadGuide(const std::string& address, const std::vector<GuideQuestion>& questions, int64_t now) {
    GuideLoad load;
    GuideReader reader(questions, now);
    const auto feed = [&](std::string_view piece) { return reader.Feed(piece); };
    if (IsHttpAddress(address)) {
        if (const AddressVerdict verdict = CheckPlayableAddress(address);
            verdict != AddressVerdict::Playable) {
            load.error = "address not allowed: " + std::string(DescribeAddressVerdict(verdict));
            return load;
        }
        // The guide's own cap and a 60-second limit replace the fetch defaults.
        const FetchOutcome fetched = FetchInPieces(address, {kMaxGuideBytes, 60}, feed);
        if (!fetched.error.empty()) {
            load.error = fetched.error;
            return load;
        }
    } else {
        // A local file: as a file:// URL it must pass the address rule (a regular file, not in
        // /proc, /sys or /dev); a path is made into one first.
        std::string url = address;
        if (address.find("://") != std::string::npos && address.rfind("file://", 0) != 0) {
            load.error = "address not allowed: " +
                         std::string(DescribeAddressVerdict(AddressVerdict::SchemeNotAllowed));
            return load;
        }
        if (address.rfind("file:", 0) != 0) {
            std::error_code ignored;
            // A bare path is made absolute and encoded; the error_code form of absolute reports
            // failure there instead of throwing.
            url = FileUrl(std::filesystem::absolute(address, ignored));
        }
        if (const AddressVerdict verdict = CheckPlayableAddress(url); verdict != AddressVerdict::Playable) {
            load.error = "address not allowed: " + std::string(DescribeAddressVerdict(verdict));
            return load;
        }
        const std::optional<std::filesystem::path> path = LocalFileOf(url);
        if (!path) {
            load.error =
                "address not allowed: " + std::string(DescribeAddressVerdict(AddressVerdict::NotRegularFile));
            return load;
        }
        const LocalFile read = ReadLocalFileInPieces(*path, kMaxGuideBytes, feed);
        if (read.outcome != LocalRead::Ok) {
            load.error = read.reason;
            return load;
        }
    }
    // The reader's error is checked first, since a reader that failed mid-transfer stops reception
    // without the fetch or read having to report an error.
    if (!reader.error().empty() || !reader.Finish()) {
        load.error = reader.error();
        return load;
    }
    load.guide = reader.Take();
    return load;
}

}  // namespace lumora

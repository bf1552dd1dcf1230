/*
 * Prints what a programme guide says about each channel of a catalogue, for the guide command.
 * ReadOptions collects --json, --at, repeated --guide and FILE, and turns --at, or the current
 * time, into seconds through ReadIsoTime. Act loads FILE with the player's loader and takes the
 * guide addresses from --guide or else from the list. It loads the guide at that time and reports
 * each unreadable address. For each listed row it asks the guide for the matched channel, the
 * programme on now, the next one and the replay address, as text or JSON. Exit status 3 means FILE
 * failed, 1 means no guide was read.
 */
#include "tools/lumora-catalogue/guide_command.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/guide_fields.h"
#include "catalogue/programme_guide.h"
#include "tools/lumora-catalogue/check.h"
#include "tools/lumora-catalogue/json.h"
#include "tools/lumora-catalogue/terminal_text.h"

namespace lumora::tool {
namespace {

constexpr std::string_view kName = "guide";
constexpr std::string_view kUsage =
    "usage: lumora-catalogue guide [--json] [--at TIME] [--guide ADDRESS] FILE\n"
    "Reads FILE with the player's loader and the programme guide it names (or ADDRESS: a file or an\n"
    "http/https address; repeatable), and prints for each channel the guide channel it matched, the\n"
    "programme on at TIME and the next one, and the catch-up address of the programme on at TIME\n"
    "where the channel has a catch-up rule.\n"
    "  --json          the same as JSON\n"
    "  --at TIME       ISO 8601 with its offset, such as 2026-07-14T19:30:00+08:00 (default: now)\n"
    "  --guide ADDRESS read this guide instead of those FILE names\n"
    "Exit status: 0 a guide was read, 1 none could be, 2 usage, 3 FILE could not be read.\n";
constexpr int kExitNoGuide = 1;
constexpr int kExitNoList = 3;

struct GuideOptions {
    bool json = false;
    std::string at, file;
    std::vector<std::string> guides;
    int64_t when = 0;
};

// text is reused for each --guide; its value is copied into guides at once, so several --guide
// options each add their own address. A repeated --at keeps the last value.
void ReadOptions(CommandLine& line, GuideOptions& out) {
    std::string text;
    while (line.Next()) {
        if (line.Flag("--json")) {
            out.json = true;
        } else if (line.Option("--at", out.at)) {
            // read below
        } else if (line.Option("--guide", text)) {
            out.guides.push_back(text);
        } else {
            line.File(out.file);
        }
    }
    // Returning here keeps the first reason and skips parsing the time of a line already wrong.
    if (line.wrong()) return;
    if (out.file.empty()) return line.Wrong("no FILE given");
    if (out.at.empty()) {
        // The current time is read only when --at is absent, so a given time always wins.
        out.when = static_cast<int64_t>(std::time(nullptr));
    } else if (const std::optional<int64_t> when = ReadIsoTime(out.at)) {
        out.when = *when;
    } else {
        line.Wrong("--at takes a time such as 2026-07-14T19:30:00+08:00 (with its offset)");
    }
}

void ProgrammeJson(JsonWriter& json, std::string_view key, const std::optional<Programme>& programme) {
    json.Key(key);
    if (!programme) {
        json.Null();
        return;
    }
    json.Object()
        .Field("title", programme->title)
        .Field("start", IsoTime(programme->start))
        .Field("stop", IsoTime(programme->stop))
        .End();
}

std::string Clock(int64_t when) {
    const auto t = static_cast<std::time_t>(when);
    std::tm parts{};
    // Hours and minutes are those of the local time zone, zero-padded, for example "07:05".
    localtime_r(&t, &parts);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", parts.tm_hour, parts.tm_min);
    return text;
}

int Act(GuideOptions& options) {
    auto catalogue = std::make_unique<Catalogue>();
    const LoadReport report = ReadCatalogueFile(options.file, *catalogue);
    if (report.outcome != LoadOutcome::Ok)
        return Fail(kName, WouldNotStart(options.file, report.reason), kExitNoList);
    const std::vector<std::string> addresses =
        options.guides.empty() ? ReadListGuides(*catalogue) : options.guides;
    if (addresses.empty()) {
        return Fail(kName, options.file + " names no guide; name one with --guide ADDRESS", kExitNoGuide);
    }
    ProgrammeGuide guide;
    std::vector<GuideFailure> failures;
    guide.Load(*catalogue, addresses, options.when, failures);
    // An address that fails is reported but does not end the command; only a load in which no
    // guide at all was read is a failure.
    for (const GuideFailure& failure : failures) {
        std::fprintf(stderr, "guide: %s: %s\n", Shown(failure.address).c_str(), Shown(failure.error).c_str());
    }
    if (guide.guidesRead() == 0) return Fail(kName, "no guide could be read", kExitNoGuide);

    const ListQuestions list = QuestionsOf(*catalogue);
    if (options.json) {
        using Layout = JsonWriter::Layout;
        JsonWriter json;
        json.Object(Layout::Lines).Key("guide").Object();
        json.Field("channels", static_cast<int>(guide.channelsRead()))
            .Field("programmes", static_cast<int>(guide.programmesRead()))
            .End();
        json.Key("rows").Array(Layout::Lines);
        // Only the rows that QuestionsOf picks are asked about, and in the text form the closing
        // total counts these same rows.
        for (const int row : list.rows) {
            const RowGuideAnswer answer = guide.Answer(row, options.when);
            json.Object()
                .Field("row", row)
                .Field("title", catalogue->ChannelCatalogue[static_cast<size_t>(row)].title);
            json.Key("guide_channel").StringOrNull(answer.channel);
            ProgrammeJson(json, "now", answer.now);
            ProgrammeJson(json, "next", answer.next);
            json.Key("replay").StringOrNull(answer.replay);
            json.End();
        }
        std::fputs(json.End().End().Document().c_str(), stdout);
        return 0;
    }
    std::printf("%s: %zu guide channels, %zu programmes; at %s\n", Shown(options.file).c_str(),
                guide.channelsRead(), guide.programmesRead(), IsoTime(options.when).c_str());
    int known = 0;
    for (const int row : list.rows) {
        const RowGuideAnswer answer = guide.Answer(row, options.when);
        const std::string& title = catalogue->ChannelCatalogue[static_cast<size_t>(row)].title;
        // An empty channel means the row matched nothing in the guide; such a row is listed but
        // not counted in known.
        if (answer.channel.empty()) {
            std::printf("row %d  %s: not in the guide\n", row, Shown(title).c_str());
            continue;
        }
        ++known;
        std::printf("row %d  %s = guide channel %s\n", row, Shown(title).c_str(),
                    Shown(std::string(answer.channel)).c_str());
        if (answer.now) {
            std::printf("    正在播出 %s %s–%s\n", Shown(std::string(answer.now->title)).c_str(),
                        Clock(answer.now->start).c_str(), Clock(answer.now->stop).c_str());
        }
        if (answer.next) {
            std::printf("    下一个 %s %s\n", Shown(std::string(answer.next->title)).c_str(),
                        Clock(answer.next->start).c_str());
        }
        if (!answer.replay.empty()) std::printf("    回看 %s\n", Shown(answer.replay).c_str());
    }
    std::printf("%d of %zu channels in the guide\n", known, list.rows.size());
    return 0;
}

int Digits(std::string_view text, size_t at, size_t count) {
    // -1 marks text that is too short or not all digits. Every real result is 0 or more, so
    // callers test for < 0. Example: Digits("2026-07", 5, 2) gives 7.
    if (at + count > text.size()) return -1;
    int value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

std::optional<int64_t> ReadIsoTime(std::string_view text) {
    // YYYY-MM-DDTHH:MM[:SS](Z|+HH:MM|+HHMM)
    const int year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
    const int hour = Digits(text, 11, 2), minute = Digits(text, 14, 2);
    // The fields are read first and the size is checked after. Digits bounds its own reads, and
    // text.size() < 17 short-circuits before text[4] and the other indexes, so index 16 below
    // exists. Day is only checked to lie between 1 and 31, whatever the month.
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || text.size() < 17 || text[4] != '-' || text[7] != '-' ||
        (text[10] != 'T' && text[10] != ' ') || text[13] != ':')
        return std::nullopt;
    size_t at = 16;
    int second = 0;
    // Seconds are optional, and 60 is accepted. Without them, at stays at 16, where the zone
    // starts.
    if (text[at] == ':') {
        second = Digits(text, at + 1, 2);
        if (second < 0 || second > 60) return std::nullopt;
        at += 3;
    }
    // The guide's own reading of "YYYYMMDDhhmmss +hhmm", so both agree on every time.
    std::string compact = std::string(text.substr(0, 4)) + std::string(text.substr(5, 2)) +
                          std::string(text.substr(8, 2)) + std::string(text.substr(11, 2)) +
                          std::string(text.substr(14, 2));
    char seconds[3];
    std::snprintf(seconds, sizeof seconds, "%02d", second);
    compact += seconds;
    // Example: "2026-07-14T19:30:00+08:00" gives compact "20260714193000" and zone "+08:00", which
    // is passed on as "20260714193000 +0800"; "Z" becomes "+0000".
    const std::string_view zone = text.substr(at);
    if (zone == "Z") return ParseGuideTime(compact + " +0000");
    if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':' && Digits(zone, 1, 2) >= 0 &&
        Digits(zone, 4, 2) >= 0)
        return ParseGuideTime(compact + " " + std::string(zone.substr(0, 3)) +
                              std::string(zone.substr(4, 2)));
    // The five-character form "+0800" is passed on unchanged.
    if (zone.size() == 5 && (zone[0] == '+' || zone[0] == '-') && Digits(zone, 1, 4) >= 0)
        return ParseGuideTime(compact + " " + std::string(zone));
    return std::nullopt;
}

std::string IsoTime(int64_t when) {
    const auto t = static_cast<std::time_t>(when);
    std::tm parts{};
    localtime_r(&t, &parts);
    // tm_gmtoff is the local zone's offset east of UTC in seconds. For example, 28800 prints
    // "+08:00" and -12600 prints "-03:30".
    const long offset = parts.tm_gmtoff;
    const int magnitude = static_cast<int>((offset < 0 ? -offset : offset) % 86400);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                  offset < 0 ? '-' : '+', magnitude / 3600, magnitude / 60 % 60);
    return text;
}

const Command kGuideCommand{
    kName,
    "guide [--json] [--at TIME] [--guide ADDRESS] FILE   what the programme guide says of each channel",
    kUsage, ReadThenAct<GuideOptions, ReadOptions, Act>};

}  // namespace lumora::tool

// The address of a programme that has already aired, from the catch-up rule of the channel's
// line (catchup, catchup-source, catchup-correction):
//
// - append: the line's address followed by the source, its placeholders filled;
// - default: the source alone, its placeholders filled;
// - shift: the line's address with "utc=START&lutc=NOW" added to its query;
// - flussonic, fs: the source as for default when there is one; else the archive address of a
//   Flussonic server made from the line's ("…/NAME.m3u8" as "…/NAME-START-DURATION.m3u8", and
//   for fs "…/NAME-timeshift_rel-AGO.m3u8"; "…/mpegts" as "…/timeshift_abs-START.ts");
// - xc: the source as for default when there is one; else the Xtream Codes archive address
//   ("…/live/USER/PASS/ID.EXT" as "…/timeshift/USER/PASS/MINUTES/YYYY-MM-DD:HH-MM/ID.EXT").
//
// Placeholders: ${(b)FORMAT} and ${(e)FORMAT}, the programme's begin and end in local time with
// yyyy, MM, dd, HH, mm and ss in FORMAT standing for its parts; {utc} and ${start} (begin),
// {utcend} and ${end} (end), {lutc}, ${now} and ${timestamp} (now), all in Unix seconds;
// {duration} (seconds), {duration:N} and {offset:N} (the programme's length, and the time since
// it began, divided by N); {Y} {m} {d} {H} {M} {S}, the parts of the begin in local time. Local
// time is that of the process (TZ). catchup-correction hours are added to begin and end first.
// The line's header fields (its "|Name=Value" suffix) go with the address.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue/guide_fields.h"

namespace lumora {

struct CatchupTimes {
    int64_t start = 0, stop = 0, now = 0;  // Unix seconds
};

// Whether a line with `rule` has catch-up at all (a mode this program knows, and for default a
// source).
bool HasCatchup(const LineGuide& rule);

// The catch-up address for the programme `times` on the line `line` (an address of the channel's
// address field, with its header suffix), or empty when the rule makes none.
std::string CatchupAddress(std::string_view line, const LineGuide& rule, const CatchupTimes& times);

// `source` with its placeholders filled (see above).
std::string FillCatchupPlaceholders(std::string_view source, const CatchupTimes& times);

}  // namespace lumora

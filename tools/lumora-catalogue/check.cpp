/*
 * Implements the check command, which loads a catalogue file with the same reader the player uses,
 * tracing each row's source line and category value. When the load succeeds, FindWarnings adds
 * category-level warnings and then per-row warnings by replaying the loader's category scan and
 * checking each shown row's title, kind, page and stream lines. The result is printed either as
 * text, with a per-category table, stream and catch-up totals, warnings and long-title notes, or
 * as a single JSON document. The exit code tells whether the player would start.
 */
#include "tools/lumora-catalogue/check.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "catalogue/catalogue.h"
#include "catalogue/channel_lines.h"
#include "catalogue/grid_shape.h"
#include "catalogue/guide_fields.h"
#include "catalogue/playable_address.h"
#include "catalogue/site_address.h"
#include "catalogue/stream_address.h"
#include "tools/lumora-catalogue/json.h"
#include "tools/lumora-catalogue/terminal_text.h"

namespace lumora::tool {
namespace {

// The text the player shows when the file is missing; the report prints it verbatim.
constexpr std::string_view kMissingMessage = "文件损坏，请重新安装本软件！";

// The player pages category c through rows CategoryStart[c] .. CategoryStart[c + 1] - 1.
int RowsOf(const Catalogue& catalogue, int c) {
    // The span between two consecutive starts; a reversed span counts as empty. For example,
    // starts of 10 and 7 give 0 rather than -3.
    const int count = catalogue.CategoryStart[c + 1] - catalogue.CategoryStart[c];
    return count > 0 ? count : 0;
}

// The lines (sources) of the channels of category c that the player plays: kind "M" rows.
int LinesOf(const Catalogue& catalogue, int c) {
    int lines = 0;
    // Only stream rows contribute lines; page rows and inert rows add none.
    for (int k = catalogue.CategoryStart[c]; k < catalogue.CategoryStart[c + 1]; ++k) {
        const CatalogueRow& row = catalogue.ChannelCatalogue[k];
        if (ParseRowKind(row.kind) == RowKind::Stream)
            lines += static_cast<int>(CountChannelLines(row.address));
    }
    return lines;
}

// Ceiling division by the number of channel labels: a partly filled page counts as a whole one,
// and zero rows give zero pages.
int PagesOf(int rows) {
    return (rows + kChannelLabels - 1) / kChannelLabels;
}

// The category whose pages show row k, or -1.
int ShownIn(const Catalogue& catalogue, int k) {
    // Categories with an empty or reversed span are skipped, so a row inside such a span, or
    // outside all of spans 0 to 12, gives -1.
    for (int c = 0; c < kShownCategories; ++c) {
        if (RowsOf(catalogue, c) > 0 && k >= catalogue.CategoryStart[c] && k < catalogue.CategoryStart[c + 1])
            return c;
    }
    return -1;
}

std::string Number(double value) {
    char text[32];
    // to_chars with no format writes the shortest text that reads back to the same double, so 3
    // prints as "3" and 1.5 as "1.5"; 32 characters hold any such text.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string Named(int c) {
    std::string name = "category " + std::to_string(c);
    // Only categories 0 to 12 have captions; category 13, the end mark, is named by its number
    // alone.
    if (c < kShownCategories) name += " (" + std::string(kCategoryCaptions[c]) + ")";
    return name;
}

// categoriesFound counts the consecutive category numbers the loader found from 0. Category number
// found is therefore absent, so when found is between 1 and 13, the last found category has no end
// mark. For example, 5 gives "category 4 has no end mark" plus "categories 5 to 12 are not found".
// Only found of 14 or more adds nothing.
void AddCategoryWarnings(const Catalogue& catalogue, const RowTrace& trace, std::vector<Warning>& out) {
    const int found = trace.categoriesFound;
    if (found >= 1 && found <= kShownCategories) {
        const int last = found - 1;
        const int start = catalogue.CategoryStart[last];
        // A category 0 whose start lies at or past the filled rows was never read; its start is
        // the first empty row.
        if (last == 0 && start >= catalogue.filledRows) {
            out.push_back(
                {-1, 0,
                 "no row reads as category 0: the first empty row after the data is taken as its start, "
                 "so no category shows channels"});
        } else {
            out.push_back({start, trace.line[start],
                           Named(last) + " has no row of category " + std::to_string(found) +
                               " after it as its end mark, so it shows no channels"});
        }
    }
    // Separate from the block above: a found of 0 only gets this message, and a found of 13 gets
    // only the end-mark warning.
    if (found == 0) {
        out.push_back({-1, 0, "no row reads as category 0, so no category shows channels"});
    } else if (found == kShownCategories - 1) {
        out.push_back({-1, 0, Named(found) + " is not found, so it shows no channels"});
    } else if (found < kShownCategories - 1) {
        out.push_back({-1, 0,
                       "categories " + std::to_string(found) + " to " + std::to_string(kShownCategories - 1) +
                           " are not found (the scan stops at the first "
                           "category number without a row), so they show no channels"});
    }
}

void AddRowWarnings(const Catalogue& catalogue, const RowTrace& trace, std::string_view siteBase,
                    const std::filesystem::path& listFile, std::vector<Warning>& out) {
    // A value equal to expected opens the next category, a value equal to expected - 1 continues
    // the current one, and anything else is passed over. For example, after 0, 1 and 2, expected
    // is 3: a 2 or a 3 is fine, while a 1 or a 5 warns "2 or 3". Before the first 0, every value
    // but 0 warns "0".
    int expected = 0;  // replays the loader's scan to tell where each row sits
    for (int k = 0; k < catalogue.filledRows; ++k) {
        const CatalogueRow& row = catalogue.ChannelCatalogue[k];
        const double value = trace.categoryValue[k];
        const int line = trace.line[k];
        const int shownIn = ShownIn(catalogue, k);
        if (value == expected) {
            ++expected;
        } else if (expected == 0 || value != expected - 1) {
            std::string wanted =
                expected == 0 ? "0" : std::to_string(expected - 1) + " or " + std::to_string(expected);
            out.push_back(
                {k, line,
                 "category \"" + row.category + "\" reads as " + Number(value) + " where the scan expects " +
                     wanted + ": the row is passed over and " +
                     (shownIn >= 0 ? "shows in " + Named(shownIn) : std::string("shows in no category"))});
        }
        // Rows outside every shown span get no further checks.
        if (shownIn < 0) continue;  // neither seen nor clickable
        // An empty category's placeholder, as import-m3u writes it: meant to show nothing.
        if (row.title.empty() && row.address.empty() && row.kind.empty()) continue;
        if (row.title.empty()) {
            out.push_back(
                {k, line, "the title is empty, so the channel's label stays hidden and leaves a gap"});
        }
        const RowKind kind = ParseRowKind(row.kind);
        // An inert kind still shows its label, so only the click is lost.
        if (kind == RowKind::Inert) {
            out.push_back({k, line,
                           "kind \"" + row.kind +
                               "\" is neither \"M\" nor \"F\", so a click on the channel does nothing"});
        }
        // A page row with an empty address gets no warning here.
        if (kind == RowKind::Page && !row.address.empty() && !IsShownPage(row.address, siteBase)) {
            out.push_back(
                {k, line, "page not allowed: the browser refuses to show it, so a click shows nothing"});
        }
        if (kind == RowKind::Stream) {
            // Each line (source) on its own: the address rule is the same for every one.
            const std::vector<std::string_view> lines = SplitChannelLines(row.address);
            // An over-long row is warned about once; the loop below checks only the lines the
            // player tries.
            if (lines.size() > kMaxChannelLines) {
                out.push_back({k, line,
                               std::to_string(lines.size()) + " channel lines: the player tries the first " +
                                   std::to_string(kMaxChannelLines) + " and leaves out the rest"});
            }
            for (size_t n = 0; n < lines.size() && n < kMaxChannelLines; ++n) {
                const AddressVerdict verdict = CheckRowAddress(lines[n], siteBase);
                // Only a playable line is checked for naming the list itself, or the files in the
                // site folder beside it. An empty list path passes empty for both.
                if (verdict == AddressVerdict::Playable) {
                    const std::string url = SplitStreamAddress(ResolveSiteAddress(lines[n], siteBase)).url;
                    if (NamesOwnFiles(url, listFile,
                                      listFile.empty() ? listFile : listFile.parent_path() / "site")) {
                        out.push_back({k, line,
                                       (lines.size() == 1 ? std::string("the address")
                                                          : "channel line " + std::to_string(n + 1)) +
                                           " names the list itself or the program's own files, which the "
                                           "player would read as a playlist"});
                    }
                    // A playable line never gets the refusal messages below.
                    continue;
                }
                // A single-line row names "the address"; otherwise the message gives the line as n
                // of m.
                if (lines.size() == 1) {
                    out.push_back({k, line,
                                   "address not allowed: " + std::string(DescribeAddressVerdict(verdict)) +
                                       ", so the player refuses to play it"});
                } else {
                    out.push_back(
                        {k, line,
                         "channel line " + std::to_string(n + 1) + " of " + std::to_string(lines.size()) +
                             ": address not allowed: " + std::string(DescribeAddressVerdict(verdict)) +
                             ", so the player refuses to play that line"});
                }
            }
        }
    }
}

// A channel label is 72 pixels wide and draws its title at 12 pixels: an East Asian wide
// character takes the full 12, anything else about half. The player shows a title wider than
// that on one line ending in an ellipsis, the whole title as its tool tip.
constexpr int kLabelWidth = 72;
constexpr int kWideAdvance = 12;
constexpr int kNarrowAdvance = 6;

// Ranges of East Asian wide code points, such as Hangul, CJK ideographs, compatibility ideographs,
// fullwidth forms and the supplementary ideographic planes; any other code point counts as narrow.
bool IsWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// Decodes UTF-8 just far enough to tell wide from narrow. The lead byte sets the sequence length,
// and each continuation byte adds 6 bits. A sequence cut short at the end uses the bytes there and
// ends the loop. Six wide characters come to exactly 72 and fit, while seven come to 84 and do
// not; likewise 12 ASCII characters fit and 13 do not.
int EstimatedWidth(std::string_view utf8) {
    int width = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // Keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three and 0x07 for
        // four.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        width += IsWide(c) ? kWideAdvance : kNarrowAdvance;
        i += length;
    }
    return width;
}

// Titles of shown channels that will not fit their label: a note, not a fault.
std::vector<Warning> FindLongTitles(const Catalogue& catalogue, const RowTrace& trace) {
    std::vector<Warning> notes;
    for (int k = 0; k < catalogue.filledRows; ++k) {
        const std::string& title = catalogue.ChannelCatalogue[k].title;
        // Only shown rows wider than the label become notes; a width of exactly 72 fits.
        if (ShownIn(catalogue, k) < 0 || EstimatedWidth(title) <= kLabelWidth) continue;
        notes.push_back({k, trace.line[k],
                         "the title \"" + title +
                             "\" does not fit its label: it shows cut short with an ellipsis, whole as its "
                             "tool tip"});
    }
    return notes;
}

void PrintHuman(const std::string& file, const LoadReport& report, const Catalogue& catalogue,
                const std::vector<Warning>& warnings) {
    // A missing or fatal outcome prints one line and nothing else; a source line number appears
    // only when it is positive.
    if (report.outcome == LoadOutcome::Missing) {
        std::printf("%s: missing: the player shows \"%s\" and ends\n", Shown(file).c_str(),
                    kMissingMessage.data());
        return;
    }
    if (report.outcome == LoadOutcome::Fatal) {
        if (report.line > 0) {
            std::printf("%s:%d: fatal: %s; the player ends\n", Shown(file).c_str(), report.line,
                        Shown(report.reason).c_str());
        } else {
            std::printf("%s: fatal: %s; the player ends\n", Shown(file).c_str(),
                        Shown(report.reason).c_str());
        }
        return;
    }
    std::printf("%s: ok: the player starts; %d rows filled\n", Shown(file).c_str(), catalogue.filledRows);
    // One table row for each of categories 0 to 12, giving its first row, rows, pages, lines and
    // caption.
    std::printf("%8s  %9s  %4s  %5s  %5s  %s\n", "category", "first row", "rows", "pages", "lines",
                "caption");
    // Totals over categories 0 to 12: lines of all stream rows, the stream rows themselves, and
    // those with more than one line.
    int lines = 0, channels = 0, several = 0;
    for (int c = 0; c < kShownCategories; ++c) {
        const int rows = RowsOf(catalogue, c);
        std::printf("%8d  %9d  %4d  %5d  %5d  %s\n", c, catalogue.CategoryStart[c], rows, PagesOf(rows),
                    LinesOf(catalogue, c), kCategoryCaptions[c].data());
        lines += LinesOf(catalogue, c);
        for (int k = catalogue.CategoryStart[c]; k < catalogue.CategoryStart[c + 1]; ++k) {
            const CatalogueRow& row = catalogue.ChannelCatalogue[k];
            if (ParseRowKind(row.kind) != RowKind::Stream) continue;
            ++channels;
            if (CountChannelLines(row.address) > 1) ++several;
        }
    }
    std::printf("%d streams with %d lines (sources); %d of them with more than one\n", channels, lines,
                several);
    // Only a list that names a guide or a catch-up rule says so, so any other reads as before.
    for (const std::string& guide : ReadListGuides(catalogue))
        std::printf("guide: %s\n", Shown(guide).c_str());
    // Catch-up totals over shown stream rows. A row counts once if any of its lines has a rule,
    // and each line with a rule counts in linesWithRule.
    int withRule = 0, linesWithRule = 0;
    for (int k = 0; k < catalogue.filledRows; ++k) {
        const CatalogueRow& row = catalogue.ChannelCatalogue[k];
        if (ShownIn(catalogue, k) < 0 || ParseRowKind(row.kind) != RowKind::Stream) continue;
        const RowGuide guide = ReadRowGuide(row.spare);
        int ruled = 0;
        for (size_t n = 0; n < CountChannelLines(row.address); ++n)
            ruled += guide.LineAt(n) != nullptr ? 1 : 0;
        withRule += ruled > 0 ? 1 : 0;
        linesWithRule += ruled;
    }
    // The catch-up line is printed only when some rule exists, so a list without rules prints as
    // before.
    if (withRule > 0)
        std::printf("catch-up: %d streams with a rule on %d of their lines\n", withRule, linesWithRule);
    for (const Warning& warning : warnings) {
        // Row warnings give their line and row; category warnings carry row -1 and print only the
        // message.
        if (warning.row >= 0) {
            std::printf("warning: line %d (row %d): %s\n", warning.line, warning.row,
                        Shown(warning.message).c_str());
        } else {
            std::printf("warning: %s\n", Shown(warning.message).c_str());
        }
    }
}

// Builds a single object. line is a number only for a fatal outcome with a positive line; reason
// is null when ok. categoryStart always lists every entry, and guides appears only when the list
// names some. Each row gets a guide object only when its spare field carries more than a tvg-id.
// Warnings with row -1 get null for both line and row.
std::string Json(const LoadReport& report, const Catalogue& catalogue, const std::vector<Warning>& warnings) {
    using Layout = JsonWriter::Layout;
    const bool ok = report.outcome == LoadOutcome::Ok;
    JsonWriter json;
    json.Object(Layout::Lines)
        .Field("outcome", ok                                       ? "ok"
                          : report.outcome == LoadOutcome::Missing ? "missing"
                                                                   : "fatal");
    json.Key("line");
    if (report.outcome == LoadOutcome::Fatal && report.line > 0) {
        json.Number(report.line);
    } else {
        json.Null();
    }
    json.Key("reason");
    if (ok) {
        json.Null();
    } else {
        json.String(report.reason);
    }
    json.Key("categoryStart").Array();
    for (int c = 0; c < kCategoryEntries; ++c) json.Number(catalogue.CategoryStart[c]);
    json.End().Key("categories").Array(Layout::Lines);
    // The ok test stops the loop at once, so a failed load still writes an empty categories array.
    for (int c = 0; c < kShownCategories && ok; ++c) {
        const int rows = RowsOf(catalogue, c);
        json.Object()
            .Field("category", c)
            .Field("caption", kCategoryCaptions[c])
            .Field("firstRow", catalogue.CategoryStart[c])
            .Field("rows", rows)
            .Field("pages", PagesOf(rows))
            .Field("lines", LinesOf(catalogue, c))
            .End();
    }
    json.End();
    if (const std::vector<std::string> guides = ReadListGuides(catalogue); !guides.empty()) {
        json.Key("guides").Array();
        for (const std::string& guide : guides) json.String(guide);
        json.End();
    }
    json.Key("rows").Array(Layout::Lines);
    for (int k = 0; k < catalogue.filledRows; ++k) {
        const CatalogueRow& row = catalogue.ChannelCatalogue[k];
        json.Object()
            .Field("category", row.category)
            .Field("spare", row.spare)
            .Field("title", row.title)
            .Field("address", row.address)
            .Field("kind", row.kind);
        // The spare field read as the guide reads it, for a row that carries more than a tvg-id.
        if (const RowGuide guide = ReadRowGuide(row.spare); guide.HasSuffix()) {
            json.Key("guide").Object().Field("tvg-id", guide.tvgId);
            if (!guide.tvgName.empty()) json.Field("tvg-name", guide.tvgName);
            if (!guide.tvgShift.empty()) json.Field("tvg-shift", guide.tvgShift);
            json.Key("lines").Array();
            // Non-stream rows get an empty lines array; each stream line without a rule is written
            // as null.
            const size_t lines =
                ParseRowKind(row.kind) == RowKind::Stream ? CountChannelLines(row.address) : 0;
            for (size_t n = 0; n < lines; ++n) {
                const LineGuide* rule = guide.LineAt(n);
                if (rule == nullptr) {
                    json.Null();
                    continue;
                }
                json.Object()
                    .Field("catchup", rule->catchup)
                    .Field("catchup-source", rule->catchupSource)
                    .Field("catchup-days", rule->catchupDays)
                    .Field("catchup-correction", rule->catchupCorrection)
                    .End();
            }
            json.End().End();
        }
        json.End();
    }
    // Closes the rows array before opening the warnings array.
    json.End().Key("warnings").Array(Layout::Lines);
    for (const Warning& warning : warnings) {
        json.Object().Key("line");
        if (warning.row >= 0) {
            json.Number(warning.line).Field("row", warning.row);
        } else {
            json.Null().Key("row").Null();
        }
        json.Field("message", warning.message).End();
    }
    // Closes the warnings array and then the root object before returning the text.
    return json.End().End().Document();
}

}  // namespace

// Category warnings come first, then row warnings in row order; Check calls this only after a
// successful load.
std::vector<Warning> FindWarnings(const Catalogue& catalogue, const RowTrace& trace,
                                  std::string_view siteBase, const std::filesystem::path& listFile) {
    std::vector<Warning> warnings;
    AddCategoryWarnings(catalogue, trace, warnings);
    AddRowWarnings(catalogue, trace, siteBase, listFile, warnings);
    return warnings;
}

namespace {

struct CheckOptions {
    bool json = false;
    std::string file;
};

// --json may appear anywhere among the arguments, and every other argument goes to File. Having no
// file at all goes to Wrong.
void ReadOptions(CommandLine& line, CheckOptions& out) {
    while (line.Next()) {
        if (line.Flag("--json")) {
            out.json = true;
        } else {
            line.File(out.file);
        }
    }
    if (out.file.empty()) line.Wrong({});
}

int Check(CheckOptions& options) {
    const std::string& file = options.file;
    // Function-static, so every call of Check reuses this one catalogue.
    static Catalogue catalogue;  // large; keep it off the stack
    RowTrace trace;
    const LoadReport report = ReadCatalogueFile(std::filesystem::path(file), catalogue, &trace);
    // "@SITE@" stands for the site folder beside the player, and so beside its catalogue.
    const std::string siteBase = ExistingSiteBase(std::filesystem::path(file).parent_path() / "site");
    // A missing or fatal load has no warnings.
    const std::vector<Warning> warnings = report.outcome == LoadOutcome::Ok
                                              ? FindWarnings(catalogue, trace, siteBase, file)
                                              : std::vector<Warning>{};
    // The JSON output carries no long-title notes; those appear only in the text output, and only
    // after a successful load.
    if (options.json) {
        std::fputs(Json(report, catalogue, warnings).c_str(), stdout);
    } else {
        PrintHuman(file, report, catalogue, warnings);
        if (report.outcome == LoadOutcome::Ok) {
            const std::vector<Warning> notes = FindLongTitles(catalogue, trace);
            for (const Warning& note : notes) {
                std::printf("note: line %d (row %d): %s\n", note.line, note.row, Shown(note.message).c_str());
            }
            if (!notes.empty()) std::printf("note: %zu titles do not fit their label\n", notes.size());
        }
    }
    // The exit code follows only the load outcome; warnings and notes do not change it.
    return report.outcome == LoadOutcome::Ok ? kExitStarts : kExitEnds;
}

}  // namespace

// The command's name, its one-line summary, its usage text, and a handler that reads the options
// before running the check.
const Command kCheckCommand{
    "check", "check [--json] FILE   report whether the player would start with FILE, and what it would show",
    "usage: lumora-catalogue check [--json] FILE\n", ReadThenAct<CheckOptions, ReadOptions, Check>};

}  // namespace lumora::tool

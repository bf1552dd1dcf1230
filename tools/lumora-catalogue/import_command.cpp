/*
 * Builds a catalogue from playlists for the import-m3u subcommand. ReadOptions fills one Arguments
 * from the command line, and then Import does the work. Import adds the map files' rules and
 * refuses an output that names any input. It loads an optional base catalogue into an Importer
 * before the playlists are read into that same Importer, then encodes the rows and writes them
 * either to the given file or as the user's own list. Per-entry notes go to stderr, while the
 * summary and guide addresses go to stdout. Every refusal returns through Failed.
 */
#include "tools/lumora-catalogue/import_command.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/import/files.h"
#include "catalogue/import/import_lists.h"
#include "catalogue/import/importer.h"
#include "catalogue/import/playlist_text.h"
#include "catalogue/m3u.h"
#include "catalogue/user_catalogue.h"
#include "catalogue/writer.h"
#include "tools/lumora-catalogue/check.h"
#include "tools/lumora-catalogue/terminal_text.h"

namespace lumora::tool {
namespace {

constexpr std::string_view kName = "import-m3u";
constexpr std::string_view kUsage =
    "usage: lumora-catalogue import-m3u [OPTIONS] PLAYLIST... (-o FILE | --install)\n"
    "Writes a catalogue the player accepts from M3U/M3U8 playlists or TXT channel lists (\"name,address\"\n"
    "lines), files or http/https addresses. Entries of a category whose titles differ only in blanks,\n"
    "\"-\", width or a trailing tag (\"(1080p)\", \"[Not 24/7]\") become one channel, their addresses\n"
    "its lines (sources), in playlist order.\n"
    "  -o, --output FILE      the catalogue to write (never one of the inputs)\n"
    "  --install              write it where the player looks first for the user's own list:\n"
    "                         $XDG_DATA_HOME/lumora/DEZUV.dll (~/.local/share/lumora/DEZUV.dll)\n"
    "  --encoding NAME        the playlists' encoding (GBK, BIG5, WINDOWS-1252, ...); without it\n"
    "                         a byte-order mark, valid UTF-8 or the guess of a detector decides\n"
    "  --map GROUP=N          channels of group GROUP go to category N (0-12, or \"skip\");\n"
    "                         GROUP may also be a playlist's name (file name without\n"
    "                         extension) for its channels without a group; repeatable\n"
    "  --map-file FILE        rules GROUP=N, one a line, \"#\" starts a comment\n"
    "  --radio N              category of radio=\"true\" channels (default 10)\n"
    "  --other N              category of every other channel (default 3; \"skip\" leaves them out)\n"
    "  --base CATALOGUE       the rows of this catalogue come first in each category\n"
    "  --strip-tags           drop trailing \"[...]\" and \"(1080p)\" markers from titles\n"
    "  --unique-titles        do not merge: leave out a channel whose title its category already has\n"
    "  --max-per-category N   at most N channels in each category\n"
    "  --guide ADDRESS        the list's programme guide (XMLTV, .xml or .xml.gz; http, https or a\n"
    "                         file), before any the playlists name (x-tvg-url); repeatable\n"
    "  --quiet                report only the summary, not each mended or left-out channel\n";

// Everything ReadOptions gathers. Import moves settings into the Importer, so settings must not be
// read from here once the Importer is built.
struct Arguments {
    std::vector<std::string> playlists;
    std::string output, base, encoding;
    bool install = false;
    std::vector<std::string> mapFiles;
    ImportSettings settings;
    bool quiet = false;
};

// Prefixes the reason with the command's name and returns kExitEnds, so each refusal in Import is
// a single return.
int Failed(const std::string& why) {
    return Fail(kName, why, kExitEnds);
}

// Each branch tries option names in turn, and a matching Option call also stores the value into
// its target. An argument taken by an earlier branch therefore never reaches a later one. Problems
// are reported through line.Wrong.
void ReadOptions(CommandLine& line, Arguments& out) {
    // Scratch value for options that are parsed or checked before being stored; each branch reads
    // it right after Option fills it.
    std::string text;
    while (line.Next()) {
        const std::string_view arg = line.Argument();
        // Every operand is a playlist, kept in the order given.
        if (line.Operand()) {
            out.playlists.emplace_back(arg);
        } else if (line.Option("-o", "--output", out.output) || line.Option("--base", out.base)) {
            // taken as they are
        } else if (line.Flag("--install")) {
            out.install = true;
        } else if (line.Option("--encoding", out.encoding)) {
            // Checked while parsing, so a misspelt encoding is refused before any file is opened.
            if (!KnownEncoding(out.encoding))
                line.Wrong("--encoding: unknown encoding \"" + out.encoding + "\"");
        } else if (line.Option("--map", text)) {
            // Add returns an empty string when the rule is accepted, otherwise the reason it was
            // refused. --map rules are added here, but --map-file rules are only added in Import,
            // so every --map rule precedes every file rule whatever the command-line order.
            if (std::string rule = out.settings.mapping.Add(text); !rule.empty())
                line.Wrong("--map " + text + ": " + rule);
        } else if (line.Option("--map-file", text)) {
            // Only recorded here. Import reads the file and also counts it among the inputs the
            // output must not overwrite.
            out.mapFiles.push_back(text);
        } else if (line.Option("--radio", text) || line.Option("--other", text)) {
            // One branch serves both options, and arg tells which one matched. "skip" reads as
            // kLeaveOut, which is accepted only for --other: "--radio skip" is refused, while
            // "--other skip" makes CategoryOf return kLeaveOut for otherwise unplaced channels.
            const auto category = ReadCategory(text);
            if (!category || (arg == "--radio" && *category == kLeaveOut)) {
                line.Wrong(std::string(arg) + " takes a category 0 to 12" +
                           (arg == "--other" ? " or \"skip\"" : ""));
            } else {
                (arg == "--radio" ? out.settings.radioCategory : out.settings.otherCategory) = *category;
            }
        } else if (line.Option("--max-per-category", text)) {
            // The bounds 1 to kCatalogueRows are inclusive. 0 is refused here even though Place
            // treats a maxPerCategory of 0 as no limit.
            if (const std::optional<int> n = WholeNumber(text, 1, kCatalogueRows)) {
                out.settings.maxPerCategory = *n;
            } else {
                line.Wrong("--max-per-category takes a number from 1 to " + std::to_string(kCatalogueRows));
            }
        } else if (line.Option("--guide", text)) {
            // An empty value or one holding CR or LF is refused; anything else is kept as written,
            // with no check of its scheme or whether the file exists.
            if (text.empty() || text.find_first_of("\r\n") != std::string::npos) {
                line.Wrong("--guide takes an address");
            } else {
                out.settings.guides.push_back(text);
            }
        } else if (line.Flag("--strip-tags")) {
            out.settings.stripTitleTags = true;
        } else if (line.Flag("--unique-titles")) {
            out.settings.uniqueTitles = true;
        } else if (line.Flag("--quiet")) {
            out.quiet = true;
        } else {
            line.Unknown();
        }
    }
    // The first of these that holds is said.
    if (out.playlists.empty()) line.Wrong("no PLAYLIST given");
    if (out.install && !out.output.empty()) line.Wrong("-o and --install name two places; give one");
    // With the command line already refused, the install path is not resolved.
    if (line.wrong()) return;
    if (out.install) {
        // An empty result means no base directory was found, which is reported as the install
        // failure.
        out.output = UserCatalogueFile().string();
        if (out.output.empty()) line.Wrong("--install: neither XDG_DATA_HOME nor HOME is set");
    }
    // Reached when neither -o nor --install gave a place to write.
    if (out.output.empty()) line.Wrong("no output FILE given (-o FILE, or --install)");
}

void PrintNotes(const std::vector<ImportNote>& notes) {
    for (const ImportNote& note : notes) {
        if (note.line > 0) {
            std::fprintf(stderr, "%s:%d: %s\n", Shown(note.source).c_str(), note.line,
                         Shown(note.message).c_str());
        } else {
            std::fprintf(stderr, "%s: %s\n", Shown(note.source).c_str(), Shown(note.message).c_str());
        }
    }
}

// Prints the counts line, then one table line for each shown category with its caption. After that
// come the tallies of left-out channels, one line per playlist that was not UTF-8, and a count for
// each kind of note that was not kept.
void PrintSummary(const std::string& output, const Importer& importer, size_t rows,
                  const std::vector<std::pair<std::string, int>>& unprinted,
                  const std::vector<std::string>& encodings) {
    const ImportCounts& n = importer.counts();
    std::printf("%s: wrote %zu rows: %d channels with %d lines from %d playlist entries",
                Shown(output).c_str(), rows, n.imported, n.lines, n.entries);
    // kept is above 0 only when --base supplied rows that were placed.
    if (n.kept > 0) std::printf(", after %d rows of the base catalogue", n.kept);
    std::printf("\n%8s  %8s  %8s  %s\n", "category", "channels", "lines", "caption");
    for (int c = 0; c < kShownCategories; ++c) {
        std::printf("%8d  %8d  %8d  %s\n", c, importer.ChannelsIn(c), importer.LinesIn(c),
                    kCategoryCaptions[c].data());
    }
    std::printf("mended: %d; left out: %d duplicates, %d unusable, %d by the mapping, %d for want of room\n",
                n.mended, n.duplicates, n.unusable, n.skipped, n.full);
    for (const std::string& encoding : encodings) std::printf("%s\n", Shown(encoding).c_str());
    for (const auto& [kind, count] : unprinted) {
        std::printf("%d more notes not shown: %s\n", count, Shown(kind).c_str());
    }
}

// The order of the steps matters. The mapping is completed before any playlist is categorised, the
// output is checked against inputs before anything is read, and the base goes in before the
// playlists.
int Import(Arguments& arguments) {
    // A map file that cannot be read or parsed stops the run before any catalogue or playlist is
    // opened.
    for (const std::string& file : arguments.mapFiles) {
        if (std::string error = arguments.settings.mapping.AddFile(file); !error.empty())
            return Failed(error);
    }

    // Playlists, map files and the base are all compared with the output, so the run never
    // overwrites a file it still reads.
    std::vector<std::string> inputs = arguments.playlists;
    inputs.insert(inputs.end(), arguments.mapFiles.begin(), arguments.mapFiles.end());
    if (!arguments.base.empty()) inputs.push_back(arguments.base);
    for (const std::string& input : inputs) {
        if (SameFile(input, arguments.output)) {
            return Failed(arguments.output + " is also an input; it is left as it is");
        }
    }

    // Base rows are added before any playlist, so they lead their categories and their addresses
    // are already recorded as seen. A playlist entry with one of those addresses is then left out
    // as a duplicate.
    Importer importer(std::move(arguments.settings));
    if (!arguments.base.empty()) {
        auto base = std::make_unique<Catalogue>();
        RowTrace trace;
        // The trace gives each base row its line in the file, so notes about base rows can cite
        // source:line.
        const LoadReport report = ReadCatalogueFile(arguments.base, *base, &trace);
        if (report.outcome != LoadOutcome::Ok) {
            return Failed(WouldNotStart(arguments.base, report.reason));
        }
        importer.AddBase(arguments.base, *base, trace);
    }
    // ReadPlaylistsInto fills this vector.
    std::vector<std::string> encodings;  // lines of the summary: which playlist was not UTF-8
    if (std::string error =
            ReadPlaylistsInto(importer, arguments.playlists, arguments.encoding, arguments.output, encodings);
        !error.empty()) {
        return Failed(error);
    }
    // Notes are printed even when the next check then refuses to write anything, so the user sees
    // why every entry was dropped.
    if (!arguments.quiet) PrintNotes(importer.notes());
    // Nothing placed from either the base or the playlists means there is nothing to write.
    if (importer.counts().imported + importer.counts().kept == 0) {
        return Failed("no channel to write; " + arguments.output + " is left as it is");
    }

    std::vector<CatalogueRow> rows;
    std::string bytes;
    // EncodeImportedList fills both rows and bytes; nothing reaches the disk until the write
    // below.
    if (std::string error = EncodeImportedList(importer, arguments.output, rows, bytes); !error.empty()) {
        return Failed(error);
    }
    // The user's own list may hold the cookies and passwords of the channels' sites.
    if (std::string error = arguments.install
                                ? InstallUserList(arguments.output, bytes, arguments.playlists)
                                : WriteFileAtomically(arguments.output, bytes, FileAccess::Shared);
        !error.empty()) {
        return Failed(error);
    }
    // The summary is printed only after the write succeeded.
    PrintSummary(arguments.output, importer, rows.size(), importer.notesNotKept(), encodings);
    for (const std::string& guide : importer.guides()) std::printf("guide: %s\n", Shown(guide).c_str());
    if (arguments.install) {
        std::printf("the player now reads %s; delete it to go back to the list beside the program\n",
                    Shown(arguments.output).c_str());
    }
    return 0;
}

}  // namespace

// Registers the subcommand under kName with its one-line synopsis and the full kUsage text,
// running ReadOptions and then Import.
const Command kImportM3uCommand{
    kName, "import-m3u [OPTIONS] PLAYLIST... -o FILE   a catalogue from M3U playlists (--help for options)",
    kUsage, ReadThenAct<Arguments, ReadOptions, Import>};

}  // namespace lumora::tool

#include "tools/lumora-catalogue/import_command.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/m3u.h"
#include "catalogue/writer.h"
#include "tools/lumora-catalogue/check.h"
#include "tools/lumora-catalogue/files.h"
#include "tools/lumora-catalogue/importer.h"

namespace lumora::tool {
namespace {

constexpr const char* kUsage =
    "usage: lumora-catalogue import-m3u [OPTIONS] PLAYLIST... -o FILE\n"
    "Writes a catalogue the player accepts from M3U/M3U8 playlists.\n"
    "  -o, --output FILE      the catalogue to write (never one of the inputs)\n"
    "  --map GROUP=N          channels of group GROUP go to category N (0-12, or \"skip\");\n"
    "                         GROUP may also be a playlist's name (file name without\n"
    "                         extension) for its channels without a group; repeatable\n"
    "  --map-file FILE        rules GROUP=N, one a line, \"#\" starts a comment\n"
    "  --radio N              category of radio=\"true\" channels (default 10)\n"
    "  --other N              category of every other channel (default 3; \"skip\" leaves them out)\n"
    "  --base CATALOGUE       the rows of this catalogue come first in each category\n"
    "  --strip-tags           drop trailing \"[...]\" and \"(1080p)\" markers from titles\n"
    "  --unique-titles        leave out a channel whose title its category already has\n"
    "  --max-per-category N   at most N channels in each category\n"
    "  --quiet                report only the summary, not each mended or left-out channel\n";

struct Arguments {
    std::vector<std::string> playlists;
    std::string output, base;
    std::vector<std::string> mapFiles;
    ImportSettings settings;
    bool quiet = false;
};

int Usage(const std::string& error) {
    if (!error.empty()) std::fprintf(stderr, "lumora-catalogue import-m3u: %s\n", error.c_str());
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

int Fail(const std::string& error) {
    std::fprintf(stderr, "lumora-catalogue import-m3u: %s\n", error.c_str());
    return kExitEnds;
}

// Empty on success, else the error.
std::string Parse(std::span<const std::string_view> args, Arguments& out) {
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        const auto value = [&](std::string& into) -> std::string {
            if (i + 1 >= args.size()) return std::string(arg) + " needs a value";
            into = args[++i];
            return {};
        };
        std::string text, error;
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            out.playlists.emplace_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-o" || arg == "--output") {
            error = value(out.output);
        } else if (arg == "--base") {
            error = value(out.base);
        } else if (arg == "--map") {
            if (error = value(text); error.empty()) {
                if (std::string rule = out.settings.mapping.Add(text); !rule.empty())
                    error = "--map " + text + ": " + rule;
            }
        } else if (arg == "--map-file") {
            if (error = value(text); error.empty()) out.mapFiles.push_back(text);
        } else if (arg == "--radio" || arg == "--other") {
            if (error = value(text); error.empty()) {
                const auto category = ReadCategory(text);
                if (!category || (arg == "--radio" && *category == kLeaveOut)) {
                    error = std::string(arg) + " takes a category 0 to 12" +
                            (arg == "--other" ? " or \"skip\"" : "");
                } else {
                    (arg == "--radio" ? out.settings.radioCategory : out.settings.otherCategory) = *category;
                }
            }
        } else if (arg == "--max-per-category") {
            if (error = value(text); error.empty()) {
                char* end = nullptr;
                const long n = std::strtol(text.c_str(), &end, 10);
                if (end == text.c_str() || *end != '\0' || n < 1 || n > kCatalogueRows) {
                    error = "--max-per-category takes a number from 1 to 1001";
                } else {
                    out.settings.maxPerCategory = static_cast<int>(n);
                }
            }
        } else if (arg == "--strip-tags") {
            out.settings.stripTitleTags = true;
        } else if (arg == "--unique-titles") {
            out.settings.uniqueTitles = true;
        } else if (arg == "--quiet") {
            out.quiet = true;
        } else {
            error = "unknown option \"" + std::string(arg) + "\"";
        }
        if (!error.empty()) return error;
    }
    if (out.playlists.empty()) return "no PLAYLIST given";
    if (out.output.empty()) return "no output FILE given (-o FILE)";
    return {};
}

void PrintNotes(const std::vector<ImportNote>& notes) {
    for (const ImportNote& note : notes) {
        if (note.line > 0) {
            std::fprintf(stderr, "%s:%d: %s\n", note.source.c_str(), note.line, note.message.c_str());
        } else {
            std::fprintf(stderr, "%s: %s\n", note.source.c_str(), note.message.c_str());
        }
    }
}

void PrintSummary(const std::string& output, const Importer& importer, size_t rows) {
    const ImportCounts& n = importer.counts();
    std::printf("%s: wrote %zu rows: %d channels from %d playlist entries", output.c_str(), rows, n.imported,
                n.entries);
    if (n.kept > 0) std::printf(", after %d rows of the base catalogue", n.kept);
    std::printf("\n%8s  %8s  %s\n", "category", "channels", "caption");
    for (int c = 0; c < kShownCategories; ++c) {
        std::printf("%8d  %8d  %s\n", c, importer.ChannelsIn(c), kCaptions[c].data());
    }
    std::printf("mended: %d; left out: %d duplicates, %d unusable, %d by the mapping, %d for want of room\n",
                n.mended, n.duplicates, n.unusable, n.skipped, n.full);
}

}  // namespace

int RunImportM3u(std::span<const std::string_view> args) {
    for (std::string_view arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    Arguments arguments;
    if (std::string error = Parse(args, arguments); !error.empty()) return Usage(error);
    for (const std::string& file : arguments.mapFiles) {
        if (std::string error = arguments.settings.mapping.AddFile(file); !error.empty()) return Fail(error);
    }

    std::vector<std::string> inputs = arguments.playlists;
    inputs.insert(inputs.end(), arguments.mapFiles.begin(), arguments.mapFiles.end());
    if (!arguments.base.empty()) inputs.push_back(arguments.base);
    for (const std::string& input : inputs) {
        if (SameFile(input, arguments.output)) {
            return Fail(arguments.output + " is also an input; it is left as it is");
        }
    }

    Importer importer(std::move(arguments.settings));
    if (!arguments.base.empty()) {
        auto base = std::make_unique<Catalogue>();
        RowTrace trace;
        const LoadReport report = ReadCatalogueFile(arguments.base, *base, &trace);
        if (report.outcome != LoadOutcome::Ok) {
            return Fail(arguments.base + ": the player would not start with it (" + report.reason + ")");
        }
        importer.AddBase(arguments.base, *base, trace);
    }
    for (const std::string& file : arguments.playlists) {
        std::string error;
        const std::optional<std::string> bytes = ReadWholeFile(file, error);
        if (!bytes) return Fail(error);
        importer.AddPlaylist(file, std::filesystem::path(file).stem().string(), ReadPlaylist(*bytes));
    }
    if (!arguments.quiet) PrintNotes(importer.notes());
    if (importer.counts().imported + importer.counts().kept == 0) {
        return Fail("no channel to write; " + arguments.output + " is left as it is");
    }

    const std::vector<CatalogueRow> rows = importer.Rows();
    Cp936Encoder encoder;
    std::string bytes;
    if (std::string error = EncodeCatalogue(rows, bytes, encoder); !error.empty()) {
        return Fail("cannot write the catalogue: " + error);
    }
    // What the player will make of it, before the file is replaced.
    auto check = std::make_unique<Catalogue>();
    const LoadReport report = ReadCatalogueBytes(bytes, *check);
    if (report.outcome != LoadOutcome::Ok || !HoldsRows(*check, rows)) {
        return Fail("the written catalogue would not read back as written; " + arguments.output +
                    " is left as it is");
    }
    if (std::string error = WriteFileAtomically(arguments.output, bytes); !error.empty()) return Fail(error);
    PrintSummary(arguments.output, importer, rows.size());
    return 0;
}

}  // namespace lumora::tool

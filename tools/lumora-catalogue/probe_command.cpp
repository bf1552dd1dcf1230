/*
 * Runs the probe subcommand: it reads the options, loads FILE with the catalogue loader and a row
 * trace, and lets Plan turn the channels into deduplicated tasks. The tasks run over the given
 * number of jobs while progress is counted, and Conclude then gives each channel its verdict. The
 * report is printed, and with --prune a catalogue without dead lines is then written. The exit
 * status tells whether any channel ended Dead; skipped channels do not count.
 */
#include "tools/lumora-catalogue/probe_command.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/import/files.h"
#include "tools/lumora-catalogue/probe_plan.h"
#include "tools/lumora-catalogue/probe_report.h"
#include "tools/lumora-catalogue/probe_run.h"

namespace lumora::tool {
namespace {

constexpr std::string_view kName = "probe";
constexpr std::string_view kUsage =
    "usage: lumora-catalogue probe [--json] [--jobs N] [--timeout S] [--site DIR] [--prune -o NEW] FILE\n"
    "Checks every channel of catalogue FILE: kind M by playing each of its lines (sources) without\n"
    "picture or sound output until the first frame or sound, kind F by asking for the page. A channel\n"
    "is alive when one of its lines is.\n"
    "  --json         the results as JSON on standard output\n"
    "  --jobs N       channels checked at the same time (default 4)\n"
    "  --timeout S    seconds each channel may take (default 10)\n"
    "  --site DIR     the folder that \"@SITE@\" stands for (default: site/ beside FILE)\n"
    "  --prune -o NEW also write catalogue NEW without the dead lines, and without a channel\n"
    "                 none of whose lines is alive; FILE is never touched\n"
    "Exit status: 0 no channel is dead, 1 some are, 2 usage, 3 FILE unreadable or NEW not written.\n";

// Every argument that is neither a known flag nor an option goes to line.File as FILE.
void ReadOptions(CommandLine& line, ProbeOptions& out) {
    std::string text;
    while (line.Next()) {
        if (line.Flag("--json")) {
            out.json = true;
        } else if (line.Flag("--prune")) {
            out.prune = true;
        } else if (line.Option("-o", "--output", out.output) || line.Option("--site", out.site)) {
            // taken as they are
        } else if (line.Option("--jobs", text)) {
            if (const std::optional<int> jobs = WholeNumber(text, 1, 64)) {
                out.jobs = *jobs;
            } else {
                line.Wrong("--jobs takes 1 to 64");
            }
        } else if (line.Option("--timeout", text)) {
            // The whole text must be a number in (0, 3600]. "2.5" is taken, "10s" fails on the
            // leftover 's', an empty text fails because strtod reads nothing, and "nan" fails the
            // range test.
            char* end = nullptr;
            const double seconds = std::strtod(text.c_str(), &end);
            if (end == text.c_str() || *end != '\0' || !(seconds > 0 && seconds <= 3600)) {
                line.Wrong("--timeout takes seconds, more than 0 and at most 3600");
            } else {
                out.timeout = seconds;
            }
        } else {
            line.File(out.file);
        }
    }
    if (out.file.empty()) line.Wrong("no FILE given");
    // --prune without -o, or -o without --prune, makes the two sides differ and is refused.
    if (out.prune != !out.output.empty()) line.Wrong("--prune and -o NEW go together");
}

int Probe(ProbeOptions& options) {
    // This is checked before anything is loaded, so the input is never overwritten by its pruned
    // copy.
    if (options.prune && SameFile(options.file, options.output)) {
        return Fail(kName, options.output + " is the input; it is left as it is", kExitProbeFailed);
    }
    auto catalogue = std::make_unique<Catalogue>();
    RowTrace trace;
    const LoadReport report = ReadCatalogueFile(options.file, *catalogue, &trace);
    if (report.outcome != LoadOutcome::Ok) {
        return Fail(kName, WouldNotStart(options.file, report.reason), kExitProbeFailed);
    }

    std::vector<Task> tasks;
    std::vector<Channel> channels = Plan(*catalogue, trace, SiteBase(options), tasks);
    Progress progress(tasks.size());
    // The reported time covers only running the tasks, not loading or planning.
    const auto start = std::chrono::steady_clock::now();
    if (std::string error =
            RunTasks(tasks, options.jobs, options.timeout, [&](const Task& task) { progress.Done(task); });
        !error.empty()) {
        return Fail(kName, error, kExitProbeFailed);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Conclude needs every task's outcome, so it runs only after RunTasks has returned.
    for (Channel& channel : channels) Conclude(channel, tasks);

    PrintReport(options, *catalogue, channels, seconds);
    // Flushed so the report is out before the pruned catalogue is written or its failure is
    // reported.
    std::fflush(stdout);
    if (options.prune) {
        if (std::string error = WritePruned(options, *catalogue, trace, channels); !error.empty())
            return Fail(kName, error, kExitProbeFailed);
    }
    // Only a Dead channel counts, so a catalogue whose channels are all Alive or Skipped exits
    // with kExitAllAlive.
    const bool anyDead = std::any_of(channels.begin(), channels.end(),
                                     [](const Channel& c) { return c.outcome.verdict == Verdict::Dead; });
    return anyDead ? kExitSomeDead : kExitAllAlive;
}

}  // namespace

const Command kProbeCommand{
    kName, "probe [--json] [--jobs N] [--timeout S] [--prune -o NEW] FILE   which channels are alive", kUsage,
    ReadThenAct<ProbeOptions, ReadOptions, Probe>};

}  // namespace lumora::tool

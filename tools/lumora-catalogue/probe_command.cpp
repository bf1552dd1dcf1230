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
#include "tools/lumora-catalogue/files.h"
#include "tools/lumora-catalogue/probe_plan.h"
#include "tools/lumora-catalogue/probe_report.h"
#include "tools/lumora-catalogue/probe_run.h"
#include "tools/lumora-catalogue/terminal_text.h"

namespace lumora::tool {
namespace {

constexpr const char* kUsage =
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

std::string Parse(std::span<const std::string_view> args, ProbeOptions& out) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            return std::string(args[++i]);
        };
        if (arg == "--json") {
            out.json = true;
        } else if (arg == "--prune") {
            out.prune = true;
        } else if (arg == "-o" || arg == "--output" || arg == "--site" || arg == "--jobs" ||
                   arg == "--timeout") {
            const std::optional<std::string> text = value();
            if (!text) return std::string(arg) + " needs a value";
            if (arg == "--site") {
                out.site = *text;
            } else if (arg == "--jobs") {
                char* end = nullptr;
                const long jobs = std::strtol(text->c_str(), &end, 10);
                if (end == text->c_str() || *end != '\0' || jobs < 1 || jobs > 64)
                    return "--jobs takes 1 to 64";
                out.jobs = static_cast<int>(jobs);
            } else if (arg == "--timeout") {
                char* end = nullptr;
                const double seconds = std::strtod(text->c_str(), &end);
                if (end == text->c_str() || *end != '\0' || !(seconds > 0 && seconds <= 3600)) {
                    return "--timeout takes seconds, more than 0 and at most 3600";
                }
                out.timeout = seconds;
            } else {
                out.output = *text;
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            return "unknown option \"" + std::string(arg) + "\"";
        } else if (out.file.empty()) {
            out.file = arg;
        } else {
            return "one FILE only";
        }
    }
    if (out.file.empty()) return "no FILE given";
    if (out.prune != !out.output.empty()) return "--prune and -o NEW go together";
    return {};
}

}  // namespace

int RunProbe(std::span<const std::string_view> args) {
    for (std::string_view arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    ProbeOptions options;
    if (std::string error = Parse(args, options); !error.empty()) {
        std::fprintf(stderr, "lumora-catalogue probe: %s\n%s", Shown(error).c_str(), kUsage);
        return kExitProbeUsage;
    }
    if (options.prune && SameFile(options.file, options.output)) {
        std::fprintf(stderr, "lumora-catalogue probe: %s is the input; it is left as it is\n",
                     Shown(options.output).c_str());
        return kExitProbeFailed;
    }
    auto catalogue = std::make_unique<Catalogue>();
    RowTrace trace;
    const LoadReport report = ReadCatalogueFile(options.file, *catalogue, &trace);
    if (report.outcome != LoadOutcome::Ok) {
        std::fprintf(stderr, "lumora-catalogue probe: %s: the player would not start with it (%s)\n",
                     Shown(options.file).c_str(), Shown(report.reason).c_str());
        return kExitProbeFailed;
    }

    std::vector<Task> tasks;
    std::vector<Channel> channels = Plan(*catalogue, trace, SiteBase(options), tasks);
    Progress progress(tasks.size());
    const auto start = std::chrono::steady_clock::now();
    if (std::string error =
            RunTasks(tasks, options.jobs, options.timeout, [&](const Task& task) { progress.Done(task); });
        !error.empty()) {
        std::fprintf(stderr, "lumora-catalogue probe: %s\n", Shown(error).c_str());
        return kExitProbeFailed;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (Channel& channel : channels) Conclude(channel, tasks);

    PrintReport(options, *catalogue, channels, seconds);
    std::fflush(stdout);
    if (options.prune) {
        if (std::string error = WritePruned(options, *catalogue, trace, channels); !error.empty()) {
            std::fprintf(stderr, "lumora-catalogue probe: %s\n", Shown(error).c_str());
            return kExitProbeFailed;
        }
    }
    const bool anyDead = std::any_of(channels.begin(), channels.end(),
                                     [](const Channel& c) { return c.outcome.verdict == Verdict::Dead; });
    return anyDead ? kExitSomeDead : kExitAllAlive;
}

}  // namespace lumora::tool

#include "tools/lumora-catalogue/probe_command.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/channel_lines.h"
#include "catalogue/file_url.h"
#include "catalogue/playable_address.h"
#include "catalogue/stream_address.h"
#include "catalogue/writer.h"
#include "tools/lumora-catalogue/captions.h"
#include "tools/lumora-catalogue/files.h"
#include "tools/lumora-catalogue/json.h"
#include "tools/lumora-catalogue/probe.h"
#include "tools/lumora-catalogue/terminal_text.h"

namespace lumora::tool {
namespace {

using Clock = std::chrono::steady_clock;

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

struct Arguments {
    std::string file, output, site;
    bool json = false, prune = false;
    int jobs = 4;
    double timeout = 10;
};

// One probe, shared by every row with the same kind and address.
struct Task {
    std::string kind, target, label;
    ProbeOutcome outcome;
};

// One line (source) of a channel: a kind "M" row has one per address of its field, kind "F" one.
struct LineProbe {
    std::string address;   // as the row writes it
    int task = -1;         // -1: not probed; `outcome` says why
    ProbeOutcome outcome;  // filled from the task after the run
};

struct Channel {
    int row = 0, line = 0, category = 0;
    std::vector<LineProbe> lines;  // empty when the row is not probed at all (`outcome` says why)
    bool probed = false;           // `outcome` is that of a line that was probed
    // Alive when a line is (the first that is); else dead when a line is (the first); else skipped.
    ProbeOutcome outcome;
};

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
}

std::string Shortest(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string_view VerdictName(Verdict verdict) {
    return verdict == Verdict::Alive ? "alive" : verdict == Verdict::Dead ? "dead" : "skipped";
}

std::string Parse(std::span<const std::string_view> args, Arguments& out) {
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

// Progress on standard error: a bar that redraws itself on a terminal, one
// line per finished probe otherwise (a log keeps them all).
class Progress {
  public:
    explicit Progress(size_t total) : total_(total), terminal_(::isatty(STDERR_FILENO) == 1) {}

    void Done(const Task& task) {
        const std::lock_guard lock(mutex_);
        ++done_;
        if (task.outcome.verdict == Verdict::Alive) ++alive_;
        if (task.outcome.verdict == Verdict::Dead) ++dead_;
        if (terminal_) {
            constexpr int kWidth = 30;
            const int filled = static_cast<int>(kWidth * done_ / std::max<size_t>(total_, 1));
            std::fprintf(stderr, "\rprobe [%s%s] %zu/%zu  alive %zu  dead %zu  %.1f s\x1b[K",
                         std::string(static_cast<size_t>(filled), '#').c_str(),
                         std::string(static_cast<size_t>(kWidth - filled), ' ').c_str(), done_, total_,
                         alive_, dead_, std::chrono::duration<double>(Clock::now() - start_).count());
            if (done_ == total_) std::fputc('\n', stderr);
        } else {
            std::fprintf(stderr, "probe %zu/%zu: %s%s%s (%s s) %s\n", done_, total_,
                         VerdictName(task.outcome.verdict).data(), task.outcome.reason.empty() ? "" : ": ",
                         Shown(task.outcome.reason).c_str(), Seconds(task.outcome.seconds).c_str(),
                         Shown(task.label).c_str());
        }
        std::fflush(stderr);
    }

  private:
    std::mutex mutex_;
    size_t total_, done_ = 0, alive_ = 0, dead_ = 0;
    bool terminal_;
    Clock::time_point start_ = Clock::now();
};

void RunTasks(std::vector<Task>& tasks, int jobs, double timeout, const std::filesystem::path& streamProbe) {
    Progress progress(tasks.size());
    std::atomic<size_t> next{0};
    const auto work = [&] {
        StreamProber prober(streamProbe);
        for (size_t i; (i = next.fetch_add(1)) < tasks.size();) {
            Task& task = tasks[i];
            task.outcome = task.kind == "M" ? prober.Probe(SplitStreamAddress(task.target), timeout)
                                            : ProbePage(task.target, timeout);
            progress.Done(task);
        }
    };
    std::vector<std::thread> workers;
    const size_t count = std::min<size_t>(static_cast<size_t>(jobs), tasks.size());
    for (size_t j = 0; j < count; ++j) workers.emplace_back(work);
    for (std::thread& worker : workers) worker.join();
}

// The channels the player shows, and the probes they need.
std::vector<Channel> Plan(const Catalogue& catalogue, const RowTrace& trace, const std::string& siteBase,
                          std::vector<Task>& tasks) {
    std::vector<Channel> channels;
    std::map<std::pair<std::string, std::string>, int> known;  // (kind, target) -> task
    for (int c = 0; c < kShownCategories; ++c) {
        for (int k = catalogue.CategoryStart[c]; k < catalogue.CategoryStart[c + 1]; ++k) {
            const CatalogueRow& row = catalogue.ChannelCatalogue[k];
            // An empty category's placeholder (no title, address or kind) is no channel.
            if (row.title.empty() && row.address.empty() && row.kind.empty()) continue;
            Channel channel{k, trace.line[k], c, {}, false, {}};
            if (row.title.empty()) {
                channel.outcome = {Verdict::Skipped, "hidden: the title is empty", {}, 0};
                channels.push_back(std::move(channel));
                continue;
            }
            if (row.kind != "M" && row.kind != "F") {
                channel.outcome = {
                    Verdict::Skipped, "kind \"" + row.kind + "\": a click does nothing", {}, 0};
                channels.push_back(std::move(channel));
                continue;
            }
            std::vector<std::string_view> lines{row.address};
            if (row.kind == "M") lines = SplitChannelLines(row.address);
            for (const std::string_view line : lines) {
                LineProbe probe{std::string(line), -1, {}};
                std::string target = probe.address;
                if (target.empty()) {
                    probe.outcome = {Verdict::Dead, "the address is empty", {}, 0};
                } else if (target.starts_with(kSiteToken) && siteBase.empty()) {
                    probe.outcome = {Verdict::Skipped, "no site folder for @SITE@ (see --site)", {}, 0};
                } else if (const AddressVerdict verdict = CheckRowAddress(target, siteBase);
                           row.kind == "M" && verdict != AddressVerdict::Playable) {
                    // Never handed to libmpv: the player refuses it too.
                    probe.outcome = {Verdict::Dead,
                                     "address not allowed: " + std::string(DescribeAddressVerdict(verdict)),
                                     {},
                                     0};
                } else {
                    if (target.starts_with(kSiteToken)) target.replace(0, kSiteToken.size(), siteBase);
                    auto [entry, added] =
                        known.try_emplace({row.kind, target}, static_cast<int>(tasks.size()));
                    if (added) tasks.push_back({row.kind, target, row.title + "  " + target, {}});
                    probe.task = entry->second;
                }
                channel.lines.push_back(std::move(probe));
            }
            channels.push_back(std::move(channel));
        }
    }
    return channels;
}

// The lines' outcomes from their tasks, and the channel's from its lines.
void Conclude(Channel& channel, const std::vector<Task>& tasks) {
    if (channel.lines.empty()) return;
    for (LineProbe& line : channel.lines) {
        if (line.task >= 0) line.outcome = tasks[static_cast<size_t>(line.task)].outcome;
    }
    for (const Verdict verdict : {Verdict::Alive, Verdict::Dead, Verdict::Skipped}) {
        const auto first =
            std::find_if(channel.lines.begin(), channel.lines.end(),
                         [&](const LineProbe& line) { return line.outcome.verdict == verdict; });
        if (first == channel.lines.end()) continue;
        channel.outcome = first->outcome;
        channel.probed = first->task >= 0;
        return;
    }
}

struct CategorySummary {
    int channels = 0, alive = 0, dead = 0, skipped = 0;
    int lines = 0, linesAlive = 0;
    std::vector<double> aliveSeconds;
    std::map<std::string, int> reasons;

    std::string Median() const {
        if (aliveSeconds.empty()) return {};
        std::vector<double> sorted = aliveSeconds;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        return Seconds(n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2);
    }
    // Most frequent first.
    std::vector<std::pair<std::string, int>> Reasons() const {
        std::vector<std::pair<std::string, int>> sorted(reasons.begin(), reasons.end());
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        return sorted;
    }
};

std::vector<CategorySummary> Summarise(const std::vector<Channel>& channels) {
    std::vector<CategorySummary> summary(kShownCategories);
    for (const Channel& channel : channels) {
        CategorySummary& s = summary[static_cast<size_t>(channel.category)];
        ++s.channels;
        s.lines += static_cast<int>(channel.lines.size());
        for (const LineProbe& line : channel.lines)
            s.linesAlive += line.outcome.verdict == Verdict::Alive ? 1 : 0;
        switch (channel.outcome.verdict) {
            case Verdict::Alive:
                ++s.alive;
                s.aliveSeconds.push_back(channel.outcome.seconds);
                break;
            case Verdict::Dead:
                ++s.dead;
                ++s.reasons[channel.outcome.reason];
                break;
            case Verdict::Skipped:
                ++s.skipped;
                break;
        }
    }
    return summary;
}

void PrintHuman(const Arguments& arguments, const Catalogue& catalogue, const std::vector<Channel>& channels,
                const std::vector<CategorySummary>& summary, double seconds) {
    int alive = 0, dead = 0, skipped = 0, lines = 0, linesAlive = 0;
    for (const CategorySummary& s : summary) {
        alive += s.alive, dead += s.dead, skipped += s.skipped;
        lines += s.lines, linesAlive += s.linesAlive;
    }
    std::printf(
        "%s: %zu channels, %d alive, %d dead, %d skipped; %d lines, %d alive; %s s with %d jobs, "
        "timeout %s s\n",
        Shown(arguments.file).c_str(), channels.size(), alive, dead, skipped, lines, linesAlive,
        Seconds(seconds).c_str(), arguments.jobs, Shortest(arguments.timeout).c_str());
    for (const Channel& channel : channels) {
        const CatalogueRow& row = catalogue.ChannelCatalogue[channel.row];
        // A channel of several lines: each line that is not alive, whether the channel is or not.
        for (size_t n = 0; channel.lines.size() > 1 && n < channel.lines.size(); ++n) {
            const LineProbe& line = channel.lines[n];
            if (line.outcome.verdict == Verdict::Alive) continue;
            std::printf("line %d (row %d, category %d): channel line %zu of %zu %s: %s  %s  %s\n",
                        channel.line, channel.row, channel.category, n + 1, channel.lines.size(),
                        VerdictName(line.outcome.verdict).data(), Shown(line.outcome.reason).c_str(),
                        Shown(row.title).c_str(), Shown(line.address).c_str());
        }
        if (channel.outcome.verdict == Verdict::Alive) continue;
        std::printf("line %d (row %d, category %d): %s: %s  %s  %s\n", channel.line, channel.row,
                    channel.category, VerdictName(channel.outcome.verdict).data(),
                    Shown(channel.outcome.reason).c_str(), Shown(row.title).c_str(),
                    channel.lines.size() > 1
                        ? ("(no line of " + std::to_string(channel.lines.size()) + " alive)").c_str()
                        : Shown(row.address).c_str());
    }
    std::printf("%8s  %8s  %5s  %4s  %7s  %8s  %5s  %11s  %s\n", "category", "channels", "alive", "dead",
                "skipped", "median s", "lines", "lines alive", "caption: dead because");
    for (int c = 0; c < kShownCategories; ++c) {
        const CategorySummary& s = summary[static_cast<size_t>(c)];
        std::string reasons;
        for (const auto& [reason, count] : s.Reasons()) {
            reasons += (reasons.empty() ? ": " : ", ") + reason + " x" + std::to_string(count);
        }
        const std::string median = s.Median();
        std::printf("%8d  %8d  %5d  %4d  %7d  %8s  %5d  %11d  %s%s\n", c, s.channels, s.alive, s.dead,
                    s.skipped, median.empty() ? "-" : median.c_str(), s.lines, s.linesAlive,
                    kCaptions[c].data(), Shown(reasons).c_str());
    }
}

std::string Json(const Arguments& options, const Catalogue& catalogue,
                 const std::vector<Channel>& channels, const std::vector<CategorySummary>& summary,
                 double seconds) {
    using Layout = JsonWriter::Layout;
    JsonWriter json;
    json.Object(Layout::Lines)
        .Field("file", options.file)
        .Field("jobs", options.jobs)
        .Key("timeout")
        .NumberText(Shortest(options.timeout))
        .Key("seconds")
        .NumberText(Seconds(seconds))
        .Key("channels")
        .Array(Layout::Lines);
    for (const Channel& channel : channels) {
        const CatalogueRow& row = catalogue.ChannelCatalogue[channel.row];
        json.Object()
            .Field("row", channel.row)
            .Field("line", channel.line)
            .Field("category", channel.category)
            .Field("title", row.title)
            .Field("address", row.address)
            .Field("kind", row.kind)
            .Field("verdict", VerdictName(channel.outcome.verdict))
            .Key("reason")
            .StringOrNull(channel.outcome.reason)
            .Key("detail")
            .StringOrNull(channel.outcome.detail)
            .Key("seconds")
            .NumberText(channel.probed ? Seconds(channel.outcome.seconds) : "");
        // Each line on its own, in the order the player tries them.
        json.Key("lines").Array();
        for (const LineProbe& line : channel.lines) {
            json.Object()
                .Field("address", line.address)
                .Field("verdict", VerdictName(line.outcome.verdict))
                .Key("reason")
                .StringOrNull(line.outcome.reason)
                .Key("seconds")
                .NumberText(line.task >= 0 ? Seconds(line.outcome.seconds) : "")
                .End();
        }
        json.End().End();
    }
    json.End().Key("categories").Array(Layout::Lines);
    for (int c = 0; c < kShownCategories; ++c) {
        const CategorySummary& s = summary[static_cast<size_t>(c)];
        json.Object()
            .Field("category", c)
            .Field("caption", kCaptions[c])
            .Field("channels", s.channels)
            .Field("alive", s.alive)
            .Field("dead", s.dead)
            .Field("skipped", s.skipped)
            .Key("medianSeconds")
            .NumberText(s.Median())
            .Field("lines", s.lines)
            .Field("linesAlive", s.linesAlive)
            .Key("deadBecause")
            .Object();
        for (const auto& [reason, count] : s.Reasons()) json.Field(reason, count);
        json.End().End();
    }
    return json.End().End().Document();
}

// The rows of `catalogue` without the dead ones, and the others without their dead lines. A
// channel is dead when none of its lines is alive and one is dead; a category keeps its first
// row when all of its rows are dead: without a row, the categories after it would not be found.
std::vector<CatalogueRow> Pruned(const Catalogue& catalogue, const std::vector<Channel>& channels,
                                 int& removed, int& linesRemoved, std::vector<int>& keptDead) {
    std::vector<bool> drop(static_cast<size_t>(catalogue.filledRows), false);
    std::vector<int> firstRow(kShownCategories, -1);
    std::vector<bool> anyLeft(kShownCategories, false);
    for (const Channel& channel : channels) {
        const bool dead = channel.outcome.verdict == Verdict::Dead;
        drop[static_cast<size_t>(channel.row)] = dead;
        if (firstRow[static_cast<size_t>(channel.category)] < 0)
            firstRow[static_cast<size_t>(channel.category)] = channel.row;
        if (!dead) anyLeft[static_cast<size_t>(channel.category)] = true;
    }
    for (int c = 0; c < kShownCategories; ++c) {
        const int first = firstRow[static_cast<size_t>(c)];
        if (first >= 0 && !anyLeft[static_cast<size_t>(c)]) {
            drop[static_cast<size_t>(first)] = false;
            keptDead.push_back(first);
        }
    }
    // A kept channel of several lines keeps those that are not dead, in their order.
    std::map<int, std::string> addresses;
    linesRemoved = 0;
    for (const Channel& channel : channels) {
        if (channel.lines.size() < 2 || drop[static_cast<size_t>(channel.row)] ||
            channel.outcome.verdict == Verdict::Dead)
            continue;
        std::vector<std::string> kept;
        for (const LineProbe& line : channel.lines) {
            if (line.outcome.verdict != Verdict::Dead) kept.push_back(line.address);
        }
        if (kept.size() == channel.lines.size()) continue;
        linesRemoved += static_cast<int>(channel.lines.size() - kept.size());
        addresses[channel.row] = JoinChannelLines(kept);
    }
    std::vector<CatalogueRow> rows;
    removed = 0;
    for (int k = 0; k < catalogue.filledRows; ++k) {
        if (drop[static_cast<size_t>(k)]) {
            ++removed;
        } else {
            rows.push_back(catalogue.ChannelCatalogue[k]);
            if (auto pruned = addresses.find(k); pruned != addresses.end())
                rows.back().address = pruned->second;
        }
    }
    return rows;
}

int WritePruned(const Arguments& arguments, const Catalogue& catalogue, const RowTrace& trace,
                const std::vector<Channel>& channels) {
    int removed = 0, linesRemoved = 0;
    std::vector<int> keptDead;
    const std::vector<CatalogueRow> rows = Pruned(catalogue, channels, removed, linesRemoved, keptDead);
    Cp936Encoder encoder;
    std::string bytes;
    if (std::string error = EncodeCatalogue(rows, bytes, encoder); !error.empty()) {
        std::fprintf(stderr, "lumora-catalogue probe: cannot write %s: %s\n", Shown(arguments.output).c_str(),
                     Shown(error).c_str());
        return kExitProbeFailed;
    }
    auto check = std::make_unique<Catalogue>();
    if (ReadCatalogueBytes(bytes, *check).outcome != LoadOutcome::Ok || !HoldsRows(*check, rows)) {
        std::fprintf(stderr, "lumora-catalogue probe: %s would not read back as written; not written\n",
                     Shown(arguments.output).c_str());
        return kExitProbeFailed;
    }
    if (std::string error = WriteFileAtomically(arguments.output, bytes); !error.empty()) {
        std::fprintf(stderr, "lumora-catalogue probe: %s\n", Shown(error).c_str());
        return kExitProbeFailed;
    }
    std::fprintf(stderr,
                 "probe: wrote %s: %zu rows, %d dead rows left out, and %d dead lines of the others\n",
                 Shown(arguments.output).c_str(), rows.size(), removed, linesRemoved);
    for (int row : keptDead) {
        std::fprintf(stderr,
                     "probe: kept dead row %d (line %d): every channel of category %s is dead, and "
                     "without a row the categories after it would not be found\n",
                     row, trace.line[row], Shown(catalogue.ChannelCatalogue[row].category).c_str());
    }
    return 0;
}

}  // namespace

int RunProbe(std::span<const std::string_view> args) {
    for (std::string_view arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    Arguments arguments;
    if (std::string error = Parse(args, arguments); !error.empty()) {
        std::fprintf(stderr, "lumora-catalogue probe: %s\n%s", Shown(error).c_str(), kUsage);
        return kExitProbeUsage;
    }
    if (arguments.prune && SameFile(arguments.file, arguments.output)) {
        std::fprintf(stderr, "lumora-catalogue probe: %s is the input; it is left as it is\n",
                     Shown(arguments.output).c_str());
        return kExitProbeFailed;
    }
    auto catalogue = std::make_unique<Catalogue>();
    RowTrace trace;
    const LoadReport report = ReadCatalogueFile(arguments.file, *catalogue, &trace);
    if (report.outcome != LoadOutcome::Ok) {
        std::fprintf(stderr, "lumora-catalogue probe: %s: the player would not start with it (%s)\n",
                     Shown(arguments.file).c_str(), Shown(report.reason).c_str());
        return kExitProbeFailed;
    }
    std::filesystem::path site = arguments.site;
    if (site.empty()) site = std::filesystem::path(arguments.file).parent_path() / "site";
    std::error_code error;
    const std::filesystem::path siteFolder = std::filesystem::canonical(site.empty() ? "site" : site, error);
    const std::string siteBase =
        !error && std::filesystem::is_directory(siteFolder) ? FileUrl(siteFolder) : "";

    std::vector<Task> tasks;
    std::vector<Channel> channels = Plan(*catalogue, trace, siteBase, tasks);
    const std::filesystem::path streamProbe = FindStreamProbe();
    const bool anyStream =
        std::any_of(tasks.begin(), tasks.end(), [](const Task& t) { return t.kind == "M"; });
    if (anyStream && streamProbe.empty()) {
        std::fprintf(stderr, "lumora-catalogue probe: %s is not installed beside this program\n",
                     kStreamProbe.data());
        return kExitProbeFailed;
    }
    InitPageProbes();
    std::signal(SIGPIPE, SIG_IGN);  // a stream probe that died must not take us with it
    const Clock::time_point start = Clock::now();
    RunTasks(tasks, arguments.jobs, arguments.timeout, streamProbe);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (Channel& channel : channels) Conclude(channel, tasks);

    const std::vector<CategorySummary> summary = Summarise(channels);
    if (arguments.json) {
        std::fputs(Json(arguments, *catalogue, channels, summary, seconds).c_str(), stdout);
    } else {
        PrintHuman(arguments, *catalogue, channels, summary, seconds);
    }
    std::fflush(stdout);
    if (arguments.prune) {
        if (const int status = WritePruned(arguments, *catalogue, trace, channels); status != 0)
            return status;
    }
    const bool anyDead = std::any_of(channels.begin(), channels.end(),
                                     [](const Channel& c) { return c.outcome.verdict == Verdict::Dead; });
    return anyDead ? kExitSomeDead : kExitAllAlive;
}

}  // namespace lumora::tool

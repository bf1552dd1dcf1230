/*
 * Reports a probe run and writes the pruned catalogue. Summarise folds the concluded channels into
 * one CategorySummary per shown category. PrintReport computes that once and hands it to
 * PrintHuman or Json, as options.json says. Progress counts finished tasks on standard error while
 * the run goes on. WritePruned asks Pruned for the rows to keep, encodes them, and reads the bytes
 * back to check them against the rows. Only when that check passes does it replace the output
 * file.
 */
#include "tools/lumora-catalogue/probe_report.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string_view>

#include "catalogue/channel_lines.h"
#include "catalogue/grid_shape.h"
#include "catalogue/writer.h"
#include "catalogue/import/files.h"
#include "tools/lumora-catalogue/json.h"
#include "tools/lumora-catalogue/terminal_text.h"

namespace lumora::tool {
namespace {

using Clock = std::chrono::steady_clock;

// Timings always take two decimals: 1.5 gives "1.50". Medians and the JSON seconds use the same
// form.
std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
}

// %g drops trailing zeros, so a timeout of 10 prints "10" and 2.5 prints "2.5".
std::string Shortest(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string_view VerdictName(Verdict verdict) {
    // Any verdict other than Alive or Dead is named "skipped".
    return verdict == Verdict::Alive ? "alive" : verdict == Verdict::Dead ? "dead" : "skipped";
}

// Channel counts come from each channel's outcome, line counts from each line's own outcome, and
// reasons only from dead channels.
struct CategorySummary {
    int channels = 0, alive = 0, dead = 0, skipped = 0;
    int lines = 0, linesAlive = 0;
    std::vector<double> aliveSeconds;
    std::map<std::string, int> reasons;

    // Empty when no channel of the category was alive. With an even count the middle pair is
    // averaged: {1, 2, 4, 6} gives (2+4)/2 = "3.00", while {1, 2, 4} gives "2.00".
    std::string Median() const {
        if (aliveSeconds.empty()) return {};
        std::vector<double> sorted = aliveSeconds;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        return Seconds(n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2);
    }
    // Most frequent first.
    std::vector<std::pair<std::string, int>> Reasons() const {
        // The map already orders reasons by byte value, so the stable sort keeps that order among
        // equal counts: {"HTTP 404": 2, "TLS error": 2, "host not found": 3} comes out as host not
        // found, HTTP 404, TLS error.
        std::vector<std::pair<std::string, int>> sorted(reasons.begin(), reasons.end());
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        return sorted;
    }
};

std::vector<CategorySummary> Summarise(const std::vector<Channel>& channels) {
    // Indexed by channel.category, so every category must lie in [0, kShownCategories). A category
    // with no channel still gets a row of zeros.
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
                // Only alive channels feed the median; dead and skipped times are left out.
                s.aliveSeconds.push_back(channel.outcome.seconds);
                break;
            case Verdict::Dead:
                ++s.dead;
                // A dead channel with an empty reason is counted under the empty key.
                ++s.reasons[channel.outcome.reason];
                break;
            case Verdict::Skipped:
                ++s.skipped;
                break;
        }
    }
    return summary;
}

void PrintHuman(const ProbeOptions& options, const Catalogue& catalogue, const std::vector<Channel>& channels,
                const std::vector<CategorySummary>& summary, double seconds) {
    // The header's totals are summed from the same summaries, so it agrees with the table below.
    int alive = 0, dead = 0, skipped = 0, lines = 0, linesAlive = 0;
    for (const CategorySummary& s : summary) {
        alive += s.alive, dead += s.dead, skipped += s.skipped;
        lines += s.lines, linesAlive += s.linesAlive;
    }
    std::printf(
        "%s: %zu channels, %d alive, %d dead, %d skipped; %d lines, %d alive; %s s with %d jobs, "
        "timeout %s s\n",
        Shown(options.file).c_str(), channels.size(), alive, dead, skipped, lines, linesAlive,
        Seconds(seconds).c_str(), options.jobs, Shortest(options.timeout).c_str());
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
        // An alive channel shows up only through its failing lines above. Any other channel gets
        // one line, ending with the row's address when it has one line, or "(no line of N alive)"
        // when it has several.
        if (channel.outcome.verdict == Verdict::Alive) continue;
        std::printf("line %d (row %d, category %d): %s: %s  %s  %s\n", channel.line, channel.row,
                    channel.category, VerdictName(channel.outcome.verdict).data(),
                    Shown(channel.outcome.reason).c_str(), Shown(row.title).c_str(),
                    channel.lines.size() > 1
                        ? ("(no line of " + std::to_string(channel.lines.size()) + " alive)").c_str()
                        : Shown(row.address).c_str());
    }
    // These widths match the row format below, so the header lines up with its columns.
    std::printf("%8s  %8s  %5s  %4s  %7s  %8s  %5s  %11s  %s\n", "category", "channels", "alive", "dead",
                "skipped", "median s", "lines", "lines alive", "caption: dead because");
    for (int c = 0; c < kShownCategories; ++c) {
        const CategorySummary& s = summary[static_cast<size_t>(c)];
        std::string reasons;
        for (const auto& [reason, count] : s.Reasons()) {
            // Builds text like ": host not found x3, HTTP 404 x2" after the caption; it stays
            // empty when the category had no dead channel.
            reasons += (reasons.empty() ? ": " : ", ") + reason + " x" + std::to_string(count);
        }
        const std::string median = s.Median();
        // A category with no alive channel shows "-" in the median column.
        std::printf("%8d  %8d  %5d  %4d  %7d  %8s  %5d  %11d  %s%s\n", c, s.channels, s.alive, s.dead,
                    s.skipped, median.empty() ? "-" : median.c_str(), s.lines, s.linesAlive,
                    kCategoryCaptions[c].data(), Shown(reasons).c_str());
    }
}

// Carries more than the text report: every channel, alive or not, with each of its lines, then one
// object per category. Seconds are filled only for a probed channel or for a line that had a task.
std::string Json(const ProbeOptions& options, const Catalogue& catalogue,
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
        // The first End closes the lines array, the second closes the channel's object.
        json.End().End();
    }
    // Closes the channels array before the categories begin.
    json.End().Key("categories").Array(Layout::Lines);
    for (int c = 0; c < kShownCategories; ++c) {
        const CategorySummary& s = summary[static_cast<size_t>(c)];
        json.Object()
            .Field("category", c)
            .Field("caption", kCategoryCaptions[c])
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
        // Each reason becomes a key holding its count, most frequent first.
        for (const auto& [reason, count] : s.Reasons()) json.Field(reason, count);
        json.End().End();
    }
    // Closes the categories array, then the top-level object.
    return json.End().End().Document();
}

// The rows of `catalogue` without the dead ones, and the others without their dead lines. A
// channel is dead when none of its lines is alive and one is dead; a category keeps its first
// row when all of its rows are dead: without a row, the categories after it would not be found.
std::vector<CatalogueRow> Pruned(const Catalogue& catalogue, const std::vector<Channel>& channels,
                                 int& removed, int& linesRemoved, std::vector<int>& keptDead) {
    // Indexed by row and sized by filledRows. A row that no channel names stays false, so it is
    // kept.
    std::vector<bool> drop(static_cast<size_t>(catalogue.filledRows), false);
    std::vector<int> firstRow(kShownCategories, -1);
    std::vector<bool> anyLeft(kShownCategories, false);
    for (const Channel& channel : channels) {
        const bool dead = channel.outcome.verdict == Verdict::Dead;
        drop[static_cast<size_t>(channel.row)] = dead;
        // The first channel met for each category is the row that may be put back below.
        if (firstRow[static_cast<size_t>(channel.category)] < 0)
            firstRow[static_cast<size_t>(channel.category)] = channel.row;
        if (!dead) anyLeft[static_cast<size_t>(channel.category)] = true;
    }
    // Example: dead rows 10, 11 and 12 make up all of category 2. All three would be dropped, so
    // row 10 is put back and recorded in keptDead for the message.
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
        // Single-line channels, dropped rows and dead channels are passed over. A dead row that
        // was put back therefore keeps every line it had.
        if (channel.lines.size() < 2 || drop[static_cast<size_t>(channel.row)] ||
            channel.outcome.verdict == Verdict::Dead)
            continue;
        std::vector<std::string> kept;
        for (const LineProbe& line : channel.lines) {
            // Skipped lines stay; only lines found dead are removed.
            if (line.outcome.verdict != Verdict::Dead) kept.push_back(line.address);
        }
        // When nothing was removed, the row's address is left as written rather than joined again.
        if (kept.size() == channel.lines.size()) continue;
        linesRemoved += static_cast<int>(channel.lines.size() - kept.size());
        // Example: lines a, b, c with b dead become the joined address of a and c, and
        // linesRemoved grows by 1.
        addresses[channel.row] = JoinChannelLines(kept);
    }
    std::vector<CatalogueRow> rows;
    removed = 0;
    // Kept rows stay in their original order; only pruned channels get a new address.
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

}  // namespace

// The bar is drawn only when standard error is a terminal; otherwise each finished probe gets a
// log line.
Progress::Progress(size_t total) : total_(total), terminal_(::isatty(STDERR_FILENO) == 1) {}

void Progress::Done(const Task& task) {
    ++done_;
    if (task.outcome.verdict == Verdict::Alive) ++alive_;
    if (task.outcome.verdict == Verdict::Dead) ++dead_;
    if (terminal_) {
        constexpr int kWidth = 30;
        // Scaled by done over total, with max guarding a total of zero. For example, 7 of 20 done
        // fills 30*7/20 = 10 cells.
        const int filled = static_cast<int>(kWidth * done_ / std::max<size_t>(total_, 1));
        // "\r" returns to the start of the line and "\x1b[K" clears what is left of it, so each
        // call overwrites the last bar in place.
        std::fprintf(stderr, "\rprobe [%s%s] %zu/%zu  alive %zu  dead %zu  %.1f s\x1b[K",
                     std::string(static_cast<size_t>(filled), '#').c_str(),
                     std::string(static_cast<size_t>(kWidth - filled), ' ').c_str(), done_, total_, alive_,
                     dead_, std::chrono::duration<double>(Clock::now() - start_).count());
        // Ends the line after the last task, so later output does not land on the bar.
        if (done_ == total_) std::fputc('\n', stderr);
    } else {
        std::fprintf(stderr, "probe %zu/%zu: %s%s%s (%s s) %s\n", done_, total_,
                     VerdictName(task.outcome.verdict).data(), task.outcome.reason.empty() ? "" : ": ",
                     Shown(task.outcome.reason).c_str(), Seconds(task.outcome.seconds).c_str(),
                     Shown(task.label).c_str());
    }
    std::fflush(stderr);
}

void PrintReport(const ProbeOptions& options, const Catalogue& catalogue,
                 const std::vector<Channel>& channels, double seconds) {
    const std::vector<CategorySummary> summary = Summarise(channels);
    if (options.json) {
        std::fputs(Json(options, catalogue, channels, summary, seconds).c_str(), stdout);
    } else {
        PrintHuman(options, catalogue, channels, summary, seconds);
    }
}

std::string WritePruned(const ProbeOptions& options, const Catalogue& catalogue, const RowTrace& trace,
                        const std::vector<Channel>& channels) {
    int removed = 0, linesRemoved = 0;
    std::vector<int> keptDead;
    const std::vector<CatalogueRow> rows = Pruned(catalogue, channels, removed, linesRemoved, keptDead);
    Cp936Encoder encoder;
    std::string bytes;
    // Encoding comes first, so an encoding error returns before any file is touched.
    if (std::string error = EncodeCatalogue(rows, bytes, encoder); !error.empty()) {
        return "cannot write " + options.output + ": " + error;
    }
    auto check = std::make_unique<Catalogue>();
    // The bytes are parsed into a fresh catalogue and compared with the rows; on any mismatch the
    // output file is left as it was.
    if (ReadCatalogueBytes(bytes, *check).outcome != LoadOutcome::Ok || !HoldsRows(*check, rows)) {
        return options.output + " would not read back as written; not written";
    }
    // Reached only after the read-back check has passed.
    if (std::string error = WriteFileAtomically(options.output, bytes); !error.empty()) return error;
    std::fprintf(stderr,
                 "probe: wrote %s: %zu rows, %d dead rows left out, and %d dead lines of the others\n",
                 Shown(options.output).c_str(), rows.size(), removed, linesRemoved);
    // Each row kept despite being dead is explained, with the source line that trace records for
    // it.
    for (int row : keptDead) {
        std::fprintf(stderr,
                     "probe: kept dead row %d (line %d): every channel of category %s is dead, and "
                     "without a row the categories after it would not be found\n",
                     row, trace.line[row], Shown(catalogue.ChannelCatalogue[row].category).c_str());
    }
    return {};
}

}  // namespace lumora::tool

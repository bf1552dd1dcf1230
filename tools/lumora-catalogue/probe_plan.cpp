/*
 * Turns a loaded catalogue into the probe's channels and tasks, and afterwards back into one
 * verdict per channel. Plan walks every shown category in order and gives each real row a Channel
 * with one LineProbe per address line. Lines the player or browser would refuse get an outcome at
 * once, and each other line points to a Task, one per distinct kind and resolved target. Once the
 * tasks have run, Conclude copies each task's outcome back to its lines and picks the channel's
 * outcome.
 */
#include "tools/lumora-catalogue/probe_plan.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>
#include <utility>

#include "catalogue/channel_lines.h"
#include "catalogue/grid_shape.h"
#include "catalogue/playable_address.h"
#include "catalogue/site_address.h"

namespace lumora::tool {

std::string SiteBase(const ProbeOptions& options) {
    std::filesystem::path site = options.site;
    // E.g. FILE "lists/tv.cat" with no --site gives "lists/site"; Plan treats an empty result as
    // having no site folder.
    if (site.empty()) site = std::filesystem::path(options.file).parent_path() / "site";
    return ExistingSiteBase(site);
}

std::vector<Channel> Plan(const Catalogue& catalogue, const RowTrace& trace, const std::string& siteBase,
                          std::vector<Task>& tasks) {
    std::vector<Channel> channels;
    std::map<std::pair<RowKind, std::string>, int> known;  // (kind, target) -> task
    for (int c = 0; c < kShownCategories; ++c) {
        // The rows of category c are k in [CategoryStart[c], CategoryStart[c + 1]), so
        // CategoryStart needs kShownCategories + 1 entries.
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
            const RowKind kind = ParseRowKind(row.kind);
            if (kind == RowKind::Inert) {
                channel.outcome = {
                    Verdict::Skipped, "kind \"" + row.kind + "\": a click does nothing", {}, 0};
                channels.push_back(std::move(channel));
                continue;
            }
            // Only stream rows are split into several lines; a page row is probed by its whole
            // address.
            std::vector<std::string_view> lines{row.address};
            if (kind == RowKind::Stream) lines = SplitChannelLines(row.address);
            for (const std::string_view line : lines) {
                LineProbe probe{std::string(line), -1, {}};
                std::string target = probe.address;
                // The checks run in this order, so an empty address is Dead even without a site
                // folder, and a site address without a folder is Skipped before the address itself
                // is judged.
                if (target.empty()) {
                    probe.outcome = {Verdict::Dead, "the address is empty", {}, 0};
                } else if (IsSiteAddress(target) && siteBase.empty()) {
                    probe.outcome = {Verdict::Skipped, "no site folder for @SITE@ (see --site)", {}, 0};
                } else if (const AddressVerdict verdict = CheckRowAddress(target, siteBase);
                           kind == RowKind::Stream && verdict != AddressVerdict::Playable) {
                    // Never handed to libmpv: the player refuses it too.
                    probe.outcome = {Verdict::Dead,
                                     "address not allowed: " + std::string(DescribeAddressVerdict(verdict)),
                                     {},
                                     0};
                } else if (kind == RowKind::Page && !IsShownPage(target, siteBase)) {
                    // Never fetched: the browser refuses to show it.
                    probe.outcome = {
                        Verdict::Dead, "page not allowed: the browser refuses to show it", {}, 0};
                } else {
                    target = ResolveSiteAddress(target, siteBase);
                    // Keyed by kind and resolved target, so two channels with the same stream
                    // address share one task that is probed once. The same address as a page and
                    // as a stream gives two tasks. Each task's label comes from the first row that
                    // added it.
                    auto [entry, added] = known.try_emplace({kind, target}, static_cast<int>(tasks.size()));
                    if (added) tasks.push_back({kind, target, row.title + "  " + target, {}});
                    probe.task = entry->second;
                }
                channel.lines.push_back(std::move(probe));
            }
            channels.push_back(std::move(channel));
        }
    }
    return channels;
}

void Conclude(Channel& channel, const std::vector<Task>& tasks) {
    // A channel without lines keeps the outcome that Plan gave it.
    if (channel.lines.empty()) return;
    for (LineProbe& line : channel.lines) {
        if (line.task >= 0) line.outcome = tasks[static_cast<size_t>(line.task)].outcome;
    }
    // Alive beats Dead, which beats Skipped, and within a verdict the first line wins: lines Dead,
    // Alive, Alive take the first Alive's outcome. probed is true only when that line ran as a
    // task, not when it was judged during planning.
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

}  // namespace lumora::tool

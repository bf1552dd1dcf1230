// `lumora-catalogue probe`, planned: which channels of a catalogue are probed and which of their
// lines (sources), which are refused without a probe, and how each probe's outcome comes back to
// its line and channel.
#pragma once

#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "tools/lumora-catalogue/probe.h"

namespace lumora::tool {

// What the command line asks for.
struct ProbeOptions {
    std::string file, output, site;
    bool json = false, prune = false;
    int jobs = 4;
    double timeout = 10;
};

// One probe, shared by every row with the same kind and address.
struct Task {
    RowKind kind = RowKind::Inert;  // a stream or a page; no other kind is probed
    std::string target, label;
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

// The file URL of the folder "@SITE@" stands for: --site, else site/ beside the catalogue; empty
// when it is no folder.
std::string SiteBase(const ProbeOptions& options);

// The channels the player shows, and the probes they need.
std::vector<Channel> Plan(const Catalogue& catalogue, const RowTrace& trace, const std::string& siteBase,
                          std::vector<Task>& tasks);

// The lines' outcomes from their tasks, and the channel's from its lines.
void Conclude(Channel& channel, const std::vector<Task>& tasks);

}  // namespace lumora::tool

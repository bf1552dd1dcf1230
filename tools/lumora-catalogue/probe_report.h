// `lumora-catalogue probe`, reported: progress while it runs, then the channels that are not
// alive and a summary by category, as text or JSON, and the catalogue without its dead lines.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "tools/lumora-catalogue/probe_plan.h"

namespace lumora::tool {

// Progress on standard error: a bar that redraws itself on a terminal, one
// line per finished probe otherwise (a log keeps them all). For one task at a time.
class Progress {
  public:
    explicit Progress(size_t total);
    void Done(const Task& task);

  private:
    size_t total_, done_ = 0, alive_ = 0, dead_ = 0;
    bool terminal_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// The report on standard output, as --json asks; `seconds` the run took.
void PrintReport(const ProbeOptions& options, const Catalogue& catalogue,
                 const std::vector<Channel>& channels, double seconds);

// Writes the catalogue without its dead channels, and the others without their dead lines, to
// options.output, and says so on standard error. Empty when written, else why not.
std::string WritePruned(const ProbeOptions& options, const Catalogue& catalogue, const RowTrace& trace,
                        const std::vector<Channel>& channels);

}  // namespace lumora::tool

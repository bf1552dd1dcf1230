// How long the title search takes per keystroke over a full catalogue of 1001
// rows: the list given (the bundled one by default) filled up to the last row
// with its own titles again, then each query typed one character at a time.
//
//   search-bench [DEZUV.dll] [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/search.h"
#include "catalogue/utf8.h"

namespace {

using Clock = std::chrono::steady_clock;

double Microseconds(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// The query as typed: each prefix that ends on a whole character.
std::vector<std::string> Keystrokes(const std::string& query) {
    std::vector<std::string> prefixes;
    for (std::size_t at = 0; at < query.size();) {
        lumora::NextCodePoint(query, at);
        prefixes.push_back(query.substr(0, at));
    }
    return prefixes;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string file = argc > 1 ? argv[1] : "DEZUV.dll";
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
    lumora::Catalogue catalogue;
    const lumora::LoadReport report = lumora::ReadCatalogueFile(file, catalogue);
    if (report.outcome != lumora::LoadOutcome::Ok || catalogue.filledRows == 0) {
        std::fprintf(stderr, "search-bench: cannot read %s: %s\n", file.c_str(), report.reason.c_str());
        return 1;
    }
    // Every row titled, all of them in the 13 categories: the last category runs to the table's end.
    const int filled = catalogue.filledRows;
    for (int row = filled; row < lumora::kCatalogueRows; ++row) {
        catalogue.ChannelCatalogue[static_cast<std::size_t>(row)] =
            catalogue.ChannelCatalogue[static_cast<std::size_t>(row % filled)];
    }
    for (int c = 13; c < lumora::kCategoryEntries; ++c)
        catalogue.CategoryStart[static_cast<std::size_t>(c)] = 0;
    catalogue.CategoryStart[13] = lumora::kCatalogueRows;
    for (auto& row : catalogue.ChannelCatalogue) {
        if (row.title.empty()) row.title = "空白";
    }

    lumora::CatalogueSearch search;
    const auto indexStart = Clock::now();
    search.Index(catalogue);
    const double indexUs = Microseconds(Clock::now() - indexStart);
    std::printf("rows searched: %zu, preparing them: %.0f us\n", search.Size(), indexUs);

    const std::vector<std::string> queries = {"hnws", "cctv5",    "湖南卫视",
                                              "卫视", "zhongguo", "没有这个频道"};
    std::vector<double> all;
    for (const std::string& query : queries) {
        std::vector<double> times;
        std::size_t found = 0;
        for (int round = 0; round < rounds; ++round) {
            for (const std::string& typed : Keystrokes(query)) {
                const auto start = Clock::now();
                found = search.Find(typed).size();
                times.push_back(Microseconds(Clock::now() - start));
            }
        }
        std::sort(times.begin(), times.end());
        std::printf("%-20s %4zu found  per keystroke: median %6.1f us, max %6.1f us\n", query.c_str(), found,
                    times[times.size() / 2], times.back());
        all.insert(all.end(), times.begin(), times.end());
    }
    std::sort(all.begin(), all.end());
    std::printf("all keystrokes: median %.1f us, 99th percentile %.1f us, max %.1f us\n", all[all.size() / 2],
                all[all.size() * 99 / 100], all.back());
    return 0;
}

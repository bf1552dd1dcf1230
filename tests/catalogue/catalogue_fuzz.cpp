// libFuzzer target: any bytes as a channel list. The loader must never crash,
// and what it accepts must keep the promises the browsing code relies on; each
// row's address must survive a join and a split.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "catalogue/catalogue.h"
#include "tests/catalogue/address_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lumora::Catalogue catalogue;
    const lumora::LoadReport report =
        lumora::ReadCatalogueBytes(std::string_view(reinterpret_cast<const char*>(data), size), catalogue);
    if (report.outcome == lumora::LoadOutcome::Ok) {
        for (std::int16_t start : catalogue.CategoryStart) {
            if (start < 0 || start > 1000) std::abort();
        }
        if (catalogue.filledRows < 0 || catalogue.filledRows > lumora::kCatalogueRows) std::abort();
        for (int k = 0; k < catalogue.filledRows; ++k) {
            lumora::test::AbortUnlessLinesRoundTrip(catalogue.ChannelCatalogue[k].address);
        }
    } else if (report.outcome == lumora::LoadOutcome::Fatal && report.reason.empty()) {
        std::abort();  // a failure the user is not told the cause of
    }
    return 0;
}

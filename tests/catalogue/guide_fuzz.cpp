// libFuzzer target: any bytes as a programme guide, fed in pieces as a network gives them. The
// reader must not crash, must not keep more than it was asked for, and what it keeps must be in
// order: each channel's programmes by their begin, each ending after it begins.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/guide.h"

namespace {

std::vector<lumora::GuideQuestion> Questions() {
    std::vector<lumora::GuideQuestion> questions(4);
    questions[0].tvgId = "1";
    questions[0].names = {"CCTV-1综合"};
    questions[1].names = {"湖南卫视", "HUNAN"};
    questions[1].days = 7;
    questions[1].shiftSeconds = -3600;
    questions[2].names = {"CCTV-风云足球"};
    questions[3].names = {"CCTV-4 中文国际(欧洲)"};
    return questions;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    constexpr int64_t kNow = 1784116800;
    lumora::GuideReader reader(Questions(), kNow);
    // The first byte chooses the size of the pieces.
    const size_t piece = size > 0 ? 1 + data[0] % 64 : 1;
    bool ok = true;
    for (size_t at = 0; at < bytes.size() && ok; at += piece) ok = reader.Feed(bytes.substr(at, piece));
    if (ok) ok = reader.Finish();
    if (!ok && reader.error().empty()) std::abort();
    const lumora::Guide guide = reader.Take();
    if (!ok && !guide.channels.empty()) std::abort();
    if (guide.channels.size() > 4 || (ok && guide.channelOf.size() != 4)) std::abort();
    for (size_t q = 0; q < 4; ++q) {
        const std::vector<lumora::Programme> kept = guide.ProgrammesOf(q);
        for (size_t i = 0; i < kept.size(); ++i) {
            if (kept[i].stop <= kept[i].start) std::abort();
            if (i > 0 && kept[i].start < kept[i - 1].start) std::abort();
        }
        (void)guide.On(q, kNow);
        (void)guide.Next(q, kNow);
    }
    return 0;
}

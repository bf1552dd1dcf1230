#include "tools/lumora-catalogue/export_command.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "catalogue/stream_address.h"
#include "catalogue/writer.h"
#include "tools/lumora-catalogue/captions.h"
#include "tools/lumora-catalogue/check.h"
#include "tools/lumora-catalogue/files.h"

namespace lumora::tool {
namespace {

constexpr const char* kUsage =
    "usage: lumora-catalogue export-m3u [-o PLAYLIST] FILE\n"
    "Writes the channels of catalogue FILE as a UTF-8 M3U playlist (to standard output\n"
    "without -o), with the category captions as group-title. Web pages (kind F) are left out.\n";

bool IsRadio(int category) {
    return category >= 8 && category <= 10;  // 国内广播, 港台广播, 海外广播
}

// M3U has no escape for a double quote inside a quoted value.
std::string AttributeValue(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '"') c = '\'';
    }
    return out;
}

}  // namespace

std::string ExportM3u(const Catalogue& catalogue, ExportCounts& counts) {
    std::string out = "#EXTM3U\n";
    for (int c = 0; c < kShownCategories; ++c) {
        for (int k = catalogue.CategoryStart[c]; k < catalogue.CategoryStart[c + 1]; ++k) {
            const CatalogueRow& row = catalogue.ChannelCatalogue[k];
            if (row.kind == "F") {
                ++counts.pages;
                continue;
            }
            if (row.kind != "M" || row.title.empty()) {
                ++counts.other;
                continue;
            }
            const StreamAddress stream = SplitStreamAddress(row.address);
            out += "#EXTINF:-1";
            if (!row.spare.empty()) out += " tvg-id=\"" + AttributeValue(row.spare) + "\"";
            out += " group-title=\"" + std::string(kCaptions[c]) + "\"";
            if (IsRadio(c)) out += " radio=\"true\"";
            out += "," + row.title + "\n";
            if (!stream.userAgent.empty()) out += "#EXTVLCOPT:http-user-agent=" + stream.userAgent + "\n";
            if (!stream.referrer.empty()) out += "#EXTVLCOPT:http-referrer=" + stream.referrer + "\n";
            out += stream.url + "\n";
            ++counts.channels;
        }
    }
    return out;
}

int RunExportM3u(std::span<const std::string_view> args) {
    std::string file, output;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "-o" || arg == "--output") {
            if (i + 1 >= args.size()) {
                std::fputs("lumora-catalogue export-m3u: -o needs a value\n", stderr);
                return kExitUsage;
            }
            output = args[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "lumora-catalogue export-m3u: unknown option \"%.*s\"\n%s",
                         static_cast<int>(arg.size()), arg.data(), kUsage);
            return kExitUsage;
        } else if (file.empty()) {
            file = arg;
        } else {
            std::fprintf(stderr, "lumora-catalogue export-m3u: one FILE only\n%s", kUsage);
            return kExitUsage;
        }
    }
    if (file.empty()) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    if (!output.empty() && SameFile(file, output)) {
        std::fprintf(stderr, "lumora-catalogue export-m3u: %s is the input; it is left as it is\n",
                     output.c_str());
        return kExitEnds;
    }

    auto catalogue = std::make_unique<Catalogue>();
    const LoadReport report = ReadCatalogueFile(file, *catalogue);
    if (report.outcome != LoadOutcome::Ok) {
        std::fprintf(stderr, "lumora-catalogue export-m3u: %s: the player would not start with it (%s)\n",
                     file.c_str(), report.reason.c_str());
        return kExitEnds;
    }
    ExportCounts counts;
    const std::string playlist = ExportM3u(*catalogue, counts);
    if (output.empty()) {
        std::fwrite(playlist.data(), 1, playlist.size(), stdout);
    } else if (std::string error = WriteFileAtomically(output, playlist); !error.empty()) {
        std::fprintf(stderr, "lumora-catalogue export-m3u: %s\n", error.c_str());
        return kExitEnds;
    }
    std::fprintf(
        stderr,
        "export-m3u: %d channels; left out %d web pages (kind F) and %d rows without a title or kind M\n",
        counts.channels, counts.pages, counts.other);
    return 0;
}

}  // namespace lumora::tool

// lumora-catalogue: tools for catalogue authors. Each subcommand reads
// catalogues with the player's own loader, so what it reports is what the
// player does.
#include <cstdio>
#include <span>
#include <string_view>
#include <vector>

#include "tools/lumora-catalogue/check.h"
#include "tools/lumora-catalogue/export_command.h"
#include "tools/lumora-catalogue/import_command.h"
#include "tools/lumora-catalogue/probe_command.h"

namespace {

struct Command {
    std::string_view name;
    std::string_view synopsis;
    int (*run)(std::span<const std::string_view> args);
};

constexpr Command kCommands[] = {
    {"check", "check [--json] FILE   report whether the player would start with FILE, and what it would show",
     lumora::tool::RunCheck},
    {"import-m3u",
     "import-m3u [OPTIONS] PLAYLIST... -o FILE   a catalogue from M3U playlists (--help for options)",
     lumora::tool::RunImportM3u},
    {"export-m3u", "export-m3u [-o PLAYLIST] FILE   the catalogue's channels as an M3U playlist",
     lumora::tool::RunExportM3u},
    {"probe", "probe [--json] [--jobs N] [--timeout S] [--prune -o NEW] FILE   which channels are alive",
     lumora::tool::RunProbe},
};

void PrintUsage(std::FILE* to) {
    std::fputs("usage: lumora-catalogue COMMAND [ARGUMENTS]\ncommands:\n", to);
    for (const Command& command : kCommands) {
        std::fprintf(to, "  %.*s\n", static_cast<int>(command.synopsis.size()), command.synopsis.data());
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty()) {
        PrintUsage(stderr);
        return lumora::tool::kExitUsage;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        PrintUsage(stdout);
        return 0;
    }
    for (const Command& command : kCommands) {
        if (command.name == args[0]) return command.run(std::span(args).subspan(1));
    }
    std::fprintf(stderr, "lumora-catalogue: unknown command \"%.*s\"\n", static_cast<int>(args[0].size()),
                 args[0].data());
    PrintUsage(stderr);
    return lumora::tool::kExitUsage;
}

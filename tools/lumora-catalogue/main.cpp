// lumora-catalogue: tools for catalogue authors. Each subcommand reads
// catalogues with the player's own loader, so what it reports is what the
// player does.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "tools/lumora-catalogue/check.h"
#include "tools/lumora-catalogue/export_command.h"
#include "tools/lumora-catalogue/import_command.h"
#include "tools/lumora-catalogue/probe_command.h"
#include "tools/lumora-catalogue/terminal_text.h"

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

// Every command writes its report to standard output. A report that did not
// reach it whole (a full disk, a closed pipe) must not pass for a success, so
// each command ends here: what is still buffered is written, and any failure
// to write, then or before, is said and ends with status 1.
int Finish(int status) {
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno;
    if (flushed && std::ferror(stdout) == 0) return status;
    std::fprintf(stderr, "lumora-catalogue: cannot write to standard output: %s\n",
                 flushed ? "an earlier write failed" : std::strerror(error));
    return 1;
}

int Run(const std::vector<std::string_view>& args) {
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
    std::fprintf(stderr, "lumora-catalogue: unknown command \"%s\"\n", lumora::tool::Shown(args[0]).c_str());
    PrintUsage(stderr);
    return lumora::tool::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    return Finish(Run(std::vector<std::string_view>(argv + 1, argv + argc)));
}

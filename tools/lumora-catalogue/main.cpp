// lumora-catalogue: tools for catalogue authors. Each subcommand reads
// catalogues with the player's own loader, so what it reports is what the
// player does.
#include <string_view>
#include <vector>

#include "tools/lumora-catalogue/check.h"
#include "tools/lumora-catalogue/command.h"
#include "tools/lumora-catalogue/export_command.h"
#include "tools/lumora-catalogue/guide_command.h"
#include "tools/lumora-catalogue/import_command.h"
#include "tools/lumora-catalogue/probe_command.h"

namespace {

// In the order the tool's usage lists them.
constexpr const lumora::tool::Command* kCommands[] = {
    &lumora::tool::kCheckCommand, &lumora::tool::kImportM3uCommand, &lumora::tool::kExportM3uCommand,
    &lumora::tool::kProbeCommand, &lumora::tool::kGuideCommand};

}  // namespace

int main(int argc, char** argv) {
    return lumora::tool::RunTool(kCommands, std::vector<std::string_view>(argv + 1, argv + argc));
}

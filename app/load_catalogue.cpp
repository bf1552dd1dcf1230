#include <filesystem>
#include <string>
#include <system_error>

#include "app/startup.h"

namespace lumora {

void LoadCatalogue(Program& p) {
    // The user's own list first: an installed program's folder belongs to root.
    std::filesystem::path file = p.backend.UserCatalogueFile();
    std::error_code error;
    if (file.empty() || !std::filesystem::exists(file, error)) file = p.backend.ProgramFolder() / "DEZUV.dll";
    const LoadReport report = ReadCatalogueFile(file, p.catalogue);
    switch (report.outcome) {
        case LoadOutcome::Ok:
            return;
        case LoadOutcome::Missing:
            p.backend.MessageBox(kMsgCatalogueMissing, kTitle);
            EndProgram(p, 1);
        case LoadOutcome::Fatal:
            // No message box here, as before; but say why on standard error, so the
            // program does not simply vanish.
            p.backend.DiagnosticLine("lumora: " + file.string() + ": " +
                                     (report.line > 0 ? "line " + std::to_string(report.line) + ": " : "") +
                                     report.reason);
            EndProgram(p, 1);
    }
}

}  // namespace lumora

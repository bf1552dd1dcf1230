#include <string>

#include "app/startup.h"

namespace lumora {

void LoadCatalogue(Program& p) {
    const std::filesystem::path file = p.backend.ProgramFolder() / "DEZUV.dll";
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

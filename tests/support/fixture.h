// A program on the headless backend, with a catalogue of our choosing beside it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/startup.h"
#include "platform/headless/headless_backend.h"
#include "session/session_player.h"

namespace lumora::testing {

// One catalogue line in UTF-8; it is written in code page 936 with CR LF.
struct Row {
    std::string category, spare, title, address, kind;
};

// Encodes UTF-8 text in code page 936.
std::string ToCp936(const std::string& utf8);

// A private temporary folder that goes away with the object.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    const std::filesystem::path& path() const { return path_; }
    void Write(const std::string& name, const std::string& bytes) const;

  private:
    std::filesystem::path path_;
};

// Rows for category c = 0..13 with counts[c] rows each ("频道c-n" titles, kind M, address
// "http://127.0.0.1/c/n"); the row of category 13 is the end mark.
std::vector<Row> RowsWithCounts(const std::vector<int>& counts);
std::string CatalogueBytes(const std::vector<Row>& rows);

// A backend, a program folder with DEZUV.dll, and the program started (main window shown).
class ProgramFixture {
  public:
    explicit ProgramFixture(const std::vector<Row>& rows);
    // Starts the program; returns the ProgramEnded status if the start ended it, -1 if it runs.
    int Start();

    platform::headless::HeadlessBackend backend;
    TempFolder folder;
    std::unique_ptr<Program> program;

    FrmMain& main() { return program->main(); }
    lumora::SessionPlayer& player() { return static_cast<lumora::SessionPlayer&>(*main().MediaPlayer); }
    // The engine under the player, with the stream the test plays.
    platform::headless::HeadlessEngine& engine() {
        return static_cast<platform::headless::HeadlessEngine&>(player().Engine());
    }
    platform::headless::HeadlessBrowser& browser() {
        return static_cast<platform::headless::HeadlessBrowser&>(*main().IE);
    }
};

}  // namespace lumora::testing

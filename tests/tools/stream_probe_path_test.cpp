/*
 * Checks where the catalogue tool looks for its stream helper: StreamProbeCandidates takes the
 * tool's own path, if known, and the installed program folder, and returns the paths to try in
 * order. An absolute tool path gives the helper beside it, then one in ../lib/lumora; under
 * /usr/bin that second path is the installed one and is listed once.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "tools/lumora-catalogue/probe.h"

namespace lumora::tool {
namespace {

namespace fs = std::filesystem;

TEST(StreamProbePath, BesideTheToolOrInTheInstalledProgramFolderNeverTheCurrentFolder) {
    const fs::path installed = "/usr/lib/lumora";
    struct Case {
        std::optional<fs::path> self;
        std::vector<fs::path> candidates;
        const char* what;
    };
    const Case cases[] = {
        {fs::path("/home/u/build/bin/lumora-catalogue"),
         {"/home/u/build/bin/lumora-stream-probe", "/home/u/build/lib/lumora/lumora-stream-probe"},
         "a build folder, or a tree installed anywhere"},
        {fs::path("/usr/bin/lumora-catalogue"),
         {"/usr/bin/lumora-stream-probe", "/usr/lib/lumora/lumora-stream-probe"},
         "the package"},
        {std::nullopt, {"/usr/lib/lumora/lumora-stream-probe"}, "no /proc"},
        {fs::path("lumora-catalogue"), {"/usr/lib/lumora/lumora-stream-probe"}, "a bare name"},
    };
    // A missing path and a bare name both fall back to the installed folder alone, so the helper
    // is never looked up relative to the current folder.
    for (const Case& c : cases) {
        EXPECT_EQ(StreamProbeCandidates(c.self, installed), c.candidates) << c.what;
    }
    // Only the form of the built-in folder is checked here, absolute and named lumora, since its
    // full path depends on the build.
    const fs::path compiledIn = InstalledProgramFolder();
    EXPECT_TRUE(compiledIn.is_absolute()) << compiledIn;
    EXPECT_EQ(compiledIn.filename(), "lumora") << compiledIn;
}

}  // namespace
}  // namespace lumora::tool

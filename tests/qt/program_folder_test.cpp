#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/qt/deferred_load.h"

namespace platform::qt {
namespace {

namespace fs = std::filesystem;

TEST(ProgramFolder, TheExecutablesFolderOrElseTheInstalledOne) {
    const fs::path installed = "/usr/lib/lumora";
    struct Case {
        std::optional<fs::path> executable;
        fs::path folder;
        const char* what;
    };
    const Case cases[] = {
        {fs::path("/opt/tv/lib/lumora/lumora"), "/opt/tv/lib/lumora", "installed elsewhere"},
        {fs::path("/home/u/src/build/bin/lumora-testsite"), "/home/u/src/build/bin", "a build folder"},
        {std::nullopt, installed, "no /proc: the kernel cannot name the program"},
        {fs::path(), installed, "an empty answer"},
        {fs::path("lumora"), installed, "a bare name, which would mean the current folder"},
        {fs::path("bin/lumora"), installed, "a relative path"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProgramFolderOf(c.executable, installed), c.folder) << c.what;
    }
}

TEST(ProgramFolder, TheCompiledInFolderIsAbsoluteAndThePackagesOwn) {
    const fs::path installed = InstalledProgramFolder();
    EXPECT_TRUE(installed.is_absolute()) << installed;
    EXPECT_EQ(installed.filename(), "lumora") << installed;
    EXPECT_EQ(installed.parent_path().filename(), "lib") << installed;
}

TEST(ProgramFolder, ThisProcessIsFoundThroughTheKernel) {
    EXPECT_EQ(RunningProgramFolder(), fs::canonical("/proc/self/exe").parent_path());
}

// The fault this guards against: without a path of its own the program took the current folder as
// its own and loaded the plug-ins planted there.
TEST(ProgramFolder, PluginsPlantedInTheCurrentFolderAreNotFound) {
    const fs::path root = fs::temp_directory_path() / "lumora-program-folder-test";
    fs::remove_all(root);
    fs::create_directories(root / "cwd" / kPluginFolder);
    // The installed folder is there, without the plug-in: not found means looked for there.
    fs::create_directories(root / "installed" / kPluginFolder);
    std::ofstream(root / "cwd" / kPluginFolder / "liblumora_mpv.so") << "planted";
    const fs::path before = fs::current_path();
    fs::current_path(root / "cwd");

    const fs::path folder = ProgramFolderOf(std::nullopt, root / "installed");
    EXPECT_EQ(folder, root / "installed");
    EXPECT_FALSE(PluginPresent(folder, "liblumora_mpv.so"));
    EXPECT_TRUE(PluginPresent(fs::current_path(), "liblumora_mpv.so"));  // the fixture is real

    fs::current_path(before);
    fs::remove_all(root);
}

}  // namespace
}  // namespace platform::qt

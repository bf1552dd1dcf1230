// Controls whose heavy libraries (the web engine, the media player) are loaded once the
// program's window is on the screen: the window shows first, the libraries follow.
#pragma once

#include <QObject>
#include <filesystem>
#include <functional>
#include <optional>

namespace platform::qt {

// The folder beside the program that holds those libraries.
inline constexpr const char* kPluginFolder = "plugins";

// The folder the program runs from, which holds its plug-ins, pages and channel list: the folder
// of its executable when the kernel could name that (an absolute path), otherwise the installed
// package's program folder. Never the current folder: the plug-ins are loaded from here, and a
// library planted wherever the user starts the program would run with it.
std::filesystem::path ProgramFolderOf(const std::optional<std::filesystem::path>& executable,
                                      const std::filesystem::path& installed);
// The program folder the package installs to, compiled in.
std::filesystem::path InstalledProgramFolder();
// ProgramFolderOf this process, from /proc/self/exe; asked once, so that the program keeps its
// folder when its file is replaced by an upgrade while it runs.
std::filesystem::path RunningProgramFolder();

// Calls back once, after the first exposure of any window of the program and that window's
// first picture, or after a few seconds if no window was exposed by then.
class FirstExposure final : public QObject {
  public:
    explicit FirstExposure(std::function<void()> then);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Fire();
    std::function<void()> then_;
};

// dlopen of a library in the plugin folder, on a thread of its own: mapping and relocating a
// few hundred libraries takes long enough to be felt in the window (a drag of the title
// started then was lost). Then, on the Qt thread, unless receiver is gone by then: then(the
// address of its entry point), or then(nullptr) with the reason on standard error. The
// library is never unloaded.
void LoadPluginInBackground(QObject* receiver, const std::filesystem::path& programFolder, const char* file,
                            const char* entry, std::function<void(void*)> then);

// Whether the library is there to be loaded.
bool PluginPresent(const std::filesystem::path& programFolder, const char* file);

}  // namespace platform::qt

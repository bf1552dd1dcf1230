// Controls whose heavy libraries (the web engine, the media player) are loaded once the
// program's window is on the screen: the window shows first, the libraries follow.
#pragma once

#include <QObject>
#include <filesystem>
#include <functional>

namespace platform::qt {

// The folder beside the program that holds those libraries.
inline constexpr const char* kPluginFolder = "plugins";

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

// dlopen of a library in the plugin folder and the address of its entry point, or null (the
// reason on standard error). The library is never unloaded.
void* LoadPluginEntry(const std::filesystem::path& programFolder, const char* file, const char* entry);

// Whether the library is there to be loaded.
bool PluginPresent(const std::filesystem::path& programFolder, const char* file);

}  // namespace platform::qt

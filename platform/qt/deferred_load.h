// Controls whose heavy libraries (the web engine, the media player) are loaded once the
// program's window is on the screen: the window shows first, the libraries follow.
#pragma once

#include <QObject>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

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

// What the media player and the web browser share while their library is not there yet: the
// frame the window holds from the start, which the component's widget fills once it has come,
// and the loading itself, begun after the first exposure of a window of the program (and, for a
// component needed only now and then, once it is first asked for).
class DeferredPlugin {
  public:
    struct Library {
        const char* file;   // in the plugin folder
        const char* entry;  // the name of its entry point
    };
    // The loading begins at the first exposure, or one turn of the event loop later, after
    // what begins at that moment.
    enum class Turn { AtExposure, AfterOthers };
    // Whether the component is loaded in any case, or only once Ask() says it is needed.
    enum class Need { Always, WhenAsked };
    struct Steps {
        // On the Qt thread, just before the library is opened; may be null.
        std::function<void()> beforeLoad;
        // The component made from the entry point (null when the library did not load): its
        // widget, or null when it did not come up.
        std::function<QWidget*(void* entry)> create;
        // With the widget in the frame: what the program set in the meantime.
        std::function<void()> ready;
        // The component did not come up.
        std::function<void()> failed;
    };

    // frame: the control's host widget, laid out here to hold the component's widget. The
    // window that hosts it may delete it; otherwise it goes with this object.
    DeferredPlugin(QWidget* frame, std::filesystem::path programFolder, Library library, Turn turn,
                   Steps steps, Need need = Need::Always);
    ~DeferredPlugin();
    DeferredPlugin(const DeferredPlugin&) = delete;
    DeferredPlugin& operator=(const DeferredPlugin&) = delete;

    // Null once the window deleted it.
    QWidget* Frame() const;

    // The component is needed: it is loaded at the first exposure, in its turn, or at once when
    // that has passed. Asking again, or while it loads, changes nothing.
    void Ask();
    // Whether the loading has begun.
    bool Begun() const { return begun_; }

  private:
    void Exposed();
    void Load();
    void Loaded(void* entry);

    QPointer<QWidget> frame_;
    std::filesystem::path programFolder_;
    Library library_;
    Turn turn_;
    Steps steps_;
    bool asked_;
    bool exposed_ = false;
    bool begun_ = false;
    std::unique_ptr<FirstExposure> starter_;
};

}  // namespace platform::qt

// The web engine's side of the browser control, in a library of its own (the only one
// that links Qt WebEngine). The program loads it with dlopen once its main window is on
// the screen: the engine's 60 MB library, its OpenGL set-up and its helper processes are
// then no part of the start-up.
#pragma once

class QUrl;
class QWidget;

namespace platform::qt {

class WebEngineView {
  public:
    virtual ~WebEngineView() = default;
    // The view; its parent owns it. Deleting this object deletes the view too if it still exists.
    virtual QWidget* Widget() = 0;
    virtual void Load(const QUrl& url) = 0;
    // A discarded page gives back its page process's memory; it comes back on the next Load.
    // Only a page that is not on the screen can be discarded.
    virtual void SetDiscarded(bool discarded) = 0;
    // The page's sound; a page brought back from being discarded keeps it.
    virtual bool AudioMuted() const = 0;
    virtual void SetAudioMuted(bool muted) = 0;
};

// The library's file name (in the plugin folder beside the program) and its entry point.
inline constexpr const char* kWebEnginePluginFile = "liblumora_web.so";
inline constexpr const char* kWebEngineEntry = "lumora_create_web_engine_view";

// The program's own pages: kOwnPageScheme://kOwnPageHost/PATH is the file PATH inside the site
// folder. No page reads a file through any other address.
inline constexpr const char* kOwnPageScheme = "lumora";
inline constexpr const char* kOwnPageHost = "site";

// The entry point: a new view that serves the own pages from siteFolder (UTF-8), or null when
// the engine cannot start. The first call comes before any other use of the engine: the own
// scheme is registered then.
using CreateWebEngineViewFunction = WebEngineView* (*)(const char* siteFolder);

}  // namespace platform::qt

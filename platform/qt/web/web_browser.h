// The web browser control. Its engine (Qt WebEngine, in the library described in
// web_engine.h) is loaded once a window of the program is on the screen; until then the
// control is an empty frame that keeps the address it was last told. Everything the
// engine shows is treated as untrusted: an off-the-record profile, no access from pages
// to local files, no windows, dialogs, downloads or permissions of the page's own.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/media.h"

namespace platform::qt {

// The program's own pages are the files in the "site" folder inside ownFolder; the engine
// serves them from a scheme of the program's own, and no page reads any other file. The
// engine's library is looked for in ownFolder. Throws ControlCreationError when the engine's library or its
// helper process is missing; engineFailed runs when the engine, loaded later, does not come up.
std::unique_ptr<WebBrowser> CreateQtWebBrowser(std::string name, const std::filesystem::path& ownFolder,
                                               std::function<void()> engineFailed);

}  // namespace platform::qt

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

class QUrl;

namespace platform::qt {

// Pages that are files inside ownFolder (the program's own pages) may load the files they
// are made of; no other page may read a file. The engine's library is looked for in
// ownFolder. Throws ControlCreationError when the engine's library or its helper process
// is missing; engineFailed runs when the engine, loaded later, does not come up.
std::unique_ptr<WebBrowser> CreateQtWebBrowser(std::string name, const std::filesystem::path& ownFolder,
                                               std::function<void()> engineFailed);

// Whether an address is a file inside folder (after resolving links and "..").
bool IsFileInside(const QUrl& url, const std::filesystem::path& folder);

}  // namespace platform::qt

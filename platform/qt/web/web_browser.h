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

// The program's own pages are the files in the "site" folder inside ownFolder; the engine
// serves them from a scheme of the program's own, and no page reads any other file. The
// engine's library is looked for in ownFolder. Throws ControlCreationError when the engine's library or its
// helper process is missing; engineFailed runs when the engine, loaded later, does not come up.
std::unique_ptr<WebBrowser> CreateQtWebBrowser(std::string name, const std::filesystem::path& ownFolder,
                                               std::function<void()> engineFailed);

// Whether an address is a file inside folder (after resolving links and "..").
bool IsFileInside(const QUrl& url, const std::filesystem::path& folder);

// The one rule for what the browser opens, whoever asks (the program, a page's link or script,
// an inline frame, a link meant for a new window): pages of the web (http, https) and the
// program's own pages. Every other scheme is refused, so no page can run a script through an
// address, read a local file or have the desktop start a program for it.
bool MayShow(const QUrl& url);

// The own-scheme address of a file inside siteFolder (query and fragment kept), or an empty
// address when the file is not one of the program's own pages.
QUrl OwnPageAddress(const QUrl& fileUrl, const std::filesystem::path& siteFolder);

// The regular file inside siteFolder that an own-scheme address names, or an empty path.
std::filesystem::path OwnPageFile(const QUrl& url, const std::filesystem::path& siteFolder);

// What the engine is given for an address the program navigates to (a channel's page, a
// menu's service page, the notice page): the blank page for an empty address, an own page's
// file as its own-scheme address, or an empty address when the browser may not show it.
QUrl BrowserAddress(const std::string& address, const std::filesystem::path& siteFolder);

}  // namespace platform::qt

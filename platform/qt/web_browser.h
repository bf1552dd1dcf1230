// The web browser control on Qt WebEngine. Everything it shows is treated as
// untrusted: an off-the-record profile, no access from pages to local files,
// no windows, dialogs, downloads or permissions of the page's own.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/media.h"

class QUrl;

namespace platform::qt {

// Pages that are files inside ownFolder (the program's own pages) may load the files
// they are made of; no other page may read a file. Throws ControlCreationError when the
// web engine cannot start.
std::unique_ptr<WebBrowser> CreateQtWebBrowser(std::string name, const std::filesystem::path& ownFolder);

// Whether an address is a file inside folder (after resolving links and "..").
bool IsFileInside(const QUrl& url, const std::filesystem::path& folder);

}  // namespace platform::qt

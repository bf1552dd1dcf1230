// What the browser may show, and where the program's own pages come from. Compiled into the
// program (which decides what it hands to the engine) and into the engine's library (which
// decides every navigation a page starts and serves the own pages): one rule for both.
#pragma once

#include <filesystem>
#include <string>

class QUrl;

namespace platform::qt {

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

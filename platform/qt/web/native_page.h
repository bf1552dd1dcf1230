// The program's notice page, drawn without the web engine. The page is the program's own
// document, written in a small part of HTML and CSS; Qt's rich text draws most of that part
// itself, and what it lacks (boxes with a background, padding or a border, a row laid out
// with flex, padding beside inline text, custom properties, rem units) is rewritten here
// into what it has: tables of one cell, inline styles, spaces of a given width. A page
// that needs more than that (a script, a frame, a form, media) is left to the engine.
#pragma once

#include <QColor>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>

class QUrl;

namespace platform::qt {

// The notice page's file in the site folder.
inline constexpr const char* kNativePageFile = "inform.htm";

// Whether an address the engine would be given names the notice page: the own-scheme address
// of exactly that file (after resolving "..", links and escapes), without a query. A fragment
// is a place in the page.
bool IsNativePage(const QUrl& url, const std::filesystem::path& siteFolder);

struct NativePage {
    QString html;            // for QTextDocument::setHtml; empty when the page needs the engine
    QColor background;       // the page's own background, for the area below the text
    double margin = 0;       // around the page (QTextDocument::setDocumentMargin)
    double listIndent = 40;  // a list's indent (QTextDocument::setIndentWidth)
};

// The text of a style sheet the page links (href as written in the page), or nothing when it is
// not to be had.
using StyleSheetReader = std::function<std::optional<QString>(const QString& href)>;

// The page, as Qt's rich text draws it.
NativePage ToNativePage(const QString& html, const StyleSheetReader& readStyleSheet);

}  // namespace platform::qt

/*
 * Shows the program's own notice page in a text browser instead of the web engine. Show reads the
 * page file, rewrites it with ToNativePage, and applies the page's background, margin and list
 * indent before setting the HTML. A false return leaves the page to the engine. Pictures come
 * through loadResource, and clicked links through Clicked; both resolve against address_, the page
 * now shown.
 */
#include "platform/qt/web/native_view.h"

#include <QFile>
#include <QPalette>
#include <QScrollBar>
#include <QTextDocument>
#include <optional>
#include <utility>

#include "platform/qt/web/native_page.h"
#include "platform/qt/web/own_files.h"

namespace platform::qt {

namespace {

// More than any page of the program's own: a larger file is not read.
constexpr qint64 kLargestFile = 4 * 1024 * 1024;

// Gives nothing when the address names no file of the program's own, the file will not open, or it
// is over 4 MiB; a caller then treats the page as not drawable here.
std::optional<QByteArray> ReadOwnFile(const QUrl& url, const std::filesystem::path& siteFolder) {
    const std::filesystem::path file = OwnPageFile(url, siteFolder);
    if (file.empty()) return std::nullopt;
    QFile in(QString::fromStdString(file.string()));
    if (!in.open(QIODevice::ReadOnly) || in.size() > kLargestFile) return std::nullopt;
    return in.readAll();
}

}  // namespace

NativePageView::NativePageView(std::filesystem::path siteFolder, std::function<void(const QUrl&)> follow)
    : siteFolder_(std::move(siteFolder)), follow_(std::move(follow)) {
    setFrameShape(QFrame::NoFrame);
    // Links are the control's to follow: in the page, to another page, or to the engine.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    // As in the engine's view: no menu of the page's own, nothing dropped onto it.
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) { Clicked(link); });
}

bool NativePageView::Show(const QUrl& url) {
    const QUrl page = url.adjusted(QUrl::RemoveFragment);
    // Only the fragment differs, so the page is not read again; it just scrolls. address_ is
    // invalid before the first page and after Clear, so those always read the file.
    if (address_.isValid() && address_.adjusted(QUrl::RemoveFragment) == page) {
        address_ = url;
        ScrollTo(url.fragment());
        return true;
    }
    const std::optional<QByteArray> html = ReadOwnFile(page, siteFolder_);
    if (!html) return false;
    const NativePage drawn =
        ToNativePage(QString::fromUtf8(*html), [&](const QString& href) -> std::optional<QString> {
            // A linked sheet resolves against the page without its fragment: "style.css" on
            // .../inform.htm gives .../style.css, which passes the same own-file check.
            const std::optional<QByteArray> css = ReadOwnFile(page.resolved(QUrl(href)), siteFolder_);
            if (!css) return std::nullopt;
            return QString::fromUtf8(*css);
        });
    if (drawn.html.isEmpty()) return false;

    // loadResource resolves pictures against address_, so it is set before the new HTML goes in.
    address_ = url;
    QPalette colours = palette();
    // Base fills the area below the text; white when the page sets no background.
    colours.setColor(QPalette::Base, drawn.background.isValid() ? drawn.background : QColor(Qt::white));
    colours.setColor(QPalette::Text, Qt::black);
    colours.setColor(QPalette::Link, QColor(0x00, 0x00, 0xee));
    setPalette(colours);
    document()->setDocumentMargin(drawn.margin);
    document()->setIndentWidth(drawn.listIndent);
    setHtml(drawn.html);
    ScrollTo(url.fragment());
    return true;
}

void NativePageView::Clear() {
    address_ = QUrl();
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::white);
    setPalette(colours);
    clear();
}

QVariant NativePageView::loadResource(int type, const QUrl& name) {
    // Only pictures are served, and only while a page is shown.
    if (type != QTextDocument::ImageResource || !address_.isValid()) return {};
    const QUrl picture = address_.resolved(name);
    if (std::optional<QByteArray> bytes = ReadOwnFile(picture, siteFolder_)) return *bytes;
    return {};
}

void NativePageView::Clicked(const QUrl& link) {
    const QUrl target = address_.resolved(link);
    // A link within this page only scrolls; any other target goes to follow_.
    if (target.adjusted(QUrl::RemoveFragment) == address_.adjusted(QUrl::RemoveFragment)) {
        address_ = target;
        ScrollTo(target.fragment());
        return;
    }
    follow_(target);
}

void NativePageView::ScrollTo(const QString& fragment) {
    if (fragment.isEmpty()) {
        verticalScrollBar()->setValue(0);
    } else {
        scrollToAnchor(fragment);
    }
}

}  // namespace platform::qt

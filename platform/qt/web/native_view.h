// The view that draws the notice page without the web engine (see native_page.h): Qt's rich
// text, scrolled like a page, its links followed by whoever made it.
#pragma once

#include <QTextBrowser>
#include <QUrl>
#include <filesystem>
#include <functional>

namespace platform::qt {

class NativePageView final : public QTextBrowser {
  public:
    // follow: a link clicked that leads out of the page shown (its address resolved).
    NativePageView(std::filesystem::path siteFolder, std::function<void(const QUrl&)> follow);

    // Shows the own page at url (an own-scheme address) at its fragment, or at its top. False,
    // and the view unchanged, when the page is not to be had here or needs the engine.
    bool Show(const QUrl& url);
    // The blank page.
    void Clear();
    // The page shown, or an empty address for the blank page.
    const QUrl& Address() const { return address_; }

  protected:
    // The page's own pictures, from the site folder; nothing from anywhere else.
    QVariant loadResource(int type, const QUrl& name) override;

  private:
    void Clicked(const QUrl& link);
    void ScrollTo(const QString& fragment);

    std::filesystem::path siteFolder_;
    std::function<void(const QUrl&)> follow_;
    QUrl address_;
};

}  // namespace platform::qt

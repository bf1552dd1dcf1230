#include "platform/qt/web/native_page.h"

#include <QFont>
#include <QFontMetricsF>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/qt/web/own_files.h"
#include "platform/qt/web/page_style.h"

namespace platform::qt {

bool IsNativePage(const QUrl& url, const std::filesystem::path& siteFolder) {
    if (url.hasQuery()) return false;
    const std::filesystem::path file = OwnPageFile(url, siteFolder);
    if (file.empty()) return false;
    std::error_code error;
    return std::filesystem::equivalent(file, siteFolder / kNativePageFile, error) && !error;
}

namespace {

using namespace page;

// What only the engine can show: the page goes to it whole.
bool NeedsEngine(const QString& tag) {
    return IsOneOf(tag, {"script", "noscript", "iframe", "frame",  "frameset", "object", "embed",
                         "applet", "video",    "audio",  "canvas", "form",     "input",  "button",
                         "select", "textarea", "svg",    "math",   "template", "dialog", "details"});
}

QString Quoted(const QString& value) {
    QString v = value;
    v.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

class Writer {
  public:
    Writer(const Styler& styler, std::vector<std::pair<QString, QString>> rootText)
        : styler_(styler), rootText_(std::move(rootText)) {}

    QString Write(const Node& root, const Style& rootStyle) {
        for (const auto& child : root.children) Element(*child, rootStyle);
        return out_;
    }

    // The space a list's items are indented by, from the first list's left padding.
    double ListIndent() const { return listIndent_.value_or(40); }
    QString Background() const { return background_; }
    double Margin() const { return margin_; }

  private:
    // The line height CSS gives the element's lines, in pixels.
    static std::optional<double> LinePx(const Style& s) {
        if (s.lineHeightPx) return s.lineHeightPx;
        if (s.lineHeightFactor) return *s.lineHeightFactor * s.fontPx;
        return std::nullopt;
    }

    static QString TextStyle(const Style& s, bool withFontSize) {
        QString style;
        // Qt's rich text takes whole pixels only.
        if (withFontSize)
            style += QLatin1String("font-size:") + QString::number(qRound(s.fontPx)) + QLatin1String("px;");
        for (const auto& [property, value] : s.text)
            style += property + QLatin1Char(':') + value + QLatin1Char(';');
        return style;
    }

    static QString BlockStyle(const Style& s, bool margins) {
        QString style;
        if (margins) {
            static const char* const names[] = {"margin-top", "margin-right", "margin-bottom", "margin-left"};
            for (const Side side : {Top, Right, Bottom, Left}) {
                if (s.marginSet[side])
                    style +=
                        QLatin1String(names[side]) + QLatin1Char(':') + Px(s.margin[side]) + QLatin1Char(';');
            }
        } else {
            style += QLatin1String("margin:0;");
        }
        if (const auto line = LinePx(s))
            style += QLatin1String("line-height:") + Px(*line) + QLatin1Char(';');
        return style;
    }

    static QString BoxStyle(const Style& s) {
        QString style;
        if (!s.background.isEmpty())
            style += QLatin1String("background-color:") + s.background + QLatin1Char(';');
        static const char* const paddings[] = {"padding-top", "padding-right", "padding-bottom",
                                               "padding-left"};
        static const char* const borders[] = {"border-top", "border-right", "border-bottom", "border-left"};
        for (const Side side : {Top, Right, Bottom, Left}) {
            style +=
                QLatin1String(paddings[side]) + QLatin1Char(':') + Px(s.padding[side]) + QLatin1Char(';');
            if (s.border[side].width > 0) {
                style += QLatin1String(borders[side]) + QLatin1Char(':') + Px(s.border[side].width) +
                         QLatin1String(" solid ") + s.border[side].colour + QLatin1Char(';');
            }
        }
        return style;
    }

    static bool HasBox(const Style& s, const QString& tag) {
        const bool list = tag == QLatin1String("ul") || tag == QLatin1String("ol");
        const bool padded = std::any_of(s.padding.begin(), s.padding.end(), [](double x) { return x > 0; });
        const bool bordered =
            std::any_of(s.border.begin(), s.border.end(), [](const Border& b) { return b.width > 0; });
        return !s.background.isEmpty() || bordered || (padded && !list);
    }

    // Space of a given width beside inline text, in the colour behind it: a no-break space
    // widened or narrowed to the width by its letter spacing.
    void Space(double px, const Style& s) {
        if (px < 0.5) return;
        const int size = std::max(1, qRound(s.fontPx));
        auto [known, added] = spaceWidths_.try_emplace({s.fontFamily, size}, 0.0);
        if (added) {
            QFont font;
            if (const QStringList families = FontFamilies(s.fontFamily); !families.isEmpty())
                font.setFamilies(families);
            font.setPixelSize(size);
            known->second = QFontMetricsF(font).horizontalAdvance(QChar(0x00A0));
        }
        out_ += QLatin1String("<span style=\"letter-spacing:") + Px(px - known->second) +
                QLatin1String("\">&nbsp;</span>");
    }

    static QStringList FontFamilies(const QString& list) {
        QStringList families;
        for (QString family : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            family = family.trimmed();
            if (family.size() >= 2 &&
                (family.startsWith(QLatin1Char('"')) || family.startsWith(QLatin1Char('\'')))) {
                family = family.mid(1, family.size() - 2);
            }
            families << family;
        }
        return families;
    }

    void OpenTag(const Node& n, const QString& style, const QString& tag = {}) {
        out_ += QLatin1Char('<') + (tag.isEmpty() ? n.tag : tag);
        for (const auto& [name, value] : n.attributes) {
            if (name == QLatin1String("style") || name == QLatin1String("class")) continue;
            out_ += QLatin1Char(' ') + name + QLatin1Char('=') + Quoted(value);
        }
        if (!style.isEmpty()) out_ += QLatin1String(" style=") + Quoted(style);
        out_ += QLatin1Char('>');
    }

    void CloseTag(const Node& n) {
        if (!IsVoid(n.tag)) out_ += QLatin1String("</") + n.tag + QLatin1Char('>');
    }

    void Children(const Node& n, const Style& s) {
        for (const auto& child : n.children) Element(*child, s);
    }

    static bool AllInline(const Node& n) {
        return std::all_of(n.children.begin(), n.children.end(), [](const auto& c) {
            return c->tag.isEmpty() || (!IsBlock(c->tag) && AllInline(*c));
        });
    }

    // A flex row of items that hold text only (a title beside a subtitle): one line, its items
    // side by side on one baseline, the gap between them. A table would do it too, but Qt ends
    // a table in a cell with an empty line.
    bool FlexLine(const Node& n, const Style& s) {
        std::vector<const Node*> items;
        for (const auto& child : n.children) {
            if (child->tag.isEmpty() && child->text.trimmed().isEmpty()) continue;
            if (!child->tag.isEmpty() && !AllInline(*child)) return false;
            items.push_back(child.get());
        }
        const double gap = Pixels(Tokens(s.gap).value(0), s.fontPx, styler_.RootFontPx()).value_or(0);
        double line = LinePx(s).value_or(0);
        std::vector<Style> styles;
        for (const Node* item : items) {
            styles.push_back(item->tag.isEmpty() ? s : styler_.Compute(*item, s));
            line = std::max(line, LinePx(styles.back()).value_or(0));
        }
        out_ += QLatin1String("<p style=\"margin:0;");
        if (line > 0) out_ += QLatin1String("line-height:") + Px(line) + QLatin1Char(';');
        out_ += QLatin1String("\">");
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i > 0) Space(gap, s);
            const Node& item = *items[i];
            if (item.tag.isEmpty()) {
                out_ += item.text.trimmed();
            } else if (IsBlock(item.tag)) {
                QString style = TextStyle(styles[i], true);
                if (!styles[i].background.isEmpty())
                    style += QLatin1String("background-color:") + styles[i].background + QLatin1Char(';');
                out_ += QLatin1String("<span style=") + Quoted(style) + QLatin1Char('>');
                Children(item, styles[i]);
                out_ += QLatin1String("</span>");
            } else {
                Element(item, s);
            }
        }
        out_ += QLatin1String("</p>");
        return true;
    }

    void Element(const Node& n, const Style& parent) {
        if (n.tag.isEmpty()) {
            out_ += n.text;
            if (!n.text.trimmed().isEmpty()) afterTable_ = 0;
            return;
        }
        if (IsOneOf(n.tag, {"head", "script", "style", "title", "meta", "link", "noscript", "template"}))
            return;
        Style s = styler_.Compute(n, parent);
        if (s.display == QLatin1String("none")) return;

        if (n.tag == QLatin1String("html")) {
            background_ = s.background;
            Children(n, s);
            return;
        }
        if (n.tag == QLatin1String("body")) {
            if (!s.background.isEmpty()) background_ = s.background;
            margin_ = s.margin[Top];
            // The page's own text style, with what the root declared; Qt passes it down.
            Style body = s;
            body.text.insert(body.text.begin(), rootText_.begin(), rootText_.end());
            OpenTag(n, TextStyle(body, true) + BlockStyle(body, false));
            Children(n, s);
            out_ += QLatin1String("</body>");
            return;
        }

        const bool block = s.display != QLatin1String("inline") && s.display != QLatin1String("inline-block");
        if (!block) {
            const double marginLeft = s.margin[Left], marginRight = s.margin[Right];
            Space(marginLeft, parent);
            QString style = TextStyle(s, true);
            if (!s.background.isEmpty())
                style += QLatin1String("background-color:") + s.background + QLatin1Char(';');
            OpenTag(n, style);
            Space(s.padding[Left], s);
            Children(n, s);
            Space(s.padding[Right], s);
            CloseTag(n);
            Space(marginRight, parent);
            return;
        }

        if (n.tag == QLatin1String("ul") || n.tag == QLatin1String("ol")) {
            if (!listIndent_) listIndent_ = s.padding[Left];
        }
        // Qt adds the margins between a table and the block after it; a browser lets the larger
        // one stand for both.
        if (afterTable_ > 0) {
            s.margin[Top] = std::max(0.0, s.margin[Top] - afterTable_);
            if (s.marginSet[Top]) s.marginSet[Top] = s.margin[Top];
            afterTable_ = 0;
        }
        const bool boxed = !IsTablePart(n.tag) && HasBox(s, n.tag);
        if (boxed) {
            // A table of one cell: Qt's rich text draws a background, padding and borders around
            // a table cell only. The element's margins go around the table.
            QString tableStyle;
            static const char* const names[] = {"margin-top", "margin-right", "margin-bottom", "margin-left"};
            for (const Side side : {Top, Right, Bottom, Left}) {
                tableStyle +=
                    QLatin1String(names[side]) + QLatin1Char(':') + Px(s.margin[side]) + QLatin1Char(';');
            }
            out_ += QLatin1String("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" style=") +
                    Quoted(tableStyle) + QLatin1String("><tr><td style=") +
                    Quoted(BoxStyle(s) + BlockStyle(s, false)) + QLatin1Char('>');
        }

        QString style = BlockStyle(s, !boxed);
        if (IsTablePart(n.tag)) style += BoxStyle(s);
        style += TextStyle(s, true);
        // A long line of preformatted text scrolls inside its box in the engine; Qt's rich text
        // has no box that scrolls, so the line wraps instead of widening the page.
        if (n.tag == QLatin1String("pre")) style += QLatin1String("white-space:pre-wrap;");
        QString tag = n.tag;
        // Qt's headings keep sizes of their own over a page's: a heading is written as a paragraph in
        // its own style. Elements Qt's rich text does not know are written as what they are: blocks.
        if (IsHeading(n.tag)) {
            tag = QStringLiteral("p");
        } else if (!IsBlock(n.tag) || IsOneOf(n.tag, {"header", "nav", "main", "footer", "section", "article",
                                                      "aside", "figure", "figcaption", "address"})) {
            tag = QStringLiteral("div");
        }
        OpenTag(n, style, tag);
        if (n.tag == QLatin1String("table")) {
            // Qt reads a table's width and the space between its cells from its attributes only.
            out_.chop(1);
            if (!s.width.isEmpty()) out_ += QLatin1String(" width=") + Quoted(s.width);
            const bool collapsed = std::any_of(s.text.begin(), s.text.end(), [](const auto& d) {
                return d.first == QLatin1String("border-collapse") && d.second == QLatin1String("collapse");
            });
            if (collapsed) out_ += QLatin1String(" cellspacing=\"0\"");
            out_ += QLatin1Char('>');
        }
        // A row of anything else shows as the blocks it is made of.
        if (s.display != QLatin1String("flex") || !FlexLine(n, s)) Children(n, s);
        out_ += QLatin1String("</") + tag + QLatin1Char('>');
        if (boxed) out_ += QLatin1String("</td></tr></table>");
        afterTable_ = boxed || n.tag == QLatin1String("table") ? s.margin[Bottom] : 0;
    }

    const Styler& styler_;
    // What the root element declared of the text's style: Qt's rich text reads it from the body.
    std::vector<std::pair<QString, QString>> rootText_;
    QString out_;
    std::optional<double> listIndent_;
    QString background_;
    double margin_ = 0;
    double afterTable_ = 0;                                  // the bottom margin of a table just written
    std::map<std::pair<QString, int>, double> spaceWidths_;  // of a no-break space, by font and size
};

bool AnyNeedsEngine(const Node& n) {
    if (NeedsEngine(n.tag)) return true;
    return std::any_of(n.children.begin(), n.children.end(),
                       [](const auto& c) { return AnyNeedsEngine(*c); });
}

const Node* Find(const Node& n, const QString& tag) {
    if (n.tag == tag) return &n;
    for (const auto& child : n.children) {
        if (const Node* found = Find(*child, tag)) return found;
    }
    return nullptr;
}

// What a browser gives the elements before a page's own style sheets, as far as the page's
// look depends on it: Qt's rich text has defaults of its own that differ.
constexpr const char* kBrowserDefaults = R"(
body { margin: 8px }
h1 { font-size: 2em; margin: 0.67em 0; font-weight: bold }
h2 { font-size: 1.5em; margin: 0.83em 0; font-weight: bold }
h3 { font-size: 1.17em; margin: 1em 0; font-weight: bold }
h4 { margin: 1.33em 0; font-weight: bold }
h5 { font-size: 0.83em; margin: 1.67em 0; font-weight: bold }
h6 { font-size: 0.67em; margin: 2.33em 0; font-weight: bold }
p, blockquote, dl, figure { margin: 1em 0 }
ul, ol { margin: 1em 0; padding-left: 40px }
pre { margin: 1em 0; font-family: monospace }
code, kbd, samp, tt { font-family: monospace }
b, strong, th { font-weight: bold }
th { text-align: center }
td, th { padding: 1px; vertical-align: middle }
a { color: #0000ee; text-decoration: underline }
)";

}  // namespace

NativePage ToNativePage(const QString& html, const StyleSheetReader& readStyleSheet) {
    const std::unique_ptr<Node> root = ReadHtml(html);
    if (root->tooDeep || AnyNeedsEngine(*root)) return {};
    // The style sheets the page links and holds, in their order; one that cannot be read here
    // (not one of the program's own files) leaves the page to the engine.
    QString css = QLatin1String(kBrowserDefaults);
    bool readable = true;
    const std::function<void(const Node&)> collect = [&](const Node& n) {
        if (n.tag == QLatin1String("style") && !n.children.empty())
            css += QLatin1Char('\n') + n.children[0]->text;
        const QStringList rel =
            n.Attribute(QStringLiteral("rel")).toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (n.tag == QLatin1String("link") && rel.contains(QLatin1String("stylesheet")) &&
            !rel.contains(QLatin1String("alternate"))) {
            if (const std::optional<QString> text = readStyleSheet(n.Attribute(QStringLiteral("href")))) {
                css += QLatin1Char('\n') + *text;
            } else {
                readable = false;
            }
        }
        for (const auto& child : n.children) collect(*child);
    };
    collect(*root);
    if (!readable) return {};
    Styler styler(css);

    Style initial;
    initial.fontPx = 16;
    Style rootStyle = initial;
    std::vector<std::pair<QString, QString>> rootText;
    if (const Node* htmlNode = Find(*root, QStringLiteral("html"))) {
        rootStyle = styler.Compute(*htmlNode, initial);
        rootText = rootStyle.text;
    }
    styler.SetRootFontPx(rootStyle.fontPx);

    Writer writer(styler, std::move(rootText));
    NativePage page;
    page.html = QLatin1String("<html>") + writer.Write(*root, initial) + QLatin1String("</html>");
    page.background = QColor(writer.Background());
    page.margin = writer.Margin();
    page.listIndent = writer.ListIndent();
    return page;
}

}  // namespace platform::qt

// The notice page drawn without the web engine: what its style sheet says reaches Qt's rich
// text (colours, sizes, boxes, the row of the title), nothing of its text is lost, a page that
// needs more than the rich text goes to the engine, and the view hands on the links that leave
// the page.
#include "platform/qt/web/native_page.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/qt/web/native_view.h"
#include "tests/support/build_paths.h"

namespace platform::qt {
namespace {

namespace fs = std::filesystem;

QString ReadSource(const char* relative) {
    QFile file(QString::fromUtf8(LUMORA_SOURCE_DIR) + QLatin1Char('/') + QLatin1String(relative));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relative;
    return QString::fromUtf8(file.readAll());
}

// The page with one style sheet for whatever it links.
NativePage Convert(const QString& html, const QString& css) {
    return ToNativePage(html, [&](const QString&) -> std::optional<QString> { return css; });
}

// A small page that links one style sheet.
NativePage Page(const QString& css, const QString& body) {
    return Convert(
        QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"page.css\"></head><body>%1</body></html>")
            .arg(body),
        css);
}

// Where the drawn page holds the text: its block, and the format of its first character.
struct Found {
    QTextCharFormat format;
    QTextBlock block;
};

std::optional<Found> Find(const QTextDocument& document, const QString& text) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const qsizetype at = block.text().indexOf(text);
        if (at < 0) continue;
        QTextCursor cursor(block);
        cursor.setPosition(block.position() + static_cast<int>(at) + 1);
        return Found{cursor.charFormat(), block};
    }
    return std::nullopt;
}

// The table cell a block is in (its format), or an invalid format.
QTextTableCellFormat CellOf(const QTextBlock& block) {
    QTextCursor cursor(block);
    if (QTextTable* table = cursor.currentTable()) return table->cellAt(cursor).format().toTableCellFormat();
    return {};
}

QString Colour(const QBrush& brush) {
    return brush.style() == Qt::NoBrush ? QStringLiteral("none") : brush.color().name();
}

TEST(NativePage, TheNoticePageLooksAsItsStyleSheetSays) {
    const NativePage page = Convert(ReadSource("site/inform.htm"), ReadSource("site/style.css"));
    ASSERT_FALSE(page.html.isEmpty());
    EXPECT_EQ(page.background.name(), "#f4fbfb");
    EXPECT_EQ(page.margin, 0);
    EXPECT_EQ(page.listIndent, 22);
    QTextDocument document;
    document.setHtml(page.html);

    struct Case {
        const char* text;
        int pixelSize;
        bool bold;
        const char* colour;
        const char* cellBackground;  // of the box the text is in, or "none"
    };
    const Case cases[] = {
        {"Lumora 通知区", 16, true, "#80ffff", "#000080"},  // the header's title, 1.25rem of 13px
        {"露摩网络电视 1.13", 12, false, "#c0ffff", "#000080"},
        {"使用帮助", 12, false, "#ffffff", "#008080"},  // a link of the bar below it
        {"如何制作自己的频道列表", 14, true, "#000080", "none"},
        {"每行一个频道，五个字段", 13, true, "#008080", "none"},
        {"lumora-catalogue check --json", 12, false, "#d8ffff", "#102030"},  // a preformatted box
        {"说明", 13, true, "#000080", "#dff0f0"},                            // a table's head
        {"本页随软件安装", 10, false, "#5a7878", "none"},                    // the footer, 0.8rem
    };
    for (const Case& c : cases) {
        const auto found = Find(document, QString::fromUtf8(c.text));
        ASSERT_TRUE(found) << c.text;
        EXPECT_EQ(found->format.font().pixelSize(), c.pixelSize) << c.text;
        EXPECT_EQ(found->format.font().bold(), c.bold) << c.text;
        EXPECT_EQ(Colour(found->format.foreground()).toStdString(), c.colour) << c.text;
        EXPECT_EQ(Colour(CellOf(found->block).background()).toStdString(), c.cellBackground) << c.text;
    }

    // The title and the subtitle beside it are one line, as the header's flex row lays them out.
    EXPECT_EQ(Find(document, QStringLiteral("Lumora 通知区"))->block,
              Find(document, QStringLiteral("露摩网络电视"))->block);
    // The bar's links keep their colour and lose their underline; in-page links stay in the page.
    const auto link = Find(document, QStringLiteral("本版新闻"));
    EXPECT_EQ(link->format.anchorHref().toStdString(), "#news");
    EXPECT_FALSE(link->format.fontUnderline());
    // A heading's bar is its box's left border, the footer's line its box's top border.
    const QTextTableCellFormat heading =
        CellOf(Find(document, QStringLiteral("如何制作自己的频道列表"))->block);
    EXPECT_EQ(heading.leftBorder(), 4);
    EXPECT_EQ(heading.leftBorderBrush().color().name().toStdString(), "#008080");
    EXPECT_EQ(CellOf(Find(document, QStringLiteral("本页随软件安装"))->block).topBorder(), 1);
    // Code in the text: its own font and background.
    const auto code = Find(document, QStringLiteral("DEZUV.dll"));
    EXPECT_TRUE(code->format.fontFamilies().toStringList().contains("DejaVu Sans Mono"));
    EXPECT_EQ(Colour(code->format.background()).toStdString(), "#e3f3f3");

    // The places the page's links lead to.
    std::set<QString> anchors;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            for (const QString& name : it.fragment().charFormat().anchorNames()) anchors.insert(name);
        }
        for (const QString& name : block.charFormat().anchorNames()) anchors.insert(name);
    }
    for (const char* name : {"news", "list", "check", "lines"}) EXPECT_TRUE(anchors.count(name)) << name;

    // Every character of the page's text is there once, in its order (spaces aside).
    QString expected = ReadSource("site/inform.htm");
    expected = expected.mid(expected.indexOf(QLatin1String("<body")));
    expected.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    expected.replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&lt;"), QLatin1String("<"));
    expected.replace(QLatin1String("&amp;"), QLatin1String("&"));
    QString drawn = document.toPlainText();
    const QRegularExpression spaces(QStringLiteral("[\\s\\x{00a0}\\x{fffc}]+"));
    expected.remove(spaces);
    drawn.remove(spaces);
    EXPECT_EQ(drawn.toStdString(), expected.toStdString());
}

// The parts of CSS the page uses, one small page each.
TEST(NativePage, TheCascadeDecidesAsABrowserWould) {
    struct Case {
        const char* what;
        const char* css;
        const char* body;
        const char* text;
        const char* colour;
    };
    const Case cases[] = {
        {"a custom property", ":root { --a: #010203 } p { color: var(--a) }", "<p>x1</p>", "x1", "#010203"},
        {"a custom property's fallback", "p { color: var(--missing, #040506) }", "<p>x2</p>", "x2",
         "#040506"},
        {"a class over a type", "p.k { color: #111111 } p { color: #222222 }", "<p class=\"k\">x3</p>", "x3",
         "#111111"},
        {"an id over a class", "#i { color: #333333 } .k { color: #444444 }",
         "<p id=\"i\" class=\"k\">x4</p>", "x4", "#333333"},
        {"the later of equals", "p { color: #555555 } p { color: #666666 }", "<p>x5</p>", "x5", "#666666"},
        {"the style attribute", "p { color: #777777 }", "<p style=\"color: #888888\">x6</p>", "x6",
         "#888888"},
        {"an important declaration", "p { color: #999999 !important }", "<p style=\"color: #aaaaaa\">x7</p>",
         "x7", "#999999"},
        {"a child, not a grandchild", "div > span { color: #bbbbbb }", "<div><p><span>x8</span></p></div>",
         "x8", "#000000"},
        {"a descendant", "div span { color: #bbbbbb }", "<div><p><span>x9</span></p></div>", "x9", "#bbbbbb"},
        {"a rule for the pointer over it", "p { color: #cccccc } p:hover { color: #dddddd }", "<p>x10</p>",
         "x10", "#cccccc"},
        {"inherited from the body", "body { color: #0a0b0c }", "<ul><li>x11</li></ul>", "x11", "#0a0b0c"},
    };
    for (const Case& c : cases) {
        const NativePage page = Page(QString::fromUtf8(c.css), QString::fromUtf8(c.body));
        QTextDocument document;
        document.setHtml(page.html);
        const auto found = Find(document, QString::fromUtf8(c.text));
        ASSERT_TRUE(found) << c.what;
        const QString colour = found->format.foreground().style() == Qt::NoBrush
                                   ? "#000000"
                                   : found->format.foreground().color().name();
        EXPECT_EQ(colour.toStdString(), c.colour) << c.what;
    }
}

TEST(NativePage, LengthsBoxesAndRowsBecomeWhatQtDraws) {
    const QString css = QStringLiteral(
        "html { font-size: 10px } p { font-size: 2rem; margin: 4px 0 } em { font-size: 1.5em }"
        ".box { background: #123456; padding: 5px 6px; margin: 0 0 10px } .gone { display: none }"
        ".row { display: flex; gap: 12px } .tag { background: #00ff00; padding: 0 5px }");
    const QString body = QStringLiteral(
        "<p>size <em>bigger</em></p><div class=\"box\">boxed</div><p>after the box</p><p "
        "class=\"gone\">hidden</p>"
        "<div class=\"row\"><h1>left</h1><span>right</span></div><p><span class=\"tag\">tag</span></p>");
    const NativePage page = Page(css, body);
    QTextDocument document;
    document.setHtml(page.html);

    EXPECT_EQ(Find(document, QStringLiteral("size"))->format.font().pixelSize(), 20);
    EXPECT_EQ(Find(document, QStringLiteral("bigger"))->format.font().pixelSize(), 30);
    const QTextTableCellFormat box = CellOf(Find(document, QStringLiteral("boxed"))->block);
    EXPECT_EQ(box.background().color().name().toStdString(), "#123456");
    EXPECT_EQ(box.topPadding(), 5);
    EXPECT_EQ(box.leftPadding(), 6);
    // The larger of the box's bottom margin and the paragraph's top margin stands for both.
    EXPECT_EQ(Find(document, QStringLiteral("after the box"))->block.blockFormat().topMargin(), 0);
    EXPECT_FALSE(Find(document, QStringLiteral("hidden")));
    EXPECT_EQ(Find(document, QStringLiteral("left"))->block, Find(document, QStringLiteral("right"))->block);

    // Padding beside inline text: a space as wide as the padding, in the element's colour.
    const auto tag = Find(document, QStringLiteral("tag"));
    ASSERT_TRUE(tag);
    std::vector<QTextFragment> fragments;
    for (auto it = tag->block.begin(); !it.atEnd(); ++it) fragments.push_back(it.fragment());
    ASSERT_EQ(fragments.size(), 3U) << "the tag between two spaces";
    for (const QTextFragment& pad : {fragments.front(), fragments.back()}) {
        EXPECT_EQ(pad.text(), QString(QChar(0x00A0)));
        const QTextCharFormat format = pad.charFormat();
        EXPECT_EQ(Colour(format.background()).toStdString(), "#00ff00");
        // The letter spacing widens or narrows the space's own advance to the padding.
        const double width =
            QFontMetricsF(format.font()).horizontalAdvance(QChar(0x00A0)) + format.fontLetterSpacing();
        EXPECT_NEAR(width, 5.0, 0.1);
    }
}

TEST(NativePage, WhatTheRichTextCannotShowIsLeftToTheEngine) {
    const char* const pages[] = {
        "<html><body><p>x</p><script>document.title = 'y'</script></body></html>",
        "<html><body><iframe src=\"a.htm\"></iframe></body></html>",
        "<html><body><form><input name=\"q\"></form></body></html>",
        "<html><body><video src=\"a.mp4\"></video></body></html>",
        "<html><body><canvas></canvas></body></html>",
    };
    for (const char* html : pages) EXPECT_TRUE(Convert(QString::fromUtf8(html), {}).html.isEmpty()) << html;
    // A style sheet that cannot be read here (not one of the program's own files).
    const NativePage unread =
        ToNativePage(QStringLiteral("<html><head><link rel=\"stylesheet\" "
                                    "href=\"http://example.com/a.css\"></head><body>x</body></html>"),
                     [](const QString&) { return std::optional<QString>(); });
    EXPECT_TRUE(unread.html.isEmpty());
}

// A broken install's page must not bring the window down or hold it: nesting past what the reader
// follows goes to the engine, and a selector of many parts over a deep page is matched in bounded
// time (without the bound, the page below held the thread for minutes).
TEST(NativePage, DeepNestingAndLongSelectorsStayBounded) {
    QString deep = QStringLiteral("<html><body>");
    for (int i = 0; i < 20000; ++i) deep += QStringLiteral("<div>");
    deep += QStringLiteral("x</body></html>");
    EXPECT_TRUE(Convert(deep, {}).html.isEmpty()) << "20,000 nested elements";

    QString nested = QStringLiteral("<html><body>");
    for (int i = 0; i < 60; ++i) nested += QStringLiteral("<div>");
    nested += QStringLiteral("<p>x</p></body></html>");
    QString selector;
    for (int i = 0; i < 30; ++i) selector += QStringLiteral("div ");
    QElapsedTimer took;
    took.start();
    const NativePage page = Convert(nested, selector + QStringLiteral("span { color: red }"));
    EXPECT_FALSE(page.html.isEmpty()) << "within the nesting the reader follows, it is drawn here";
    EXPECT_LT(took.elapsed(), 5000);
}

// A site folder with a notice page long enough to scroll, linking into itself and out of it.
class NoticeSite : public testing::Test {
  protected:
    void SetUp() override {
        fs::remove_all(root_);
        fs::create_directories(root_);
        std::ofstream(root_ / "style.css") << "a { color: #0000ee } .far { margin-top: 3000px }\n";
        std::ofstream(root_ / "inform.htm") << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><link "
                                               "rel=\"stylesheet\" href=\"style.css\">"
                                               "</head><body><p><a href=\"#far\">in the page</a></p><p><a "
                                               "href=\"demo/game.htm\">another page</a></p>"
                                               "<p><a href=\"http://127.0.0.1:8765/index.htm\">the "
                                               "web</a></p><h2 id=\"far\" class=\"far\">far</h2>"
                                               "</body></html>";
        std::ofstream(root_ / "script.htm") << "<html><body><script>x()</script></body></html>";
    }
    void TearDown() override { fs::remove_all(root_); }

    void Click(QTextBrowser& view, const QString& text) {
        QTextCursor cursor = view.document()->find(text);
        ASSERT_FALSE(cursor.isNull()) << text.toStdString();
        cursor.setPosition(cursor.selectionStart() + 1);
        const QPoint at = view.cursorRect(cursor).center();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
    }

    fs::path root_ = fs::temp_directory_path() / "lumora-notice-site";
};

TEST_F(NoticeSite, LinksOutOfThePageAreHandedOnAndLinksInsideItScroll) {
    std::vector<QString> followed;
    NativePageView view(root_, [&](const QUrl& url) { followed.push_back(url.toString()); });
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(view.Show(QUrl(QStringLiteral("lumora://site/inform.htm"))));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);

    Click(view, QStringLiteral("in the page"));
    EXPECT_TRUE(followed.empty());
    EXPECT_GT(view.verticalScrollBar()->value(), 2000);
    EXPECT_EQ(view.Address().toString(), "lumora://site/inform.htm#far");

    // Shown again from the program: at its top.
    ASSERT_TRUE(view.Show(QUrl(QStringLiteral("lumora://site/inform.htm"))));
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
    Click(view, QStringLiteral("another page"));
    Click(view, QStringLiteral("the web"));
    EXPECT_EQ(followed,
              (std::vector<QString>{"lumora://site/demo/game.htm", "http://127.0.0.1:8765/index.htm"}));

    // A page that needs the engine, or a file that is not there, leaves the view as it was.
    EXPECT_FALSE(view.Show(QUrl(QStringLiteral("lumora://site/script.htm"))));
    EXPECT_FALSE(view.Show(QUrl(QStringLiteral("lumora://site/missing.htm"))));
    EXPECT_EQ(view.Address().toString(), "lumora://site/inform.htm");
    EXPECT_FALSE(view.document()->find(QStringLiteral("another page")).isNull());
}

}  // namespace
}  // namespace platform::qt

#include <gtest/gtest.h>

#include <QUrl>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/qt/web/native_page.h"
#include "platform/qt/web/own_files.h"
#include "platform/qt/web/web_engine.h"

namespace platform::qt {
namespace {

TEST(OwnPages, OnlyFilesInsideTheProgramFolderCount) {
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "lumora-own-pages-test";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "app" / "site");
    std::filesystem::create_directories(root / "app2");
    std::filesystem::create_directories(root / "elsewhere");
    std::ofstream(root / "elsewhere" / "page.htm") << "x";
    std::filesystem::create_directory_symlink(root / "elsewhere", root / "app" / "site" / "link");
    const std::filesystem::path app = root / "app";

    struct Case {
        QUrl url;
        bool inside;
        const char* what;
    };
    const auto file = [&](const std::filesystem::path& p) {
        return QUrl::fromLocalFile(QString::fromStdString(p));
    };
    const Case cases[] = {
        {file(app / "site" / "inform.htm"), true, "a page of the site"},
        {file(app / "DEZUV.dll"), true, "a file beside the program"},
        {file(app / "site" / ".." / ".." / "elsewhere" / "page.htm"), false, "a way out through .."},
        {file(root / "app2" / "page.htm"), false, "a folder whose name begins like the program's"},
        {file(app / "site" / "link" / "page.htm"), false, "a link pointing out of the folder"},
        {file(app), false, "the folder itself"},
        {QUrl("http://127.0.0.1/site/inform.htm"), false, "a web page"},
        {QUrl("about:blank"), false, "the blank page"},
    };
    for (const Case& c : cases) EXPECT_EQ(IsFileInside(c.url, app), c.inside) << c.what;
    EXPECT_FALSE(IsFileInside(file(app / "x.htm"), {})) << "no program folder";
    std::filesystem::remove_all(root);
}

// A program folder with a site of its own pages, a folder beside it and a link out of it.
class SiteFolder : public testing::Test {
  protected:
    void SetUp() override {
        // A folder of each test's own: the tests run side by side (ctest --parallel).
        root_ = std::filesystem::temp_directory_path() /
                (std::string("lumora-site-test-") +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        site_ = root_ / "app" / "site";
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(site_ / "demo");
        std::filesystem::create_directories(root_ / "elsewhere");
        std::ofstream(site_ / "inform.htm") << "notice";
        std::ofstream(site_ / "demo" / "snake.htm") << "game";
        std::ofstream(root_ / "elsewhere" / "page.htm") << "not ours";
        std::filesystem::create_directory_symlink(root_ / "elsewhere", site_ / "link");
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    std::string FileAddress(const std::filesystem::path& p) const {
        return QUrl::fromLocalFile(QString::fromStdString(p.string())).toString().toStdString();
    }

    std::filesystem::path root_;
    std::filesystem::path site_;
};

// What the engine gets for an address the program navigates to; an empty string is a refusal.
TEST_F(SiteFolder, TheBrowserOpensWebPagesAndTheProgramsOwnPagesOnly) {
    struct Case {
        std::string address;
        const char* shown;
    };
    const Case cases[] = {
        {"", "about:blank"},
        {"http://127.0.0.1:8765/index.htm", "http://127.0.0.1:8765/index.htm"},
        {"https://example.com/a?b=1#c", "https://example.com/a?b=1#c"},
        {"HTTP://Example.COM/", "http://example.com/"},
        {"www.example.com", "http://www.example.com"},
        // The own pages, named by their files as "@SITE@" gives them, come from their own scheme.
        {FileAddress(site_ / "inform.htm") + "#list", "lumora://site/inform.htm#list"},
        {FileAddress(site_ / "demo" / "snake.htm") + "?level=2", "lumora://site/demo/snake.htm?level=2"},
        {"lumora://site/demo/snake.htm", "lumora://site/demo/snake.htm"},
        // Any other file.
        {FileAddress(site_ / ".." / ".." / "elsewhere" / "page.htm"), ""},
        {FileAddress(site_ / "link" / "page.htm"), ""},
        {FileAddress(site_), ""},
        {"file:///etc/passwd", ""},
        {"/etc/passwd", ""},
        {"lumora://elsewhere/page.htm", ""},
        // Addresses that run a script, carry their own document or show another one's source.
        {"javascript:document.title='x'", ""},
        {"JavaScript:void(0)", ""},
        {"data:text/html,<b>x</b>", ""},
        {"view-source:http://example.com/", ""},
        {"blob:http://example.com/0b1c", ""},
        {"about:config", ""},
        // Schemes the desktop would hand to a program.
        {"lumoratest:abc", ""},
        {"ssh://host", ""},
        {"steam://run/1", ""},
        {"tg://resolve?domain=x", ""},
        {"mailto:someone@example.com", ""},
        {"ftp://example.com/file", ""},
        {"http:///no-host", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BrowserAddress(c.address, site_).toString().toStdString(), c.shown) << c.address;
    }
}

// Pages name the own pages by their scheme only: a page that asks for a file gets nothing, even
// for a file of the site, and the own pages may link to each other and to the web.
TEST_F(SiteFolder, PagesMayOpenWhatTheProgramMayButNoFiles) {
    const QUrl fileOfTheSite = QUrl::fromLocalFile(QString::fromStdString((site_ / "inform.htm").string()));
    EXPECT_FALSE(MayShow(fileOfTheSite));
    EXPECT_TRUE(MayShow(QUrl("lumora://site/inform.htm")));
    EXPECT_TRUE(MayShow(QUrl("about:srcdoc"))) << "an inline frame written by its parent";
    EXPECT_TRUE(MayShow(QUrl("https://example.com/")));
    EXPECT_FALSE(MayShow(QUrl("lumoratest:x")));
    EXPECT_FALSE(MayShow(QUrl()));
}

TEST_F(SiteFolder, TheOwnSchemeServesRegularFilesOfTheSiteOnly) {
    const std::filesystem::path inform = std::filesystem::canonical(site_ / "inform.htm");
    const std::filesystem::path snake = std::filesystem::canonical(site_ / "demo" / "snake.htm");
    struct Case {
        const char* url;
        std::filesystem::path file;
    };
    const Case cases[] = {
        {"lumora://site/inform.htm", inform},
        {"lumora://site/inform.htm?x=1#list", inform},
        {"lumora://site/demo/snake.htm", snake},
        {"lumora://site/demo/../inform.htm", inform},
        {"lumora://site/../elsewhere/page.htm", {}},
        {"lumora://site/%2e%2e/elsewhere/page.htm", {}},
        {"lumora://site/..%2felsewhere/page.htm", {}},
        {"lumora://site/link/page.htm", {}},
        {"lumora://site/demo", {}},
        {"lumora://site/", {}},
        {"lumora://site/missing.htm", {}},
        {"lumora://other/inform.htm", {}},
        {"http://site/inform.htm", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(OwnPageFile(QUrl(c.url), site_), c.file) << c.url;
    EXPECT_EQ(OwnPageFile(QUrl("lumora://site/inform.htm"), {}), std::filesystem::path()) << "no site folder";
    // The program's address of an own page and the file the engine serves for it are the same file.
    EXPECT_EQ(OwnPageFile(BrowserAddress(FileAddress(site_ / "demo" / "snake.htm"), site_), site_), snake);
}

// The notice page, and no other, is drawn without the engine: named by the address the engine would
// be given, however that address spells the file.
TEST_F(SiteFolder, OnlyTheNoticePageItselfIsDrawnWithoutTheEngine) {
    std::ofstream(site_ / "demo" / "inform.htm") << "another page of the same name";
    std::ofstream(site_ / "inform.htm.bak") << "a copy";
    struct Case {
        const char* url;
        bool native;
    };
    const Case cases[] = {
        {"lumora://site/inform.htm", true},          {"lumora://site/inform.htm#list", true},
        {"lumora://site/demo/../inform.htm", true},  {"lumora://site/%69nform.htm", true},
        {"lumora://site/inform.htm?x=1", false},     {"lumora://site/demo/inform.htm", false},
        {"lumora://site/inform.htm.bak", false},     {"lumora://site/INFORM.HTM", false},
        {"lumora://site/demo/snake.htm", false},     {"lumora://other/inform.htm", false},
        {"http://127.0.0.1:8765/inform.htm", false}, {"about:blank", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsNativePage(QUrl(c.url), site_), c.native) << c.url;
    // The address the program navigates to at the start, as "@SITE@" makes it.
    EXPECT_TRUE(IsNativePage(BrowserAddress(FileAddress(site_ / "inform.htm"), site_), site_));
    // A notice page that is a link out of the site is no page of the program's own at all.
    std::filesystem::remove(site_ / "inform.htm");
    std::filesystem::create_symlink(root_ / "elsewhere" / "page.htm", site_ / "inform.htm");
    EXPECT_FALSE(IsNativePage(QUrl("lumora://site/inform.htm"), site_));
}

}  // namespace
}  // namespace platform::qt

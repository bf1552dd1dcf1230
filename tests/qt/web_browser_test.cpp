#include "platform/qt/web_browser.h"

#include <gtest/gtest.h>

#include <QUrl>
#include <filesystem>
#include <fstream>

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

}  // namespace
}  // namespace platform::qt

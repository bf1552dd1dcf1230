// The loading both deferred controls share (the media player, the web browser): nothing before a
// window shows, the component placed in the frame before it hears what was set meanwhile, a
// library that does not load reported once, the browser's library after the player's, and only
// once a page needs it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/deferred_load.h"

namespace platform::qt {
namespace {

namespace fs = std::filesystem;

constexpr int kBoundMs = 10000;

// A program folder whose plugin folder holds one library: the C library's maths (any real library
// with a known entry point will do), or a file that is not a library at all.
class ProgramFolder {
  public:
    explicit ProgramFolder(const char* name, bool real) : root_(fs::temp_directory_path() / name) {
        fs::remove_all(root_);
        fs::create_directories(root_ / kPluginFolder);
        if (real) {
            Dl_info info{};
            EXPECT_NE(dladdr(reinterpret_cast<void*>(static_cast<double (*)(double)>(&std::cos)), &info), 0);
            fs::create_symlink(info.dli_fname, root_ / kPluginFolder / kFile);
        } else {
            std::ofstream(root_ / kPluginFolder / kFile) << "not a library\n";
        }
    }
    ~ProgramFolder() { fs::remove_all(root_); }
    const fs::path& path() const { return root_; }

    static constexpr const char* kFile = "libcomponent.so";

  private:
    fs::path root_;
};

// Counts the library answers as they are handed to the Qt thread: a call queued to the application
// object, which the loading thread posts whether or not anyone is left to hear it.
class AnswerCounter final : public QObject {
  public:
    AnswerCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~AnswerCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    int answers = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::MetaCall) ++answers;
        return false;
    }
};

// Steps that write down what ran, in order.
DeferredPlugin::Steps Recording(std::vector<std::string>& ran, QWidget*& frame, const char* who = "") {
    auto made = std::make_shared<QLabel*>(nullptr);
    return {
        .beforeLoad = [&ran, who] { ran.push_back(std::string(who) + "before"); },
        .create = [&ran, who, made](void* entry) -> QWidget* {
            if (entry == nullptr) {
                ran.push_back(std::string(who) + "create without entry");
                return nullptr;
            }
            // The entry point is the library's own: cos(0) is 1.
            const auto cosine = reinterpret_cast<double (*)(double)>(entry);
            ran.push_back(std::string(who) + "create cos(0)=" + std::to_string(cosine(0.0)));
            *made = new QLabel;
            return *made;
        },
        .ready =
            [&ran, &frame, who, made] {
                ran.push_back(std::string(who) +
                              ((*made)->parentWidget() == frame ? "ready in frame" : "ready elsewhere"));
            },
        .failed = [&ran, who] { ran.push_back(std::string(who) + "failed"); },
    };
}

TEST(DeferredPlugin, LoadsAfterTheWindowShowsThenPlacesTheComponentOrReportsTheFailureOnce) {
    struct Case {
        const char* folder;
        bool realLibrary;
        std::vector<std::string> ran;
    };
    const Case cases[] = {
        {"lumora-deferred-real", true, {"before", "create cos(0)=1.000000", "ready in frame"}},
        {"lumora-deferred-broken", false, {"before", "create without entry", "failed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        ProgramFolder folder(c.folder, c.realLibrary);
        QWidget window;
        QWidget* frame = new QWidget(&window);
        std::vector<std::string> ran;
        DeferredPlugin plugin(frame, folder.path(), {ProgramFolder::kFile, "cos"},
                              DeferredPlugin::Turn::AtExposure, Recording(ran, frame));
        QCoreApplication::processEvents();
        EXPECT_TRUE(ran.empty()) << "loaded before a window showed";

        window.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() >= 3; }, kBoundMs));
        QTest::qWait(50);  // nothing more comes
        EXPECT_EQ(ran, c.ran);
        EXPECT_EQ(frame->findChildren<QLabel*>().size(), c.realLibrary ? 1 : 0);
        EXPECT_EQ(plugin.Frame(), frame);
    }
}

// The browser's engine waits a turn so that the player, exposed at the same moment, loads first,
// though the browser's stand-in, made after the player's, hears of the exposure first.
TEST(DeferredPlugin, WhatLoadsAfterOthersWaitsForWhatLoadsAtExposure) {
    ProgramFolder folder("lumora-deferred-order", true);
    QWidget window;
    QWidget* playerFrame = new QWidget(&window);
    QWidget* webFrame = new QWidget(&window);
    std::vector<std::string> ran;
    DeferredPlugin player(playerFrame, folder.path(), {ProgramFolder::kFile, "cos"},
                          DeferredPlugin::Turn::AtExposure, Recording(ran, playerFrame, "player "));
    DeferredPlugin web(webFrame, folder.path(), {ProgramFolder::kFile, "cos"},
                       DeferredPlugin::Turn::AfterOthers, Recording(ran, webFrame, "web "));
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() >= 6; }, kBoundMs));
    EXPECT_EQ(ran[0], "player before");
    EXPECT_EQ(ran[1], "web before");
}

// The web engine is loaded only for a page that needs it: not at the exposure, but when first asked
// for once the window showed, and only once however often it is asked.
TEST(DeferredPlugin, AComponentNeededNowAndThenLoadsWhenFirstAskedAfterTheWindowShows) {
    ProgramFolder folder("lumora-deferred-asked", true);
    QWidget window;
    // A component needed always, in the same turn, made first: once it is ready, the turn in which
    // the one under test would have loaded has passed (a fixed wait may not get there on a busy
    // machine, and then proves nothing).
    QWidget* otherFrame = new QWidget(&window);
    std::vector<std::string> other;
    DeferredPlugin always(otherFrame, folder.path(), {ProgramFolder::kFile, "cos"},
                          DeferredPlugin::Turn::AfterOthers, Recording(other, otherFrame));
    QWidget* frame = new QWidget(&window);
    std::vector<std::string> ran;
    DeferredPlugin plugin(frame, folder.path(), {ProgramFolder::kFile, "cos"},
                          DeferredPlugin::Turn::AfterOthers, Recording(ran, frame),
                          DeferredPlugin::Need::WhenAsked);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.size() >= 3; }, kBoundMs));
    ASSERT_EQ(other.back(), "ready in frame");
    EXPECT_TRUE(ran.empty()) << "loaded before it was asked for";
    EXPECT_FALSE(plugin.Begun());

    plugin.Ask();
    plugin.Ask();
    EXPECT_TRUE(plugin.Begun());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() >= 3; }, kBoundMs));
    QTest::qWait(50);  // nothing more comes
    EXPECT_EQ(ran, (std::vector<std::string>{"before", "create cos(0)=1.000000", "ready in frame"}));
}

// Asked for before any window showed (the first page needs it), it still waits for the window.
TEST(DeferredPlugin, AComponentAskedForBeforeTheWindowShowsLoadsAfterIt) {
    ProgramFolder folder("lumora-deferred-early", true);
    QWidget window;
    QWidget* frame = new QWidget(&window);
    std::vector<std::string> ran;
    DeferredPlugin plugin(frame, folder.path(), {ProgramFolder::kFile, "cos"},
                          DeferredPlugin::Turn::AfterOthers, Recording(ran, frame),
                          DeferredPlugin::Need::WhenAsked);
    plugin.Ask();
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran.empty()) << "loaded before a window showed";
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() >= 3; }, kBoundMs));
    EXPECT_EQ(ran, (std::vector<std::string>{"before", "create cos(0)=1.000000", "ready in frame"}));
}

// The window may delete the frame while the library loads (the program is ending): then nothing
// of the component is made, and the stand-in deletes nothing a second time.
TEST(DeferredPlugin, AFrameDeletedWhileTheLibraryLoadsGetsNoComponent) {
    ProgramFolder folder("lumora-deferred-gone", true);
    auto window = std::make_unique<QWidget>();
    QWidget* frame = new QWidget(window.get());
    std::vector<std::string> ran;
    DeferredPlugin::Steps steps = Recording(ran, frame);
    steps.beforeLoad = [&] {
        ran.push_back("before");
        // Queued now, so it comes before the library's answer.
        QTimer::singleShot(0, [&] { window.reset(); });
    };
    DeferredPlugin plugin(frame, folder.path(), {ProgramFolder::kFile, "cos"},
                          DeferredPlugin::Turn::AtExposure, std::move(steps));
    AnswerCounter counter;
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window == nullptr; }, kBoundMs));
    // The library's answer came, and found no one to make the component for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter.answers >= 1; }, kBoundMs));
    EXPECT_EQ(ran, (std::vector<std::string>{"before"}));
    EXPECT_EQ(plugin.Frame(), nullptr);
}

}  // namespace
}  // namespace platform::qt

// One copy per user and display, over the local socket (no session bus): which display a start
// belongs to, where the socket may live, and later starts that come while the first copy is still
// starting or meet a copy that does not answer. Each later start runs on a thread of its own, as
// another process would, while this thread's event loop lets the first copy answer.
#include "platform/qt/single_copy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

namespace platform::qt {
namespace {

// A display of this test process's own (by its process id), so that copies of the test that run at
// the same time never meet; screen: what follows the display's number.
QByteArray OwnDisplay(int offset = 0, const char* screen = "") {
    return ":" + QByteArray::number(static_cast<qint64>(::getpid()) * 2 + offset) + screen;
}

// Sets (or, with nullopt, unsets) an environment variable for the scope.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, std::optional<QByteArray> value) : name_(name) {
        if (qEnvironmentVariableIsSet(name)) old_ = qgetenv(name);
        if (value) {
            qputenv(name, *value);
        } else {
            qunsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            qputenv(name_, *old_);
        } else {
            qunsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    std::optional<QByteArray> old_;
};

TEST(DisplayKey, NamesTheDisplayNotTheScreenInPlainCharacters) {
    struct Case {
        const char* display;
        const char* wayland;
        const char* key;
    };
    const Case cases[] = {
        {":0", nullptr, "0"},
        {":0.0", nullptr, "0"},  // the first screen of display 0 is display 0
        {":0.1", nullptr, "0"},
        {":10", nullptr, "10"},
        {"localhost:10.0", nullptr, "localhost_10"},
        {"/tmp/launch-x/org.x:0", nullptr, "_tmp_launch_x_org_x_0"},  // a dot before the colon stays
        {"", "wayland-1", "wayland_1"},
        {":1", "wayland-1", "1"},  // X first, as the program talks to X when both are there
        {"", nullptr, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("DISPLAY=") + c.display +
                     " WAYLAND_DISPLAY=" + (c.wayland ? c.wayland : "unset"));
        const ScopedEnv display("DISPLAY", QByteArray(c.display));
        const ScopedEnv wayland("WAYLAND_DISPLAY",
                                c.wayland ? std::optional<QByteArray>(c.wayland) : std::nullopt);
        EXPECT_EQ(DisplayKey().toStdString(), c.key);
    }
}

class SingleCopyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(runtime_.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(runtime_.path()).constData(), 0700), 0);
    }

    // A later start of the program, in another thread while this one's event loop runs: whether it
    // handed itself to a running copy, and how long it took.
    struct Later {
        bool handed;
        std::chrono::milliseconds took;
    };
    static Later StartLater(const QString& list = {}) {
        auto later = std::async(std::launch::async, [list] {
            QElapsedTimer clock;
            clock.start();
            SingleCopy copy;
            const bool handed = copy.HandToRunningCopy(list);
            return Later{handed, std::chrono::milliseconds(clock.elapsed())};
        });
        while (later.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return later.get();
    }
    static void Settle() {
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    QTemporaryDir runtime_;
    const ScopedEnv noBus_{"DBUS_SESSION_BUS_ADDRESS", std::nullopt};
    const ScopedEnv noSecond_{"LUMORA_ALLOW_SECOND_COPY", std::nullopt};
    const ScopedEnv runtimeDir_{"XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit()};
    const ScopedEnv display_{"DISPLAY", OwnDisplay()};
};

// The window is made only after the place is held: starts that come in between are kept and
// delivered once the window can be shown, each one once, with the list one of them handed over.
TEST_F(SingleCopyTest, StartsWhileTheFirstCopyIsStillStartingAreDeliveredOnceItIsUp) {
    SingleCopy first;
    ASSERT_FALSE(first.HandToRunningCopy());
    EXPECT_TRUE(StartLater().handed);
    EXPECT_TRUE(StartLater("/home/u/list.m3u").handed);
    Settle();

    int shown = 0;
    std::vector<QString> lists;
    first.DeliverLaterStarts([&shown] { ++shown; });
    first.DeliverLaterLists([&lists](const QString& list) { lists.push_back(list); });
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(lists, std::vector<QString>{QStringLiteral("/home/u/list.m3u")});

    // Once up, a start shows the window at once.
    EXPECT_TRUE(StartLater().handed);
    Settle();
    EXPECT_EQ(shown, 3);
}

// ":N" and ":N.0" are the same display, so the same place; another display has its own.
TEST_F(SingleCopyTest, OneCopyPerDisplayWhateverTheScreenNumber) {
    SingleCopy first;
    ASSERT_FALSE(first.HandToRunningCopy());
    {
        const ScopedEnv screen("DISPLAY", OwnDisplay(0, ".0"));
        EXPECT_TRUE(StartLater().handed) << "a start on screen 0 ran beside the copy on its display";
    }
    const ScopedEnv other("DISPLAY", OwnDisplay(1));
    SingleCopy second;
    EXPECT_FALSE(second.HandToRunningCopy()) << "a start on another display was handed to the first copy";
    EXPECT_TRUE(StartLater().handed) << "the other display's copy holds no place of its own";
}

// A copy that holds the socket but never answers (hung, or stopped in a debugger) does not keep
// the user from the program: the start gives up within its bound and runs beside it, and leaves
// the holder's socket alone.
TEST_F(SingleCopyTest, ACopyThatDoesNotAnswerIsGivenUpOnAndKeepsItsSocket) {
    const QString path = QDir(runtime_.path()).filePath(QStringLiteral("lumora-display-") + DisplayKey());
    QLocalServer silent;  // accepts connections (the system queues them) and never answers
    ASSERT_TRUE(silent.listen(path)) << silent.errorString().toStdString();
    SingleCopy start;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(start.HandToRunningCopy());
    EXPECT_LT(clock.elapsed(), 30000) << "the start waited on the silent copy for too long";
    EXPECT_TRUE(std::filesystem::exists(path.toStdString())) << "the live copy's socket was taken away";
}

// Without a runtime folder of the session, or with one that others can enter, the socket goes to
// a private folder all the same: starts still find the first copy, and nothing is put where
// another user could answer it.
TEST_F(SingleCopyTest, WithoutAPrivateRuntimeFolderStartsStillFindTheFirstCopy) {
    QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 0755), 0);
    for (const std::optional<QByteArray>& runtime :
         {std::optional<QByteArray>(), std::optional<QByteArray>(shared.path().toLocal8Bit())}) {
        SCOPED_TRACE(runtime ? "XDG_RUNTIME_DIR open to others" : "no XDG_RUNTIME_DIR");
        const ScopedEnv dir("XDG_RUNTIME_DIR", runtime);
        SingleCopy first;
        ASSERT_FALSE(first.HandToRunningCopy());
        EXPECT_TRUE(StartLater().handed);
        EXPECT_TRUE(
            QDir(shared.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).isEmpty())
            << "the socket went into a folder others can enter";
        first.Release();
        Settle();
    }
}

}  // namespace
}  // namespace platform::qt

// The desktop's side of the user's channel list, on Qt's offscreen platform: what a drop on the
// window gives, what a dropped or handed-over text is taken for, and work off the Qt thread
// behind a progress dialog that shows only for long work and whose "取消" reaches the work.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/form.h"
#include "platform/qt/channel_list_ui.h"
#include "platform/qt/window/form_window.h"

namespace platform::qt {
namespace {

// Runs Qt events in slices of at most 20 ms until the condition holds, and returns false once more
// than ms milliseconds pass without it; with a condition that never holds, it just runs the event
// loop for that long so timers can fire.
bool WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Returns the first visible QProgressDialog among the top-level widgets, or null; a hidden dialog
// left behind does not count, so null means none is on screen.
QProgressDialog* ProgressDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QProgressDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

TEST(ChannelListDrop, AFileDroppedOnTheWindowReachesTheProgramAfterTheDrop) {
    Form form("frmTest");
    form.SetBounds(0, 0, 8985, 7215);
    FormWindow window(form);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/频道.m3u"))});

    // Without a taker the window refuses the drag.
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &refused);
    EXPECT_FALSE(refused.isAccepted());

    QStringList got;
    // Installing a taker is what lets the window accept the drag; the callback receives the
    // dropped URL as text.
    window.dropped = [&got](const QString& text) { got.push_back(text); };
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    // sendEvent delivers at once, so an empty list here shows that the drop is handed on later
    // from the event loop, not inside the drop event.
    EXPECT_TRUE(got.isEmpty()) << "not inside the drag's own loop";
    ASSERT_TRUE(WaitFor([&] { return !got.isEmpty(); }, 2000));
    EXPECT_EQ(got, QStringList{QStringLiteral("file:///tmp/频道.m3u")});
    // ChannelListOf turns the file URL back into the local path, and the non-ASCII name survives
    // the round trip.
    EXPECT_EQ(ChannelListOf(got.front()), QStringLiteral("/tmp/频道.m3u"));
}

TEST(ChannelListDrop, WhatADropOrAFileManagerGivesIsAPathOrAnAddress) {
    struct Case {
        QString given, list;
    };
    // A file URL is decoded ("%20" becomes a space) and a plain absolute path is kept. http and
    // https addresses lose the whitespace around them but keep the scheme's case. A bare name is
    // made absolute against the current directory, and any other scheme or a blank text gives an
    // empty string.
    const Case cases[] = {
        {QStringLiteral("file:///home/u/list%20one.txt"), QStringLiteral("/home/u/list one.txt")},
        {QStringLiteral("/home/u/list.m3u"), QStringLiteral("/home/u/list.m3u")},
        {QStringLiteral("  https://example.com/tv.m3u?k=1 \n"),
         QStringLiteral("https://example.com/tv.m3u?k=1")},
        {QStringLiteral("HTTP://example.com/a.txt"), QStringLiteral("HTTP://example.com/a.txt")},
        {QStringLiteral("list.txt"), QDir::current().absoluteFilePath(QStringLiteral("list.txt"))},
        {QStringLiteral("ftp://example.com/a.m3u"), QString()},
        {QStringLiteral("javascript:alert(1)"), QString()},
        {QStringLiteral("   "), QString()},
    };
    for (const Case& c : cases) EXPECT_EQ(ChannelListOf(c.given), c.list) << c.given.toStdString();
}

TEST(ChannelListWork, ShortWorkShowsNoDialogAndEndsOnTheQtThread) {
    std::atomic<bool> offThread{false};
    bool doneOnQtThread = false, done = false;
    // No parent widget is given. The work records whether it ran away from the application's
    // thread, and done records whether it came back to it.
    StartInBackground(nullptr,
                      {.caption = "正在导入频道列表…",
                       .work = [&](WorkProgress&) { offThread = QThread::currentThread() != qApp->thread(); },
                       .done =
                           [&] {
                               doneOnQtThread = QThread::currentThread() == qApp->thread();
                               done = true;
                           }});
    ASSERT_TRUE(WaitFor([&] { return done; }, 5000));
    EXPECT_TRUE(offThread);
    EXPECT_TRUE(doneOnQtThread);
    // Past the half second no dialog comes for work that is over.
    WaitFor([] { return false; }, 700);
    EXPECT_EQ(ProgressDialog(), nullptr);
}

TEST(ChannelListWork, LongWorkShowsItsProgressAndCancelReachesIt) {
    bool done = false;
    std::atomic<bool> sawCancel{false};
    StartInBackground(nullptr, {.caption = "正在导入频道列表…",
                                .work =
                                    [&](WorkProgress& progress) {
                                        // 2048 * 1024 bytes must read "2,048 KB": the label gives
                                        // kilobytes with a thousands separator, and gives the 1234
                                        // entries the same way.
                                        progress.bytes = 2048 * 1024;
                                        progress.entries = 1234;
                                        // At most 1000 sleeps of 10 ms, about ten seconds, ending
                                        // early once cancel is set; if the click never reached
                                        // here, the wait for done would time out.
                                        for (int i = 0; i < 1000 && !progress.cancel; ++i) {
                                            std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                        }
                                        sawCancel = progress.cancel.load();
                                    },
                                .done = [&] { done = true; }});
    // 300 ms falls inside the half second during which no dialog may appear.
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(ProgressDialog(), nullptr) << "not before half a second";
    ASSERT_TRUE(WaitFor([] { return ProgressDialog() != nullptr; }, 3000));
    QProgressDialog* dialog = ProgressDialog();
    EXPECT_TRUE(dialog->labelText().contains(QStringLiteral("已下载 2,048 KB")));
    EXPECT_TRUE(dialog->labelText().contains(QStringLiteral("已读 1,234 个频道")));
    auto* cancel = dialog->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), QStringLiteral("取消"));
    // Clicking the dialog's push button sets the work's cancel flag; the work then returns, done
    // runs, and the dialog must go away.
    cancel->click();
    ASSERT_TRUE(WaitFor([&] { return done; }, 5000));
    EXPECT_TRUE(sawCancel);
    EXPECT_TRUE(WaitFor([] { return ProgressDialog() == nullptr; }, 2000));
}

}  // namespace
}  // namespace platform::qt

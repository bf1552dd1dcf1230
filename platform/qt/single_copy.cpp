#include "platform/qt/single_copy.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMetaObject>
#include <QStandardPaths>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

namespace platform::qt {

namespace {

const QString kObjectPath = QStringLiteral("/org/lumora/Lumora");
const QString kInterface = QStringLiteral("org.lumora.Lumora.Copy");
// Long enough for a copy busy loading its player; a copy that takes longer is taken for gone.
constexpr int kAnswerMs = 5000;

void Say(const char* what, const QString& detail = {}) {
    std::fprintf(stderr, "lumora: %s%s%s\n", what, detail.isEmpty() ? "" : ": ", qPrintable(detail));
    std::fflush(stderr);
}

// Two copies started at once take turns from looking for a holder to becoming it. An flock on a
// file in the private runtime folder, removed again by its holder: the kernel drops the lock when
// a copy dies, so nothing stale can stop a start, and nothing is synced to the disk (QLockFile
// did, milliseconds before the window could show where that folder is not in memory).
class TurnLock {
  public:
    TurnLock(const QString& path, int waitMs) : path_(QFile::encodeName(path)) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (fd_ < 0 && std::chrono::steady_clock::now() < until) {
            const int fd = ::open(path_.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd < 0) return;
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && SameFile(fd)) {
                fd_ = fd;
                return;
            }
            // Busy, or taken on a file its holder removed meanwhile: the next turn opens anew.
            const bool busy = errno == EWOULDBLOCK || errno == EINTR || errno == 0;
            ::close(fd);
            if (!busy) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ~TurnLock() {
        if (fd_ < 0) return;
        ::unlink(path_.constData());
        ::close(fd_);
    }
    TurnLock(const TurnLock&) = delete;
    TurnLock& operator=(const TurnLock&) = delete;
    bool Held() const { return fd_ >= 0; }

  private:
    bool SameFile(int fd) const {
        struct stat open {
        }, named{};
        errno = 0;
        return ::fstat(fd, &open) == 0 && ::stat(path_.constData(), &named) == 0 &&
               open.st_dev == named.st_dev && open.st_ino == named.st_ino;
    }

    QByteArray path_;
    int fd_ = -1;
};

bool BusUsable() {
    // Without an address libdbus would try to start a bus of its own: only a session that has
    // one is asked.
    return qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS") &&
           QDBusConnection::sessionBus().isConnected();
}

// A folder only this user can reach: owned by us, no link, nobody else may enter it. A socket in
// a shared folder (the temporary one) could be put there first by another user, who would then
// answer our starts, or never answer them.
bool IsPrivateFolder(const QString& folder) {
    struct stat info {};
    const QByteArray path = QFile::encodeName(folder);
    return !folder.isEmpty() && ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

// Per user and display, in the user's runtime folder if it is private; else in the one Qt makes
// for the user; else in a folder of our own in the temporary folder, made with mode 0700. Empty
// when none of them is private (someone else made ours first): then nothing is shared.
QString SocketPath() {
    const QString name = QStringLiteral("lumora-display-%1").arg(DisplayKey());
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (IsPrivateFolder(runtime)) return QDir(runtime).filePath(name);
    const QString qtRuntime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (IsPrivateFolder(qtRuntime)) return QDir(qtRuntime).filePath(name);
    const QString own = QDir(QDir::tempPath()).filePath(QStringLiteral("lumora-runtime-%1").arg(::getuid()));
    ::mkdir(QFile::encodeName(own).constData(), 0700);  // or there already, and judged below
    if (IsPrivateFolder(own)) return QDir(own).filePath(name);
    return {};
}

}  // namespace

QString DisplayKey() {
    QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty()) display = qEnvironmentVariable("WAYLAND_DISPLAY");
    // The screen number after the display's is the same display: ":0.1" is ":0".
    const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
    const qsizetype dot = display.indexOf(QLatin1Char('.'), colon + 1);
    if (colon >= 0 && dot > colon) display.truncate(dot);
    if (display.startsWith(QLatin1Char(':'))) display.remove(0, 1);
    QString key;
    for (const QChar c : std::as_const(display)) {
        key += c.isLetterOrNumber() && c.unicode() < 128 ? c : QLatin1Char('_');
    }
    return key.isEmpty() ? QStringLiteral("none") : key;
}

SingleCopy::SingleCopy() = default;

SingleCopy::~SingleCopy() {
    Release();
}

bool SingleCopy::HandToRunningCopy(const QString& list) {
    if (qEnvironmentVariable("LUMORA_ALLOW_SECOND_COPY") == QLatin1String("1")) return false;
    if (BusUsable()) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        const QString name = QStringLiteral("org.lumora.Lumora.Display_%1").arg(DisplayKey());
        // The object first: a start that comes the moment the name is ours finds someone to answer.
        bus.registerObject(kObjectPath, kInterface, this, QDBusConnection::ExportScriptableSlots);
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> claimed =
            bus.interface()->registerService(name, QDBusConnectionInterface::DontQueueService,
                                             QDBusConnectionInterface::DontAllowReplacement);
        if (claimed.isValid() && claimed.value() == QDBusConnectionInterface::ServiceRegistered) {
            busName_ = name;
            return false;
        }
        if (claimed.isValid()) {
            bus.unregisterObject(kObjectPath);
            QDBusMessage call = QDBusMessage::createMethodCall(
                name, kObjectPath, kInterface,
                list.isEmpty() ? QStringLiteral("Show") : QStringLiteral("Open"));
            if (!list.isEmpty()) call << list;
            const QDBusMessage reply = bus.call(call, QDBus::Block, kAnswerMs);
            if (reply.type() == QDBusMessage::ReplyMessage) {
                Say("Lumora already runs on this display; its window is shown");
                return true;
            }
            Say("the copy that holds this display's name does not answer; this one runs beside it",
                reply.errorMessage());
            return false;
        }
        bus.unregisterObject(kObjectPath);
        Say("the session bus did not answer; a local socket keeps the program to one copy",
            claimed.error().message());
    }
    return ClaimSocket(list);
}

bool SingleCopy::ClaimSocket(const QString& list) {
    const QString path = SocketPath();
    if (path.isEmpty()) {
        Say("no private runtime folder for the one-copy socket; this copy runs without one");
        return false;
    }
    // Looking for a holder and becoming it is one step for two copies started at once.
    const QString lockPath = path + QStringLiteral(".lock");
    const TurnLock lock(lockPath, kAnswerMs);
    if (!lock.Held()) Say("cannot lock", lockPath);

    QLocalSocket holder;
    holder.connectToServer(path);
    if (holder.waitForConnected(kAnswerMs)) {
        // A list is one line: a path or an address holding a line break is not handed over.
        if (list.isEmpty() || list.contains(QLatin1Char('\n')) || list.contains(QLatin1Char('\r'))) {
            holder.write("show\n");
        } else {
            holder.write("open " + list.toUtf8() + "\n");
        }
        if (holder.waitForBytesWritten(kAnswerMs) && holder.waitForReadyRead(kAnswerMs) &&
            holder.readLine().trimmed() == "shown") {
            Say("Lumora already runs on this display; its window is shown");
            return true;
        }
        Say("the copy that holds this display's socket does not answer; this one runs beside it", path);
        return false;
    }
    // Nobody listens: a socket left by a copy that was killed goes.
    QLocalServer::removeServer(path);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path)) {
        Say("cannot listen for later starts", server_->errorString());
        server_.reset();
        return false;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* start = server_->nextPendingConnection()) {
            connect(start, &QLocalSocket::disconnected, start, &QObject::deleteLater);
            connect(start, &QLocalSocket::readyRead, this, [this, start] {
                if (!start->canReadLine()) return;
                const QByteArray line = start->readLine();
                if (line.trimmed() == "show" || line.startsWith("open ")) {
                    start->write("shown\n");
                    start->flush();
                    LaterStart();
                    if (line.startsWith("open ")) LaterList(QString::fromUtf8(line.mid(5).chopped(1)));
                }
                start->disconnectFromServer();
            });
        }
    });
    return false;
}

void SingleCopy::DeliverLaterStarts(std::function<void()> show) {
    show_ = std::move(show);
    for (; waiting_ > 0 && show_; --waiting_) show_();
}

void SingleCopy::DeliverLaterLists(std::function<void(const QString&)> take) {
    take_ = std::move(take);
    const QStringList lists = std::exchange(waitingLists_, {});
    for (const QString& list : lists) take_(list);
}

void SingleCopy::Release() {
    if (!busName_.isEmpty()) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(kObjectPath);
        // Sent without waiting for the answer: an ending program must not hang on a slow bus (which
        // frees the name when the process goes anyway).
        QDBusMessage release = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReleaseName"));
        release << busName_;
        bus.send(release);
        busName_.clear();
    }
    if (server_) {
        server_->close();  // and its socket file
        server_.reset();
    }
    show_ = nullptr;
    take_ = nullptr;
}

void SingleCopy::Show() {
    // The caller has its answer at once; the window is shown from the event loop.
    QMetaObject::invokeMethod(
        this, [this] { LaterStart(); }, Qt::QueuedConnection);
}

void SingleCopy::Open(const QString& list) {
    QMetaObject::invokeMethod(
        this,
        [this, list] {
            LaterStart();
            LaterList(list);
        },
        Qt::QueuedConnection);
}

void SingleCopy::LaterList(const QString& list) {
    if (take_) {
        take_(list);
    } else {
        waitingLists_.push_back(list);
    }
}

void SingleCopy::LaterStart() {
    if (show_) {
        show_();
    } else {
        ++waiting_;
    }
}

}  // namespace platform::qt

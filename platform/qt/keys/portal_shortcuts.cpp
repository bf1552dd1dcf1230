#include "platform/qt/keys/portal_shortcuts.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <cstdio>
#include <utility>

#include "platform/backend.h"

namespace platform::qt {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kShortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// Presses of one held key come faster than this; two presses by hand do not.
constexpr qint64 kRepeatGapMs = 1000;
// How long the close at the end waits for the portal.
constexpr int kCloseTimeoutMs = 500;

// One shortcut as the portal takes it: (id, {description, preferred_trigger}).
struct ShortcutSpec {
    QString id;
    QVariantMap properties;
};

QDBusArgument& operator<<(QDBusArgument& argument, const ShortcutSpec& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ShortcutSpec& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

using ShortcutList = QList<ShortcutSpec>;

// The ids of the shortcuts in a Response's "shortcuts" (a(sa{sv})).
QStringList BoundIds(const QVariantMap& results) {
    QStringList ids;
    const QVariant value = results.value(QStringLiteral("shortcuts"));
    if (!value.canConvert<QDBusArgument>()) return ids;
    ShortcutList shortcuts;
    value.value<QDBusArgument>() >> shortcuts;
    for (const ShortcutSpec& shortcut : shortcuts) ids.push_back(shortcut.id);
    return ids;
}

int NextToken() {
    static int counter = 0;
    return ++counter;
}

}  // namespace

}  // namespace platform::qt

Q_DECLARE_METATYPE(platform::qt::ShortcutSpec)

namespace platform::qt {

bool InWaylandSession() {
    return !qEnvironmentVariable("WAYLAND_DISPLAY").isEmpty() ||
           qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
}

QString PortalTrigger(std::uint32_t modifiers, std::uint32_t virtualKey) {
    const bool named = (virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z');
    if (!named) return {};
    // The portal's shortcut syntax: upper-case modifier names, then the key's symbol name, joined by "+".
    QString trigger;
    if (modifiers & MOD_CONTROL) trigger += QStringLiteral("CTRL+");
    if (modifiers & MOD_ALT) trigger += QStringLiteral("ALT+");
    if (modifiers & MOD_SHIFT) trigger += QStringLiteral("SHIFT+");
    const char key = static_cast<char>(virtualKey >= 'A' ? virtualKey - 'A' + 'a' : virtualKey);
    return trigger + QLatin1Char(key);
}

PortalShortcut::PortalShortcut(QString shortcutId, QString description, QString trigger, int timeoutMs,
                               std::function<void()> activated,
                               std::function<void(const QString& why)> failed)
    : shortcutId_(std::move(shortcutId)),
      description_(std::move(description)),
      trigger_(std::move(trigger)),
      timeoutMs_(timeoutMs),
      activated_(std::move(activated)),
      failed_(std::move(failed)) {
    qDBusRegisterMetaType<ShortcutSpec>();
    qDBusRegisterMetaType<ShortcutList>();
    deadline_.setSingleShot(true);
    // A coarse timer may fire 5 % early; the portal gets its whole time.
    deadline_.setTimerType(Qt::PreciseTimer);
    connect(&deadline_, &QTimer::timeout, this,
            [this] { Fail(QStringLiteral("it did not answer within %1 ms").arg(timeoutMs_)); });
}

PortalShortcut::~PortalShortcut() {
    Close();
}

QString PortalShortcut::RequestPath(const QString& token) const {
    // The portal names the request object after the caller's unique name (":1.42" -> "1_42").
    QString sender = QDBusConnection::sessionBus().baseService();
    sender.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
    return kPortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

void PortalShortcut::Start() {
    if (state_ != State::Idle) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        state_ = State::CreatingSession;
        Fail(QStringLiteral("there is no session bus"));
        return;
    }
    if (!ownerWatch_) {
        ownerWatch_ =
            new QDBusServiceWatcher(kPortalService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(ownerWatch_, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString&, const QString& oldOwner, const QString& newOwner) {
                    PortalOwnerChanged(oldOwner, newOwner);
                });
    }
    sinceStart_.start();
    deadline_.start(timeoutMs_);
    state_ = State::CreatingSession;
    const QString token = QStringLiteral("lumora%1").arg(NextToken());
    QVariantMap options{
        {QStringLiteral("handle_token"), token},
        {QStringLiteral("session_handle_token"), QStringLiteral("lumora_boss%1").arg(NextToken())}};
    Request(QStringLiteral("CreateSession"), {options}, token,
            SLOT(SessionCreated(uint, QVariantMap, QDBusMessage)));
}

bool PortalShortcut::Request(const QString& method, const QVariantList& arguments, const QString& token,
                             const char* slot) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Any sender may emit on any path; FromPortal checks each signal's sender.
    bus.connect(QString(), RequestPath(token), kRequestInterface, QStringLiteral("Response"), this, slot);
    QDBusMessage call =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, kShortcutsInterface, method);
    call.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, timeoutMs_), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &PortalShortcut::CallFailed);
    return true;
}

void PortalShortcut::CallFailed(QDBusPendingCallWatcher* watcher) {
    watcher->deleteLater();
    const QDBusMessage reply = watcher->reply();
    if (reply.type() == QDBusMessage::ErrorMessage) {
        // No portal, or a portal without global shortcuts: UnknownMethod, ServiceUnknown, NoReply...
        Fail(reply.errorName() + QStringLiteral(": ") + reply.errorMessage());
        return;
    }
    if (portalOwner_.isEmpty()) portalOwner_ = reply.service();
}

void PortalShortcut::PortalOwnerChanged(const QString&, const QString& newOwner) {
    // The first call starts the portal on demand: its name appearing then is no restart.
    if (newOwner == portalOwner_) return;
    if (state_ == State::CreatingSession || state_ == State::Binding) {
        // The answers of a portal that left will never come.
        if (newOwner.isEmpty()) Fail(QStringLiteral("it left the session bus"));
        return;
    }
    if (state_ != State::Bound && state_ != State::Lost) return;
    // The session went with the process that held it: there is nothing to close.
    sessionPath_.clear();
    held_ = false;
    portalOwner_ = newOwner;
    if (newOwner.isEmpty()) {
        state_ = State::Lost;
        std::fprintf(
            stderr,
            "lumora: the desktop's shortcut portal left the session bus; the boss key is unavailable "
            "until it comes back\n");
        std::fflush(stderr);
        return;
    }
    std::fprintf(stderr, "lumora: the desktop's shortcut portal is back; binding the boss key again\n");
    std::fflush(stderr);
    state_ = State::Idle;
    Start();
}

bool PortalShortcut::FromPortal(const QDBusMessage& message) {
    if (portalOwner_.isEmpty()) {
        // The Response may be handled before the method's reply that names the portal.
        const QDBusReply<QString> owner =
            QDBusConnection::sessionBus().interface()->serviceOwner(kPortalService);
        if (owner.isValid()) portalOwner_ = owner.value();
    }
    return !portalOwner_.isEmpty() && message.service() == portalOwner_;
}

void PortalShortcut::SessionCreated(uint response, const QVariantMap& results, const QDBusMessage& message) {
    if (!FromPortal(message)) return;
    QDBusConnection::sessionBus().disconnect(QString(), message.path(), kRequestInterface,
                                             QStringLiteral("Response"), this,
                                             SLOT(SessionCreated(uint, QVariantMap, QDBusMessage)));
    if (response != 0) {
        Fail(QStringLiteral("it refused the session (response %1)").arg(response));
        return;
    }
    const QVariant handle = results.value(QStringLiteral("session_handle"));
    sessionPath_ =
        handle.canConvert<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path() : handle.toString();
    // A session that comes after we gave up is closed at once: the desktop keeps nothing of ours.
    if (state_ != State::CreatingSession) {
        CloseSession();
        return;
    }
    if (sessionPath_.isEmpty()) {
        Fail(QStringLiteral("it named no session"));
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The desktop may end the session itself (the user took the shortcut back, the desktop's
    // settings were reset): the key would then do nothing, without a word.
    bus.connect(QString(), sessionPath_, kSessionInterface, QStringLiteral("Closed"), this,
                SLOT(SessionClosed(QVariantMap, QDBusMessage)));
    if (!activationsConnected_) {
        // Any sender, so that a restarted portal's signals arrive too; FromPortal tells whose they are.
        bus.connect(QString(), kPortalPath, kShortcutsInterface, QStringLiteral("Activated"), this,
                    SLOT(ShortcutActivated(QDBusObjectPath, QString, qulonglong, QVariantMap, QDBusMessage)));
        bus.connect(
            QString(), kPortalPath, kShortcutsInterface, QStringLiteral("Deactivated"), this,
            SLOT(ShortcutDeactivated(QDBusObjectPath, QString, qulonglong, QVariantMap, QDBusMessage)));
        activationsConnected_ = true;
    }

    state_ = State::Binding;
    const QString token = QStringLiteral("lumora%1").arg(NextToken());
    const ShortcutList shortcuts{
        {shortcutId_,
         {{QStringLiteral("description"), description_}, {QStringLiteral("preferred_trigger"), trigger_}}}};
    Request(QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(sessionPath_)), QVariant::fromValue(shortcuts), QString(),
             QVariantMap{{QStringLiteral("handle_token"), token}}},
            token, SLOT(ShortcutsBound(uint, QVariantMap, QDBusMessage)));
}

void PortalShortcut::ShortcutsBound(uint response, const QVariantMap& results, const QDBusMessage& message) {
    if (!FromPortal(message)) return;
    QDBusConnection::sessionBus().disconnect(QString(), message.path(), kRequestInterface,
                                             QStringLiteral("Response"), this,
                                             SLOT(ShortcutsBound(uint, QVariantMap, QDBusMessage)));
    if (state_ != State::Binding) return;
    if (response != 0) {
        Fail(QStringLiteral("it refused the shortcut (response %1)").arg(response));
        return;
    }
    // A desktop that answers without our shortcut has bound no key to it (yet); the X grab at least
    // works over the program's own and other XWayland windows.
    if (!BoundIds(results).contains(shortcutId_)) {
        Fail(QStringLiteral("it bound no key to the shortcut"));
        return;
    }
    deadline_.stop();
    state_ = State::Bound;
    ++bindings_;
    std::fprintf(
        stderr, "lumora: the boss key is %s, bound through the desktop's shortcut portal%s (%lld ms)\n",
        qPrintable(trigger_), bindings_ > 1 ? " again" : "", static_cast<long long>(sinceStart_.elapsed()));
    std::fflush(stderr);
}

void PortalShortcut::ShortcutActivated(const QDBusObjectPath& session, const QString& shortcutId, qulonglong,
                                       const QVariantMap&, const QDBusMessage& message) {
    if (state_ != State::Bound || session.path() != sessionPath_ || shortcutId != shortcutId_ ||
        !FromPortal(message)) {
        return;
    }
    // Repeats of a held key come between its press and its release, close together; a desktop
    // that never reports the release still gets the next press by hand through.
    const bool repeat =
        held_ && sinceLastActivation_.isValid() && sinceLastActivation_.elapsed() < kRepeatGapMs;
    held_ = true;
    sinceLastActivation_.start();
    if (!repeat && activated_) activated_();
}

void PortalShortcut::ShortcutDeactivated(const QDBusObjectPath& session, const QString& shortcutId,
                                         qulonglong, const QVariantMap&, const QDBusMessage& message) {
    if (session.path() != sessionPath_ || shortcutId != shortcutId_ || !FromPortal(message)) return;
    held_ = false;
}

void PortalShortcut::SessionClosed(const QVariantMap&, const QDBusMessage& message) {
    if (message.path() != sessionPath_ || !FromPortal(message)) return;
    QDBusConnection::sessionBus().disconnect(QString(), sessionPath_, kSessionInterface,
                                             QStringLiteral("Closed"), this,
                                             SLOT(SessionClosed(QVariantMap, QDBusMessage)));
    sessionPath_.clear();  // closed already: nothing to close
    held_ = false;
    const QString why = QStringLiteral("the desktop closed its session");
    if (state_ == State::CreatingSession || state_ == State::Binding) {
        Fail(why);
        return;
    }
    if (state_ != State::Bound) return;
    // As when the portal never bound it: the X grab takes the key.
    state_ = State::Failed;
    if (failed_) failed_(why);
}

void PortalShortcut::Fail(const QString& why) {
    if (state_ != State::CreatingSession && state_ != State::Binding) return;
    deadline_.stop();
    state_ = State::Failed;
    CloseSession();
    if (failed_) failed_(why);
}

void PortalShortcut::CloseSession() {
    if (sessionPath_.isEmpty()) return;
    QDBusMessage close = QDBusMessage::createMethodCall(kPortalService, sessionPath_, kSessionInterface,
                                                        QStringLiteral("Close"));
    sessionPath_.clear();
    QDBusConnection::sessionBus().call(close, QDBus::Block, kCloseTimeoutMs);
}

void PortalShortcut::Close() {
    deadline_.stop();
    if (state_ == State::Closed) return;
    state_ = State::Closed;
    CloseSession();
}

}  // namespace platform::qt

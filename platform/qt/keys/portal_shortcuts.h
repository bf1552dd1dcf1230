// A global shortcut bound through the desktop's GlobalShortcuts portal (D-Bus). In a Wayland
// session the X server behind XWayland sees a key only while one of its own windows has the
// focus, so a grab there misses exactly the moments the boss key is for; the compositor, asked
// through the portal, sees every key.
#pragma once

#include <QDBusMessage>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <cstdint>
#include <functional>

class QDBusObjectPath;
class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

namespace platform::qt {

// Whether the program runs in a Wayland session (through XWayland): WAYLAND_DISPLAY set, or
// XDG_SESSION_TYPE=wayland.
bool InWaylandSession();

// The portal's trigger text for MOD_ALT/MOD_CONTROL/MOD_SHIFT and a digit or letter key, e.g.
// "ALT+1"; empty for a key it cannot name.
QString PortalTrigger(std::uint32_t modifiers, std::uint32_t virtualKey);

// One shortcut in one portal session. The conversation is asynchronous: Start returns at once;
// either the binding succeeds (and each press calls activated) or, at the first refusal, error or
// after timeoutMs without a binding, failed is called once, with the reason, and the session (if
// one was made) is closed.
// A bound shortcut lives as long as the portal process that holds its session. When the portal
// leaves the bus the key is unavailable; when the portal's name gets a new owner (the portal was
// restarted), the session is made and the key bound again, with the same outcomes as the first time.
class PortalShortcut final : public QObject {
    Q_OBJECT

  public:
    PortalShortcut(QString shortcutId, QString description, QString trigger, int timeoutMs,
                   std::function<void()> activated, std::function<void(const QString& why)> failed);
    ~PortalShortcut() override;
    PortalShortcut(const PortalShortcut&) = delete;
    PortalShortcut& operator=(const PortalShortcut&) = delete;

    void Start();
    // Closes the portal session; the shortcut is the desktop's no more. Waits briefly for the
    // portal's answer so that the close is not lost when the program ends right after.
    void Close();
    bool Bound() const { return state_ == State::Bound; }
    qint64 ElapsedMs() const { return sinceStart_.isValid() ? sinceStart_.elapsed() : 0; }

  private slots:
    void SessionCreated(uint response, const QVariantMap& results, const QDBusMessage& message);
    void ShortcutsBound(uint response, const QVariantMap& results, const QDBusMessage& message);
    void ShortcutActivated(const QDBusObjectPath& session, const QString& shortcutId, qulonglong timestamp,
                           const QVariantMap& options, const QDBusMessage& message);
    void ShortcutDeactivated(const QDBusObjectPath& session, const QString& shortcutId, qulonglong timestamp,
                             const QVariantMap& options, const QDBusMessage& message);
    void SessionClosed(const QVariantMap& details, const QDBusMessage& message);

  private:
    // Lost: it was bound, and the portal that held it left the bus.
    enum class State { Idle, CreatingSession, Binding, Bound, Lost, Failed, Closed };

    // Sends a portal call whose answer comes as a Response signal on a request object whose path
    // is known beforehand (our unique name and the token), so the signal is connected before the call.
    bool Request(const QString& method, const QVariantList& arguments, const QString& token,
                 const char* slot);
    void CallFailed(QDBusPendingCallWatcher* watcher);
    void PortalOwnerChanged(const QString& oldOwner, const QString& newOwner);
    void Fail(const QString& why);
    void CloseSession();
    bool FromPortal(const QDBusMessage& message);
    QString RequestPath(const QString& token) const;

    QString shortcutId_;
    QString description_;
    QString trigger_;
    int timeoutMs_;
    std::function<void()> activated_;
    std::function<void(const QString&)> failed_;

    State state_ = State::Idle;
    QString sessionPath_;
    QString portalOwner_;  // the portal's unique bus name: only its signals count
    QDBusServiceWatcher* ownerWatch_ = nullptr;
    bool activationsConnected_ = false;
    int bindings_ = 0;  // how many times the key was bound, the first time included
    QTimer deadline_;
    QElapsedTimer sinceStart_;
    // A held key may be reported again and again before its release; only the first report toggles.
    bool held_ = false;
    QElapsedTimer sinceLastActivation_;
};

}  // namespace platform::qt

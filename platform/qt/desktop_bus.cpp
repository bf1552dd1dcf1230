/*
 * Puts the player on the session D-Bus as an MPRIS media player, and keeps the screen awake when
 * asked. DesktopBus::SetPresence is the one entry point. It stores the presence in MediaObject,
 * hands keepAwake to ScreenAwake, and registers or unregisters the object and bus name as listed
 * changes. While the player stays listed, it signals the properties that differ. MediaObject
 * answers the desktop's property reads and method calls from the stored presence and forwards
 * commands to the DesktopRequests callbacks. ScreenAwake asks the desktop portal for an idle
 * inhibition and falls back to the ScreenSaver service.
 */
#include "platform/qt/desktop_bus.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform::qt {

namespace {

// Each call waits at most two seconds for its answer.
constexpr int kCallMs = 2000;
const QString kReason = QString::fromUtf8("正在播放");
const QString kMediaPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kBusName = QStringLiteral("org.mpris.MediaPlayer2.Lumora");
const QString kDesktopId = QStringLiteral(LUMORA_DESKTOP_ID);  // the build's desktop id

// One idle inhibition at most, held through the portal's request handle or the screen saver's
// cookie, and given back explicitly. Neither asking nor giving back blocks the window: a portal that
// is started on the first call, or hangs, answers when it can, and what is wanted by then decides.
// Only at the end is the giving back waited for, so it is not still queued when the process goes.
class ScreenAwake {
  public:
    // The only blocking call: a held inhibition is given back and its answer awaited before the
    // object goes.
    ~ScreenAwake() { Release(Wait::ForAnswer); }

    // A change of wish clears refused_, so wanting again after a refusal tries both services anew;
    // repeating the same wish does not.
    void Want(bool awake) {
        if (awake != wanted_) refused_ = false;
        wanted_ = awake;
        Settle();
    }

  private:
    // While a call is out nothing new starts, and the answer's handler runs Settle again with the
    // wish as it stands by then. For example, Want(true) then Want(false) before the portal
    // answers: the answer sets held_, and that Settle releases it at once.
    void Settle() {
        if (asking_) return;  // the answer settles it
        if (wanted_ && !held_ && !refused_) AskPortal();
        if (!wanted_ && held_) Release(Wait::No);
    }

    void AskPortal() {
        QDBusMessage portal = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.portal.Desktop"),
            QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.Inhibit"), QStringLiteral("Inhibit"));
        constexpr std::uint32_t kIdle = 8;
        portal << QString() << kIdle << QVariantMap{{QStringLiteral("reason"), kReason}};
        // A reply carrying a non-empty request path counts as held. An error, a timeout or an
        // empty path falls through to the screen saver.
        Ask(portal, [this](const QDBusMessage& reply) {
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                handle_ = qvariant_cast<QDBusObjectPath>(reply.arguments().constFirst()).path();
                if (!handle_.isEmpty()) return Taken();
            }
            AskScreenSaver();
        });
    }

    void AskScreenSaver() {
        QDBusMessage saver = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
            QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("Inhibit"));
        saver << QStringLiteral("Lumora") << kReason;
        Ask(saver, [this](const QDBusMessage& reply) {
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                cookie_ = reply.arguments().constFirst().toUInt();
                return Taken();
            }
            // Neither answers: nothing is held, and the next time it is wanted asks again.
            refused_ = true;
        });
    }

    template <typename OnReply>
    void Ask(const QDBusMessage& call, OnReply onReply) {
        asking_ = true;
        auto* watcher =
            new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, kCallMs), &context_);
        // After the reply or the kCallMs timeout, the handler clears asking_, lets onReply record
        // the outcome, then settles again.
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &context_,
                         [this, onReply](QDBusPendingCallWatcher* done) {
                             done->deleteLater();
                             asking_ = false;
                             onReply(done->reply());
                             Settle();
                         });
    }

    void Taken() {
        held_ = true;
        // Settle() after the answer gives it back if it is no longer wanted.
    }

    enum class Wait { No, ForAnswer };
    // held_ is cleared before sending, so no later Settle releases twice. The portal request is
    // closed when there is a handle; otherwise the screen-saver cookie is returned.
    void Release(Wait wait) {
        if (!held_) return;
        held_ = false;
        QDBusMessage release;
        if (!handle_.isEmpty()) {
            release = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.portal.Desktop"), handle_,
                QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Close"));
            handle_.clear();
        } else {
            release = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
                QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("UnInhibit"));
            release << cookie_;
        }
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (wait == Wait::ForAnswer) {
            bus.call(release, QDBus::Block, kCallMs);
        } else {
            // The bus's own thread sends it; the answer changes nothing.
            bus.asyncCall(release, kCallMs);
        }
    }

    bool wanted_ = false;
    bool asking_ = false;
    bool held_ = false;
    bool refused_ = false;  // by both, since it was last wanted
    QString handle_;
    std::uint32_t cookie_ = 0;
    QObject context_;  // owns the calls under way; goes first, so no answer arrives after
};

// Describes the two MPRIS interfaces for introspect. Each method named here is matched in
// handleMessage.
const char kIntrospection[] = R"(  <interface name="org.mpris.MediaPlayer2">
    <method name="Raise"/>
    <method name="Quit"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="Identity" type="s" access="read"/>
    <property name="DesktopEntry" type="s" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek"><arg name="Offset" type="x" direction="in"/></method>
    <method name="SetPosition"><arg name="TrackId" type="o" direction="in"/><arg name="Position" type="x" direction="in"/></method>
    <method name="OpenUri"><arg name="Uri" type="s" direction="in"/></method>
    <signal name="Seeked"><arg name="Position" type="x"/></signal>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Rate" type="d" access="readwrite"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Volume" type="d" access="readwrite"/>
    <property name="Position" type="x" access="read"/>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <property name="CanControl" type="b" access="read"/>
  </interface>
)";

// No paused state is ever reported: anything but Stopped reads as Playing.
QString StatusWord(PlayerActivity activity) {
    // Opening counts as playing: the user asked for it and it is on its way.
    return activity == PlayerActivity::Stopped ? QStringLiteral("Stopped") : QStringLiteral("Playing");
}

// The media-player object: answers the desktop's calls from the last presence it was told.
class MediaObject final : public QDBusVirtualObject {
  public:
    // requests holds the callbacks for desktop commands. presence is the last state SetPresence
    // stored, and every property answer reads from it.
    DesktopRequests requests;
    DesktopPresence presence;

    QString introspect(const QString&) const override { return QString::fromUtf8(kIntrospection); }

    // Most values are fixed: no quit, no seeking, rate 1, position 0. Only status, metadata and
    // volume follow the presence. Volume maps 0–100 onto 0–1, so 40 becomes 0.4. An unknown
    // interface gives an empty map.
    QVariantMap Properties(const QString& interface) const {
        if (interface == kRootInterface) {
            return {{QStringLiteral("CanQuit"), false},
                    {QStringLiteral("CanRaise"), true},
                    {QStringLiteral("HasTrackList"), false},
                    {QStringLiteral("Identity"), QStringLiteral("Lumora")},
                    {QStringLiteral("DesktopEntry"), kDesktopId},
                    {QStringLiteral("SupportedUriSchemes"), QStringList()},
                    {QStringLiteral("SupportedMimeTypes"), QStringList()}};
        }
        if (interface == kPlayerInterface) {
            return {{QStringLiteral("PlaybackStatus"), StatusWord(presence.activity)},
                    {QStringLiteral("Rate"), 1.0},
                    {QStringLiteral("Metadata"), Metadata()},
                    {QStringLiteral("Volume"), presence.volume / 100.0},
                    {QStringLiteral("Position"), QVariant::fromValue<qlonglong>(0)},
                    {QStringLiteral("MinimumRate"), 1.0},
                    {QStringLiteral("MaximumRate"), 1.0},
                    {QStringLiteral("CanGoNext"), true},
                    {QStringLiteral("CanGoPrevious"), true},
                    {QStringLiteral("CanPlay"), true},
                    {QStringLiteral("CanPause"), true},
                    {QStringLiteral("CanSeek"), false},
                    {QStringLiteral("CanControl"), true}};
        }
        return {};
    }

    // With no title, only the NoTrack id is sent. Otherwise one fixed track id and the title are
    // sent, plus the album when it is non-empty.
    QVariantMap Metadata() const {
        QVariantMap metadata;
        if (presence.title.empty()) {
            metadata.insert(QStringLiteral("mpris:trackid"),
                            QVariant::fromValue(QDBusObjectPath(
                                QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"))));
            return metadata;
        }
        metadata.insert(QStringLiteral("mpris:trackid"),
                        QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/lumora/Lumora/channel"))));
        metadata.insert(QStringLiteral("xesam:title"), QString::fromStdString(presence.title));
        if (!presence.album.empty())
            metadata.insert(QStringLiteral("xesam:album"), QString::fromStdString(presence.album));
        return metadata;
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString interface = message.interface();
        const QString member = message.member();
        const QList<QVariant> args = message.arguments();
        // Sends a reply with the given values and returns true, so each handled branch ends in one
        // return.
        auto reply = [&](const QList<QVariant>& values = {}) {
            connection.send(message.createReply(values));
            return true;
        };
        if (interface == kPropertiesInterface) {
            // An unknown interface gets an empty map rather than an error.
            if (member == QLatin1String("GetAll") && args.size() == 1)
                return reply({Properties(args[0].toString())});
            if (member == QLatin1String("Get") && args.size() == 2) {
                const QVariantMap all = Properties(args[0].toString());
                const auto it = all.find(args[1].toString());
                if (it == all.end()) {
                    connection.send(message.createErrorReply(QDBusError::InvalidArgs,
                                                             QStringLiteral("no such property")));
                    return true;
                }
                return reply({QVariant::fromValue(QDBusVariant(*it))});
            }
            // Set is always answered with success, but acts only on the player's Volume when a
            // setVolume callback exists. The value is clamped to 0–1 and rounded to a percent:
            // 0.456 gives 46 and 1.7 gives 100.
            if (member == QLatin1String("Set") && args.size() == 3) {
                const QVariant value = qvariant_cast<QDBusVariant>(args[2]).variant();
                if (args[0].toString() == kPlayerInterface && args[1].toString() == QLatin1String("Volume") &&
                    requests.setVolume) {
                    const double volume = std::clamp(value.toDouble(), 0.0, 1.0);
                    requests.setVolume(static_cast<int>(std::lround(volume * 100)));
                }
                return reply();
            }
            return false;
        }
        const std::function<void()>* request = nullptr;
        // A call with no interface is matched on the root interface first, and on the player
        // interface only if nothing matched there. So Raise with no interface raises, and Next
        // with none goes to next.
        if (interface == kRootInterface || interface.isEmpty()) {
            if (member == QLatin1String("Raise")) request = &requests.raise;
            // Quit is answered and does nothing, in line with CanQuit being false.
            if (member == QLatin1String("Quit")) return reply();
        }
        if (interface == kPlayerInterface || (interface.isEmpty() && request == nullptr)) {
            if (member == QLatin1String("Next")) request = &requests.next;
            if (member == QLatin1String("Previous")) request = &requests.previous;
            if (member == QLatin1String("PlayPause")) request = &requests.playPause;
            if (member == QLatin1String("Play")) request = &requests.play;
            if (member == QLatin1String("Pause") || member == QLatin1String("Stop")) request = &requests.stop;
            // These are answered with no effect, in line with CanSeek being false and the empty
            // URI schemes.
            if (member == QLatin1String("Seek") || member == QLatin1String("SetPosition") ||
                member == QLatin1String("OpenUri"))
                return reply();
        }
        if (request == nullptr) return false;
        // Answer first: the request may run a nested event pass (opening a channel does).
        reply();
        // A command whose callback is unset is still answered but runs nothing.
        if (*request) (*request)();
        return true;
    }
};

}  // namespace

struct DesktopBus::State {
    ScreenAwake awake;
    MediaObject media;
    bool registered = false;
    QString name;

    // Without a session bus, or when the object path cannot be registered, it returns with
    // registered still false, so a later SetPresence tries again.
    void Register() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return;
        if (!bus.registerVirtualObject(kMediaPath, &media, QDBusConnection::SingleNode)) return;
        name = kBusName;
        if (!bus.registerService(name)) {
            // Another copy has the name: this one is listed under its own.
            name = kBusName + QStringLiteral(".instance") + QString::number(::getpid());
            if (!bus.registerService(name)) name.clear();
        }
        // registered is set even when no name was taken, since the object path is what Unregister
        // must remove.
        registered = true;
    }

    void Unregister() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!name.isEmpty()) bus.unregisterService(name);
        name.clear();
        bus.unregisterObject(kMediaPath);
        registered = false;
    }

    // All changed player properties go out in one PropertiesChanged signal with no invalidated
    // names. Metadata is rebuilt from media.presence, so the new presence has to be stored first.
    void Changed(const DesktopPresence& before, const DesktopPresence& after) {
        QVariantMap changed;
        if (before.activity != after.activity)
            changed.insert(QStringLiteral("PlaybackStatus"), StatusWord(after.activity));
        if (before.title != after.title || before.album != after.album)
            changed.insert(QStringLiteral("Metadata"), media.Metadata());
        if (before.volume != after.volume) changed.insert(QStringLiteral("Volume"), after.volume / 100.0);
        if (changed.isEmpty()) return;
        QDBusMessage signal =
            QDBusMessage::createSignal(kMediaPath, kPropertiesInterface, QStringLiteral("PropertiesChanged"));
        signal << kPlayerInterface << changed << QStringList();
        QDBusConnection::sessionBus().send(signal);
    }
};

DesktopBus::DesktopBus() : state_(std::make_unique<State>()) {}

// The bus is left here; ScreenAwake's destructor then gives back any inhibition and waits for the
// answer.
DesktopBus::~DesktopBus() {
    if (state_->registered) state_->Unregister();
}

// Replaces every callback at once; an empty one makes its command answer without effect.
void DesktopBus::SetRequests(DesktopRequests requests) {
    state_->media.requests = std::move(requests);
}

void DesktopBus::SetPresence(const DesktopPresence& presence) {
    State& s = *state_;
    const DesktopPresence before = s.media.presence;
    s.media.presence = presence;
    // Release before leaving the bus, take after joining it: never held while unlisted.
    s.awake.Want(presence.keepAwake);
    if (presence.listed && !s.registered) s.Register();
    if (!presence.listed && s.registered) s.Unregister();
    // A signal goes out only when the player was listed before and is still registered. A fresh
    // registration sends none, since callers then read the current values when they first ask.
    if (s.registered && before.listed) s.Changed(before, presence);
}

}  // namespace platform::qt

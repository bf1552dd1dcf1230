// One copy of the program per user and display. The first copy holds a place that only one
// process can hold; a later start finds it taken, asks the holder to show its window, and ends.
//
// The place is a name on the session bus when there is one (org.lumora.Lumora.Display_<display>,
// with the object /org/lumora/Lumora answering org.lumora.Lumora.Copy.Show), else a local
// socket in $XDG_RUNTIME_DIR named after the display. The bus connection is the one the
// desktop's other services of the program can share; their names live beside this one.
//
// LUMORA_ALLOW_SECOND_COPY=1 lets a copy run beside another on the same display: only for
// tests of what two copies share (the boss key), never needed by a user.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QLocalServer;

namespace platform::qt {

// The part of $DISPLAY (else $WAYLAND_DISPLAY) that names a display, in letters, digits and
// '_': ":0" and ":0.0" give "0", "host:10.0" gives "host_10".
QString DisplayKey();

class SingleCopy final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.lumora.Lumora.Copy")

  public:
    SingleCopy();
    ~SingleCopy() override;

    // True when another copy holds this user's and display's place and was told of this start
    // (and given `list`, a channel list a file manager opened with the program, when not empty).
    // False when this copy now holds it (or there is no place to hold: then it runs anyway).
    bool HandToRunningCopy(const QString& list = {});
    // From now on each later start runs show on the Qt thread; starts that came earlier run it now.
    void DeliverLaterStarts(std::function<void()> show);
    // From now on each channel list a later start hands over runs `take` on the Qt thread; lists
    // that came earlier run it now.
    void DeliverLaterLists(std::function<void(const QString&)> take);
    // Gives up the place while the program ends, so a start meanwhile does not find a copy going away.
    void Release();

  public Q_SLOTS:
    // What a later start calls on the bus.
    Q_SCRIPTABLE void Show();
    // The same, with a channel list to import.
    Q_SCRIPTABLE void Open(const QString& list);

  private:
    bool ClaimSocket(const QString& list);
    void LaterStart();
    void LaterList(const QString& list);

    QString busName_;
    std::unique_ptr<QLocalServer> server_;
    std::function<void()> show_;
    int waiting_ = 0;  // later starts before anyone took them
    std::function<void(const QString&)> take_;
    QStringList waitingLists_;
};

}  // namespace platform::qt

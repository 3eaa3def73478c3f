#pragma once

#include <QCoroTask>
#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace kestrune {

// The running copy's answer to later starts: it owns the application identifier's well-known name
// on the session bus and exports one object whose ShowMainWindow method asks for the main window
// and whose ShowSearch method for the search panel.
// Bound to the main thread; calls arrive through its event loop.
class InstanceService final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kestrune.Kestrune.Instance")

public:
    static constexpr const char* objectPath = "/org/kestrune/Kestrune";
    static constexpr const char* interfaceName = "org.kestrune.Kestrune.Instance";

    explicit InstanceService(QObject* parent = nullptr);
    ~InstanceService() override;

    // Exports the object and takes `name` on `bus`, without queueing behind another owner. False
    // (and nothing left registered) when there is no bus, the name is not a valid bus name or
    // someone else owns it; the program then runs on without it.
    bool publish(QDBusConnection bus, const QString& name);

    // Gives up the name on the bus now, waiting at most `timeoutMilliseconds` for the bus to
    // take it back, so that a later start can own it although this process has not ended yet
    // (one of its threads may wait uninterruptibly and keep the connection open). Any thread may
    // call it once the event loop has ended; later calls do nothing.
    void leaveBus(int timeoutMilliseconds);

public slots:
    // The method on the bus; named in the bus's convention.
    Q_SCRIPTABLE void ShowMainWindow();
    // Shows the search panel: what a desktop's own shortcut calls where the program cannot have
    // a global one.
    Q_SCRIPTABLE void ShowSearch();

signals:
    void showMainWindowRequested();
    void showSearchRequested();

private:
    void withdraw();

    QDBusConnection bus_;
    QString name_;
    bool exported_ = false;
    bool named_ = false;
};

// Asks the copy that owns `name` on `bus` to show its main window, waiting at most
// `timeoutMilliseconds` for the reply without blocking the caller's thread. False when no copy
// answered (no bus, no owner, an error or no reply in time).
QCoro::Task<bool> askRunningInstanceToShowMainWindow(QDBusConnection bus, QString name,
                                                     int timeoutMilliseconds);

} // namespace kestrune

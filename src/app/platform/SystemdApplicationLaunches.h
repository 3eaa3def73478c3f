#pragma once

#include "app/platform/ApplicationLaunches.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QStringList>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class QDBusMessage;

namespace kestrune {

// Launches and quits from the systemd user manager on the session bus: desktops start every
// application in a unit of its own ("app-…-<ID>-<random>.scope" or "app-…-<ID>@<random>.service").
// At start it subscribes, takes the app units already running as its baseline, and then reports a
// new app unit whose ActiveState is confirmed active as a launch and the removal of a unit it knew
// as a quit. The ID's desktop entry, read off the main thread from the XDG application folders,
// gives the name and whether it is a regular application (Type=Application, not NoDisplay).
//
// Every D-Bus call is asynchronous; without a systemd user manager nothing is reported and
// unavailable() says so.
class SystemdApplicationLaunches final : public ApplicationLaunches {
    Q_OBJECT

public:
    // `applicationFolders`: where desktop entries are looked for; the XDG data folders' when empty.
    explicit SystemdApplicationLaunches(QDBusConnection bus = QDBusConnection::sessionBus(),
                                        std::vector<std::string> applicationFolders = {},
                                        QObject* parent = nullptr);
    ~SystemdApplicationLaunches() override;

    std::optional<std::string> unavailable() const override;
    void start() override;
    void stop() override;

    // The XDG application folders, most important first.
    static std::vector<std::string> xdgApplicationFolders();
    // An application ID with what its desktop entry in the first of `folders` that has one says:
    // its name, its file and whether it is regular. Reads files: not on the main thread.
    static LaunchedApplication describe(const std::string& id,
                                        const std::vector<std::string>& folders);

signals:
    // The units running at the start have been listed (or the manager did not answer): signals
    // the manager sends from now on reach this object.
    void baselineRead();

private slots:
    void unitNew(const QString& name, const QDBusObjectPath& path);
    void unitRemoved(const QString& name, const QDBusObjectPath& path);

private:
    void listBaseline();
    void confirmLaunch(const QString& name, const QString& path);
    void announce(const std::string& unit, bool launched);

    QDBusConnection bus_;
    std::vector<std::string> folders_;
    bool missing_ = false;
    bool watching_ = false;
    // Raised at every start and stop: replies to an earlier spell are dropped.
    std::uint64_t generation_ = 0;
    std::set<std::string> known_;
};

} // namespace kestrune

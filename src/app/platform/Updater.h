#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>

namespace kestrune {

// What the updater asks of the program: the feed to read, and whether an installed update may
// relaunch the application now. Asked on the main thread.
class UpdaterDelegate {
public:
    UpdaterDelegate() = default;
    virtual ~UpdaterDelegate() = default;
    UpdaterDelegate(const UpdaterDelegate&) = delete;
    UpdaterDelegate& operator=(const UpdaterDelegate&) = delete;

    virtual std::string feedAddress() const = 0;
    // True: the updater waits, without relaunching, until `relaunch` is called; false: it
    // relaunches at once.
    virtual bool postponeRelaunch(std::function<void()> relaunch) = 0;
};

// The software-update framework's standard controller: an updater that reads a feed of signed
// updates, with its own automatic-check and automatic-download settings. Bound to the main thread.
// Made not started; its three states are announced by their signals from start() on.
class Updater : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts the updater; throws Error, with a text the user can read, when it cannot.
    virtual void start() = 0;
    virtual bool canCheckForUpdates() const = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool enabled) = 0;
    virtual bool automaticallyDownloadsUpdates() const = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool enabled) = 0;
    // A check the user asked for.
    virtual void checkForUpdates() = 0;

signals:
    void canCheckForUpdatesChanged(bool canCheck);
    void automaticallyChecksForUpdatesChanged(bool enabled);
    void automaticallyDownloadsUpdatesChanged(bool enabled);
};

// Makes a not-yet-started updater that asks `delegate` its questions.
using UpdaterFactory = std::function<std::unique_ptr<Updater>(UpdaterDelegate& delegate)>;

// Linux has no update framework: this factory's updater never starts. The controller never
// reaches it, because no Linux build carries the public-key entry that makes updates available.
UpdaterFactory unavailableUpdater();

} // namespace kestrune

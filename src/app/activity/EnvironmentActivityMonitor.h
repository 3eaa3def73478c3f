#pragma once

#include "app/activity/VolumeObservationReader.h"
#include "app/model/ActivityMonitor.h"
#include "core/activity/EnvironmentHistory.h"
#include "core/activity/SystemActivity.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <stop_token>
#include <string>
#include <vector>

namespace kestrune {

class Clock;
class Delays;
class Displays;
class Preferences;
class SystemEvents;
class Thermal;
class Volumes;

// Records volumes mounted and unmounted, displays added, removed and reconfigured, and changes of
// thermal pressure. Every announcement (mount, display, thermal, wake) asks for an inventory 2
// seconds later, so that a burst gives one; the inventory is compared with the previous one by
// its EnvironmentHistory. An inventory overtaken by a newer request, a sleep or stop() is
// dropped. The first inventory after start, wake or any assignment of the switch only sets a
// starting point.
//
// Bound to the main thread. The sources, events, clock and delays must outlive the monitor.
class EnvironmentActivityMonitor : public QObject, public ActivityMonitor {
    Q_OBJECT

public:
    using Record = RecordClosure;

    static constexpr const char* enabledKey = "environmentHistoryEnabled";
    static constexpr double settleDelay = 2.0;

    // Reads the switch from "environmentHistoryEnabled" (true when absent or not a Boolean).
    // Registers nothing.
    EnvironmentActivityMonitor(Preferences& preferences, SystemEvents& events, Volumes& volumes,
                               Displays& displays, Thermal& thermal, Clock& clock, Delays& delays,
                               QObject* parent = nullptr);
    ~EnvironmentActivityMonitor() override;

    // Takes an inventory at once and observes mounts, displays, thermal state, sleep and wake.
    // Does nothing while a closure is held: the first one stays.
    void start(Record record) override;
    // Ends observation, drops any inventory under way, the baseline and the closure.
    void stop() override;

    // The user's switch "Drives, displays, and thermal pressure". Every assignment, also of the
    // value it already has, stores it, empties the baseline and asks for an inventory.
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // The switch under its settings key.
    std::map<std::string, bool> switches() const override { return {{enabledKey, enabled_}}; }
    void setSwitch(const std::string& key, bool enabled) override;

    // The reader of the volumes; its drained() tells when reads under way have ended.
    VolumeObservationReader& volumeReader() { return volumeReader_; }

signals:
    void enabledChanged();

private:
    void schedule();
    void observe();
    void sleep();
    void cancelTasks();
    QCoro::Task<> observeAfterDelay(std::uint64_t ticket);
    QCoro::Task<> finishInventory(std::uint64_t generation, EnvironmentHistory::Inventory displays,
                                  std::string thermal, Date at, std::stop_token stop);

    Preferences& preferences_;
    SystemEvents& events_;
    Volumes& volumes_;
    Displays& displays_;
    Thermal& thermal_;
    Clock& clock_;
    Delays& delays_;
    bool enabled_;
    std::vector<QMetaObject::Connection> tokens_;
    EnvironmentHistory history_;
    bool sleeping_ = false;
    VolumeObservationReader volumeReader_;
    // Stops the volume read of the inventory under way.
    std::stop_source observation_;
    // Raised by every request, sleep, stop and inventory: an inventory is used only while the
    // value it began with is current.
    std::uint64_t generation_ = 0;
    // Raised to cancel the pending 2-second wait.
    std::uint64_t waitTicket_ = 0;
    Record record_;
};

} // namespace kestrune

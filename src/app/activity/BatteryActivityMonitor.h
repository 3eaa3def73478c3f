#pragma once

#include "app/model/ActivityMonitor.h"
#include "app/platform/PowerSources.h"
#include "core/activity/BatteryHistory.h"
#include "core/activity/LowPowerModeHistory.h"
#include "core/activity/PowerSupplies.h"
#include "core/activity/SystemActivity.h"
#include "core/platform/Translate.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QObject>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

class Clock;
class Delays;
class LowPowerMode;
class Preferences;
class SystemEvents;

// Records changes of the power source and the internal battery (power connected, switched to
// battery, fully charged, battery low) once they have held for 2 seconds, and every change of
// Low Power Mode at once. Sleep drops the baselines and the pending wait; the first reading after
// start, wake, switching on or any new subscription only sets a starting point.
//
// The power sources are read off the main thread: some attributes go through the firmware. A
// reading counts at the time of the notification that asked for it, and a newer notification's
// read overtakes an older one still under way. Low Power Mode records keep their order.
//
// Bound to the main thread. The sources, events, clock and delays must outlive the monitor.
class BatteryActivityMonitor : public QObject, public ActivityMonitor {
    Q_OBJECT

public:
    using Record = RecordClosure;

    static constexpr const char* enabledKey = "batteryHistoryEnabled";

    // The status texts in English, each shown translated.
    static constexpr const char* notObservingYet = translatable("Not observing yet");
    static constexpr const char* off = translatable("Off");
    static constexpr const char* observing = translatable("Observing power and battery changes");
    static constexpr const char* observingWithoutBattery =
        translatable("Observing power mode \u00B7 no readable internal battery");
    static constexpr const char* unavailable = translatable("Battery observation unavailable");

    // Reads the switch from "batteryHistoryEnabled" (true when absent or not a Boolean).
    // Registers nothing.
    BatteryActivityMonitor(Preferences& preferences, SystemEvents& events, PowerSources& sources,
                           LowPowerMode& lowPowerMode, Clock& clock, Delays& delays,
                           QObject* parent = nullptr);
    // Unsubscribes from the power sources.
    ~BatteryActivityMonitor() override;

    // Begins observing sleep and wake and, while switched on, the power sources and Low Power
    // Mode. Does nothing while started: the first closure stays.
    void start(Record record) override;
    // Ends all observation and drops the closure; the status stays as it was.
    void stop() override;

    // The user's switch "Power and battery changes". Setting a new value stores it and
    // subscribes (when started) or unsubscribes with the status "Off"; setting the value it
    // already has does nothing.
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // The switch under its settings key.
    std::map<std::string, bool> switches() const override { return {{enabledKey, enabled_}}; }
    void setSwitch(const std::string& key, bool enabled) override;

    // One line for the settings pane.
    const std::string& status() const { return status_; }

    // The reading of the first present internal battery, or none; blocks on the files, so it
    // runs off the main thread with a reader taken from the sources beforehand.
    static std::optional<BatteryObservation> readBattery(const PowerSources::Reader& read);
    // The reading of one power-source description, or none.
    static std::optional<BatteryObservation> parse(const PowerSourceDescription& description);

signals:
    void enabledChanged();
    void statusChanged();
    // A reading of the power sources has reached the history, or a Low Power Mode record with its
    // reading has gone to the record closure.
    void readingTaken();

private:
    void setStatus(std::string status);
    void subscribe();
    void unsubscribe();
    void resetHistory();
    void observe();
    void observeLowPowerMode();
    QCoro::Task<> receiveReading(std::uint64_t generation, Date seen);
    QCoro::Task<> attachReading(std::uint64_t serial);
    void sendReadyLowPowerRecords();
    void cancelSettle() { ++settleTicket_; }
    QCoro::Task<> settleAfterDelay(std::uint64_t ticket);
    bool active() const { return started_ && enabled_ && !sleeping_; }

    Preferences& preferences_;
    SystemEvents& events_;
    PowerSources& sources_;
    LowPowerMode& lowPowerMode_;
    Clock& clock_;
    Delays& delays_;
    bool enabled_;
    std::string status_ = translate(notObservingYet);
    QMetaObject::Connection lowPowerToken_;
    LowPowerModeHistory lowPowerHistory_;
    QMetaObject::Connection sourcesToken_;
    std::vector<QMetaObject::Connection> tokens_;
    // Raised to cancel the pending settle wait: a wait whose ticket is no longer current ends
    // without settling.
    std::uint64_t settleTicket_ = 0;
    // Raised by every read and every reset: a read that is no longer current is dropped.
    std::uint64_t readGeneration_ = 0;
    // Low Power Mode records waiting for their reading, oldest first, each with the closure of
    // its time.
    struct PendingRecord {
        std::uint64_t serial;
        SystemActivity record;
        Record sink;
        bool ready = false;
    };
    std::deque<PendingRecord> pendingRecords_;
    std::uint64_t nextSerial_ = 0;
    BatteryHistory history_;
    Record record_;
    bool started_ = false;
    bool sleeping_ = false;
};

} // namespace kestrune

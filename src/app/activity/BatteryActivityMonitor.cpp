/*
 * Feeds power-source readings and Low Power Mode states into two histories and hands the resulting
 * records to a closure. A source notification runs through observe() and receiveReading() to the
 * battery history, and settleAfterDelay() sends what has held. A Low Power Mode change is queued
 * at once, attachReading() adds a battery reading, and sendReadyLowPowerRecords() sends from the
 * front. The coroutines hold a QPointer and check it after each wait, since the monitor may be
 * gone by then. Counters, not cancellation, make outdated reads and waits end without effect.
 */
#include "app/activity/BatteryActivityMonitor.h"

#include "app/platform/BackgroundWork.h"
#include "app/platform/Delays.h"
#include "app/platform/LowPowerMode.h"
#include "app/platform/PowerSources.h"
#include "app/platform/Preferences.h"
#include "app/platform/SystemEvents.h"
#include "core/platform/Clock.h"
#include "core/platform/Translate.h"

#include <QCoroFuture>
#include <QPointer>

#include <algorithm>

namespace kestrune {
namespace {

std::optional<BatteryObservation>
firstBattery(const std::vector<PowerSourceDescription>& descriptions) {
    for (const PowerSourceDescription& description : descriptions) {
        // The first description that parses wins; those after it are not looked at.
        if (auto reading = BatteryActivityMonitor::parse(description)) {
            return reading;
        }
    }
    return std::nullopt;
}

QFuture<std::optional<BatteryObservation>> readInBackground(const PowerSources& sources) {
    // The reader is taken on the calling thread, before the work is handed over, so the background
    // closure holds no reference to the sources.
    return BackgroundWork::run([read = sources.reader()] { return firstBattery(read()); });
}

} // namespace

BatteryActivityMonitor::BatteryActivityMonitor(Preferences& preferences, SystemEvents& events,
                                               PowerSources& sources, LowPowerMode& lowPowerMode,
                                               Clock& clock, Delays& delays, QObject* parent)
    : QObject(parent), preferences_(preferences), events_(events), sources_(sources),
      lowPowerMode_(lowPowerMode), clock_(clock), delays_(delays),
      enabled_(preferences.boolValue(enabledKey).value_or(true)) {}

BatteryActivityMonitor::~BatteryActivityMonitor() {
    // Qt drops the connections of a dying QObject by itself, but the subscription held with the
    // sources has to be given back here.
    unsubscribe();
    for (const QMetaObject::Connection& token : tokens_) {
        disconnect(token);
    }
}

void BatteryActivityMonitor::start(Record record) {
    if (started_) {
        return;
    }
    started_ = true;
    record_ = std::move(record);
    // Direct: the will-sleep handler has run before the sleep is let go.
    tokens_.push_back(connect(&events_, &SystemEvents::willSleep, this, [this] {
        sleeping_ = true;
        // Reads and waits begun before the sleep carry older numbers after this and are dropped
        // when they finish. Low Power Mode records already queued are not touched.
        resetHistory();
    }));
    tokens_.push_back(connect(&events_, &SystemEvents::didWake, this, [this] {
        // Must come before observe(), which returns at once while active() is false.
        sleeping_ = false;
        observe();
    }));
    if (enabled_) {
        subscribe();
    } else {
        setStatus(translate(off));
    }
}

void BatteryActivityMonitor::stop() {
    started_ = false;
    // A stop between will-sleep and did-wake would otherwise leave the monitor asleep for good:
    // the did-wake handler goes with the tokens.
    sleeping_ = false;
    // The queue of pending Low Power Mode records is left as it is: each entry has its own copy of
    // the closure, so a record seen before the stop can still go out.
    unsubscribe();
    record_ = nullptr;
    for (const QMetaObject::Connection& token : tokens_) {
        disconnect(token);
    }
    tokens_.clear();
}

void BatteryActivityMonitor::setEnabled(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    preferences_.setBool(enabledKey, enabled);
    emit enabledChanged();
    if (enabled && started_) {
        subscribe();
    } else {
        unsubscribe();
        setStatus(translate(off));
    }
}

void BatteryActivityMonitor::setSwitch(const std::string& key, bool enabled) {
    if (key == enabledKey) {
        setEnabled(enabled);
    }
}

void BatteryActivityMonitor::setStatus(std::string status) {
    if (status == status_) {
        return;
    }
    status_ = std::move(status);
    emit statusChanged();
}

void BatteryActivityMonitor::subscribe() {
    // Makes a repeated call harmless: no connection is doubled, and both histories start afresh.
    unsubscribe();
    observeLowPowerMode();
    lowPowerToken_ = connect(&lowPowerMode_, &LowPowerMode::changed, this,
                             &BatteryActivityMonitor::observeLowPowerMode);
    if (!sources_.subscribe()) {
        // Low Power Mode is still recorded.
        setStatus(translate(unavailable));
        return;
    }
    // Connected only after a successful subscribe, so a valid token also tells unsubscribe() that
    // there is a subscription to give back.
    sourcesToken_ =
        connect(&sources_, &PowerSources::changed, this, &BatteryActivityMonitor::observe);
    // Takes the starting point now instead of waiting for the first notification.
    observe();
}

void BatteryActivityMonitor::unsubscribe() {
    disconnect(lowPowerToken_);
    if (sourcesToken_) {
        disconnect(sourcesToken_);
        sources_.unsubscribe();
    }
    sourcesToken_ = {};
    resetHistory();
}

void BatteryActivityMonitor::resetHistory() {
    cancelSettle();
    // Without this, a read still under way could deliver a value from before the reset as the new
    // starting point.
    ++readGeneration_;
    history_.reset();
    lowPowerHistory_.reset();
}

void BatteryActivityMonitor::observe() {
    if (!active()) {
        return;
    }
    observeLowPowerMode();
    // Runs on after this handle goes; a newer read or a reset drops its reading.
    QCoro::Task<> reading = receiveReading(++readGeneration_, clock_.now());
}

// The newest request wins, whatever order the reads finish in. With reads 5 and 6 under way
// readGeneration_ is 6, so read 5 is dropped even if it finishes first.
QCoro::Task<> BatteryActivityMonitor::receiveReading(std::uint64_t generation, Date seen) {
    const QPointer<BatteryActivityMonitor> self(this);
    QFuture<std::optional<BatteryObservation>> read = readInBackground(sources_);
    const std::optional<BatteryObservation> reading = co_await read;
    // The pointer test has to stay first, as the other two go through self.
    if (!self || generation != self->readGeneration_ || !self->active()) {
        co_return;
    }
    self->setStatus(translate(reading ? observing : observingWithoutBattery));
    if (self->history_.receive(reading, seen)) {
        // Cancelling comes before the new wait, which must carry the raised ticket. If the ticket
        // goes from 3 to 4, the wait holding 3 ends without settling and the new one holds 4. With
        // no reading, the old wait is cancelled and none replaces it.
        self->cancelSettle();
        if (reading) {
            // Runs on after this handle goes; the ticket tells it whether it is still wanted.
            QCoro::Task<> settle = self->settleAfterDelay(self->settleTicket_);
        }
    }
    emit self->readingTaken();
}

QCoro::Task<> BatteryActivityMonitor::settleAfterDelay(std::uint64_t ticket) {
    const QPointer<BatteryActivityMonitor> self(this);
    QCoro::Task<> wait = delays_.wait(BatteryHistory::delay);
    co_await wait;
    if (!self || self->settleTicket_ != ticket || !self->active()) {
        co_return;
    }
    for (const SystemActivity& record : self->history_.settle(self->clock_.now())) {
        // The closure may stop the monitor, or end it.
        if (!self || !self->record_) {
            co_return;
        }
        // Called through a copy, because a closure that calls stop() sets record_ to null and
        // would otherwise destroy the function while it runs.
        const Record sink = self->record_;
        sink(record);
    }
}

void BatteryActivityMonitor::observeLowPowerMode() {
    if (!active()) {
        return;
    }
    // An unknown state (no daemon yet, or a restarting one) is no change of state.
    const std::optional<bool> enabled = lowPowerMode_.enabled();
    if (!enabled) {
        return;
    }
    std::optional<SystemActivity> record = lowPowerHistory_.receive(*enabled, clock_.now());
    if (!record) {
        return;
    }
    // The record goes, with the reading taken now, to the closure of now, after the records
    // seen before it.
    const std::uint64_t serial = nextSerial_++;
    pendingRecords_.push_back({serial, std::move(*record), record_});
    // Runs on after this handle goes.
    QCoro::Task<> reading = attachReading(serial);
}

QCoro::Task<> BatteryActivityMonitor::attachReading(std::uint64_t serial) {
    const QPointer<BatteryActivityMonitor> self(this);
    QFuture<std::optional<BatteryObservation>> read = readInBackground(sources_);
    std::optional<BatteryObservation> reading = co_await read;
    if (!self) {
        co_return;
    }
    // Looked up again by serial after the wait: the queue may have gained or lost entries
    // meanwhile, so no iterator or reference is kept across it.
    const auto pending =
        std::find_if(self->pendingRecords_.begin(), self->pendingRecords_.end(),
                     [serial](const PendingRecord& waiting) { return waiting.serial == serial; });
    if (pending == self->pendingRecords_.end()) {
        co_return;
    }
    pending->record.powerObservation = std::move(reading);
    pending->ready = true;
    self->sendReadyLowPowerRecords();
}

void BatteryActivityMonitor::sendReadyLowPowerRecords() {
    const QPointer<BatteryActivityMonitor> self(this);
    // Stops at the first record still without its reading, which keeps the order. If the reading
    // for serial 8 arrives before that for 7, nothing is sent; once 7 is ready, both go, 7 first.
    while (!pendingRecords_.empty() && pendingRecords_.front().ready) {
        // Taken off the queue before the call, so the record and its closure stay alive even if
        // the monitor ends, and a nested call cannot send it twice.
        PendingRecord ready = std::move(pendingRecords_.front());
        pendingRecords_.pop_front();
        // The closure may stop the monitor, or end it.
        if (ready.sink) {
            ready.sink(ready.record);
        }
        if (!self) {
            return;
        }
        emit readingTaken();
        if (!self) {
            return;
        }
    }
}

std::optional<BatteryObservation>
BatteryActivityMonitor::readBattery(const PowerSources::Reader& read) {
    return firstBattery(read());
}

std::optional<BatteryObservation>
BatteryActivityMonitor::parse(const PowerSourceDescription& description) {
    return parsePowerSource(description);
}

} // namespace kestrune

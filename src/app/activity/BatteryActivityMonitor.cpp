#include "app/activity/BatteryActivityMonitor.h"

#include "app/platform/Delays.h"
#include "app/platform/LowPowerMode.h"
#include "app/platform/PowerSources.h"
#include "app/platform/Preferences.h"
#include "app/platform/SystemEvents.h"
#include "core/platform/Clock.h"

#include <QPointer>

namespace kestrune {

BatteryActivityMonitor::BatteryActivityMonitor(Preferences& preferences, SystemEvents& events,
                                               PowerSources& sources, LowPowerMode& lowPowerMode,
                                               Clock& clock, Delays& delays, QObject* parent)
    : QObject(parent), preferences_(preferences), events_(events), sources_(sources),
      lowPowerMode_(lowPowerMode), clock_(clock), delays_(delays),
      enabled_(preferences.boolValue(enabledKey).value_or(true)) {}

BatteryActivityMonitor::~BatteryActivityMonitor() {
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
        resetHistory();
    }));
    tokens_.push_back(connect(&events_, &SystemEvents::didWake, this, [this] {
        sleeping_ = false;
        observe();
    }));
    if (enabled_) {
        subscribe();
    } else {
        setStatus(off);
    }
}

void BatteryActivityMonitor::stop() {
    started_ = false;
    // A stop between will-sleep and did-wake would otherwise leave the monitor asleep for good:
    // the did-wake handler goes with the tokens.
    sleeping_ = false;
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
        setStatus(off);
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
    unsubscribe();
    observeLowPowerMode();
    lowPowerToken_ = connect(&lowPowerMode_, &LowPowerMode::changed, this,
                             &BatteryActivityMonitor::observeLowPowerMode);
    if (!sources_.subscribe()) {
        // Low Power Mode is still recorded.
        setStatus(unavailable);
        return;
    }
    sourcesToken_ =
        connect(&sources_, &PowerSources::changed, this, &BatteryActivityMonitor::observe);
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
    history_.reset();
    lowPowerHistory_.reset();
}

void BatteryActivityMonitor::observe() {
    if (!active()) {
        return;
    }
    observeLowPowerMode();
    const std::optional<BatteryObservation> reading = readBattery();
    setStatus(reading ? observing : observingWithoutBattery);
    if (!history_.receive(reading, clock_.now())) {
        return;
    }
    cancelSettle();
    if (reading) {
        // Runs on after this handle goes; the ticket tells it whether it is still wanted.
        QCoro::Task<> settle = settleAfterDelay(settleTicket_);
    }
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
        const Record sink = self->record_;
        sink(record);
    }
}

void BatteryActivityMonitor::observeLowPowerMode() {
    if (!active()) {
        return;
    }
    std::optional<SystemActivity> record =
        lowPowerHistory_.receive(lowPowerMode_.enabled(), clock_.now());
    if (!record) {
        return;
    }
    record->powerObservation = readBattery();
    if (record_) {
        const Record sink = record_;
        sink(*record);
    }
}

std::optional<BatteryObservation> BatteryActivityMonitor::readBattery() const {
    return readBattery(sources_);
}

std::optional<BatteryObservation> BatteryActivityMonitor::readBattery(const PowerSources& sources) {
    for (const PowerSourceDescription& description : sources.descriptions()) {
        if (auto reading = parse(description)) {
            return reading;
        }
    }
    return std::nullopt;
}

std::optional<BatteryObservation>
BatteryActivityMonitor::parse(const PowerSourceDescription& description) {
    return parsePowerSource(description);
}

} // namespace kestrune

#include "app/activity/EnvironmentActivityMonitor.h"

#include "app/platform/Delays.h"
#include "app/platform/Displays.h"
#include "app/platform/Preferences.h"
#include "app/platform/SystemEvents.h"
#include "app/platform/Thermal.h"
#include "app/platform/Volumes.h"
#include "core/activity/ScreenReading.h"
#include "core/platform/Clock.h"

#include <QCoroFuture>
#include <QPointer>

namespace kestrune {

EnvironmentActivityMonitor::EnvironmentActivityMonitor(Preferences& preferences,
                                                       SystemEvents& events, Volumes& volumes,
                                                       Displays& displays, Thermal& thermal,
                                                       Clock& clock, Delays& delays,
                                                       QObject* parent)
    : QObject(parent), preferences_(preferences), events_(events), volumes_(volumes),
      displays_(displays), thermal_(thermal), clock_(clock), delays_(delays),
      enabled_(preferences.boolValue(enabledKey).value_or(true)), volumeReader_(volumes) {}

EnvironmentActivityMonitor::~EnvironmentActivityMonitor() {
    stop();
}

void EnvironmentActivityMonitor::start(Record record) {
    if (record_) {
        return;
    }
    record_ = std::move(record);
    // The state is read once before anything is observed; the inventory reads it again.
    (void)thermal_.state();
    observe();
    const auto request = [this] { schedule(); };
    tokens_.push_back(connect(&volumes_, &Volumes::mountsChanged, this, request));
    // Direct: the baseline is dropped before the sleep is let go.
    tokens_.push_back(connect(&events_, &SystemEvents::willSleep, this, [this] { sleep(); }));
    tokens_.push_back(connect(&events_, &SystemEvents::didWake, this, [this] {
        sleeping_ = false;
        // The last thermal reading is from before the sleep; the inventory waits for a new one.
        thermal_.readAgain();
        schedule();
    }));
    tokens_.push_back(connect(&displays_, &Displays::changed, this, request));
    tokens_.push_back(connect(&thermal_, &Thermal::changed, this, request));
}

void EnvironmentActivityMonitor::stop() {
    cancelTasks();
    ++generation_;
    for (const QMetaObject::Connection& token : tokens_) {
        disconnect(token);
    }
    tokens_.clear();
    history_.reset();
    record_ = nullptr;
    // A stop between will-sleep and did-wake would otherwise leave the monitor asleep for good:
    // the did-wake handler goes with the tokens.
    sleeping_ = false;
}

void EnvironmentActivityMonitor::setEnabled(bool enabled) {
    const bool changed = enabled != enabled_;
    enabled_ = enabled;
    preferences_.setBool(enabledKey, enabled);
    if (changed) {
        emit enabledChanged();
    }
    history_.reset();
    schedule();
}

void EnvironmentActivityMonitor::setSwitch(const std::string& key, bool enabled) {
    if (key == enabledKey) {
        setEnabled(enabled);
    }
}

void EnvironmentActivityMonitor::cancelTasks() {
    ++waitTicket_;
    observation_.request_stop();
}

void EnvironmentActivityMonitor::sleep() {
    sleeping_ = true;
    cancelTasks();
    ++generation_;
    history_.reset();
}

void EnvironmentActivityMonitor::schedule() {
    cancelTasks();
    ++generation_;
    if (enabled_ && !sleeping_ && record_) {
        // Runs on after this handle goes; the ticket tells it whether it is still wanted.
        QCoro::Task<> wait = observeAfterDelay(waitTicket_);
    }
}

QCoro::Task<> EnvironmentActivityMonitor::observeAfterDelay(std::uint64_t ticket) {
    const QPointer<EnvironmentActivityMonitor> self(this);
    QCoro::Task<> wait = delays_.wait(settleDelay);
    co_await wait;
    if (self && self->waitTicket_ == ticket) {
        self->observe();
    }
}

void EnvironmentActivityMonitor::observe() {
    if (!enabled_ || sleeping_) {
        return;
    }
    EnvironmentHistory::Inventory displays = displayInventory(displays_.screens());
    const std::optional<std::string> thermal = thermal_.state();
    if (!thermal) {
        history_.reset();
        return;
    }
    const std::uint64_t generation = ++generation_;
    const Date at = clock_.now();
    observation_.request_stop();
    observation_ = std::stop_source();
    // Runs on after this handle goes; the generation tells it whether its result is still wanted.
    QCoro::Task<> inventory =
        finishInventory(generation, std::move(displays), *thermal, at, observation_.get_token());
}

QCoro::Task<> EnvironmentActivityMonitor::finishInventory(std::uint64_t generation,
                                                          EnvironmentHistory::Inventory displays,
                                                          std::string thermal, Date at,
                                                          std::stop_token stop) {
    const QPointer<EnvironmentActivityMonitor> self(this);
    QFuture<std::optional<EnvironmentHistory::Inventory>> reading = volumeReader_.read(stop);
    const std::optional<EnvironmentHistory::Inventory> volumes = co_await reading;
    if (!self || stop.stop_requested() || self->generation_ != generation || !self->enabled_ ||
        self->sleeping_ || !self->record_) {
        co_return;
    }
    if (!volumes) {
        self->history_.reset();
        co_return;
    }
    for (const SystemActivity& record : self->history_.receive(*volumes, displays, thermal, at)) {
        // The closure may stop the monitor, or end it.
        if (!self || !self->record_) {
            co_return;
        }
        const Record sink = self->record_;
        sink(record);
    }
}

} // namespace kestrune

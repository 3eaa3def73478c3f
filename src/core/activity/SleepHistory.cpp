#include "core/activity/SleepHistory.h"

namespace kestrune {

SystemActivity SleepHistory::receive(SystemActivity::Kind kind, Date time,
                                     std::optional<BatteryObservation> battery) {
    auto record = SystemActivity::make(Uuid::random(), time, kind);
    record.powerObservation = battery;
    if (kind == SystemActivity::Kind::sleepRequested) {
        if (!start_) {
            start_ = Start{time, std::move(battery)};
        }
    } else if (kind == SystemActivity::Kind::woke && start_) {
        // A wake dated before the start (the clock was set back) gets no interval.
        record.observedSession =
            ObservedSession::make(start_->time, time, start_->battery, std::move(battery));
        start_.reset();
    }
    return record;
}

} // namespace kestrune

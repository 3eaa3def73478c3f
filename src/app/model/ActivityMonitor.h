#pragma once

#include "core/activity/SystemActivity.h"

#include <functional>
#include <map>
#include <string>

namespace kestrune {

// Takes one settled activity record; called on the main thread.
using RecordClosure = std::function<void(const SystemActivity& record)>;

// What the model needs of a live-activity monitor (battery, environment, connection). Bound to
// the main thread.
class ActivityMonitor {
public:
    ActivityMonitor() = default;
    virtual ~ActivityMonitor() = default;
    ActivityMonitor(const ActivityMonitor&) = delete;
    ActivityMonitor& operator=(const ActivityMonitor&) = delete;

    // Begins observing. The monitor keeps the first closure it is given and calls it once per
    // record, in order, until stop().
    virtual void start(RecordClosure record) = 0;
    // Ends observing and drops the closure.
    virtual void stop() = 0;
    // The monitor's switches by settings key; the monitor stores a change itself.
    virtual std::map<std::string, bool> switches() const = 0;
    virtual void setSwitch(const std::string& key, bool enabled) = 0;
};

} // namespace kestrune

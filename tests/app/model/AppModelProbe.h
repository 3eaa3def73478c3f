#pragma once

#include "app/model/AppModel.h"
#include "support/WaitUntil.h"

namespace kestrune {

// Sets the flags and starts the recorders that only the model's own operations reach, so that a
// test can put a model in a state without running the operation that leads there.
class AppModelProbe {
public:
    static void setIsCheckingRecommendedAccess(AppModel& model, bool checking) {
        model.setIsCheckingRecommendedAccess(checking);
    }
    static void setCaptureLimit(AppModel& model, std::chrono::milliseconds limit) {
        model.captureLimit_ = limit;
    }
    // Returns once the recorder's file has been read and the monitors started (or refused).
    static void startActivityMonitors(AppModel& model) {
        model.startActivityMonitors();
        (void)waitUntil([&] { return !model.openingActivity_; });
    }
};

} // namespace kestrune

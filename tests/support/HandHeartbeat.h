#pragma once

#include "app/model/CaptureScheduler.h"

#include <functional>
#include <vector>

namespace kestrune {

// A scheduler heartbeat the test beats by hand.
struct HandHeartbeat {
    CaptureScheduler::Heartbeat function() {
        return [this](std::function<void()> beat) -> CaptureScheduler::CancelHeartbeat {
            beats.push_back(std::move(beat));
            return [this] { ++cancelled; };
        };
    }
    // Beats the latest heartbeat started, even a cancelled one.
    void beat() const { beats.back()(); }

    std::vector<std::function<void()>> beats;
    int cancelled = 0;
};

} // namespace kestrune

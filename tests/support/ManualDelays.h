#pragma once

#include "app/platform/Delays.h"
#include "core/platform/Clock.h"

#include <coroutine>
#include <vector>

namespace kestrune {

// Delays on a ManualClock: a wait resumes only when a test advances the clock past its end, in
// the order the waits end, inside advance().
class ManualDelays final : public Delays {
public:
    explicit ManualDelays(ManualClock& clock) : clock_(clock) {}

    QCoro::Task<> wait(double seconds) override {
        Suspend suspend{this, clock_.continuousNow() + (seconds > 0 ? seconds : 0)};
        co_await suspend;
    }

    // Moves both clocks and resumes every wait that has ended.
    void advance(double seconds) {
        clock_.advance(seconds);
        for (;;) {
            auto due = pending_.end();
            for (auto it = pending_.begin(); it != pending_.end(); ++it) {
                if (it->end <= clock_.continuousNow() &&
                    (due == pending_.end() || it->end < due->end)) {
                    due = it;
                }
            }
            if (due == pending_.end()) {
                return;
            }
            const std::coroutine_handle<> handle = due->handle;
            pending_.erase(due);
            handle.resume();
        }
    }

    std::size_t pendingWaits() const { return pending_.size(); }

private:
    struct Pending {
        double end;
        std::coroutine_handle<> handle;
    };
    struct Suspend {
        ManualDelays* delays;
        double end;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) {
            delays->pending_.push_back({end, handle});
        }
        void await_resume() const noexcept {}
    };

    ManualClock& clock_;
    std::vector<Pending> pending_;
};

} // namespace kestrune

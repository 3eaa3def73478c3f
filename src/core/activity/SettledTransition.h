#pragma once

#include "core/platform/Date.h"

#include <optional>
#include <utility>

namespace kestrune {

// Ignores short flapping: a value counts once it has been seen without interruption for `delay`
// seconds. The first value that settles is only a starting point and is never reported.
//
// A plain value with no locking; its owner uses it from one thread.
template <typename Value> class SettledTransition {
public:
    struct Transition {
        Value before;
        Value after;
        // When `after` was first seen: settled records are dated then, not when they settled.
        Date firstObserved;

        friend bool operator==(const Transition&, const Transition&) = default;
    };

    explicit SettledTransition(double delay, std::optional<Value> baseline = std::nullopt)
        : baseline_(std::move(baseline)), delay_(delay) {}

    double delay() const { return delay_; }

    // Forgets the baseline and any candidate, so that the next value is a new starting point.
    void reset() {
        baseline_.reset();
        candidate_.reset();
    }

    // Takes in one reading; reports nothing. A return to the baseline cancels a pending change,
    // a repeated candidate keeps the time it was first seen, any other value starts the wait anew.
    void receive(Value value, Date time) {
        if (baseline_ && *baseline_ == value) {
            candidate_.reset();
            return;
        }
        if (candidate_ && candidate_->value == value) {
            return;
        }
        candidate_ = Candidate{std::move(value), time};
    }

    // Promotes a candidate that has held for at least the delay. Reports the change only when
    // there was a baseline to move from. An elapsed time that is negative (the clock was set
    // back) or not a number never settles.
    std::optional<Transition> settle(Date now) {
        if (!candidate_) {
            return std::nullopt;
        }
        const double elapsed = now.secondsSince(candidate_->firstSeen);
        if (!(elapsed >= 0 && elapsed >= delay_)) {
            return std::nullopt;
        }
        std::optional<Value> before = std::move(baseline_);
        Candidate settled = std::move(*candidate_);
        candidate_.reset();
        baseline_ = settled.value;
        if (!before) {
            return std::nullopt;
        }
        return Transition{std::move(*before), std::move(settled.value), settled.firstSeen};
    }

private:
    struct Candidate {
        Value value;
        Date firstSeen;
    };

    std::optional<Value> baseline_;
    std::optional<Candidate> candidate_;
    double delay_;
};

} // namespace kestrune

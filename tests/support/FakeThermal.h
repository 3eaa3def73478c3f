#pragma once

#include "app/platform/Thermal.h"

namespace kestrune {

// A thermal state that a test sets (none: a state the monitor does not know) and announces.
class FakeThermal final : public Thermal {
public:
    std::optional<std::string> state() const override {
        ++reads_;
        return state_;
    }

    // Forgets the state, as the real source does until its new reading arrives (set() brings it).
    void readAgain() override {
        ++readsAgain_;
        state_.reset();
    }

    void set(std::optional<std::string> state) {
        state_ = std::move(state);
        emit changed();
    }
    int reads() const { return reads_; }
    int readsAgain() const { return readsAgain_; }
    int observers() const { return receivers(SIGNAL(changed())); }

private:
    std::optional<std::string> state_ = "nominal";
    mutable int reads_ = 0;
    int readsAgain_ = 0;
};

} // namespace kestrune

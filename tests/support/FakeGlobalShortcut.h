#pragma once

#include "app/platform/GlobalShortcut.h"

namespace kestrune::testing {

// A shortcut the test presses by hand; start() succeeds unless told to fail.
class FakeGlobalShortcut final : public GlobalShortcut {
public:
    void start() override {
        ++starts;
        setAvailable(!refuse);
    }
    void stop() override {
        ++stops;
        setAvailable(false);
    }
    bool available() const override { return available_; }

    void press() { emit activated(); }
    void setAvailable(bool available) {
        if (available_ != available) {
            available_ = available;
            emit availableChanged();
        }
    }

    bool refuse = false;
    int starts = 0;
    int stops = 0;

private:
    bool available_ = false;
};

} // namespace kestrune::testing

#pragma once

#include "app/platform/GnomeShellExtensions.h"

namespace kestrune {

// A shell whose reading the test sets; enable() is counted and, when `enableTurnsOn`, turns the
// extension on as the shell would.
class ScriptedGnomeShellExtensions final : public GnomeShellExtensions {
public:
    GnomeShellReading reading() const override { return reading_; }

    void enable() override {
        ++enables;
        if (enableTurnsOn) {
            GnomeShellReading on = reading_;
            on.state = 1;
            set(on);
        }
    }

    void set(const GnomeShellReading& reading) {
        reading_ = reading;
        emit changed();
    }

    int enables = 0;
    bool enableTurnsOn = true;

private:
    GnomeShellReading reading_;
};

} // namespace kestrune

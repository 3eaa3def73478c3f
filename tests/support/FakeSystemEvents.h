#pragma once

#include "app/platform/SystemEvents.h"

namespace kestrune {

// SystemEvents that a test announces itself. Each post runs the connected slots at once, as the
// desktop's announcements do on the main thread.
class FakeSystemEvents final : public SystemEvents {
public:
    void postWillSleep() { emit willSleep(); }
    void postDidWake() { emit didWake(); }
    void postSessionBecameActive() { emit sessionBecameActive(); }
    void postSessionResignedActive() { emit sessionResignedActive(); }
    void postScreenLocked() { emit screenLocked(); }
    void postScreenUnlocked() { emit screenUnlocked(); }
    void postApplicationBecameActive() { emit applicationBecameActive(); }

    // How many slots are connected to each announcement, to check that observers were removed or
    // not added twice.
    int willSleepObservers() const { return receivers(SIGNAL(willSleep())); }
    int didWakeObservers() const { return receivers(SIGNAL(didWake())); }
    int sessionObservers() const { return receivers(SIGNAL(sessionBecameActive())); }
    int applicationObservers() const { return receivers(SIGNAL(applicationBecameActive())); }
};

} // namespace kestrune

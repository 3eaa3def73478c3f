#pragma once

#include "AppModelTesting.h"
#include "app/model/AppDataLocation.h"
#include "app/model/AppDelegate.h"
#include "core/journal/JournalStore.h"

#include "support/FakeSystemEvents.h"
#include "support/FakeUpdater.h"
#include "support/FixtureTree.h"
#include "support/ManualDelays.h"

#include <memory>
#include <string>

namespace kestrune::testing {

// The delegate's parts on fakes: memory preferences, fake services and system events, a manual
// clock at testNow, no timer, the journal in a fixture folder, a beta build whose updaters are
// fakes, and quits counted instead of ending the event loop.
struct DelegateFakes {
    AppDelegateParts parts() {
        AppDelegateParts made;
        made.preferences = &preferences;
        made.services = &services;
        made.events = &events;
        made.model.dataHome = testDataHome;
        made.model.clock = &clock;
        made.model.store = std::make_shared<JournalStore>(tree.path("data/journal.json"));
        made.heartbeat = [](std::function<void()>) { return [] {}; };
        made.updater = updaters.factory();
        made.build = {std::string(AppDataLocation::betaIdentifier),
                      PreferenceValue{std::string("key")}};
        made.delays = &delays;
        made.quit = [this] { ++quits; };
        return made;
    }

    FixtureTree tree;
    MemoryPreferences preferences;
    FakeModelServices services;
    FakeSystemEvents events;
    ManualClock clock{testNow};
    ManualDelays delays{clock};
    FakeUpdaters updaters;
    int quits = 0;
};

} // namespace kestrune::testing

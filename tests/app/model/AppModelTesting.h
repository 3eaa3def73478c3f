#pragma once

#include "app/model/AppModel.h"
#include "core/activity/ActivityEventBuilder.h"
#include "core/journal/Baseline.h"
#include "core/journal/Event.h"
#include "core/journal/Journal.h"
#include "core/platform/Clock.h"
#include "support/BackgroundWorkEnd.h"
#include "support/FakeModelServices.h"
#include "support/MemoryPreferences.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kestrune::testing {

// Noon on a fixed day, so that windows and days never depend on the machine's clock.
inline constexpr Date testNow = Date(800000000);
// A data home no test can write to, root included (/proc takes no new entries), and which reads as
// missing: the model's own files (the storage history) are never written by these tests.
inline const std::string testDataHome = "/proc/kestrune-model-tests/share";

inline Event event(std::string id, Date timestamp,
                   EventCategory category = EventCategory::applications) {
    Event made;
    made.id = std::move(id);
    made.timestamp = timestamp;
    made.intervalStart = timestamp;
    made.title = made.id;
    made.category = category;
    return made;
}

inline MemoryRecord memoryRecord(std::string id, MemoryRecord::Kind kind, Date timestamp,
                                 std::optional<std::string> path = std::nullopt,
                                 std::string title = "item") {
    MemoryRecord record;
    record.id = std::move(id);
    record.kind = kind;
    record.timestamp = timestamp;
    record.observedAt = timestamp;
    record.title = std::move(title);
    record.path = std::move(path);
    return record;
}

inline SystemActivity activity(SystemActivity::Kind kind, Date timestamp) {
    return SystemActivity::make(Uuid::random(), timestamp, kind);
}

inline Snapshot snapshot(Date timestamp) {
    Snapshot made;
    made.id = Uuid::random();
    made.timestamp = timestamp;
    return made;
}

// A model on fakes: memory preferences, a manual clock at testNow and comparisons the test
// finishes. Members are declared so that the model goes first.
class ModelTest : public ::testing::Test {
protected:
    ~ModelTest() override {
        model.reset();
        waitForBackgroundWork();
    }

    AppModel& make(AppModelArguments arguments = {}) {
        arguments.dataHome = testDataHome;
        arguments.clock = &clock;
        arguments.comparisons = comparisons.runner();
        model = std::make_unique<AppModel>(preferences, services, std::move(arguments));
        return *model;
    }

    // The ids of the events, in order.
    static std::vector<std::string> ids(const std::vector<Event>& events) {
        std::vector<std::string> result;
        for (const Event& shown : events) {
            result.push_back(shown.id);
        }
        return result;
    }
    static std::vector<std::string> ids(const std::vector<const Event*>& events) {
        std::vector<std::string> result;
        for (const Event* shown : events) {
            result.push_back(shown->id);
        }
        return result;
    }

    MemoryPreferences preferences;
    FakeModelServices services;
    ManualClock clock{testNow};
    ControllableComparisons comparisons;
    std::unique_ptr<AppModel> model;
};

} // namespace kestrune::testing

#pragma once

#include "app/activity/ConnectionActivityMonitor.h"
#include "core/activity/SystemActivity.h"
#include "support/MemoryPreferences.h"
#include "support/ScriptedConnectionServices.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kestrune {

// A connection monitor on scripted services, with the records it passes on.
class ConnectionMonitorTest : public ::testing::Test, protected ScriptedConnectionServices {
protected:
    using Type = NetworkPath::InterfaceType;

    ConnectionMonitorTest() { make(); }
    // Waits left pending would hold their coroutines forever.
    ~ConnectionMonitorTest() override {
        monitor.reset();
        delays.advance(3600);
    }

    void make(PreferenceValues values = {}) {
        monitor.reset();
        preferences = std::make_unique<MemoryPreferences>(std::move(values));
        monitor = std::make_unique<ConnectionActivityMonitor>(*preferences, services());
    }

    void start() {
        monitor->start([this](const SystemActivity& record) { records.push_back(record); });
        deliver();
    }

    // Lets the tasks handed to the main thread run.
    static void deliver() {
        for (int round = 0; round < 4; ++round) {
            QCoreApplication::sendPostedEvents();
        }
    }

    // Plays a path and lets the monitor take it.
    void see(const NetworkPath& path) {
        EXPECT_TRUE(paths.deliver(path));
        deliver();
    }

    static NetworkPath online(std::set<Type> types, bool expensive = false) {
        return {NetworkPath::Status::satisfied, std::move(types), expensive, false};
    }
    static NetworkPath offline() { return {NetworkPath::Status::unsatisfied, {}, false, false}; }

    std::vector<SystemActivity> recordsOf(SystemActivity::Kind kind) const {
        std::vector<SystemActivity> found;
        for (const SystemActivity& record : records) {
            if (record.kind == kind) {
                found.push_back(record);
            }
        }
        return found;
    }

    std::unique_ptr<MemoryPreferences> preferences;
    std::unique_ptr<ConnectionActivityMonitor> monitor;
    std::vector<SystemActivity> records;
};

} // namespace kestrune

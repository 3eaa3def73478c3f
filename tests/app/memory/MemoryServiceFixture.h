/*
 * Builds a memory history service on a fixture folder, with fakes in place of the desktop, and
 * gives tests the means to start it, wait for it and count what it saved. make() hands the service
 * raw pointers to the fixture's own members, so a test has to drop the service before the fixture
 * ends. started() adds the load, the start and the first save, while saves() and clipCount() read
 * the results from the file fake and the service's records.
 */
#pragma once

#include "app/memory/MemoryHistoryService.h"
#include "core/memory/ClipboardOffer.h"
#include "core/platform/Clock.h"
#include "support/FakeApplicationLaunches.h"
#include "support/FakeClipboard.h"
#include "support/FakeSystemEvents.h"
#include "support/FaultyFiles.h"
#include "support/FixtureTree.h"
#include "support/MemoryPreferences.h"
#include "support/ScriptedFilePanels.h"
#include "support/ScriptedRecentFiles.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace kestrune::testing {

inline constexpr Date memoryNow(800'000'000);

// A memory service on a fixture folder, with fake desktop facilities and counted file calls.
class MemoryServiceTest : public ::testing::Test {
protected:
    MemoryServiceTest() : clock(memoryNow) {}

    std::string url() const { return tree.path("data/memory-history.json"); }

    std::unique_ptr<MemoryHistoryService> make(bool observeLive = true) {
        MemoryHistoryService::Facilities facilities;
        facilities.events = &events;
        facilities.clipboard = &clipboard;
        facilities.launches = &launches;
        facilities.ownID = "io.kestrune.Kestrune";
        facilities.files = &files;
        facilities.recentFiles = &recentFiles;
        // Shared rather than lent: the fixture keeps its own share, so a test can still script the
        // panels once the service has them.
        facilities.panels = panels;
        return std::make_unique<MemoryHistoryService>(url(), preferences, observeLive,
                                                      std::move(facilities), clock);
    }

    // Loads, starts and lets the first save end.
    std::unique_ptr<MemoryHistoryService> started() {
        // Set before the service is made, so that neither its constructor nor load() can find the
        // clipboard setting off.
        preferences.setBool(MemoryHistoryService::clipboardKey, true);
        auto service = make();
        QCoro::waitFor(service->load());
        service->start();
        settle(*service);
        return service;
    }

    // Waits for every queued save and for the service to take in its outcome.
    static void settle(MemoryHistoryService& service) {
        // The writes end first and the event loop turns second; the other way round, an outcome
        // posted by the last write would stay undelivered.
        QCoro::waitFor(service.finishWrites());
        QCoreApplication::processEvents();
    }

    // Archive writes so far: each save writes the JSON once, through a file of its own.
    int saves() const {
        // Opens of the archive itself don't match: "data/.memory-history.json.tmp-1" counts,
        // "data/memory-history.json" doesn't.
        const auto opened = files.openedPaths();
        return static_cast<int>(std::count_if(opened.begin(), opened.end(), [](const auto& p) {
            return p.find("/.memory-history.json.tmp-") != std::string::npos;
        }));
    }

    static std::size_t clipCount(const MemoryHistoryService& service) {
        const auto& records = service.records();
        return static_cast<std::size_t>(std::count_if(records.begin(), records.end(), [](auto& r) {
            return r.kind == MemoryRecord::Kind::clipboard;
        }));
    }

    FixtureTree tree;
    MemoryPreferences preferences;
    ManualClock clock;
    FakeSystemEvents events;
    FakeClipboard clipboard;
    FakeApplicationLaunches launches;
    FaultyFiles files;
    ScriptedRecentFiles recentFiles;
    std::shared_ptr<ScriptedFilePanels> panels = std::make_shared<ScriptedFilePanels>();
};

inline LaunchedApplication editor() {
    return {std::string("org.gnome.TextEditor"), std::string("Text Editor"),
            std::string("/usr/share/applications/org.gnome.TextEditor.desktop"), true};
}

} // namespace kestrune::testing

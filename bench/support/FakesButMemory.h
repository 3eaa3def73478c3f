/*
 * Passes the requests it overrides on to one FakeModelServices object that it owns. None of the
 * overrides concerns the memory history, so a benchmark that needs it gets it elsewhere. The class
 * adds no state of its own beyond the fakes.
 */
#pragma once

#include "support/FakeModelServices.h"

namespace kestrune::bench {

// The fake model services but for the memory history, which a benchmark makes itself: the real
// service on the benchmark's own files.
class FakesButMemory : public ModelServices {
public:
    std::unique_ptr<ActivityMonitor> connectionMonitor(Preferences& preferences) override {
        return fakes_.connectionMonitor(preferences);
    }
    std::unique_ptr<ActivityMonitor> environmentMonitor(Preferences& preferences) override {
        return fakes_.environmentMonitor(preferences);
    }
    std::unique_ptr<ActivityMonitor> batteryMonitor(Preferences& preferences) override {
        return fakes_.batteryMonitor(preferences);
    }
    std::shared_ptr<StorageScanner> storageScanner(std::string url,
                                                   std::int64_t entriesPerSlice) override {
        // The by-value arguments are not used again here, so they are moved on instead of copied.
        return fakes_.storageScanner(std::move(url), entriesPerSlice);
    }
    CaptureFunction defaultCapture(std::shared_ptr<StorageScanner> scanner,
                                   CaptureProgressReport progress) override {
        return fakes_.defaultCapture(std::move(scanner), std::move(progress));
    }
    RecentHistoryReader recentHistory() override { return fakes_.recentHistory(); }
    InstallationPreviewReader installationPreview() override {
        return fakes_.installationPreview();
    }

private:
    // Held by value: one set of fakes answers all the calls and ends with this object.
    FakeModelServices fakes_;
};

} // namespace kestrune::bench

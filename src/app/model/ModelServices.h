#pragma once

#include "app/model/ActivityMonitor.h"
#include "app/model/MemoryHistory.h"
#include "core/capture/ObservationOptions.h"
#include "core/history/InstallationHistory.h"
#include "core/history/InstallationRecord.h"
#include "core/journal/Snapshot.h"

#include <QCoroTask>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrune {

class Preferences;

// Captures one snapshot of the given roots; failures are thrown to the capture run.
using CaptureFunction = std::function<QCoro::Task<Snapshot>(ObservationOptions options)>;
// Reads the recent installation history for the initial import: the records with what the reading
// left out and skipped; failures are thrown to the caller.
using RecentHistoryReader = std::function<QCoro::Task<InstallationPreview>()>;
// Reads the installation history of the last seven days for the import sheet's preview; failures
// are thrown to the caller.
using InstallationPreviewReader = std::function<QCoro::Task<InstallationPreview>()>;
// Takes one stage text of a running capture; may be called from any thread.
using CaptureProgressReport = std::function<void(std::string stage)>;

// The storage-measurement service that the default capture measures sizes with. Its cache file is
// not read at creation.
class StorageScanner {
public:
    StorageScanner() = default;
    virtual ~StorageScanner() = default;
    StorageScanner(const StorageScanner&) = delete;
    StorageScanner& operator=(const StorageScanner&) = delete;

    // How many walks of roots that captures left running (folders that did not answer) are in
    // flight, and a wait until there are none: for tests and benchmarks, which end what they held.
    virtual std::size_t walksInFlight() const { return 0; }
    virtual void waitForWalks() const {}
};

// Builds the services the application model owns, with the arguments the model decides: the
// model calls each once, during its construction, on the main thread. Tests pass a factory that
// records the arguments and hands out fakes.
class ModelServices {
public:
    ModelServices() = default;
    virtual ~ModelServices() = default;
    ModelServices(const ModelServices&) = delete;
    ModelServices& operator=(const ModelServices&) = delete;

    virtual std::unique_ptr<ActivityMonitor> connectionMonitor(Preferences& preferences) = 0;
    virtual std::unique_ptr<ActivityMonitor> environmentMonitor(Preferences& preferences) = 0;
    virtual std::unique_ptr<ActivityMonitor> batteryMonitor(Preferences& preferences) = 0;
    // `url`: the archive file. `observeLive` false: the service never starts collectors.
    virtual std::unique_ptr<MemoryHistory> memoryHistory(std::string url, Preferences& preferences,
                                                         bool observeLive) = 0;
    // `url`: the measurement cache file; slices below 1 entry count as 1.
    virtual std::shared_ptr<StorageScanner> storageScanner(std::string url,
                                                           std::int64_t entriesPerSlice) = 0;
    // The capture used when the model is given none: it runs off the main thread, measures with
    // `scanner` and reports its stages through `progress`.
    virtual CaptureFunction defaultCapture(std::shared_ptr<StorageScanner> scanner,
                                           CaptureProgressReport progress) = 0;
    // The reader used when the model is given none.
    virtual RecentHistoryReader recentHistory() = 0;
    // The reader of the import sheet's preview.
    virtual InstallationPreviewReader installationPreview() = 0;
};

} // namespace kestrune

#pragma once

#include "app/model/ModelServices.h"
#include "core/platform/Clock.h"
#include "core/platform/FileTree.h"

#include <QDBusConnection>

#include <optional>

namespace kestrune {

class SystemEvents;

// The services of the running application. The battery and environment monitors observe the
// Linux readings (sysfs, UPower, power-profiles-daemon, the mount table, Qt's screens, thermal
// zones), the connection monitor NetworkManager and BlueZ on `systemBus`, all with the given
// system events; without events they observe nothing. The memory history is the
// MemoryHistoryService, suspended by the same events and reading the X11 clipboard. The default
// capture is the progressive one, on the captures' own pool, measuring with the component storage
// scanner, each storage root on a walk of its own. The recent installation history is read from
// Debian's package logs, off the main thread.
class StandardModelServices final : public ModelServices {
public:
    // `events` must outlive every monitor made here.
    // `systemBus`: the machine's system bus when not given.
    // `folderTree`: what the captures and the storage scanner walk folders through; it must
    // outlive every capture and every walk, abandoned ones included.
    // `waits`: the clock a capture waits for a root's walk on.
    explicit StandardModelServices(SystemEvents* events = nullptr,
                                   std::optional<QDBusConnection> systemBus = std::nullopt,
                                   FileTreeSystem& folderTree = FileTreeSystem::real(),
                                   Clock& waits = systemClock());

    std::unique_ptr<ActivityMonitor> connectionMonitor(Preferences& preferences) override;
    std::unique_ptr<ActivityMonitor> environmentMonitor(Preferences& preferences) override;
    std::unique_ptr<ActivityMonitor> batteryMonitor(Preferences& preferences) override;
    std::unique_ptr<MemoryHistory> memoryHistory(std::string url, Preferences& preferences,
                                                 bool observeLive) override;
    std::shared_ptr<StorageScanner> storageScanner(std::string url,
                                                   std::int64_t entriesPerSlice) override;
    CaptureFunction defaultCapture(std::shared_ptr<StorageScanner> scanner,
                                   CaptureProgressReport progress) override;
    RecentHistoryReader recentHistory() override;
    InstallationPreviewReader installationPreview() override;

private:
    SystemEvents* events_;
    std::optional<QDBusConnection> systemBus_;
    FileTreeSystem& folderTree_;
    Clock& waits_;
};

} // namespace kestrune

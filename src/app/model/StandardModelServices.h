#pragma once

#include "app/model/ModelServices.h"

#include <QDBusConnection>

namespace kestrune {

class SystemEvents;

// The services of the running application. The connection monitor observes NetworkManager and
// BlueZ on `systemBus` and sleep and wake through `events`. Services this version does not have
// yet stand in quietly: the other monitors observe nothing, the memory history stays off and says
// so in failure(), and the default capture refuses with an error rather than record an empty
// computer. The recent installation history is read from Debian's package logs, off the main
// thread.
class StandardModelServices final : public ModelServices {
public:
    // `events` must outlive every monitor made here.
    explicit StandardModelServices(SystemEvents& events,
                                   QDBusConnection systemBus = QDBusConnection::systemBus());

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

private:
    SystemEvents& events_;
    QDBusConnection systemBus_;
};

} // namespace kestrune

/*
 * Builds the model's services from the platform's readings, and hands out the functions that
 * capture and that read the installation history. Without system events the monitors do nothing
 * and the memory history gets no desktop facilities. A scanner made by storageScanner() carries
 * its folder walks with it; defaultCapture() recognises that type and lends both to each capture.
 * Both history readers share one background read of the package logs, whose failure travels back
 * as a value and is thrown where the result is awaited.
 */
#include "app/program/StandardModelServices.h"

#include "app/activity/BatteryActivityMonitor.h"
#include "app/activity/EnvironmentActivityMonitor.h"
#include "app/activity/SystemConnectionActivityMonitor.h"
#include "app/memory/MemoryHistoryService.h"
#include "app/model/AppDataLocation.h"
#include "app/platform/BackgroundWork.h"
#include "app/platform/Delays.h"
#include "app/platform/FilePanels.h"
#include "app/platform/MountInfoVolumes.h"
#include "app/platform/PowerProfilesLowPowerMode.h"
#include "app/platform/QtDisplays.h"
#include "app/platform/SysfsPowerSources.h"
#include "app/platform/SysfsThermal.h"
#include "app/platform/SystemdApplicationLaunches.h"
#include "app/platform/DesktopClipboard.h"
#include "app/platform/XdgRecentFiles.h"
#include "core/capture/ComponentStorageScanner.h"
#include "core/capture/SystemObserver.h"
#include "core/history/InstallationHistory.h"
#include "core/history/InstallationLogs.h"
#include "core/platform/Clock.h"
#include "core/platform/Error.h"
#include "core/platform/Paths.h"
#include "core/platform/XdgUserDirs.h"

#include <QCoroFuture>

#include <exception>
#include <memory>
#include <variant>

namespace kestrune {

namespace {

// Takes a monitor's place when there are no system events: it drops the closure it is given, so it
// records nothing, and it reports no switches.
class IdleActivityMonitor final : public ActivityMonitor {
public:
    void start(RecordClosure) override {}
    void stop() override {}
    std::map<std::string, bool> switches() const override { return {}; }
    void setSwitch(const std::string&, bool) override {}
};

// The storage-measurement service: one scanner for the life of the model, so that unfinished
// walks go on at the next capture, and the walks of its roots, so that a root whose walk has not
// returned is not walked again by a later capture.
class ComponentScanner final : public StorageScanner {
public:
    // `waits` goes to the walks alone; the scanner itself reads the system clock, so another clock
    // passed for waiting does not change the scanner's time.
    ComponentScanner(std::string url, std::int64_t entriesPerSlice, FileTreeSystem& tree,
                     Clock& waits)
        : scanner(std::move(url), entriesPerSlice, systemClock(), FileSystem::real(), tree),
          walks(waits) {}
    std::size_t walksInFlight() const override { return walks.inFlight(); }
    void waitForWalks() const override { walks.waitUntilNoneInFlight(); }
    // Public because defaultCapture() passes the addresses of both members to the capture; they
    // stay valid only while the ComponentScanner itself is held.
    ComponentStorageScanner scanner;
    FolderWalks walks;
};

// Waits on the system's continuous clock; it keeps no state a wait needs.
Delays& systemDelays() {
    // Made at the first call and kept until the process exits, so monitors can share it by
    // reference whatever their own lifetimes.
    static ClockDelays delays(systemClock());
    return delays;
}

// The readings go with the monitor: as its children they are deleted after its destructor has
// stopped observing them.
void adopt(QObject& monitor, std::initializer_list<QObject*> readings) {
    for (QObject* reading : readings) {
        reading->setParent(&monitor);
    }
}

} // namespace

StandardModelServices::StandardModelServices(SystemEvents* events,
                                             std::optional<QDBusConnection> systemBus,
                                             FileTreeSystem& folderTree, Clock& waits)
    : events_(events), systemBus_(std::move(systemBus)), folderTree_(folderTree), waits_(waits) {}

std::unique_ptr<ActivityMonitor>
StandardModelServices::connectionMonitor(Preferences& preferences) {
    if (events_ == nullptr) {
        return std::make_unique<IdleActivityMonitor>();
    }
    // The default bus is looked up here and not in the constructor, so services without events do
    // not ask for the system bus at all.
    return std::make_unique<SystemConnectionActivityMonitor>(
        preferences, *events_, systemBus_.value_or(QDBusConnection::systemBus()));
}

std::unique_ptr<ActivityMonitor>
StandardModelServices::environmentMonitor(Preferences& preferences) {
    if (events_ == nullptr) {
        return std::make_unique<IdleActivityMonitor>();
    }
    // The monitor takes its readings by reference, so they must exist before it; they become its
    // children once it is made.
    auto* volumes = new MountInfoVolumes;
    auto* displays = new QtDisplays;
    auto* thermal = new SysfsThermal;
    auto monitor = std::make_unique<EnvironmentActivityMonitor>(
        preferences, *events_, *volumes, *displays, *thermal, systemClock(), systemDelays());
    adopt(*monitor, {volumes, displays, thermal});
    return monitor;
}

std::unique_ptr<ActivityMonitor> StandardModelServices::batteryMonitor(Preferences& preferences) {
    if (events_ == nullptr) {
        return std::make_unique<IdleActivityMonitor>();
    }
    // The same order as in environmentMonitor(): the readings, the monitor that refers to them,
    // then the ownership.
    auto* sources = new SysfsPowerSources;
    auto* lowPowerMode = new PowerProfilesLowPowerMode;
    auto monitor = std::make_unique<BatteryActivityMonitor>(
        preferences, *events_, *sources, *lowPowerMode, systemClock(), systemDelays());
    adopt(*monitor, {sources, lowPowerMode});
    return monitor;
}

std::unique_ptr<MemoryHistory>
StandardModelServices::memoryHistory(std::string url, Preferences& preferences, bool observeLive) {
    MemoryHistoryService::Facilities facilities;
    // Filled in with or without events; without them the other facilities keep their defaults.
    facilities.ownID = AppDataLocation::current().identifier;
    // Without the system events nothing of the desktop is observed, as with the monitors.
    if (events_ != nullptr) {
        facilities.events = events_;
        // release() ends the smart pointer's ownership, because the service becomes the
        // clipboard's parent further down. Keeping both owners would delete it twice.
        facilities.clipboard = DesktopClipboard::forThisSession().release();
        facilities.launches = new SystemdApplicationLaunches(QDBusConnection::sessionBus());
        facilities.recentFiles = new XdgRecentFiles(XdgRecentFiles::userSources());
        const std::string home = Paths::home();
        facilities.defaultFolders =
            XdgUserDirs::documentFolders(home, XdgUserDirs::configHome(home));
        facilities.panels = std::make_shared<QtFilePanels>();
    }
    // Copied out first: `facilities` is moved into the service, and the pointers are still needed
    // afterwards to give the objects their parent.
    auto* clipboard = facilities.clipboard;
    auto* launches = facilities.launches;
    auto* recentFiles = facilities.recentFiles;
    auto service = std::make_unique<MemoryHistoryService>(std::move(url), preferences, observeLive,
                                                          std::move(facilities), systemClock());
    // Without events the three pointers were not filled in, and adopt() dereferences each one it
    // is given.
    if (events_ != nullptr) {
        adopt(*service, {clipboard, launches, recentFiles});
    }
    return service;
}

std::shared_ptr<StorageScanner>
StandardModelServices::storageScanner(std::string url, std::int64_t entriesPerSlice) {
    return std::make_shared<ComponentScanner>(std::move(url), entriesPerSlice, folderTree_, waits_);
}

CaptureFunction StandardModelServices::defaultCapture(std::shared_ptr<StorageScanner> scanner,
                                                      CaptureProgressReport progress) {
    // A null scanner, or one of another type, gives null here. The capture then runs without a
    // storage scanner, and `machine` keeps its default for the walks.
    auto measuring = std::dynamic_pointer_cast<ComponentScanner>(scanner);
    SystemObserver::Machine machine;
    machine.tree = &folderTree_;
    if (measuring) {
        // A plain pointer into the scanner object, which the `measuring` captured beside it keeps
        // alive for as long as the capture runs.
        machine.walks = &measuring->walks;
        machine.walkedWith = measuring;
    }
    // The inner closure has its own copies of all it needs, and the task starts as soon as it is
    // called. After the co_await nothing reads this lambda's captures, so the function object may
    // be gone by then.
    return [measuring, progress, machine](ObservationOptions options) -> QCoro::Task<Snapshot> {
        // The capture blocks for as long as it reads: it runs on the captures' own pool, and it
        // holds the scanner so that the model may go meanwhile.
        QFuture<Snapshot> capturing = BackgroundWork::runCapture(
            [measuring, progress, machine, options = std::move(options)] {
                return SystemObserver::captureProgressively(
                    options, measuring ? &measuring->scanner : nullptr,
                    [&progress](std::string_view stage) {
                        // The report is optional. It is called from inside the capture, not on the
                        // awaiting side, and gets its own string, since the view need not outlast
                        // the call.
                        if (progress) {
                            progress(std::string(stage));
                        }
                    },
                    {}, machine);
            });
        Snapshot snapshot = co_await capturing;
        co_return snapshot;
    };
}

namespace {

InstallationPreview readInstallationHistory() {
    SystemInstallationLogs logs;
    // createDefault() hands over a new object that the caller must delete; the zone and the logs
    // are needed only during collect().
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    return InstallationHistory::collect(systemClock().now(), logs, *zone);
}

// Reads the package logs off the main thread; their failure is thrown here.
QCoro::Task<InstallationPreview> readInBackground() {
    using Outcome = std::variant<InstallationPreview, std::exception_ptr>;
    // A failure crosses the threads as a value, so it keeps its original type: an Error thrown
    // while reading is still an Error for whoever awaits the task, not a wrapper made by the
    // future.
    QFuture<Outcome> reading = BackgroundWork::run([]() -> Outcome {
        try {
            return readInstallationHistory();
        } catch (...) {
            return std::current_exception();
        }
    });
    Outcome outcome = co_await reading;
    if (auto* failure = std::get_if<std::exception_ptr>(&outcome)) {
        std::rethrow_exception(*failure);
    }
    co_return std::get<InstallationPreview>(std::move(outcome));
}

} // namespace

// The function captures nothing of this object, so it may outlive the services. Each call reads
// the logs afresh.
RecentHistoryReader StandardModelServices::recentHistory() {
    return [] { return readInBackground(); };
}

// The same read as recentHistory(), with nothing kept between them: using both reads the logs
// twice.
InstallationPreviewReader StandardModelServices::installationPreview() {
    return [] { return readInBackground(); };
}

} // namespace kestrune

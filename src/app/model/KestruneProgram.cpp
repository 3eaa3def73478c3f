#include "app/model/KestruneProgram.h"

#include "app/activity/BatteryActivityMonitor.h"
#include "app/model/AppDataLocation.h"
#include "app/model/AppDelegate.h"
#include "app/model/LegacyStorageSetting.h"
#include "app/model/StandardModelServices.h"
#include "app/platform/Delays.h"
#include "app/platform/FilePreferences.h"
#include "app/platform/InstanceService.h"
#include "app/platform/Log.h"
#include "app/platform/LogindSystemEvents.h"
#include "app/platform/SysfsPowerSources.h"
#include "app/platform/TerminationSignals.h"
#include "app/ui/kit/ApplicationRequests.h"
#include "core/platform/Clock.h"
#include "core/platform/Files.h"
#include "core/platform/Paths.h"
#include "core/platform/ProcessLock.h"

#include <QApplication>
#include <QCoroTask>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

namespace kestrune {

namespace {

// Shown before the process ends, so that a start without a history folder is not silent.
int reportNoDataFolder(const std::exception& error) {
    std::fprintf(stderr, "Kestrune: %s\n", error.what());
    QMessageBox::critical(nullptr, "Kestrune", QString::fromStdString(error.what()));
    return 1;
}

// The running copy answers at once from its event loop; a later start waits no longer than this.
constexpr int showMainWindowTimeoutMilliseconds = 2000;

// Held by the copy that owns the data folder, so that two copies never save over each other.
constexpr std::string_view lockFileName = "kestrune.lock";

struct DataFolderLock {
    std::optional<ProcessLock> held;
    bool heldElsewhere = false;
};

// Takes the data folder's lock before anything there is read or written. A folder or lock file
// that cannot be made leaves the program unguarded rather than stopped: its own loads and saves
// then report the fault.
DataFolderLock lockDataFolder(const std::string& dataHome) {
    try {
        const std::string folder = AppDataLocation::current().dataFolder(dataHome);
        Files::createDirectories(folder);
        std::optional<ProcessLock> lock =
            ProcessLock::tryAcquire(Paths::appending(folder, lockFileName));
        const bool heldElsewhere = !lock;
        return {std::move(lock), heldElsewhere};
    } catch (const FileError& error) {
        qCWarning(logInstance) << "Running without the data folder's lock:" << error.what();
        return {};
    }
}

// A later start: the running copy is asked to show its main window, and this one ends without
// touching any file.
int handOverToRunningCopy(const QString& name) {
    QCoro::Task<bool> asking = askRunningInstanceToShowMainWindow(
        QDBusConnection::sessionBus(), name, showMainWindowTimeoutMilliseconds);
    if (!QCoro::waitFor(asking)) {
        qCInfo(logInstance) << "The running copy did not answer on the session bus.";
    }
    std::fputs("Kestrune is already running.\n", stderr);
    return 0;
}

} // namespace

int runKestrune(int& argc, char** argv, const WindowsMaker& makeWindows) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("Kestrune");
    QApplication::setQuitOnLastWindowClosed(false);

    const std::optional<std::string> dataHome = DataHomeSources::current().dataHome();
    if (!dataHome) {
        return reportNoDataFolder(AppModel::NoDataFolderError());
    }
    const QString identifier = QString::fromStdString(AppDataLocation::current().identifier);
    // Lives until the very end, after the model's last write.
    const DataFolderLock dataFolderLock = lockDataFolder(*dataHome);
    if (dataFolderLock.heldElsewhere) {
        return handOverToRunningCopy(identifier);
    }
    // Taken at once, so that a start close behind this one finds it; its calls wait for the event
    // loop, when the windows exist. Without a session bus the lock alone keeps the data safe.
    InstanceService instance;
    QObject::connect(&instance, &InstanceService::showMainWindowRequested,
                     &ApplicationRequests::shared(), &ApplicationRequests::openMainWindow);
    instance.publish(QDBusConnection::sessionBus(), identifier);

    FilePreferences preferences;
    LogindSystemEvents events;
    StandardModelServices services(&events);
    ClockDelays delays(systemClock());
    // The sleep and wake records' power reading; the monitor keeps readings of its own.
    SysfsPowerSources powerSources;

    AppDelegateParts parts;
    parts.preferences = &preferences;
    parts.services = &services;
    parts.events = &events;
    parts.model.systemEvents = &events;
    parts.model.dataHome = dataHome;
    parts.model.readBattery = [&powerSources] {
        return BatteryActivityMonitor::readBattery(powerSources);
    };
    parts.legacyPreferences = LegacyStorageSetting::defaultPath();
    parts.delays = &delays;
    // The quit handler has already stopped everything: the loop ends whatever windows are open,
    // as a quit that a window refused now would leave the program stopped and deaf to every later
    // request, SIGTERM's included.
    parts.quit = [] { QCoreApplication::exit(0); };

    std::unique_ptr<AppDelegate> delegate;
    try {
        delegate = std::make_unique<AppDelegate>(std::move(parts));
    } catch (const AppModel::NoDataFolderError& error) {
        return reportNoDataFolder(error);
    }

    TerminationSignals quitSignals;
    QObject::connect(&quitSignals, &TerminationSignals::requested, delegate.get(),
                     &AppDelegate::requestQuit);
    QObject::connect(&application, &QCoreApplication::aboutToQuit, delegate.get(),
                     &AppDelegate::terminate);
    std::unique_ptr<QObject> windows = makeWindows ? makeWindows(*delegate) : nullptr;
    QTimer::singleShot(0, delegate.get(), &AppDelegate::launchFinished);
    const int code = QApplication::exec();
    windows.reset();
    // The model's store work finishes before the services it uses go.
    delegate.reset();
    return code;
}

} // namespace kestrune

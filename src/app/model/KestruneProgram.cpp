#include "app/model/KestruneProgram.h"

#include "app/activity/BatteryActivityMonitor.h"
#include "app/model/AppDelegate.h"
#include "app/model/LegacyStorageSetting.h"
#include "app/model/StandardModelServices.h"
#include "app/platform/Delays.h"
#include "app/platform/FilePreferences.h"
#include "app/platform/LogindSystemEvents.h"
#include "app/platform/SysfsPowerSources.h"
#include "app/platform/TerminationSignals.h"
#include "core/platform/Clock.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <memory>

namespace kestrune {

namespace {

// Shown before the process ends, so that a start without a history folder is not silent.
int reportNoDataFolder(const std::exception& error) {
    std::fprintf(stderr, "Kestrune: %s\n", error.what());
    QMessageBox::critical(nullptr, "Kestrune", QString::fromStdString(error.what()));
    return 1;
}

} // namespace

int runKestrune(int& argc, char** argv, const WindowsMaker& makeWindows) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("Kestrune");
    QApplication::setQuitOnLastWindowClosed(false);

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

#include "app/program/KestruneProgram.h"

#include "app/activity/BatteryActivityMonitor.h"
#include "app/model/AppDataLocation.h"
#include "app/model/AppDelegate.h"
#include "app/model/LegacyStorageSetting.h"
#include "app/platform/BoundedTeardown.h"
#include "app/platform/Delays.h"
#include "app/platform/FilePreferences.h"
#include "app/platform/GnomeShellClipboard.h"
#include "app/platform/GnomeStatusItem.h"
#include "app/platform/InstanceService.h"
#include "app/platform/Log.h"
#include "app/platform/LogindSystemEvents.h"
#include "app/platform/ShellCaller.h"
#include "app/platform/SysfsPowerSources.h"
#include "app/platform/TerminationSignals.h"
#include "app/platform/Translated.h"
#include "app/program/ApplicationWindows.h"
#include "app/program/CatalogueFolder.h"
#include "app/program/CommandLine.h"
#include "app/program/DataFolderLock.h"
#include "app/program/HugeHeapPages.h"
#include "app/program/QtTranslations.h"
#include "app/program/StandardModelServices.h"
#include "app/program/X11Painting.h"
#include "app/storage/StorageHistoryService.h"
#include "app/ui/history/HistorySearchController.h"
#include "app/ui/kit/Alert.h"
#include "app/ui/kit/ApplicationRequests.h"
#include "core/memory/ShellClipboardReports.h"
#include "core/platform/Clock.h"
#include "core/platform/Error.h"
#include "core/platform/Files.h"
#include "core/platform/Paths.h"
#include "core/platform/Sha256.h"
#include "core/platform/Translate.h"
#include "core/platform/WriteProgress.h"

#include <QApplication>
#include <QCoroFuture>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QThreadPool>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace kestrune {

namespace {

// Says why the program ends, in the kit's alert; nothing else is running yet to wait on it.
void showEnding(const std::string& text) {
    const std::unique_ptr<QMessageBox> alert(
        makeAlert(QMessageBox::Critical, "Kestrune", QString::fromStdString(text), nullptr));
    alert->setDefaultButton(addAlertButton(*alert, translated("OK"), QMessageBox::AcceptRole));
    alert->exec();
}

// Shown before the process ends, so that a start without a history folder is not silent.
int reportNoDataFolder(const std::exception& error) {
    std::fprintf(stderr, "Kestrune: %s\n", englishMessage(error).c_str());
    showEnding(error.what());
    return 1;
}

// The running copy answers at once from its event loop; a later start waits no longer than this.
constexpr int showMainWindowTimeoutMilliseconds = 2000;

// The end of the program waits for the journal's and the preferences' last writes for as long as
// they make progress; once no byte has been written for this long, they are given up.
constexpr double writeStallSeconds = 5;

// How long the end of the program waits for the bus to take its name back.
constexpr int leaveBusTimeoutMilliseconds = 1000;

// How long the end of the program may wait for the services to stop once everything is written.
constexpr std::chrono::seconds teardownLimit{3};

// The steps of the program's end, each logged with the time since the event loop ended, so that
// a slow quit shows where it waits. The last is logged when the object goes: after everything
// made after it.
class QuitSteps {
public:
    QuitSteps() = default;
    QuitSteps(const QuitSteps&) = delete;
    QuitSteps& operator=(const QuitSteps&) = delete;
    ~QuitSteps() { step("the services, the bus name and the lock let go"); }

    void loopEnded() { clock_.start(); }
    void step(const char* what) const {
        if (clock_.isValid()) {
            qCInfo(logInstance, "Quit: %s after %lld ms", what,
                   static_cast<long long>(clock_.elapsed()));
        }
    }

private:
    QElapsedTimer clock_;
};

// What a later start needs, let go before the process ends with _Exit: a thread that waits
// uninterruptibly on a mount that never answers keeps the process's descriptors open until the
// mount answers, and with them the data folder's lock and the bus connection, so that every later
// start would find the copy running. The name goes first, so that a start that takes the lock
// finds the name free too. Once, from whichever thread ends the process.
class HeldForLaterStarts {
public:
    HeldForLaterStarts(InstanceService& instance, DataFolderLock& lock)
        : instance_(instance), lock_(lock) {}

    void letGo() {
        std::call_once(once_, [this] {
            instance_.leaveBus(leaveBusTimeoutMilliseconds);
            if (lock_.held) {
                lock_.held->release();
            }
        });
    }

private:
    InstanceService& instance_;
    DataFolderLock& lock_;
    std::once_flag once_;
};

// Asks the running copy to show its main window; true when it answered.
bool askRunningCopy(const QString& name) {
    QCoro::Task<bool> asking = askRunningInstanceToShowMainWindow(
        QDBusConnection::sessionBus(), name, showMainWindowTimeoutMilliseconds);
    return QCoro::waitFor(asking);
}

// A later start: the running copy is asked to show its main window, and this one ends without
// touching any file.
int handOverToRunningCopy(const QString& name) {
    if (!askRunningCopy(name)) {
        qCInfo(logInstance) << "The running copy did not answer on the session bus.";
    }
    std::fputs((translate("Kestrune is already running.") + "\n").c_str(), stderr);
    return 0;
}

// A data folder whose lock cannot be taken: a copy that runs answers on the bus and is shown;
// without one this start saves nothing and says why.
int refuseUnlockedDataFolder(const QString& name, const std::string& failure) {
    if (askRunningCopy(name)) {
        std::fputs((translate("Kestrune is already running.") + "\n").c_str(), stderr);
        return 0;
    }
    // TRANSLATORS: {reason} is the system's explanation of the failure.
    const std::string text = fillIn(translate("Kestrune can’t lock its data folder, so it doesn’t "
                                              "start: another copy could save over its history. "
                                              "{reason}"),
                                    {{"reason", failure}});
    std::fprintf(stderr, "Kestrune: %s\n", text.c_str());
    showEnding(text);
    return 1;
}

// The application's names, which its windows, the bus and the desktop read; it stays when its last
// window closes.
void nameApplication() {
    QApplication::setApplicationName("Kestrune");
    // The installed desktop entry bears the release identifier whatever the build: Wayland's app
    // id, and what docks match the windows and find the icon with.
    QApplication::setDesktopFileName(
        QString::fromLatin1(AppDataLocation::fallbackIdentifier.data(),
                            qsizetype(AppDataLocation::fallbackIdentifier.size())));
    QApplication::setQuitOnLastWindowClosed(false);
}

// Takes the name at once, so that a start close behind this one finds it; its calls wait for the
// event loop, when the windows exist. Without a session bus the lock alone keeps the data safe.
void answerLaterStarts(InstanceService& instance, const QString& identifier) {
    QObject::connect(&instance, &InstanceService::showMainWindowRequested,
                     &ApplicationRequests::shared(), &ApplicationRequests::openMainWindow);
    QObject::connect(&instance, &InstanceService::showSearchRequested,
                     &ApplicationRequests::shared(), &ApplicationRequests::openSearch);
    instance.publish(QDBusConnection::sessionBus(), identifier);
}

// What the delegate is made of that the program owns: made before it, let go after it.
struct ProgramServices {
    explicit ProgramServices(FileTreeSystem& folderTree)
        : services(&events, std::nullopt, folderTree), delays(systemClock()) {}

    FilePreferences preferences;
    LogindSystemEvents events;
    StandardModelServices services;
    ClockDelays delays;
    // The sleep and wake records' power reading; the monitor keeps readings of its own.
    SysfsPowerSources powerSources;
};

AppDelegateParts delegateParts(ProgramServices& program,
                               const std::optional<std::string>& dataHome) {
    AppDelegateParts parts;
    parts.preferences = &program.preferences;
    parts.services = &program.services;
    parts.events = &program.events;
    parts.model.systemEvents = &program.events;
    parts.model.dataHome = dataHome;
    parts.model.readBattery = [read = program.powerSources.reader()] {
        return BatteryActivityMonitor::readBattery(read);
    };
    parts.legacyPreferences = LegacyStorageSetting::defaultPath();
    parts.delays = &program.delays;
    parts.historySearch = [](AppModel& model) {
        auto search = std::make_unique<HistorySearchController>(model);
        // Its panel made once start-up is over, so that the first showing is as quick as later.
        search->prepareWhenIdle(std::chrono::seconds(3));
        return search;
    };
    // The quit handler has already stopped everything: the loop ends whatever windows are open,
    // as a quit that a window refused now would leave the program stopped and deaf to every later
    // request, SIGTERM's included.
    parts.quit = [] { QCoreApplication::exit(0); };
    return parts;
}

// Settings set aside at start (the grants, the schedule and the recording mode are gone) and a
// data folder that cannot be written: the user is told so in the window.
void noticeStartIssues(AppModel& model, const FilePreferences& preferences,
                       const DataFolderLock& dataFolderLock) {
    if (preferences.loadIssue()) {
        model.addNotice(*preferences.loadIssue());
    }
    if (const std::optional<std::string> notice = dataFolderLock.notice()) {
        model.addNotice(*notice);
    }
}

// Takes the windows off the screen and out of reach for the rest of the quit, without tearing them
// down: the process ends before they would be, and freeing their models, lists and caches one by
// one only costs the quit time the process's end spends anyway. Nothing may show them again while
// the last writes are waited for: a later start's request, the shell's item and the tray icon are
// let go.
void putAwayWindows(std::unique_ptr<QObject> windows, GnomeStatusItem& statusItem) {
    statusItem.setSource(nullptr);
    statusItem.disconnect();
    ApplicationRequests::shared().disconnect();
    for (QSystemTrayIcon* tray : windows->findChildren<QSystemTrayIcon*>()) {
        tray->hide();
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) {
            window->hide();
        }
    }
    // Left to the process's end, which comes with _Exit: no exit-time check sees it.
    (void)windows.release();
}

// Runs the event loop with the windows `makeWindows` builds, which are closed before this returns
// the loop's exit code; with `processEndsOnceWritten` they are put away instead.
int runWithWindows(AppDelegate& delegate, const WindowsMaker& makeWindows, QuitSteps& quitSteps,
                   GnomeStatusItem& statusItem, bool processEndsOnceWritten) {
    std::unique_ptr<QObject> windows = makeWindows ? makeWindows(delegate) : nullptr;
    if (auto* made = dynamic_cast<ApplicationWindows*>(windows.get())) {
        made->attachStatusItem(statusItem);
    }
    QTimer::singleShot(0, &delegate, &AppDelegate::launchFinished);
    const int code = QApplication::exec();
    quitSteps.loopEnded();
    if (processEndsOnceWritten && windows) {
        putAwayWindows(std::move(windows), statusItem);
        quitSteps.step("windows hidden");
    } else {
        windows.reset();
        quitSteps.step("windows closed");
    }
    return code;
}

// The first step of the quit: everything that writes has written before anything may be cut
// short, the journal's saves and the storage history's that follow them, then the preferences
// (the activity file is written as each record comes). A write that cannot finish (its file on a
// mount that never answers) must not keep the lock and the bus name: once nothing has been
// written for a while the process ends with 1 without it, and says so. A slow disk that keeps
// taking data is waited for.
void writeHistory(AppDelegate& delegate, FilePreferences& preferences,
                  HeldForLaterStarts& laterStarts) {
    const auto written = [&delegate, &preferences]() -> QCoro::Task<> {
        QCoro::Task<> history = finishHistoryWrites(delegate.model());
        co_await history;
        QCoro::Task<> settings = preferences.flush();
        co_await settings;
    };
    const double writesBegan = systemClock().continuousNow();
    runWhileProgressing([&written] { QCoro::waitFor(written()); }, &WriteProgress::now,
                        writeStallSeconds,
                        [&laterStarts] {
                            std::fprintf(stderr,
                                         "Kestrune: nothing was written to the history’s files "
                                         "for %.0f seconds; quitting without waiting for them.\n",
                                         writeStallSeconds);
                            laterStarts.letGo();
                            std::_Exit(1);
                        });
    if (const double took = systemClock().continuousNow() - writesBegan; took > writeStallSeconds) {
        std::fprintf(stderr, "Kestrune: the history’s last writes took %.0f seconds to end.\n",
                     took);
    }
}

// The last steps for the program's main: the bus name and the lock are let go, and the process
// ends with `code` without tearing anything down.
[[noreturn]] void releaseAndEnd(int code, HeldForLaterStarts& laterStarts,
                                const QuitSteps& quitSteps) {
    laterStarts.letGo();
    quitSteps.step("the bus name and the lock let go; the process ends");
    std::fflush(nullptr);
    std::_Exit(code);
}

// The last step otherwise: everything is torn down. A monitor's read of a hung mount never
// returns, and stopping the monitor waits for it: the process then ends with `code` without it,
// which lets go of the data folder's lock and the bus name.
void tearDown(std::unique_ptr<AppDelegate>& delegate, int code, HeldForLaterStarts& laterStarts) {
    runBounded([&delegate] { delegate.reset(); }, teardownLimit,
               [code, &laterStarts] {
                   std::fputs("Kestrune: a system reading did not end; quitting without it.\n",
                              stderr);
                   laterStarts.letGo();
                   std::_Exit(code);
               });
}

// The command line's answer; one that cannot be written (stdout on a full disk) ends with 1, as a
// Unix tool's does.
int writeAnswer(const CommandLineAnswer& answer) {
    const bool written = std::fputs(answer.output.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
    const int code = errno;
    std::fputs(answer.error.c_str(), stderr);
    if (!written) {
        std::fprintf(stderr, "Kestrune: couldn’t write its answer: %s\n", std::strerror(code));
        return 1;
    }
    return answer.exitCode;
}

// Qt ends the process by abort() when no display can be opened, a crash for what is a plain
// start-up error. While the application is made, Qt's fatal message ends it with one line and 1
// instead; Qt's other messages wait until then, and pass on once it is made.
class DisplayOpening {
public:
    DisplayOpening() { previous_ = qInstallMessageHandler(&DisplayOpening::held); }
    DisplayOpening(const DisplayOpening&) = delete;
    DisplayOpening& operator=(const DisplayOpening&) = delete;
    ~DisplayOpening() {
        qInstallMessageHandler(previous_);
        for (const Message& message : std::exchange(waiting(), {})) {
            const QMessageLogContext context(message.file, message.line, message.function,
                                             message.category);
            qt_message_output(message.type, context, message.text);
        }
    }

private:
    struct Message {
        QtMsgType type;
        // The literals of the code that logged it.
        const char* file;
        int line;
        const char* function;
        const char* category;
        QString text;
    };

    static std::vector<Message>& waiting() {
        static std::vector<Message> messages;
        return messages;
    }

    static void held(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtFatalMsg) {
            std::fputs((translate("Kestrune: no display could be opened, so its windows can’t be "
                                  "shown.") +
                        "\n")
                           .c_str(),
                       stderr);
            std::_Exit(1);
        }
        waiting().push_back(
            {type, context.file, context.line, context.function, context.category, text});
    }

    QtMessageHandler previous_ = nullptr;
};

} // namespace

int runKestrune(int& argc, char** argv, const WindowsMaker& makeWindows, bool endProcessOnceWritten,
                FileTreeSystem& folderTree) {
    setHeapInHugePages(true);
    keepFreedHeapCommitted();
    // First, so that --help speaks the user's language too.
    useCatalogues(catalogueFolder());
    if (const std::optional<CommandLineAnswer> answer =
            answerCommandLine(commandLineArguments(argc, argv))) {
        return writeAnswer(*answer);
    }
    prepareDigestsWithoutExitCleanup();
    std::optional<QApplication> opened;
    {
        const DisplayOpening opening;
        const PaintingWithoutSharedMemory painting;
        opened.emplace(argc, argv);
    }
    QApplication& application = *opened;
    widenDisplaySendBuffer();
    installQtTranslations(application);
    if (languageIsRightToLeft()) {
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    }
    nameApplication();
    QuitSteps quitSteps;

    const std::optional<std::string> dataHome = DataHomeSources::current().dataHome();
    if (!dataHome) {
        return reportNoDataFolder(AppModel::NoDataFolderError());
    }
    const QString identifier = QString::fromStdString(AppDataLocation::current().identifier);
    // Lives until the very end, after the model's last write.
    DataFolderLock dataFolderLock =
        DataFolderLock::take(AppDataLocation::current().dataFolder(*dataHome));
    if (dataFolderLock.heldElsewhere) {
        return handOverToRunningCopy(identifier);
    }
    if (dataFolderLock.failure) {
        return refuseUnlockedDataFolder(identifier, *dataFolderLock.failure);
    }
    // The objects the GNOME Shell extension calls, which admit only the shell, are there before
    // the name it waits for; without a bus they are not published.
    const ShellCaller shell(QDBusConnection::sessionBus());
    GnomeStatusItem statusItem(shell);
    statusItem.publish(QDBusConnection::sessionBus());
    QObject::connect(&statusItem, &GnomeStatusItem::registeredChanged, [](bool registered) {
        ShellClipboardReports::shared().setExtensionReporting(registered);
    });
    GnomeShellClipboard shellClipboard(shell, ShellClipboardReports::shared());
    shellClipboard.publish(QDBusConnection::sessionBus());
    InstanceService instance;
    answerLaterStarts(instance, identifier);
    HeldForLaterStarts laterStarts(instance, dataFolderLock);

    ProgramServices program(folderTree);
    std::unique_ptr<AppDelegate> delegate;
    try {
        delegate = std::make_unique<AppDelegate>(delegateParts(program, dataHome));
    } catch (const AppModel::NoDataFolderError& error) {
        return reportNoDataFolder(error);
    }
    noticeStartIssues(delegate->model(), program.preferences, dataFolderLock);
    QObject::connect(&delegate->model(), &AppModel::loadedChanged, [&model = delegate->model()] {
        if (model.loaded()) {
            setHeapInHugePages(false);
            QThreadPool::globalInstance()->start(&settleHugeHeapPages);
        }
    });

    // Kept until the process ends: a signal during the last writes must not end it halfway.
    TerminationSignals quitSignals;
    QObject::connect(&quitSignals, &TerminationSignals::requested, delegate.get(),
                     &AppDelegate::requestQuit);
    QObject::connect(&application, &QCoreApplication::aboutToQuit, delegate.get(),
                     &AppDelegate::terminate);
    const int code =
        runWithWindows(*delegate, makeWindows, quitSteps, statusItem, endProcessOnceWritten);

    writeHistory(*delegate, program.preferences, laterStarts);
    quitSteps.step("journal, storage history and preferences written");
    if (endProcessOnceWritten) {
        releaseAndEnd(code, laterStarts, quitSteps);
    }
    tearDown(delegate, code, laterStarts);
    quitSteps.step("model and monitors stopped");
    return code;
}

} // namespace kestrune

// Starts the whole program the way main() does, on throwaway home and XDG folders holding the
// sample journal, with recording paused; checks that the main window shows the sample's events
// newest first, keeps a screenshot, quits and leaves the journal as it was. It quits through the
// Quit command, or, given "--sigterm", by SIGTERM while a sheet that refuses the Quit command is
// open. Given "--second-start", it runs a session bus of its own, hides the main window and starts
// the program a second time in a process of its own ("--as-second-copy"): that one must show the
// first copy's main window over the bus, end at once with 0, saying so, and leave the journal byte
// for byte as it was. Needs a display (run under xvfb-run with the xcb platform).
// Exit code 0 when it passes.

#include "app/model/AppDataLocation.h"
#include "app/model/AppDelegate.h"
#include "app/model/KestruneProgram.h"
#include "app/platform/FilePreferences.h"
#include "app/ui/scenes/ApplicationWindows.h"
#include "app/ui/scenes/KestruneApp.h"
#include "app/ui/workspace/ContentPane.h"
#include "app/ui/workspace/HistoryListView.h"
#include "app/ui/workspace/WorkspaceView.h"
#include "core/journal/JournalStore.h"
#include "core/journal/SampleJournal.h"
#include "core/platform/Clock.h"
#include "core/platform/Files.h"
#include "core/platform/Paths.h"
#include "core/platform/PreferencesStore.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kestrune {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto quitLimit = std::chrono::seconds(10);

int failures = 0;

void check(bool passed, const std::string& what) {
    if (!passed) {
        ++failures;
        std::fprintf(stderr, "FAILED: %s\n", what.c_str());
    }
}

// A fresh folder of the home and XDG folders, named in the environment before Qt starts. The
// session bus address names a socket in it, where only ThrowawayBus listens, so the program
// reaches no bus of the person running the test.
std::string makeThrowawayHome() {
    char pattern[] = "/tmp/kestrune-smoke-XXXXXX";
    const char* root = mkdtemp(pattern);
    if (root == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    const std::string base(root);
    const std::vector<std::pair<const char*, std::string>> folders = {
        {"HOME", base + "/home"},           {"XDG_CONFIG_HOME", base + "/config"},
        {"XDG_DATA_HOME", base + "/data"},  {"XDG_CACHE_HOME", base + "/cache"},
        {"XDG_RUNTIME_DIR", base + "/run"},
    };
    for (const auto& [name, path] : folders) {
        mkdir(path.c_str(), 0700);
        setenv(name, path.c_str(), 1);
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + base + "/run/bus").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    return base;
}

// The throwaway bus's daemon, ended also when the watchdog ends the test.
pid_t busDaemon = -1;

// A dbus-daemon of the test's own on the throwaway session bus address, without service
// activation, so that nothing of the machine's desktop starts for it. Ends with the object.
class ThrowawayBus {
public:
    explicit ThrowawayBus(const std::string& base) {
        const std::string config = base + "/bus.conf";
        Files::writeAtomically(config,
                               "<busconfig><type>session</type><listen>unix:path=" + base +
                                   "/run/bus</listen><policy context=\"default\">"
                                   "<allow send_destination=\"*\"/><allow eavesdrop=\"true\"/>"
                                   "<allow own=\"*\"/>"
                                   "</policy></busconfig>");
        int ready[2];
        if (::pipe(ready) != 0) {
            std::perror("pipe");
            std::exit(1);
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ready[1], 1);
        posix_spawn_file_actions_addclose(&actions, ready[0]);
        const std::string configArgument = "--config-file=" + config;
        char* arguments[] = {
            const_cast<char*>("dbus-daemon"), const_cast<char*>(configArgument.c_str()),
            const_cast<char*>("--nofork"), const_cast<char*>("--print-address=1"), nullptr};
        if (posix_spawnp(&busDaemon, "dbus-daemon", &actions, nullptr, arguments, environ) != 0) {
            std::fprintf(stderr, "FAILED: dbus-daemon did not start\n");
            std::exit(1);
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(ready[1]);
        // The daemon prints its address once it listens.
        char address[512];
        const ssize_t length = ::read(ready[0], address, sizeof address);
        ::close(ready[0]);
        if (length <= 0) {
            std::fprintf(stderr, "FAILED: dbus-daemon did not listen\n");
            std::exit(1);
        }
    }
    ~ThrowawayBus() {
        ::kill(busDaemon, SIGTERM);
        int status = 0;
        ::waitpid(busDaemon, &status, 0);
    }
    ThrowawayBus(const ThrowawayBus&) = delete;
    ThrowawayBus& operator=(const ThrowawayBus&) = delete;
};

std::vector<std::string> shownTitles(HistoryListView& list, std::vector<Date>& times) {
    std::vector<std::string> titles;
    times.clear();
    for (int row = 0; row < list.rows().rowCount(); ++row) {
        if (const Event* event = list.rows().eventAt(row)) {
            titles.push_back(event->displayTitle());
            times.push_back(event->timestamp);
        }
    }
    return titles;
}

enum class Ending { quitCommand, sigterm, secondStart };

QAction* quitCommand(QMainWindow& window) {
    for (QAction* menu : window.menuBar()->actions()) {
        if (menu->menu() == nullptr) {
            continue;
        }
        for (QAction* action : menu->menu()->actions()) {
            if (action->text() == "Quit Kestrune") {
                return action;
            }
        }
    }
    return nullptr;
}

// Looks into the running program every 50 ms until the list shows every sample event, then
// checks it, keeps the screenshot and chooses Quit.
class Inspection final : public QObject {
public:
    Inspection(AppDelegate& delegate, ApplicationWindows& windows,
               std::vector<std::string> expected, std::string screenshot, Ending ending,
               std::string dataFolder)
        : QObject(&windows), delegate_(delegate), windows_(windows), expected_(std::move(expected)),
          screenshot_(std::move(screenshot)), ending_(ending), dataFolder_(std::move(dataFolder)) {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, timer] {
            if (look()) {
                timer->stop();
            }
        });
        timer->start(50);
    }

private:
    bool look() {
        QMainWindow* window = windows_.scenes().mainWindow();
        WorkspaceView* workspace = windows_.workspace();
        if (!window || !workspace || !window->windowHandle() ||
            !window->windowHandle()->isExposed()) {
            return false;
        }
        HistoryListView& list = *workspace->contentPane()->historyList();
        std::vector<Date> times;
        const std::vector<std::string> titles = shownTitles(list, times);
        if (titles.size() < expected_.size() || !list.isVisible()) {
            return false;
        }
        check(std::is_sorted(times.begin(), times.end(), std::greater<>()),
              "the list shows the events newest first");
        std::vector<std::string> sortedShown = titles;
        std::sort(sortedShown.begin(), sortedShown.end());
        check(sortedShown == expected_, "the list shows exactly the sample's event titles");
        for (const std::string& title : titles) {
            std::fprintf(stderr, "shown: %s\n", title.c_str());
        }
        check(window->grab().save(QString::fromStdString(screenshot_)), "the screenshot is saved");
        QAction* quit = quitCommand(*window);
        check(quit != nullptr, "the first menu has Quit Kestrune");
        if (!quit) {
            QCoreApplication::exit(1);
            return true;
        }
        switch (ending_) {
        case Ending::sigterm:
            delegate_.model().setSaveSnapshotPresented(true);
            quit->trigger();
            check(!delegate_.quitRequested(), "an open sheet refuses the Quit command");
            ::kill(::getpid(), SIGTERM);
            break;
        case Ending::secondStart:
            window->hide();
            startSecondCopy(quit);
            break;
        case Ending::quitCommand:
            quit->trigger();
            break;
        }
        return true;
    }

    // The first copy keeps running meanwhile; Quit follows once the second has ended.
    void startSecondCopy(QAction* quit) {
        // The first copy may write its other files meanwhile; with recording paused the journal
        // stays as it is.
        const std::string journal = Paths::appending(dataFolder_, JournalStore::journalFileName);
        const Bytes before = Files::readFile(journal);
        auto* second = new QProcess(this);
        connect(second, &QProcess::finished, this, [this, second, journal, before, quit](int code) {
            const QString output = QString::fromUtf8(second->readAllStandardError());
            std::fprintf(stderr, "second copy: %s", qPrintable(output));
            check(second->exitStatus() == QProcess::NormalExit && code == 0,
                  "the second copy exits with 0, not " + std::to_string(code));
            check(output.contains("Kestrune is already running.\n"),
                  "the second copy says that Kestrune is already running");
            check(!output.contains("did not answer"), "the running copy answers on the bus");
            check(Files::readFile(journal) == before,
                  "the second copy leaves the journal byte for byte as it was");
            check(windows_.scenes().mainWindow()->isVisible(),
                  "the second start shows the first copy's main window");
            quit->trigger();
        });
        second->start(QCoreApplication::applicationFilePath(), {"--as-second-copy"});
    }

    AppDelegate& delegate_;
    ApplicationWindows& windows_;
    std::vector<std::string> expected_;
    std::string screenshot_;
    Ending ending_;
    std::string dataFolder_;
};

// The program started while the first copy runs; it must end before it builds any window.
int runSecondCopy(char** argv) {
    int programArgc = 1;
    return runKestrune(programArgc, argv, [](AppDelegate&) -> std::unique_ptr<QObject> {
        std::fprintf(stderr, "FAILED: the second copy started as well\n");
        QTimer::singleShot(0, [] { QCoreApplication::exit(3); });
        return nullptr;
    });
}

int run(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER [--sigterm | --second-start]\n", argv[0]);
        return 2;
    }
    if (std::string(argv[1]) == "--as-second-copy") {
        return runSecondCopy(argv);
    }
    const std::string output = argv[1];
    const std::string option = argc > 2 ? argv[2] : "";
    const Ending ending = option == "--sigterm"        ? Ending::sigterm
                          : option == "--second-start" ? Ending::secondStart
                                                       : Ending::quitCommand;
    const std::string base = makeThrowawayHome();
    std::optional<ThrowawayBus> bus;
    if (ending == Ending::secondStart) {
        bus.emplace(base);
    }

    const std::string dataFolder =
        AppDataLocation::current().dataFolder(DataHomeSources::current().dataHome().value());
    const std::string journalPath = Paths::appending(dataFolder, JournalStore::journalFileName);
    const Journal sample = Demo::journal(systemClock().now());
    JournalStore(journalPath).save(sample);
    const Bytes before = Files::readFile(journalPath);
    PreferencesStore(FilePreferences::defaultPath())
        .save({{"recordingMode", PreferenceValue{std::string("paused")}}});

    std::vector<std::string> expected;
    for (const Event& event : sample.events) {
        expected.push_back(event.displayTitle());
    }
    std::sort(expected.begin(), expected.end());
    check(!expected.empty(), "the sample has events");

    // A hung program fails the test instead of the test's timeout.
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!ended.wait_for(lock, quitLimit + std::chrono::seconds(5), [&] { return done; })) {
            std::fprintf(stderr, "FAILED: the program did not end\n");
            if (busDaemon > 0) {
                ::kill(busDaemon, SIGTERM);
            }
            std::_Exit(1);
        }
    });

    const auto started = Clock::now();
    int programArgc = 1;
    const int code = runKestrune(programArgc, argv, [&](AppDelegate& delegate) {
        std::unique_ptr<ApplicationWindows> windows = makeApplicationWindows(delegate);
        const char* screenshot = ending == Ending::sigterm       ? "kestrune-smoke-sigterm.png"
                                 : ending == Ending::secondStart ? "kestrune-smoke-second.png"
                                                                 : "kestrune-smoke.png";
        new Inspection(delegate, *windows, expected, Paths::appending(output, screenshot), ending,
                       dataFolder);
        return windows;
    });
    const auto elapsed = Clock::now() - started;
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    ended.notify_one();
    watchdog.join();

    check(code == 0, "the program exits with 0, not " + std::to_string(code));
    check(elapsed < quitLimit, "the program ends within 10 s");
    check(Files::readFile(journalPath) == before, "the journal is unchanged byte for byte");
    if (failures == 0) {
        std::fprintf(stderr, "passed in %lld ms\n",
                     static_cast<long long>(
                         std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
    }
    return failures == 0 ? 0 : 1;
}

} // namespace
} // namespace kestrune

int main(int argc, char** argv) {
    return kestrune::run(argc, argv);
}

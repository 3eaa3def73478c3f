// Start-up at full retention, as a user pays it: each load runs in a fresh process of its own, so
// no heap warmed by an earlier load hides the page faults. (a) The core's bare load of the
// journal; (b) the model from start() to the first rows of the history (target ≤ 1.5× the bare
// load), with the longest stretch the main thread is held meanwhile (target ≤ 100 ms) and the
// resident memory after loading against the file (target ≤ 2×; ≤ 1.5× for a journal in which every
// stored size changed at every capture); argument: the share of stored sizes, in percent, that
// changes at each capture besides the generated journal's few changes. (c) The same start with the
// main window built and shown first, as the program starts: the longest stretch from the window's
// construction through the first rows and the list's later passes (target ≤ 50 ms), stated as the
// longest wall-clock stretch and as the longest turn of the main thread's own processor time;
// then, in the same window, Folder Sizes opened from the sidebar (target ≤ 50 ms a turn) and a few
// Check Now captures that append to the journal (target ≤ 16 ms of processor time a turn), each
// through the list's later passes. (d) The whole program: its first turns (StartupFirstTurn), its
// turns through three Check Now (CheckNowTurns) and its quit after them (IdleQuit, against the
// bare exit of a process of its size).

#include "app/access/FolderAccess.h"
#include "app/memory/MemoryHistoryService.h"
#include "app/model/AppDelegate.h"
#include "app/model/AppModel.h"
#include "app/model/CaptureSchedule.h"
#include "app/platform/FilePreferences.h"
#include "app/program/ApplicationWindows.h"
#include "app/ui/inspector/FolderInspectorView.h"
#include "app/ui/workspace/WorkspaceView.h"
#include "core/history/HistoryTimeWindow.h"
#include "core/journal/JournalStore.h"
#include "core/memory/MemoryHistoryStore.h"
#include "core/platform/Files.h"
#include "core/platform/JsonWriter.h"
#include "core/platform/Paths.h"
#include "core/platform/PreferencesFile.h"
#include "core/platform/PreferencesStore.h"
#include "core/platform/RawEnum.h"
#include "support/BareExit.h"
#include "support/ClipboardContent.h"
#include "support/FakeModelServices.h"
#include "support/FreshProcess.h"
#include "support/JournalGenerator.h"
#include "support/MainThreadTurns.h"
#include "support/ManualTiming.h"
#include "support/MemoryPreferences.h"
#include "support/PeakMemory.h"
#include "support/RunFigures.h"
#include "support/WholeProgram.h"
#include "support/WidgetApplication.h"
#include "support/WindowServices.h"
#include "support/XTestInput.h"

#include <QCoroTask>
#include <QGuiApplication>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

constexpr const char* modeVariable = "KESTRUNE_BENCH_FRESH_MODE";
constexpr const char* journalVariable = "KESTRUNE_BENCH_FRESH_JOURNAL";
constexpr const char* resultVariable = "KESTRUNE_BENCH_FRESH_RESULT";
constexpr const char* churnVariable = "KESTRUNE_BENCH_FRESH_CHURN";
constexpr const char* nowVariable = "KESTRUNE_BENCH_FRESH_NOW";
constexpr int checks = 5;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Resident memory from /proc/self/status, in bytes: "VmRSS" now or "VmHWM", the high-water mark.
double residentBytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key + ":", 0) == 0) {
            return std::stod(line.substr(key.size() + 1)) * 1024;
        }
    }
    return 0;
}

// What a fresh process measured: seconds to the loaded journal (or the first rows), the longest
// stretch the event loop was held, resident bytes after it and at the highest.
struct FreshResult {
    double seconds = 0;
    double longestStretch = 0;
    double resident = 0;
    double residentPeak = 0;
    // With the window: its construction and first showing, then the turn that paints it first,
    // stretches of the above.
    double windowBuild = 0;
    double firstPaint = 0;
    // The main thread's own processor time: the window's construction (one stretch, as the program
    // makes it before its event loop runs), its first painting, the longest turn from the model's
    // start through the first rows, and of the list's later passes; then the longest turn of
    // Folder Sizes opened from the sidebar, and the heaviest turn of each Check Now, the longest
    // and the median of them.
    bench::Turn buildTurn;
    bench::Turn paintTurn;
    bench::Turn rowsTurn;
    bench::Turn laterTurn;
    bench::Turn folderSizesTurn;
    bench::Turn checkLongestTurn;
    bench::Turn checkMedianTurn;

    std::vector<bench::Turn*> turns() {
        return {&buildTurn,       &paintTurn,        &rowsTurn,       &laterTurn,
                &folderSizesTurn, &checkLongestTurn, &checkMedianTurn};
    }
};

FreshResult loadBare(const std::string& path) {
    const auto start = Clock::now();
    JournalStore store(path);
    const Journal journal = store.load();
    benchmark::DoNotOptimize(journal);
    FreshResult result;
    result.seconds = secondsSince(start);
    result.resident = residentBytes("VmRSS");
    result.residentPeak = residentBytes("VmHWM");
    return result;
}

// In the started window: Folder Sizes from the sidebar, back to the timeline, then Check Now a few
// times, each capture appending the snapshot that follows the journal's last.
void useWindow(AppModel& model, WorkspaceView& window, ManualClock& clock,
               const bench::JournalShape& shape, Snapshot& next, FreshResult& result) {
    result.folderSizesTurn =
        bench::mainThreadSecondsOf([&] { window.navigate(WorkspaceDestination::folderSizes); });
    result.folderSizesTurn.keepLongest(bench::longestTurnUntil([&] {
        const auto* inspector = window.findChild<FolderInspectorView*>();
        return inspector != nullptr && !inspector->listPending();
    }));
    result.folderSizesTurn.keepLongest(bench::longestTurnsFor(std::chrono::milliseconds(500)));
    window.navigate(WorkspaceDestination::timeline);
    bench::longestTurnsFor(std::chrono::milliseconds(500));

    std::vector<bench::Turn> heaviest;
    next = model.journal().snapshots.back();
    auto index = static_cast<int>(model.journal().snapshots.size());
    for (int check = 0; check < checks; ++check) {
        next = bench::generatedSnapshot(shape, next, ++index);
        clock.setNow(next.timestamp);
        std::optional<QCoro::Task<>> capturing;
        bench::Turn turn =
            bench::mainThreadSecondsOf([&] { capturing.emplace(model.scan(false)); });
        turn.keepLongest(bench::longestTurnUntil([&] { return !model.isScanning(); }));
        turn.keepLongest(bench::longestTurnsFor(std::chrono::milliseconds(300)));
        if (model.journal().snapshots.back().id != next.id) {
            result.checkLongestTurn = result.checkMedianTurn = {-1, -1}; // not captured: no figure
            return;
        }
        heaviest.push_back(turn);
    }
    std::sort(heaviest.begin(), heaviest.end(),
              [](const bench::Turn& a, const bench::Turn& b) { return a.wall < b.wall; });
    result.checkLongestTurn = heaviest.back();
    result.checkMedianTurn = heaviest[heaviest.size() / 2];
}

// `withWindow`: the main window is built and shown before the model starts.
FreshResult loadModel(const std::string& path, bool withWindow) {
    bench::ensureWidgetApplication();
    const std::string folder = path.substr(0, path.rfind('/'));
    // A person's start at full retention: the folder setup done long ago, the last capture a
    // minute old, so the start captures nothing.
    MemoryPreferences preferences;
    preferences.setBool(FolderAccess::folderSetupCompletedKey, true);
    FakeModelServices services;
    ManualClock clock(Date(std::stod(std::getenv(nowVariable))));
    bench::JournalShape shape;
    if (const char* churn = std::getenv(churnVariable)) {
        shape.storageChurn = std::stod(churn) / 100;
    }
    Snapshot next;
    AppModelArguments arguments;
    arguments.store = std::make_shared<JournalStore>(path);
    arguments.dataHome = folder;
    arguments.folderAccess = nullptr;
    arguments.clock = &clock;
    arguments.observe = [&](ObservationOptions) -> QCoro::Task<Snapshot> { co_return next; };
    AppModel model(preferences, services, std::move(arguments));
    model.setRange("all");

    // A timer that fires at every turn of the event loop: the longest gap between two firings is
    // the longest time the main thread did not handle events.
    FreshResult result;
    auto lastTurn = Clock::now();
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        result.longestStretch = std::max(result.longestStretch, secondsSince(lastTurn));
        lastTurn = Clock::now();
    });
    bool shown = false;
    const auto start = Clock::now();
    QObject::connect(&model, &AppModel::presentationChanged, [&] {
        if (!shown && !model.presentation().events.empty()) {
            shown = true;
            result.seconds = secondsSince(start);
        }
    });
    turns.start();
    lastTurn = Clock::now();
    bench::WindowServices windowServices;
    std::unique_ptr<WorkspaceView> window;
    if (withWindow) {
        const auto building = Clock::now();
        result.buildTurn = bench::mainThreadSecondsOf([&] {
            window = std::make_unique<WorkspaceView>(model, windowServices.services());
            window->resize(1280, 780);
            window->show();
        });
        result.windowBuild = secondsSince(building);
        const auto painting = Clock::now();
        result.paintTurn = bench::mainThreadSecondsOf(
            [] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
        result.firstPaint = secondsSince(painting);
    }
    std::optional<QCoro::Task<>> starting;
    if (withWindow) {
        result.rowsTurn = bench::mainThreadSecondsOf([&] { starting.emplace(model.start()); });
        result.rowsTurn.keepLongest(
            bench::longestTurnUntil([&] { return shown || model.error().has_value(); }));
    } else {
        starting.emplace(model.start());
        while (!shown && !model.error()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
    }
    // The turn that ends in the rows counts too, and with the window the list's later passes.
    result.longestStretch = std::max(result.longestStretch, secondsSince(lastTurn));
    if (withWindow) {
        result.laterTurn = bench::longestTurnsFor(std::chrono::milliseconds(1500));
        result.longestStretch = std::max(result.longestStretch, secondsSince(lastTurn));
    }
    turns.stop();
    result.resident = residentBytes("VmRSS");
    result.residentPeak = residentBytes("VmHWM");
    if (withWindow && !model.error()) {
        useWindow(model, *window, clock, shape, next, result);
    }
    return result;
}

// The child's side: registered only in a process started with the mode, which runs it alone.
void FreshChild(benchmark::State& state) {
    const std::string mode = std::getenv(modeVariable);
    const std::string path = std::getenv(journalVariable);
    FreshResult result;
    for (auto _ : state) {
        result = mode == "core" ? loadBare(path) : loadModel(path, mode == "window");
    }
    std::ofstream out(std::getenv(resultVariable));
    out << result.seconds << ' ' << result.longestStretch << ' ' << result.resident << ' '
        << result.residentPeak << ' ' << result.windowBuild << ' ' << result.firstPaint;
    for (const bench::Turn* turn : result.turns()) {
        out << ' ' << turn->wall << ' ' << turn->processor;
    }
    out << '\n';
    out.flush();
    std::fflush(nullptr);
    // Freeing the journal and the model is not part of any figure.
    std::_Exit(out ? 0 : 1);
}

[[maybe_unused]] const bool childRegistered =
    bench::registerChildWhenSet(modeVariable, "FreshChild", FreshChild);

// The whole program as a person starts it (every service, the windows, the tray, the bus and
// the display, `runKestrune`), on a data folder holding the journal and a memory history: each
// turn of its main thread from the program's start, from one poll of its event loop to the next,
// on both clocks (`bench::runWholeProgram`). The first turn runs from the start to the loop's first
// poll: the services and windows built before the loop runs. It ends once start-up is over and
// the program has been idle for a second. KESTRUNE_BENCH_TURN_LOG logs its long turns
// (bench/README.md).
constexpr const char* programResultVariable = "KESTRUNE_BENCH_PROGRAM_RESULT";
constexpr const char* programJournalVariable = "KESTRUNE_BENCH_PROGRAM_JOURNAL";
constexpr const char* programMemoryVariable = "KESTRUNE_BENCH_PROGRAM_MEMORY";
// How many Check Now captures the program is asked for once start-up is over; none when unset.
constexpr const char* programChecksVariable = "KESTRUNE_BENCH_PROGRAM_CHECKS";
// When set, the program does not end once it has its figures: it writes its resident size in
// bytes to the file this names and runs on until SIGTERM quits it.
constexpr const char* programQuitVariable = "KESTRUNE_BENCH_PROGRAM_QUIT";
// "1": at the quit the model and the services are torn down before the process ends, as the
// program did before it ended once everything was written.
constexpr const char* programTeardownVariable = "KESTRUNE_BENCH_PROGRAM_TEARDOWN";

struct ProgramTurns {
    bench::Turn first;
    bench::Turn longestLater;
    int laterOver16 = 0;
    // From each Check Now until the program has been idle for a second after it: the captures
    // saved, the turns, those that slept, and the longest and the most sleep of them.
    int checksSaved = 0;
    int checkTurns = 0;
    int checkTurnsThatSlept = 0;
    bench::Turn checkLongest;
    // The main thread's processor time over all those turns: what painting the capture's
    // progress costs besides its longest turn.
    double checkProcessor = 0;
};

// A turn slept when the main thread waited on something inside it for longer than a page the
// disk brings takes: a lock another thread held, a condition, a file.
constexpr double sleepAllowed = 0.001;

std::optional<Uuid> newestSnapshot(const AppModel& model) {
    const std::vector<Snapshot>& snapshots = model.journal().snapshots;
    return snapshots.empty() ? std::nullopt : std::optional<Uuid>(snapshots.back().id);
}

// The folder setup done long ago, in the preferences below this process's XDG_CONFIG_HOME, so
// that Check Now captures at once; `others` besides.
void markFolderSetupDone(PreferenceValues others = {}) {
    const std::string preferences = FilePreferences::defaultPath();
    Files::createDirectories(Paths::parent(preferences));
    others[FolderAccess::folderSetupCompletedKey] = {true};
    PreferencesStore(preferences).save(others);
}

// The settings of the outside series' program besides the folder setup: captures are manual (the
// journal's last capture is long past, and the program would otherwise capture as it starts, and
// again whenever half an hour of a series had passed), the history shows its whole time, as the
// benchmarks' models do, and the file history is on, so that a file opened elsewhere is recorded.
PreferenceValues outsideSettings() {
    return {{AppModel::captureScheduleKey, {std::string(toRaw(CaptureSchedule::manual))}},
            {AppModel::timeWindowKey, {std::string(toRaw(HistoryTimeWindow::all))}},
            {MemoryHistoryService::filesKey, {true}}};
}

// The outside series' memory history, dated up to `now`: the memory lists of
// `MemoryRowsKeystroke`, the file history already started.
void writeOutsideMemory(const std::string& path, Date now) {
    MemoryArchive memory;
    memory.records = bench::memoryListRecords(now);
    memory.fileHistoryStarted = true;
    memory.upsert({}, now, MemorySettings{}.clipboardDays);
    MemoryHistoryStore store(path);
    store.load();
    store.save(memory);
}

void ProgramChild(benchmark::State& state) {
    const std::string data = bench::programDataFolder();
    Files::copyFile(std::getenv(programJournalVariable),
                    Paths::appending(data, JournalStore::journalFileName));
    Files::copyFile(std::getenv(programMemoryVariable),
                    Paths::appending(data, "memory-history.json"));
    const char* checksWanted = std::getenv(programChecksVariable);
    const int checks = checksWanted != nullptr ? std::atoi(checksWanted) : 0;
    if (checks > 0) {
        // A name of its own, to find its main thread in a system-wide `perf record`.
        ::prctl(PR_SET_NAME, "kestrune-checks");
        markFolderSetupDone(outsideSettings());
    }
    ProgramTurns turns;
    bool first = true;
    bool checking = false;
    int checksAsked = 0;
    // Check Now by its key in the main window, as a person and the outside series ask for it.
    std::optional<bench::XTestInput> input;
    if (checks > 0) {
        input.emplace();
    }
    std::optional<std::chrono::steady_clock::time_point> focusAsked;
    bool keyboardTaken = false;
    // The newest snapshot before the check: at full retention the count stays.
    std::optional<Uuid> newest;
    // When the Check Now under way was asked for: its span goes to the turn log once it is idle.
    std::optional<std::chrono::steady_clock::time_point> checkAsked;
    bench::QuietFor idle(std::chrono::seconds(1));
    const char* quitFile = std::getenv(programQuitVariable);
    const char* teardown = std::getenv(programTeardownVariable);
    bool waitingForQuit = false;
    bool quitFileWritten = false;
    bench::QuietFor settled(std::chrono::seconds(1), true);
    for (auto _ : state) {
        bench::runWholeProgram(
            [&](const bench::Turn& turn) {
                if (std::exchange(first, false)) {
                    turns.first = turn;
                } else if (checking) {
                    ++turns.checkTurns;
                    turns.checkTurnsThatSlept += turn.slept > sleepAllowed ? 1 : 0;
                    turns.checkLongest.keepLongest(turn);
                    turns.checkProcessor += turn.processor;
                } else {
                    turns.longestLater.keepLongest(turn);
                    turns.laterOver16 += turn.wall > 0.016 ? 1 : 0;
                }
            },
            [&](bench::ProgramNow& now) {
                AppModel& model = now.delegate.model();
                if (waitingForQuit) {
                    // Idle as the outside series waits for it before its quit: no thread at work.
                    if (!quitFileWritten && settled(bench::programBusy(model))) {
                        quitFileWritten = true;
                        Files::writeAtomically(
                            quitFile, std::to_string(bench::PeakMemory::resident()) + "\n");
                    }
                    return;
                }
                if (!idle(bench::programBusy(model))) {
                    return;
                }
                if (checking && newestSnapshot(model) != newest) {
                    ++turns.checksSaved;
                }
                if (checkAsked) {
                    bench::logSpan("check", *checkAsked, std::chrono::steady_clock::now());
                    checkAsked.reset();
                }
                if (checksAsked < checks) {
                    WorkspaceView* workspace = now.windows.workspace();
                    QWidget* window = workspace != nullptr ? workspace->window() : nullptr;
                    if (window == nullptr) {
                        return;
                    }
                    // Without XTest, or with a window that never takes the keyboard, no Check Now
                    // would come: the run fails rather than wait for ever.
                    const auto at = std::chrono::steady_clock::now();
                    if (!input->ready() ||
                        (focusAsked && at - *focusAsked > std::chrono::minutes(1))) {
                        std::fprintf(stderr, "CheckNowTurns: no XTest, or no keyboard focus\n");
                        std::fflush(nullptr);
                        std::_Exit(1);
                    }
                    if (QGuiApplication::focusWindow() != window->windowHandle()) {
                        if (!focusAsked) {
                            focusAsked = at;
                            input->focus(window->winId());
                        }
                        return;
                    }
                    if (!keyboardTaken) {
                        keyboardTaken = true;
                        input->takeCoreKeyboard();
                        idle.reset();
                        return;
                    }
                    focusAsked.reset();
                    // Ctrl+R; the turn that reads the key counts.
                    ++checksAsked;
                    checking = true;
                    newest = newestSnapshot(model);
                    idle.reset();
                    checkAsked = std::chrono::steady_clock::now();
                    input->tap("ctrl+r");
                    return;
                }
                std::ofstream out(std::getenv(programResultVariable));
                out << turns.first.wall << ' ' << turns.first.processor << ' '
                    << turns.longestLater.wall << ' ' << turns.longestLater.processor << ' '
                    << turns.laterOver16 << ' ' << turns.checksSaved << ' ' << turns.checkTurns
                    << ' ' << turns.checkTurnsThatSlept << ' ' << turns.checkLongest.wall << ' '
                    << turns.checkLongest.processor << ' ' << turns.checkLongest.slept << ' '
                    << turns.checkLongest.waits << ' ' << turns.checkProcessor << '\n';
                out.close();
                if (quitFile != nullptr && out) {
                    waitingForQuit = true;
                    return;
                }
                std::fflush(nullptr);
                std::_Exit(out ? 0 : 1);
            },
            teardown == nullptr || std::string(teardown) != "1");
    }
    std::_Exit(1);
}

[[maybe_unused]] const bool programChildRegistered =
    bench::registerChildWhenSet(programResultVariable, "ProgramChild", ProgramChild);

// The journal the start-up benchmarks load: the generated one, with `churnPercent` of its stored
// sizes measured again at every capture; `snapshots` only to make it smaller.
Journal startupJournal(std::int64_t churnPercent, int snapshots = bench::JournalShape{}.snapshots) {
    bench::JournalShape shape;
    shape.storageChurn = static_cast<double>(churnPercent) / 100;
    shape.snapshots = snapshots;
    return bench::generatedJournal(shape);
}

class Fixture {
public:
    explicit Fixture(std::int64_t churnPercent) : churn(churnPercent) {
        path = folder.path() + "/journal.json";
        const Journal generated = startupJournal(churnPercent);
        const std::string text = encodeJson(generated);
        fileBytes = static_cast<double>(text.size());
        now = generated.snapshots.back().timestamp.addingSeconds(60);
        Files::writeAtomically(path, text);
    }

    bench::TemporaryFolder folder{"kestrune-startup-bench"};
    std::string path;
    double fileBytes = 0;
    std::int64_t churn = 0;
    Date now;
};

Fixture& fixture(std::int64_t churnPercent) {
    static std::map<std::int64_t, std::unique_ptr<Fixture>> made;
    std::unique_ptr<Fixture>& kept = made[churnPercent];
    if (!kept) {
        kept = std::make_unique<Fixture>(churnPercent);
    }
    return *kept;
}

// The data the program measured from outside (bench/outside/measure-program) starts from: the
// journal `StartupToFirstRows/100` loads, in the data folder below this process's XDG_DATA_HOME,
// beside it the outside series' memory history dated up to now, and preferences below its
// XDG_CONFIG_HOME with the folder setup done long ago, so that Check Now captures at once, and the
// outside series' settings, as `CheckNowTurns` has them. The variable's value: "full", or a
// snapshot count for a smaller journal while trying the script out.
constexpr const char* outsideJournalVariable = "KESTRUNE_BENCH_OUTSIDE_JOURNAL";

void OutsideJournal(benchmark::State& state) {
    const std::string size = std::getenv(outsideJournalVariable);
    const int snapshots = size == "full" ? bench::JournalShape{}.snapshots : std::stoi(size);
    for (auto _ : state) {
        const std::string data = bench::programDataFolder();
        Files::writeAtomically(Paths::appending(data, JournalStore::journalFileName),
                               encodeJson(startupJournal(100, snapshots)));
        writeOutsideMemory(Paths::appending(data, "memory-history.json"), systemClock().now());
        markFolderSetupDone(outsideSettings());
    }
}

[[maybe_unused]] const bool outsideJournalRegistered =
    bench::registerChildWhenSet(outsideJournalVariable, "OutsideJournal", OutsideJournal);

// Runs this program again with the mode and reads what it measured; nothing when it failed.
std::optional<FreshResult> runFresh(const Fixture& fixture, const std::string& mode) {
    const std::string result = fixture.folder.path() + "/result-" + mode;
    std::remove(result.c_str());
    // The window's captures save: they save into a copy, so every run starts from the same file.
    std::string journal = fixture.path;
    if (mode == "window") {
        journal = fixture.folder.path() + "/journal-window.json";
        std::filesystem::copy_file(fixture.path, journal,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    const bench::FreshRun run = bench::runFreshProcess(
        "FreshChild", {{modeVariable, mode},
                       {journalVariable, journal},
                       {churnVariable, std::to_string(fixture.churn)},
                       {nowVariable, std::to_string(fixture.now.secondsSince2001)},
                       {resultVariable, result},
                       {"QT_QPA_PLATFORM", "offscreen"}});
    if (!run.succeeded) {
        return std::nullopt;
    }
    FreshResult read;
    std::ifstream in(result);
    in >> read.seconds >> read.longestStretch >> read.resident >> read.residentPeak >>
        read.windowBuild >> read.firstPaint;
    for (bench::Turn* turn : read.turns()) {
        in >> turn->wall >> turn->processor;
    }
    if (!in) {
        return std::nullopt;
    }
    return read;
}

// A memory history as a person's holds one: 10,000 files opened and 200 clips (photographs,
// prose, rich text), written where the fixture keeps its journal; the file's path.
std::string memoryHistoryFile(const Fixture& fixture) {
    const std::string path = fixture.folder.path() + "/memory-history.json";
    if (!std::filesystem::exists(path)) {
        const MemoryArchive archive = bench::fullMemoryArchive(fixture.now);
        MemoryHistoryStore store(path);
        store.load();
        store.save(archive);
    }
    return path;
}

// The whole program's start in a fresh process on a desktop of its own (a session bus and a
// display), against the core's bare load of the same journal in the same run: the first turn of
// the main thread (target ≤ 50 ms wall on a quiet machine), the longest later turn and how many
// later turns held it over 16 ms; argument as above.
void StartupFirstTurn(benchmark::State& state) {
    const Fixture& journal = fixture(state.range(0));
    static const bench::PrivateSession session(journal.folder.path());
    if (!session.ready()) {
        state.SkipWithError("no dbus-daemon or Xvfb of its own");
        return;
    }
    const std::string memory = memoryHistoryFile(journal);
    std::vector<bench::Turn> firsts;
    std::vector<bench::Turn> laters;
    bench::RunFigures figures;
    for (auto _ : state) {
        const std::optional<FreshResult> core = runFresh(journal, "core");
        const std::string result = journal.folder.path() + "/result-program";
        std::remove(result.c_str());
        const std::vector<std::pair<std::string, std::string>> environment =
            bench::programEnvironment(session, journal.folder.path() + "/program",
                                      {{programResultVariable, result},
                                       {programJournalVariable, journal.path},
                                       {programMemoryVariable, memory}});
        ProgramTurns turns;
        std::ifstream in;
        if (!core || !bench::runFreshProcess("ProgramChild", environment).succeeded ||
            !(in.open(result), in >> turns.first.wall >> turns.first.processor >>
                                   turns.longestLater.wall >> turns.longestLater.processor >>
                                   turns.laterOver16)) {
            state.SkipWithError("a fresh process failed");
            return;
        }
        state.SetIterationTime(turns.first.wall);
        firsts.push_back(turns.first);
        laters.push_back(turns.longestLater);
        figures.add("later_turns_over_16ms", turns.laterOver16);
        figures.add("core_load", core->seconds);
    }
    state.counters["file_MB"] = journal.fileBytes / 1e6;
    bench::reportTurns(state, "first_turn", firsts, 50);
    bench::reportTurns(state, "longest_later_turn", laters);
    figures.report(state, "later_turns_over_16ms");
    figures.report(state, "core_load", 1e3, "_ms");
}
BENCHMARK(StartupFirstTurn)
    ->Arg(0)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::leastRuns);

// The Check Now of `CheckNowTurns` and `IdleQuit`: the whole program's child on the full
// journal, the outside series' memory history and its settings, asked for three Check Now once
// start-up is over.
constexpr int checksPerRun = 3;

// The display and bus the children of both run on.
const bench::PrivateSession& checksSession() {
    static const bench::PrivateSession session(fixture(100).folder.path());
    return session;
}

// The outside series' memory history (its clips are texts of 64 KB, not the photographs and prose
// of `memoryHistoryFile`), dated up to now.
std::string checksMemory() {
    const std::string memory = fixture(100).folder.path() + "/memory-outside.json";
    writeOutsideMemory(memory, systemClock().now());
    return memory;
}

std::vector<std::pair<std::string, std::string>>
checksEnvironment(const std::string& memory, const std::string& result,
                  std::vector<std::pair<std::string, std::string>> more = {}) {
    const Fixture& journal = fixture(100);
    more.insert(more.end(), {{programResultVariable, result},
                             {programJournalVariable, journal.path},
                             {programMemoryVariable, memory},
                             {programChecksVariable, std::to_string(checksPerRun)}});
    return bench::programEnvironment(checksSession(), journal.folder.path() + "/checks",
                                     std::move(more));
}

// What the child wrote to `result`; nothing when it wrote no figures.
std::optional<ProgramTurns> readProgramTurns(const std::string& result) {
    ProgramTurns turns;
    std::ifstream in(result);
    if (!(in >> turns.first.wall >> turns.first.processor >> turns.longestLater.wall >>
          turns.longestLater.processor >> turns.laterOver16 >> turns.checksSaved >>
          turns.checkTurns >> turns.checkTurnsThatSlept >> turns.checkLongest.wall >>
          turns.checkLongest.processor >> turns.checkLongest.slept >> turns.checkLongest.waits >>
          turns.checkProcessor)) {
        return std::nullopt;
    }
    return turns;
}

// Check Now in the whole program as a person uses it (every service, the windows, the capture of
// the machine itself), on a journal in which every stored value changes at every capture, with the
// outside series' memory history and settings (the whole history shown, not the last week): once
// start-up is over, three Check Now, every turn of the main thread from each until the program
// has been idle for a second after it. No turn may sleep (wait inside it on a lock, a condition
// or a file for more than a millisecond): the benchmark fails when one does. States the median
// and the worst run of the longest turn, on both clocks, of the most sleep in a turn, and of the
// main thread's processor time over all those turns (what painting the progress costs).
void CheckNowTurns(benchmark::State& state) {
    if (!checksSession().ready()) {
        state.SkipWithError("no dbus-daemon or Xvfb of its own");
        return;
    }
    const std::string memory = checksMemory();
    std::vector<bench::Turn> longest;
    bench::RunFigures figures;
    int slept = 0;
    for (auto _ : state) {
        const std::string result = fixture(100).folder.path() + "/result-checks";
        std::remove(result.c_str());
        std::optional<ProgramTurns> read;
        if (!bench::runFreshProcess("ProgramChild", checksEnvironment(memory, result)).succeeded ||
            !(read = readProgramTurns(result))) {
            state.SkipWithError("a fresh process failed");
            return;
        }
        const ProgramTurns& turns = *read;
        if (turns.checksSaved != checksPerRun) {
            state.SkipWithError("a Check Now saved no capture");
            return;
        }
        state.SetIterationTime(turns.checkLongest.wall);
        longest.push_back(turns.checkLongest);
        figures.add("most_slept_in_a_turn", turns.checkLongest.slept);
        figures.add("turns", turns.checkTurns);
        figures.add("processor_in_all_turns", turns.checkProcessor);
        slept += turns.checkTurnsThatSlept;
    }
    bench::reportTurns(state, "longest_check_turn", longest, 16);
    figures.report(state, "most_slept_in_a_turn", 1e3, "_ms");
    figures.report(state, "turns");
    figures.report(state, "processor_in_all_turns", 1e3, "_ms");
    state.counters["turns_that_slept"] = slept;
    if (slept > 0) {
        // The figures do not show beside an error: the message says how much.
        const std::string message =
            "the main thread slept inside " + std::to_string(slept) +
            " turns after Check Now, at worst " +
            std::to_string(figures.worst("most_slept_in_a_turn") * 1e3) +
            " ms; the main thread's processor time over the checks: median " +
            std::to_string(figures.median("processor_in_all_turns") * 1e3) + " ms, worst " +
            std::to_string(figures.worst("processor_in_all_turns") * 1e3) + " ms";
        state.SkipWithError(message.c_str());
    }
}
BENCHMARK(CheckNowTurns)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::wholeProgramRuns());

// A quit as a person meets it, timed as the outside series times it: the whole program of
// `CheckNowTurns` after its three Check Now, once it has been idle for a second, then SIGTERM from
// this process until the process is reaped (target under 300 ms, the worst run included). The
// baseline in the same run, as outside: a process of the program's resident size at that moment
// that the kernel ends at SIGTERM (goal: at most 1.3× its time). Argument 1: the process ends once
// the journal and the preferences are written, as the program does; 0: the model and the services
// are torn down first, as the program did before.
void IdleQuit(benchmark::State& state) {
    if (!checksSession().ready()) {
        state.SkipWithError("no dbus-daemon or Xvfb of its own");
        return;
    }
    const std::string folder = fixture(100).folder.path();
    const std::string memory = checksMemory();
    bench::PairedRuns runs;
    bench::RunFigures figures;
    for (auto _ : state) {
        const std::string result = folder + "/result-quit";
        const std::string idle = folder + "/idle";
        std::remove(result.c_str());
        std::remove(idle.c_str());
        const pid_t program = bench::startFreshProcess(
            "ProgramChild",
            checksEnvironment(memory, result,
                              {{programQuitVariable, idle},
                               {programTeardownVariable, state.range(0) == 1 ? "0" : "1"}}));
        if (!bench::waitForFileOf(program, idle)) {
            state.SkipWithError("a fresh process failed");
            return;
        }
        double resident = 0;
        std::ifstream(idle) >> resident;
        const std::optional<double> quit = bench::secondsToEnd(program, true);
        const std::optional<ProgramTurns> turns = readProgramTurns(result);
        const std::optional<double> bare =
            resident > 0 ? bench::bareExitSeconds(resident, folder, checksSession()) : std::nullopt;
        if (!quit || !bare || !turns || turns->checksSaved != checksPerRun) {
            state.SkipWithError("a fresh process failed");
            return;
        }
        state.SetIterationTime(*quit);
        runs.add(*quit, *bare);
        figures.add("resident_at_quit", resident);
    }
    // The worst quit beside the worst bare exit of the same run: on a busy machine the process's
    // own end varies as much as the quit.
    runs.report(state, "idle_quit", "bare_exit");
    figures.report(state, "resident_at_quit", 1e-6, "_MB");
}
BENCHMARK(IdleQuit)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::wholeProgramRuns());

// Pairs of a bare load and the model's start, each in a fresh process, taken in turns.
void StartupToFirstRows(benchmark::State& state) {
    const Fixture& journal = fixture(state.range(0));
    const double file = journal.fileBytes;
    bench::PairedRuns runs;
    bench::RunFigures figures;
    for (auto _ : state) {
        const std::optional<FreshResult> core = runFresh(journal, "core");
        const std::optional<FreshResult> model = runFresh(journal, "model");
        if (!core || !model) {
            state.SkipWithError("a fresh process failed");
            return;
        }
        state.SetIterationTime(model->seconds);
        runs.add(model->seconds, core->seconds);
        figures.add("longest_main_thread", model->longestStretch);
        figures.add("resident_after_load_x_file", model->resident / file);
        figures.add("resident_peak_x_file", model->residentPeak / file);
        figures.add("core_resident_peak_x_file", core->residentPeak / file);
    }
    state.counters["file_MB"] = file / 1e6;
    runs.report(state, "first_rows", "core_load");
    figures.report(state, "longest_main_thread", 1e3, "_ms");
    for (const char* ratio :
         {"resident_after_load_x_file", "resident_peak_x_file", "core_resident_peak_x_file"}) {
        figures.report(state, ratio);
    }
}
BENCHMARK(StartupToFirstRows)
    ->Arg(0)
    ->Arg(2)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::leastRuns);

// The start with the main window, each in a fresh process, against the model's start alone;
// argument as above.
void StartupWithWindow(benchmark::State& state) {
    const Fixture& journal = fixture(state.range(0));
    bench::RunFigures figures;
    std::vector<bench::Turn> buildTurns;
    std::vector<bench::Turn> paintTurns;
    std::vector<bench::Turn> rowsTurns;
    std::vector<bench::Turn> laterTurns;
    std::vector<bench::Turn> windowTurns;
    std::vector<bench::Turn> folderSizes;
    std::vector<bench::Turn> checkLongest;
    std::vector<bench::Turn> checkMedian;
    for (auto _ : state) {
        const std::optional<FreshResult> window = runFresh(journal, "window");
        const std::optional<FreshResult> model = runFresh(journal, "model");
        if (!window || !model || window->checkMedianTurn.wall < 0) {
            state.SkipWithError("a fresh process failed");
            return;
        }
        state.SetIterationTime(window->longestStretch);
        figures.add("window_longest", window->longestStretch);
        figures.add("window_build", window->windowBuild);
        figures.add("window_first_paint", window->firstPaint);
        figures.add("model_longest", model->longestStretch);
        buildTurns.push_back(window->buildTurn);
        paintTurns.push_back(window->paintTurn);
        rowsTurns.push_back(window->rowsTurn);
        laterTurns.push_back(window->laterTurn);
        windowTurns.push_back(bench::longest(bench::longest(window->buildTurn, window->paintTurn),
                                             bench::longest(window->rowsTurn, window->laterTurn)));
        folderSizes.push_back(window->folderSizesTurn);
        checkLongest.push_back(window->checkLongestTurn);
        checkMedian.push_back(window->checkMedianTurn);
    }
    state.counters["file_MB"] = journal.fileBytes / 1e6;
    figures.reportMilliseconds(state);
    bench::reportTurns(state, "build_turn", buildTurns);
    bench::reportTurns(state, "first_paint_turn", paintTurns);
    bench::reportTurns(state, "rows_turn", rowsTurns);
    bench::reportTurns(state, "later_turns", laterTurns);
    bench::reportTurns(state, "window_longest_turn", windowTurns, 50);
    bench::reportTurns(state, "folder_sizes_turn", folderSizes, 50);
    bench::reportTurns(state, "check_now_longest_turn", checkLongest, 16);
    bench::reportTurns(state, "check_now_median_turn", checkMedian);
}
BENCHMARK(StartupWithWindow)
    ->Arg(0)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::leastRuns);

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

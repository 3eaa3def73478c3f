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
// through the list's later passes.

#include "app/access/FolderAccess.h"
#include "app/model/AppDataLocation.h"
#include "app/model/AppDelegate.h"
#include "app/model/AppModel.h"
#include "app/program/ApplicationWindows.h"
#include "app/program/KestruneProgram.h"
#include "app/ui/inspector/FolderInspectorView.h"
#include "app/ui/workspace/WorkspaceView.h"
#include "core/journal/JournalStore.h"
#include "core/memory/MemoryHistoryStore.h"
#include "core/platform/Files.h"
#include "core/platform/JsonWriter.h"
#include "core/platform/Paths.h"
#include "support/ClipboardContent.h"
#include "support/FakeModelServices.h"
#include "support/FreshProcess.h"
#include "support/JournalGenerator.h"
#include "support/MainThreadTurns.h"
#include "support/ManualTiming.h"
#include "support/MemoryPreferences.h"
#include "support/WidgetApplication.h"
#include "support/WindowServices.h"

#include <QCoroTask>
#include <QTimer>

#include <benchmark/benchmark.h>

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

// The event loop's turns for a while, the longest on each clock.
bench::Turn longestTurnsFor(std::chrono::milliseconds span) {
    const auto end = Clock::now() + span;
    return bench::longestTurnUntil([end] { return Clock::now() >= end; });
}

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
    result.folderSizesTurn.keepLongest(longestTurnsFor(std::chrono::milliseconds(500)));
    window.navigate(WorkspaceDestination::timeline);
    longestTurnsFor(std::chrono::milliseconds(500));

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
        turn.keepLongest(longestTurnsFor(std::chrono::milliseconds(300)));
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
        result.laterTurn = longestTurnsFor(std::chrono::milliseconds(1500));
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

[[maybe_unused]] const bool childRegistered = [] {
    if (std::getenv(modeVariable) == nullptr) {
        return false;
    }
    benchmark::RegisterBenchmark("FreshChild", FreshChild)->Iterations(1);
    return true;
}();

// The whole program as a person starts it (every service, the windows, the tray, the bus and
// the display, `runKestrune`), on a data folder holding the journal and a memory history: each
// turn of its main thread from the program's start, timed on both clocks by a timer that fires at
// every turn of the event loop. The first turn runs from the start to the loop's first turn: the
// services and windows built before the loop runs. It ends once start-up is over and the program
// has been idle for a second. KESTRUNE_BENCH_TURN_LOG logs its long turns (bench/README.md).
constexpr const char* programResultVariable = "KESTRUNE_BENCH_PROGRAM_RESULT";
constexpr const char* programJournalVariable = "KESTRUNE_BENCH_PROGRAM_JOURNAL";
constexpr const char* programMemoryVariable = "KESTRUNE_BENCH_PROGRAM_MEMORY";

struct ProgramTurns {
    bench::Turn first;
    bench::Turn longestLater;
    int laterOver16 = 0;
};

void ProgramChild(benchmark::State& state) {
    const std::string data =
        AppDataLocation::current().dataFolder(DataHomeSources::current().dataHome().value());
    Files::createDirectories(data);
    Files::copyFile(std::getenv(programJournalVariable),
                    Paths::appending(data, JournalStore::journalFileName));
    Files::copyFile(std::getenv(programMemoryVariable),
                    Paths::appending(data, "memory-history.json"));
    ProgramTurns turns;
    for (auto _ : state) {
        char name[] = "kestrune";
        char* argv[] = {name, nullptr};
        int argc = 1;
        const auto startWall = Clock::now();
        const double startProcessor = bench::threadSeconds();
        runKestrune(
            argc, argv,
            [&](AppDelegate& delegate) -> std::unique_ptr<QObject> {
                std::unique_ptr<ApplicationWindows> windows = makeApplicationWindows(delegate);
                auto* timer = new QTimer(windows.get());
                timer->setInterval(0);
                auto lastWall = startWall;
                double lastProcessor = startProcessor;
                bool first = true;
                std::optional<Clock::time_point> idleSince;
                QObject::connect(
                    timer, &QTimer::timeout, windows.get(),
                    [&, timer, lastWall, lastProcessor, first, idleSince]() mutable {
                        const auto nowWall = Clock::now();
                        const double nowProcessor = bench::threadSeconds();
                        const bench::Turn turn{
                            std::chrono::duration<double>(nowWall - lastWall).count(),
                            nowProcessor - lastProcessor};
                        bench::logLongTurn(lastWall, nowWall, turn.processor);
                        lastWall = nowWall;
                        lastProcessor = nowProcessor;
                        if (std::exchange(first, false)) {
                            turns.first = turn;
                        } else {
                            turns.longestLater.keepLongest(turn);
                            turns.laterOver16 += turn.wall > 0.016 ? 1 : 0;
                        }
                        const AppModel& model = delegate.model();
                        const bool busy = !model.loaded() || model.isStarting() ||
                                          model.isScanning() || model.isSaving() ||
                                          model.memoryEventsBuilding();
                        if (busy) {
                            idleSince.reset();
                            return;
                        }
                        if (!idleSince) {
                            idleSince = nowWall;
                        }
                        if (nowWall - *idleSince < std::chrono::seconds(1)) {
                            return;
                        }
                        timer->stop();
                        std::ofstream out(std::getenv(programResultVariable));
                        out << turns.first.wall << ' ' << turns.first.processor << ' '
                            << turns.longestLater.wall << ' ' << turns.longestLater.processor << ' '
                            << turns.laterOver16 << '\n';
                        out.flush();
                        std::fflush(nullptr);
                        std::_Exit(out ? 0 : 1);
                    });
                timer->start();
                return windows;
            },
            true);
    }
    std::_Exit(1);
}

[[maybe_unused]] const bool programChildRegistered = [] {
    if (std::getenv(programResultVariable) == nullptr) {
        return false;
    }
    benchmark::RegisterBenchmark("ProgramChild", ProgramChild)->Iterations(1);
    return true;
}();

class Fixture {
public:
    explicit Fixture(std::int64_t churnPercent) : churn(churnPercent) {
        path = folder.path() + "/journal.json";
        bench::JournalShape shape;
        shape.storageChurn = static_cast<double>(churnPercent) / 100;
        const Journal generated = bench::generatedJournal(shape);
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
    bench::Turn first = bench::Turn::unmeasured();
    bench::Turn later = bench::Turn::unmeasured();
    int over16 = std::numeric_limits<int>::max();
    double bare = std::numeric_limits<double>::infinity();
    for (auto _ : state) {
        const std::optional<FreshResult> core = runFresh(journal, "core");
        const std::string result = journal.folder.path() + "/result-program";
        std::remove(result.c_str());
        std::vector<std::pair<std::string, std::string>> environment =
            bench::throwawayHome(journal.folder.path() + "/program");
        for (auto& variable : session.environment()) {
            environment.push_back(std::move(variable));
        }
        environment.insert(environment.end(), {{programResultVariable, result},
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
        // Each the best of the runs: other builds share the machine.
        first.keepShortest(turns.first);
        later.keepShortest(turns.longestLater);
        over16 = std::min(over16, turns.laterOver16);
        bare = std::min(bare, core->seconds);
    }
    state.counters["file_MB"] = journal.fileBytes / 1e6;
    bench::reportTurn(state, "first_turn", first, 50);
    bench::reportTurn(state, "longest_later_turn", later);
    state.counters["later_turns_over_16ms"] = over16;
    state.counters["core_load_ms"] = bare * 1e3;
}
BENCHMARK(StartupFirstTurn)
    ->Arg(0)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Pairs of a bare load and the model's start, each in a fresh process, taken in turns.
void StartupToFirstRows(benchmark::State& state) {
    const Fixture& journal = fixture(state.range(0));
    const double file = journal.fileBytes;
    bench::PairedRuns runs;
    constexpr double none = std::numeric_limits<double>::infinity();
    double longest = none;
    double resident = none;
    double peak = none;
    double bare = none;
    for (auto _ : state) {
        const std::optional<FreshResult> core = runFresh(journal, "core");
        const std::optional<FreshResult> model = runFresh(journal, "model");
        if (!core || !model) {
            state.SkipWithError("a fresh process failed");
            return;
        }
        state.SetIterationTime(model->seconds);
        runs.add(model->seconds, core->seconds);
        // Each the best of the runs: other builds share the machine.
        longest = std::min(longest, model->longestStretch);
        resident = std::min(resident, model->resident);
        peak = std::min(peak, model->residentPeak);
        bare = std::min(bare, core->residentPeak);
    }
    state.counters["file_MB"] = file / 1e6;
    runs.report(state, "first_rows", "core_load");
    state.counters["longest_main_thread_ms"] = longest * 1e3;
    state.counters["resident_after_load_x_file"] = resident / file;
    state.counters["resident_peak_x_file"] = peak / file;
    state.counters["core_resident_peak_x_file"] = bare / file;
}
BENCHMARK(StartupToFirstRows)
    ->Arg(0)
    ->Arg(2)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The start with the main window, each in a fresh process, against the model's start alone;
// argument as above.
void StartupWithWindow(benchmark::State& state) {
    const Fixture& journal = fixture(state.range(0));
    double windowLongest = std::numeric_limits<double>::infinity();
    double windowBuild = std::numeric_limits<double>::infinity();
    double firstPaint = std::numeric_limits<double>::infinity();
    double modelLongest = std::numeric_limits<double>::infinity();
    // Each the best of the runs: other builds share the machine.
    bench::Turn buildTurn = bench::Turn::unmeasured();
    bench::Turn paintTurn = bench::Turn::unmeasured();
    bench::Turn rowsTurn = bench::Turn::unmeasured();
    bench::Turn laterTurn = bench::Turn::unmeasured();
    bench::Turn folderSizes = bench::Turn::unmeasured();
    bench::Turn checkLongest = bench::Turn::unmeasured();
    bench::Turn checkMedian = bench::Turn::unmeasured();
    for (auto _ : state) {
        const std::optional<FreshResult> window = runFresh(journal, "window");
        const std::optional<FreshResult> model = runFresh(journal, "model");
        if (!window || !model || window->checkMedianTurn.wall < 0) {
            state.SkipWithError("a fresh process failed");
            return;
        }
        state.SetIterationTime(window->longestStretch);
        windowLongest = std::min(windowLongest, window->longestStretch);
        windowBuild = std::min(windowBuild, window->windowBuild);
        firstPaint = std::min(firstPaint, window->firstPaint);
        modelLongest = std::min(modelLongest, model->longestStretch);
        buildTurn.keepShortest(window->buildTurn);
        paintTurn.keepShortest(window->paintTurn);
        rowsTurn.keepShortest(window->rowsTurn);
        laterTurn.keepShortest(window->laterTurn);
        folderSizes.keepShortest(window->folderSizesTurn);
        checkLongest.keepShortest(window->checkLongestTurn);
        checkMedian.keepShortest(window->checkMedianTurn);
    }
    state.counters["file_MB"] = journal.fileBytes / 1e6;
    state.counters["window_longest_ms"] = windowLongest * 1e3;
    state.counters["window_build_ms"] = windowBuild * 1e3;
    state.counters["window_first_paint_ms"] = firstPaint * 1e3;
    state.counters["model_longest_ms"] = modelLongest * 1e3;
    bench::reportTurn(state, "build_turn", buildTurn);
    bench::reportTurn(state, "first_paint_turn", paintTurn);
    bench::reportTurn(state, "rows_turn", rowsTurn);
    bench::reportTurn(state, "later_turns", laterTurn);
    bench::reportTurn(
        state, "window_longest_turn",
        bench::longest(bench::longest(buildTurn, paintTurn), bench::longest(rowsTurn, laterTurn)),
        50);
    bench::reportTurn(state, "folder_sizes_turn", folderSizes, 50);
    bench::reportTurn(state, "check_now_longest_turn", checkLongest, 16);
    bench::reportTurn(state, "check_now_median_turn", checkMedian);
}
BENCHMARK(StartupWithWindow)
    ->Arg(0)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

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
#include "app/model/AppModel.h"
#include "app/ui/inspector/FolderInspectorView.h"
#include "app/ui/workspace/WorkspaceView.h"
#include "core/journal/JournalStore.h"
#include "core/platform/Files.h"
#include "core/platform/JsonWriter.h"
#include "support/FakeModelServices.h"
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
#include <sys/wait.h>
#include <unistd.h>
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
    double buildTurn = 0;
    double paintTurn = 0;
    double rowsTurn = 0;
    double laterTurn = 0;
    double folderSizesTurn = 0;
    double checkLongestTurn = 0;
    double checkMedianTurn = 0;
};

// The event loop's turns for a while, the longest in processor time.
double longestTurnsFor(std::chrono::milliseconds span) {
    const auto end = Clock::now() + span;
    return bench::longestTurnUntil([end] { return Clock::now() >= end; });
}

FreshResult loadBare(const std::string& path) {
    const auto start = Clock::now();
    JournalStore store(path);
    const Journal journal = store.load();
    benchmark::DoNotOptimize(journal);
    return {secondsSince(start), 0, residentBytes("VmRSS"), residentBytes("VmHWM")};
}

// In the started window: Folder Sizes from the sidebar, back to the timeline, then Check Now a few
// times, each capture appending the snapshot that follows the journal's last.
void useWindow(AppModel& model, WorkspaceView& window, ManualClock& clock,
               const bench::JournalShape& shape, Snapshot& next, FreshResult& result) {
    result.folderSizesTurn =
        bench::mainThreadSecondsOf([&] { window.navigate(WorkspaceDestination::folderSizes); });
    result.folderSizesTurn = std::max(result.folderSizesTurn, bench::longestTurnUntil([&] {
                                          const auto* inspector =
                                              window.findChild<FolderInspectorView*>();
                                          return inspector != nullptr && !inspector->listPending();
                                      }));
    result.folderSizesTurn =
        std::max(result.folderSizesTurn, longestTurnsFor(std::chrono::milliseconds(500)));
    window.navigate(WorkspaceDestination::timeline);
    longestTurnsFor(std::chrono::milliseconds(500));

    std::vector<double> heaviest;
    next = model.journal().snapshots.back();
    auto index = static_cast<int>(model.journal().snapshots.size());
    for (int check = 0; check < checks; ++check) {
        next = bench::generatedSnapshot(shape, next, ++index);
        clock.setNow(next.timestamp);
        std::optional<QCoro::Task<>> capturing;
        double turn = bench::mainThreadSecondsOf([&] { capturing.emplace(model.scan(false)); });
        turn = std::max(turn, bench::longestTurnUntil([&] { return !model.isScanning(); }));
        turn = std::max(turn, longestTurnsFor(std::chrono::milliseconds(300)));
        if (model.journal().snapshots.back().id != next.id) {
            result.checkLongestTurn = result.checkMedianTurn = -1; // not captured: no figure
            return;
        }
        heaviest.push_back(turn);
    }
    std::sort(heaviest.begin(), heaviest.end());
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
        result.rowsTurn =
            std::max(result.rowsTurn,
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
        << result.residentPeak << ' ' << result.windowBuild << ' ' << result.firstPaint << ' '
        << result.buildTurn << ' ' << result.paintTurn << ' ' << result.rowsTurn << ' '
        << result.laterTurn << ' ' << result.folderSizesTurn << ' ' << result.checkLongestTurn
        << ' ' << result.checkMedianTurn << '\n';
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
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv(modeVariable, mode.c_str(), 1);
        ::setenv(journalVariable, journal.c_str(), 1);
        ::setenv(churnVariable, std::to_string(fixture.churn).c_str(), 1);
        ::setenv(nowVariable, std::to_string(fixture.now.secondsSince2001).c_str(), 1);
        ::setenv(resultVariable, result.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::execl("/proc/self/exe", "kestrune_bench", "--benchmark_filter=^FreshChild",
                "--benchmark_format=json", "--benchmark_out=/dev/null", nullptr);
        std::_Exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    FreshResult read;
    std::ifstream in(result);
    if (!(in >> read.seconds >> read.longestStretch >> read.resident >> read.residentPeak >>
          read.windowBuild >> read.firstPaint >> read.buildTurn >> read.paintTurn >>
          read.rowsTurn >> read.laterTurn >> read.folderSizesTurn >> read.checkLongestTurn >>
          read.checkMedianTurn)) {
        return std::nullopt;
    }
    return read;
}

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
    constexpr double none = std::numeric_limits<double>::infinity();
    double buildTurn = none;
    double paintTurn = none;
    double rowsTurn = none;
    double laterTurn = none;
    double folderSizes = std::numeric_limits<double>::infinity();
    double checkLongest = std::numeric_limits<double>::infinity();
    double checkMedian = std::numeric_limits<double>::infinity();
    for (auto _ : state) {
        const std::optional<FreshResult> window = runFresh(journal, "window");
        const std::optional<FreshResult> model = runFresh(journal, "model");
        if (!window || !model || window->checkMedianTurn < 0) {
            state.SkipWithError("a fresh process failed");
            return;
        }
        state.SetIterationTime(window->longestStretch);
        windowLongest = std::min(windowLongest, window->longestStretch);
        windowBuild = std::min(windowBuild, window->windowBuild);
        firstPaint = std::min(firstPaint, window->firstPaint);
        modelLongest = std::min(modelLongest, model->longestStretch);
        buildTurn = std::min(buildTurn, window->buildTurn);
        paintTurn = std::min(paintTurn, window->paintTurn);
        rowsTurn = std::min(rowsTurn, window->rowsTurn);
        laterTurn = std::min(laterTurn, window->laterTurn);
        folderSizes = std::min(folderSizes, window->folderSizesTurn);
        checkLongest = std::min(checkLongest, window->checkLongestTurn);
        checkMedian = std::min(checkMedian, window->checkMedianTurn);
    }
    state.counters["file_MB"] = journal.fileBytes / 1e6;
    state.counters["window_longest_ms"] = windowLongest * 1e3;
    state.counters["window_build_ms"] = windowBuild * 1e3;
    state.counters["window_first_paint_ms"] = firstPaint * 1e3;
    state.counters["model_longest_ms"] = modelLongest * 1e3;
    state.counters["build_turn_cpu_ms"] = buildTurn * 1e3;
    state.counters["first_paint_turn_cpu_ms"] = paintTurn * 1e3;
    state.counters["rows_turn_cpu_ms"] = rowsTurn * 1e3;
    state.counters["later_turns_cpu_ms"] = laterTurn * 1e3;
    state.counters["window_longest_turn_cpu_ms"] =
        std::max({buildTurn, paintTurn, rowsTurn, laterTurn}) * 1e3;
    state.counters["folder_sizes_turn_cpu_ms"] = folderSizes * 1e3;
    state.counters["check_now_longest_turn_cpu_ms"] = checkLongest * 1e3;
    state.counters["check_now_median_turn_cpu_ms"] = checkMedian * 1e3;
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

// Start-up at full retention, as a user pays it: each load runs in a fresh process of its own, so
// no heap warmed by an earlier load hides the page faults. (a) The core's bare load of the
// journal; (b) the model from start() to the first rows of the history (target ≤ 1.5× the bare
// load), with the longest stretch the main thread is held meanwhile (target ≤ 100 ms) and the
// resident memory after loading against the file (target ≤ 2×; ≤ 1.5× for a journal in which every
// stored size changed at every capture); argument: the share of stored sizes, in percent, that
// changes at each capture besides the generated journal's few changes. (c) The same start with the
// main window built and shown first, as the program starts: the longest stretch from the window's
// construction through the first rows and the list's later passes (target ≤ 50 ms).

#include "app/model/AppModel.h"
#include "app/ui/workspace/WorkspaceView.h"
#include "core/journal/JournalStore.h"
#include "core/platform/Files.h"
#include "core/platform/JsonWriter.h"
#include "support/FakeModelServices.h"
#include "support/JournalGenerator.h"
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
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

constexpr const char* modeVariable = "KESTRUNE_BENCH_FRESH_MODE";
constexpr const char* journalVariable = "KESTRUNE_BENCH_FRESH_JOURNAL";
constexpr const char* resultVariable = "KESTRUNE_BENCH_FRESH_RESULT";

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
};

FreshResult loadBare(const std::string& path) {
    const auto start = Clock::now();
    JournalStore store(path);
    const Journal journal = store.load();
    benchmark::DoNotOptimize(journal);
    return {secondsSince(start), 0, residentBytes("VmRSS"), residentBytes("VmHWM")};
}

// `withWindow`: the main window is built and shown before the model starts.
FreshResult loadModel(const std::string& path, bool withWindow) {
    bench::ensureWidgetApplication();
    const std::string folder = path.substr(0, path.rfind('/'));
    MemoryPreferences preferences;
    FakeModelServices services;
    AppModelArguments arguments;
    arguments.store = std::make_shared<JournalStore>(path);
    arguments.dataHome = folder;
    arguments.folderAccess = nullptr;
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
        window = std::make_unique<WorkspaceView>(model, windowServices.services());
        window->resize(1280, 780);
        window->show();
        result.windowBuild = secondsSince(building);
        const auto painting = Clock::now();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        result.firstPaint = secondsSince(painting);
    }
    QCoro::Task<> starting = model.start();
    while (!shown && !model.error()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    // The turn that ends in the rows counts too, and with the window the list's later passes.
    result.longestStretch = std::max(result.longestStretch, secondsSince(lastTurn));
    if (withWindow) {
        const auto settled = Clock::now() + std::chrono::milliseconds(1500);
        while (Clock::now() < settled) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        result.longestStretch = std::max(result.longestStretch, secondsSince(lastTurn));
    }
    turns.stop();
    result.resident = residentBytes("VmRSS");
    result.residentPeak = residentBytes("VmHWM");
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
        << result.residentPeak << ' ' << result.windowBuild << ' ' << result.firstPaint << '\n';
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
    explicit Fixture(std::int64_t churnPercent) {
        path = folder.path() + "/journal.json";
        bench::JournalShape shape;
        shape.storageChurn = static_cast<double>(churnPercent) / 100;
        const std::string text = encodeJson(bench::generatedJournal(shape));
        fileBytes = static_cast<double>(text.size());
        Files::writeAtomically(path, text);
    }

    bench::TemporaryFolder folder{"kestrune-startup-bench"};
    std::string path;
    double fileBytes = 0;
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
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv(modeVariable, mode.c_str(), 1);
        ::setenv(journalVariable, fixture.path.c_str(), 1);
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
          read.windowBuild >> read.firstPaint)) {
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
    for (auto _ : state) {
        const std::optional<FreshResult> window = runFresh(journal, "window");
        const std::optional<FreshResult> model = runFresh(journal, "model");
        if (!window || !model) {
            state.SkipWithError("a fresh process failed");
            return;
        }
        state.SetIterationTime(window->longestStretch);
        windowLongest = std::min(windowLongest, window->longestStretch);
        windowBuild = std::min(windowBuild, window->windowBuild);
        firstPaint = std::min(firstPaint, window->firstPaint);
        modelLongest = std::min(modelLongest, model->longestStretch);
    }
    state.counters["file_MB"] = journal.fileBytes / 1e6;
    state.counters["window_longest_ms"] = windowLongest * 1e3;
    state.counters["window_build_ms"] = windowBuild * 1e3;
    state.counters["window_first_paint_ms"] = firstPaint * 1e3;
    state.counters["model_longest_ms"] = modelLongest * 1e3;
}
BENCHMARK(StartupWithWindow)->Arg(0)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

// The storage history over two years at the default schedule (the last 720 captures every half
// hour, daily points before them) for 200 folders and 3 volumes, as unkind as a user's: every
// size changes at every capture, folders appear and vanish, and one volume is replaced halfway by
// another of the same name. Each figure sits beside its baseline in the same run; Google
// Benchmark reports wall ("Time") and processor ("CPU") time. A capture's part on the main thread
// is measured with the service over a generated journal at full retention (720 snapshots), its
// captures measuring 200 folders, and a point a day for two years before it.
#include "app/storage/StorageHistoryService.h"
#include "app/ui/kit/SegmentedControl.h"
#include "app/ui/storage/StorageChartGeometry.h"
#include "app/ui/storage/StorageChartView.h"
#include "core/storage/StorageGrowth.h"
#include "core/storage/StorageHistory.h"
#include "core/storage/StorageHistoryFile.h"
#include "core/storage/StorageReadings.h"
#include "support/JournalGenerator.h"
#include "support/MainThreadTurns.h"
#include "support/ManualTiming.h"
#include "support/PeakMemory.h"
#include "support/RunFigures.h"
#include "support/WidgetApplication.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <QAbstractButton>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

constexpr double day = 86400;
constexpr double halfHour = 1800;
constexpr int folderCount = 200;
constexpr int dailyDays = 730;
constexpr int fullCaptures = 720;
constexpr Date newest(817776000);

Date captureDate(int index) {
    // Daily points first, then the half-hourly ones of the last fifteen days.
    if (index < dailyDays) {
        return newest.addingSeconds(-(dailyDays - index) * day - fullCaptures * halfHour);
    }
    return newest.addingSeconds(-(fullCaptures - 1 - (index - dailyDays)) * halfHour);
}

StorageReading reading(int index) {
    StorageReading taken{.date = captureDate(index),
                         .day =
                             static_cast<std::int32_t>(captureDate(index).secondsSince2001 / day),
                         .snapshot = Uuid::random()};
    for (int folder = 0; folder < folderCount; ++folder) {
        // A tenth of the folders come and go: each of their paths lives about a month.
        const bool transient = folder % 10 == 0;
        const int generation = transient ? index / 60 : 0;
        taken.folders.push_back({"/home/someone/Projects/Client " + std::to_string(folder) +
                                     "/build-" + std::to_string(generation),
                                 1'000'000'000 +
                                     static_cast<std::int64_t>(folder) * 7'919 * (index + 1) +
                                     (index * 104'729) % 65'536});
    }
    for (int volume = 0; volume < 3; ++volume) {
        // The third volume is replaced halfway by another disk of the same name.
        const std::string identity = volume == 2 && index > (dailyDays + fullCaptures) / 2
                                         ? "UUID-2b"
                                         : "UUID-" + std::to_string(volume);
        taken.volumes.push_back({identity, "Disk " + std::to_string(volume),
                                 500'000'000'000 - static_cast<std::int64_t>(index) * 12'345'678,
                                 1'000'000'000'000});
    }
    return taken;
}

const StorageHistory& history() {
    static const StorageHistory made = [] {
        StorageHistory built;
        for (int index = 0; index < dailyDays + fullCaptures; ++index) {
            built.add(reading(index));
        }
        built.thin(captureDate(dailyDays), newest);
        return built;
    }();
    return made;
}

const std::string& document() {
    static const std::string text = encodeStorageHistory(history());
    return text;
}

// In a folder of its own under the temporary folder, left there for the process's life.
struct SavedFile {
    std::string path;
    SavedFile() {
        std::string folder =
            (std::filesystem::temp_directory_path() / "kestrune-bench-XXXXXX").string();
        if (::mkdtemp(folder.data()) == nullptr) {
            std::abort();
        }
        path = folder + "/storage-history.json";
        StorageHistoryFile(path).save(history());
    }
};

const SavedFile& savedFile() {
    static const SavedFile file;
    return file;
}

void reportFile(benchmark::State& state) {
    state.counters["file_MB"] = static_cast<double>(document().size()) / 1e6;
}

// Baseline: the file's bytes read and parsed into simdjson's DOM.
void StorageHistoryReadAndParseBaseline(benchmark::State& state) {
    const std::string& path = savedFile().path;
    for (auto _ : state) {
        std::ifstream file(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        if (parser.parse(bytes).get(root) != simdjson::SUCCESS) {
            state.SkipWithError("parse failed");
        }
        benchmark::DoNotOptimize(root);
    }
    reportFile(state);
}

// Target: at most 1.5× the baseline; what the history holds after the load at most 2× the file.
void StorageHistoryLoad(benchmark::State& state) {
    const std::string& path = savedFile().path;
    std::size_t held = 0;
    for (auto _ : state) {
        const std::size_t before = bench::PeakMemory::inUse();
        StorageHistoryFile::Loaded loaded = StorageHistoryFile(path).load(newest);
        held = bench::PeakMemory::inUse() - before;
        benchmark::DoNotOptimize(loaded);
    }
    reportFile(state);
    state.counters["held_x_file"] =
        static_cast<double>(held) / static_cast<double>(document().size());
}

// A capture's work on the service's thread: the reading added, the history thinned and written
// whole. The main thread only hands over the journal and later takes the result.
void StorageHistoryCaptureOffMainThread(benchmark::State& state) {
    const std::string& path = savedFile().path;
    StorageHistory working = history();
    int index = dailyDays + fullCaptures;
    for (auto _ : state) {
        StorageReading next = reading(index++);
        next.date = newest.addingSeconds((index - dailyDays - fullCaptures) * halfHour);
        working.add(next);
        working.thin(captureDate(dailyDays + 1), next.date);
        StorageHistoryFile(path).save(working);
    }
}

// Brings a generated snapshot's measured folders up to folderCount, each size changing at every
// capture.
void measureMoreFolders(Snapshot& snapshot, int index) {
    for (int folder = static_cast<int>(snapshot.folders.size()); folder < folderCount; ++folder) {
        const std::string name = "Client " + std::to_string(folder);
        snapshot.folders.push_back(FolderSize::make(
            "/home/someone/Projects/" + name, name,
            1'000'000'000 + static_cast<std::int64_t>(folder) * 7'919 * (index + 1), {}));
    }
}

// The history a journal at full retention has after two years: its snapshots' readings and,
// before the oldest, the last reading of each day, every folder a little smaller each day back.
StorageHistory twoYearsBefore(const Journal& journal) {
    StorageHistory history;
    const auto dayOf = [](Date date) {
        return static_cast<std::int32_t>(std::floor(date.secondsSince2001 / day));
    };
    for (const Snapshot& snapshot : journal.snapshots) {
        history.add(storageReading(snapshot, dayOf(snapshot.timestamp)));
    }
    const Snapshot& oldest = journal.snapshots.front();
    for (int back = 1; back <= dailyDays; ++back) {
        StorageReading earlier = storageReading(oldest, 0);
        earlier.snapshot.reset();
        earlier.date = oldest.timestamp.addingSeconds(-back * day);
        earlier.day = dayOf(earlier.date);
        for (auto& folder : earlier.folders) {
            folder.bytes = std::max<std::int64_t>(0, folder.bytes - back * 40'961);
        }
        history.add(earlier);
    }
    history.thin(oldest.timestamp, journal.snapshots.back().timestamp);
    return history;
}

// Target: the main thread's longest stretch at most 2 ms from handing over the journal with a new
// capture to taking in the history that holds it; the service's thread adds the capture, thins the
// history and writes it whole meanwhile. The capture's own work on the journal is not counted
// (CaptureSaveBench measures it).
void StorageHistoryCaptureMainThread(benchmark::State& state) {
    bench::ensureWidgetApplication();
    bench::TemporaryFolder folder("kestrune-storage-capture");
    const bench::JournalShape shape;
    auto journal = std::make_shared<Journal>(bench::generatedJournal(shape));
    Snapshot next = journal->snapshots.back();
    int index = 0;
    for (Snapshot& snapshot : journal->snapshots) {
        measureMoreFolders(snapshot, ++index);
    }
    const std::string path = folder.path() + "/storage-history.json";
    StorageHistoryFile(path).save(twoYearsBefore(*journal));
    ManualClock clock(next.timestamp);
    StorageHistoryService service(path, clock);
    int taken = 0;
    QObject::connect(&service, &StorageHistoryService::historyChanged, [&] { ++taken; });
    // The load and the first update, as at start-up.
    service.update(journal);
    bench::longestTurnUntil([&] { return taken == 1; });

    std::vector<bench::Turn> spentTimes;
    for (auto _ : state) {
        next = bench::generatedSnapshot(shape, next, ++index);
        Snapshot measured = next;
        measureMoreFolders(measured, index);
        journal->append(std::move(measured), true);
        clock.setNow(next.timestamp);
        const int before = taken;
        bench::Turn spent = bench::mainThreadSecondsOf([&] { service.update(journal); });
        spent.keepLongest(bench::longestTurnUntil([&] { return taken > before; }));
        state.SetIterationTime(spent.wall);
        spentTimes.push_back(spent);
    }
    if (service.notice()) {
        state.SkipWithError(service.notice()->c_str());
        return;
    }
    std::vector<double> walls;
    std::vector<double> processors;
    for (const bench::Turn& spent : spentTimes) {
        walls.push_back(spent.wall);
        processors.push_back(spent.processor);
    }
    std::sort(walls.begin(), walls.end());
    std::sort(processors.begin(), processors.end());
    const auto at = [&](std::size_t position) {
        return bench::Turn{walls[position], processors[position]};
    };
    bench::reportTurn(state, "median", at(walls.size() / 2));
    bench::reportTurn(state, "longest", at(walls.size() - 1), 2);
    state.counters["captures"] = static_cast<double>(service.history()->captures.size());
    state.counters["folders"] = static_cast<double>(service.history()->folders.size());
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}

std::vector<StorageChart::Point> onePointsAll() {
    std::vector<StorageChart::Point> points;
    // The longest series: a folder measured over the whole two years.
    const auto& series = *std::ranges::max_element(
        history().folders, {}, [](const auto& folder) { return folder.points.size(); });
    for (const auto& point : series.points) {
        points.push_back({history().captures[point.capture].date, point.bytes});
    }
    return points;
}

// The chart as the Storage view shows it, in a shown window: the longest folder series, its plot
// about 560 px wide as on the outside series' screen.
class ShownChart final : public QObject {
public:
    ShownChart() {
        auto* layout = new QVBoxLayout(&window_);
        layout->setContentsMargins(0, 0, 0, 0);
        chart_ = new StorageChartView(&window_);
        layout->addWidget(chart_);
        window_.resize(644, 320);
        chart_->setSeries(QStringLiteral("Client"), onePointsAll());
        chart_->setRange(StorageChart::Range::year);
        chart_->canvas()->installEventFilter(this);
        window_.show();
    }

    StorageChartView& chart() { return *chart_; }
    StorageChartCanvas& canvas() { return *chart_->canvas(); }
    QWindow* window() { return window_.windowHandle(); }

    // Runs the event loop until `done`, or gives up after ten seconds; says which.
    template <class Done> bool settle(Done&& done) {
        bool gaveUp = false;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, [&gaveUp] { gaveUp = true; });
        limit.start(10000);
        while (!done() && !gaveUp) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        bench::eventLoopTurn();
        return !gaveUp;
    }

    // Sends the events to the window, as the window system does, and runs the event loop as the
    // program's runs it until the chart has been painted (when `repaints` says the events changed
    // what it shows) with its line for what it shows, and the loop has nothing left: the longest
    // turn from the events on. The waits between turns (the next frame, the line painted on the
    // background pool) are no part of any turn.
    template <class Repaints>
    bench::Turn turnsAfter(const std::vector<QEvent*>& events, Repaints&& repaints) {
        painted_ = false;
        bench::Turn most = bench::mainThreadSecondsOf([&] {
            for (QEvent* event : events) {
                QCoreApplication::sendEvent(window(), event);
            }
        });
        const bool paintAwaited = repaints();
        most.keepLongest(bench::longestTurnUntil(
            [&] { return (painted_ || !paintAwaited) && canvas().lineReady(); }));
        // What the paint posted.
        for (int turn = 0; turn < 3; ++turn) {
            most.keepLongest(bench::mainThreadSecondsOf(bench::eventLoopTurn));
        }
        return most;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A paint with the line for what the chart shows puts that line down.
        if (event->type() == QEvent::Paint && watched == chart_->canvas() &&
            chart_->canvas()->lineReady()) {
            painted_ = true;
        }
        return false;
    }

private:
    QWidget window_;
    StorageChartView* chart_ = nullptr;
    bool painted_ = false;
};

QPointF centreInWindow(QWidget& widget) {
    return widget.mapTo(widget.window(), QPointF(widget.rect().center()));
}

// Storage chart → All in this process, offscreen, the chart alone, for profiling its own work (the
// whole program's, as a person meets it: ProgramInteractionBench.cpp): a click on "All" in the
// range control while the chart shows a year, sent to the window. "range_change_longest_turn" is the longest main-thread turn
// from the click until the chart is painted with the line of the whole series and the event loop
// has nothing left (goal 16 ms); "line_shown" the time from the click until that line is
// painted (its stroke runs on the background pool meanwhile). Median and worst of at least five
// runs, each from Year again.
void StorageChartFirstPaintAlone(benchmark::State& state) {
    if (!bench::ensureWidgetApplication()) {
        state.SkipWithError("no widget application");
        return;
    }
    ShownChart shown;
    QAbstractButton* all = shown.chart().ranges()->segment(3);
    const auto ready = [&] { return shown.canvas().lineReady(); };
    if (!shown.settle(ready)) {
        state.SkipWithError("the chart's line never came");
        return;
    }
    std::vector<bench::Turn> turns;
    bench::RunFigures figures;
    for (auto _ : state) {
        shown.chart().setRange(StorageChart::Range::year);
        if (!shown.settle(ready)) {
            state.SkipWithError("the chart's line never came");
            return;
        }
        const QPointF at = centreInWindow(*all);
        QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        bench::Turn longest;
        const double shownAfter =
            bench::secondsOf([&] { longest = shown.turnsAfter({&press, &release}, [] { return true; }); });
        if (shown.chart().range() != StorageChart::Range::all) {
            state.SkipWithError("the click did not set the range");
            return;
        }
        state.SetIterationTime(longest.wall);
        turns.push_back(longest);
        figures.add("line_shown", shownAfter);
    }
    bench::reportTurns(state, "range_change_longest_turn", turns, 16);
    figures.reportMilliseconds(state);
    state.counters["points"] = static_cast<double>(shown.canvas().points().size());
}

// The pointer moving across the chart's plot over All in this process, the chart alone (the whole
// program's: ProgramInteractionBench.cpp), 8 px a move as the outside series moves it, each move
// sent to the window. "pointer_move_longest_turn" is, per sweep, the longest
// main-thread turn from a move until the chart is painted with the point marked and the event
// loop has nothing left (goal 16 ms). Median and worst of at least five sweeps.
void StorageChartPointerMoveAlone(benchmark::State& state) {
    if (!bench::ensureWidgetApplication()) {
        state.SkipWithError("no widget application");
        return;
    }
    ShownChart shown;
    shown.chart().setRange(StorageChart::Range::all);
    if (!shown.settle([&] { return shown.canvas().lineReady(); })) {
        state.SkipWithError("the chart's line never came");
        return;
    }
    const StorageChart::Area area = shown.canvas().plotArea();
    const QPointF origin = shown.canvas().mapTo(shown.canvas().window(), QPointF(0, 0));
    std::vector<bench::Turn> sweeps;
    for (auto _ : state) {
        bench::Turn longest;
        for (double x = area.left; x <= area.left + area.width; x += 8) {
            const QPointF at = origin + QPointF(x, area.top + area.height / 2);
            QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            const auto before = shown.canvas().marked();
            longest.keepLongest(
                shown.turnsAfter({&move}, [&] { return shown.canvas().marked() != before; }));
        }
        if (!shown.canvas().marked()) {
            state.SkipWithError("the pointer marked no point");
            return;
        }
        state.SetIterationTime(longest.wall);
        sweeps.push_back(longest);
    }
    bench::reportTurns(state, "pointer_move_longest_turn", sweeps, 16);
}

// Target: at most 5 ms for 200 folders.
void StorageGrewTheMost(benchmark::State& state) {
    const StorageHistory& all = history();
    for (auto _ : state) {
        benchmark::DoNotOptimize(grewTheMost(all, newest.addingSeconds(-30 * day)));
    }
    state.counters["folders"] = static_cast<double>(all.folders.size());
}

BENCHMARK(StorageHistoryReadAndParseBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(StorageHistoryLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(StorageHistoryCaptureOffMainThread)->Unit(benchmark::kMillisecond);
BENCHMARK(StorageHistoryCaptureMainThread)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(StorageChartFirstPaintAlone)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::leastRuns);
BENCHMARK(StorageChartPointerMoveAlone)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::leastRuns);
BENCHMARK(StorageGrewTheMost)->Unit(benchmark::kMillisecond);

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

// The storage history over two years at the default schedule (the last 720 captures every half
// hour, daily points before them) for 200 folders and 3 volumes, as unkind as a user's: every
// size changes at every capture, folders appear and vanish, and one volume is replaced halfway by
// another of the same name. Each figure sits beside its baseline in the same run; Google
// Benchmark reports wall ("Time") and processor ("CPU") time. A capture's part on the main thread
// is measured with the service over a generated journal at full retention (720 snapshots), its
// captures measuring 200 folders, and a point a day for two years before it.
#include "app/storage/StorageHistoryService.h"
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
#include "support/WidgetApplication.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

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

// Target: at most 16 ms wall for one folder over All.
void StorageChartFirstPaint(benchmark::State& state) {
    if (!bench::ensureWidgetApplication()) {
        state.SkipWithError("no widget application");
        return;
    }
    const auto points = onePointsAll();
    for (auto _ : state) {
        StorageChartCanvas canvas;
        canvas.resize(480, 220);
        canvas.setRange(StorageChart::Range::all);
        canvas.setPoints(points);
        QImage image(canvas.size(), QImage::Format_ARGB32_Premultiplied);
        canvas.render(&image);
        benchmark::DoNotOptimize(image);
    }
    state.counters["points"] = static_cast<double>(points.size());
}

// Target: at most 16 ms wall from a pointer move to the repainted chart.
void StorageChartPointerMove(benchmark::State& state) {
    if (!bench::ensureWidgetApplication()) {
        state.SkipWithError("no widget application");
        return;
    }
    StorageChartCanvas canvas;
    canvas.resize(480, 220);
    canvas.setRange(StorageChart::Range::all);
    canvas.setPoints(onePointsAll());
    QImage image(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    int x = 80;
    for (auto _ : state) {
        x = x >= 460 ? 80 : x + 7;
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 100), QPointF(x, 100), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&canvas, &move);
        canvas.render(&image);
        benchmark::DoNotOptimize(image);
    }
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
BENCHMARK(StorageChartFirstPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(StorageChartPointerMove)->Unit(benchmark::kMillisecond);
BENCHMARK(StorageGrewTheMost)->Unit(benchmark::kMillisecond);

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

// The storage history over two years at the default schedule (the last 720 captures every half
// hour, daily points before them) for 200 folders and 3 volumes, as unkind as a user's: every
// size changes at every capture, folders appear and vanish, and one volume is replaced halfway by
// another of the same name. Each figure sits beside its baseline in the same run; Google
// Benchmark reports wall ("Time") and processor ("CPU") time.
#include "app/ui/storage/StorageChartGeometry.h"
#include "app/ui/storage/StorageChartView.h"
#include "core/storage/StorageGrowth.h"
#include "core/storage/StorageHistory.h"
#include "core/storage/StorageHistoryFile.h"
#include "support/PeakMemory.h"
#include "support/WidgetApplication.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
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
                         .day = static_cast<std::int32_t>(captureDate(index).secondsSince2001 / day),
                         .snapshot = Uuid::random()};
    for (int folder = 0; folder < folderCount; ++folder) {
        // A tenth of the folders come and go: each of their paths lives about a month.
        const bool transient = folder % 10 == 0;
        const int generation = transient ? index / 60 : 0;
        taken.folders.push_back(
            {"/home/someone/Projects/Client " + std::to_string(folder) + "/build-" +
                 std::to_string(generation),
             1'000'000'000 + static_cast<std::int64_t>(folder) * 7'919 * (index + 1) +
                 (index * 104'729) % 65'536});
    }
    for (int volume = 0; volume < 3; ++volume) {
        // The third volume is replaced halfway by another disk of the same name.
        const std::string identity =
            volume == 2 && index > (dailyDays + fullCaptures) / 2 ? "UUID-2b" : "UUID-" + std::to_string(volume);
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
        std::string folder = (std::filesystem::temp_directory_path() / "kestrune-bench-XXXXXX").string();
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
    state.counters["held_x_file"] = static_cast<double>(held) / static_cast<double>(document().size());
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
BENCHMARK(StorageChartFirstPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(StorageChartPointerMove)->Unit(benchmark::kMillisecond);
BENCHMARK(StorageGrewTheMost)->Unit(benchmark::kMillisecond);

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

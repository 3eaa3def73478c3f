// The history export of a busy timeline: 10,000 journal events (a few of them with 300 changed
// applications), 10,200 memory events, 2,000 activity events and 200 installation events, in both
// formats and both privacy settings. Each export is set against the baseline of encoding the same
// events with the JSON writer plus a bare simdjson parse of that text (x_baseline, target at most
// 4), and its heap peak against the size of the file it makes (peak_x_file, target at most 3).
#include "core/activity/ActivityEventBuilder.h"
#include "core/history/HistoryExport.h"
#include "core/platform/JsonWriter.h"
#include "support/JournalGenerator.h"
#include "support/ManualTiming.h"
#include "support/PeakMemory.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <chrono>
#include <limits>
#include <string>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

std::string number(int value) {
    return std::to_string(value);
}

// The index alone decides every field, so each process builds the same records. The kinds take
// turns, 2,550 of each, and at five seconds apart the last record falls 50,995 seconds after the
// start.
std::vector<Event> memoryEvents(Date start) {
    constexpr MemoryRecord::Kind kinds[] = {
        MemoryRecord::Kind::fileOpened, MemoryRecord::Kind::downloaded,
        MemoryRecord::Kind::clipboard, MemoryRecord::Kind::appLaunched};
    std::vector<Event> events;
    for (int i = 0; i < 10200; ++i) {
        const MemoryRecord::Kind kind = kinds[i % 4];
        const std::string name = "Quarterly report " + number(i) + ".pdf";
        MemoryRecord record = MemoryRecord::make(kind, start.addingSeconds(i * 5.0), name,
                                                 "/home/someone/Documents/Projects/Plans/" + name,
                                                 "Document Viewer", "org.example.viewer");
        // Only the matching kind gets the extra field: i = 1 is a download and carries a source
        // URL, i = 2 is a clipboard record and carries text. The other two kinds keep what make()
        // gave them.
        if (kind == MemoryRecord::Kind::downloaded) {
            record.sourceURL = "https://downloads.example.org/files/" + number(i);
        }
        if (kind == MemoryRecord::Kind::clipboard) {
            record.text = "Copied text number " + number(i) + " from " + name;
        }
        events.push_back(record.event());
    }
    return events;
}

// Builds the raw records first and passes them to the builder in one call, in rising time order,
// 30 seconds apart. Each of the four cases makes 500 records.
std::vector<Event> activityEvents(Date start) {
    std::vector<SystemActivity> records;
    for (int i = 0; i < 2000; ++i) {
        const Date at = start.addingSeconds(i * 30.0);
        switch (i % 4) {
        case 0: {
            SystemActivity record =
                SystemActivity::make(Uuid::random(), at, SystemActivity::Kind::wifiChanged);
            WiFiContext wifi;
            wifi.networkName = "Office Network " + number(i % 7);
            wifi.band = "5 GHz";
            wifi.channel = 36;
            record.wifiContext = wifi;
            record.wifiConnected = true;
            records.push_back(record);
            break;
        }
        case 1: {
            SystemActivity record =
                SystemActivity::make(Uuid::random(), at, SystemActivity::Kind::bluetoothChanged);
            // This case sees i = 1, 5, 9 and so on, so i % 8 == 1 alternates true and false, while
            // i % 5 moves through five device names.
            record.bluetoothChange =
                BluetoothConnectionChange::make("Headphones " + number(i % 5), i % 8 == 1);
            records.push_back(record);
            break;
        }
        case 2: {
            SystemActivity record =
                SystemActivity::make(Uuid::random(), at, SystemActivity::Kind::volumeChanged);
            EnvironmentActivity volume =
                EnvironmentActivity::make("Backup", "/media/someone/Backup", true);
            volume.volume = VolumeContext{.name = "Backup", .capacity = 2'000'000'000'000};
            record.environmentActivity = volume;
            records.push_back(record);
            break;
        }
        // Here i % 4 is 3, so i % 8 is either 3 or 7: record 3 is a sleep request, record 7 a
        // wake, and so on in turn.
        default:
            records.push_back(SystemActivity::make(Uuid::random(), at,
                                                   i % 8 == 3 ? SystemActivity::Kind::sleepRequested
                                                              : SystemActivity::Kind::woke));
        }
    }
    return ActivityEventBuilder::build(records);
}

// The records are a minute apart, and all share one last date, a day after the start and so later
// than the newest of them (11,940 seconds).
std::vector<Event> installationEvents(Date start) {
    std::vector<Event> events;
    for (int i = 0; i < 200; ++i) {
        events.push_back(InstallationRecord{"package-" + number(i), "1." + number(i) + "-1",
                                            start.addingSeconds(i * 60.0), "package_source_apt",
                                            start.addingSeconds(86400)}
                             .event());
    }
    return events;
}

// Built on the first call and kept for the life of the process, so the baseline and every export
// work on the same list, random ids included. Callers get a reference and must not expect a fresh
// copy.
const std::vector<Event>& events() {
    static const std::vector<Event> all = [] {
        bench::JournalShape shape;
        shape.snapshots = 2;
        Journal journal = bench::generatedJournal(shape);
        // Only the events are moved out of the journal; its snapshots stay intact and are read
        // just below.
        std::vector<Event> list = std::move(journal.events);
        // A few events that name 300 paths each, as a first capture of a full folder does.
        const Snapshot& sample = journal.snapshots.back();
        for (int e = 0; e < 5; ++e) {
            // Copies one event, swaps its title and changes, and writes the result over its
            // neighbour, so the list keeps its length: e = 2 copies event 2000 and replaces 2001.
            // The list therefore needs at least 4,002 events.
            Event event = list[static_cast<std::size_t>(e) * 1000];
            event.title = "300 Applications Installed";
            event.changes.clear();
            for (int a = 0; a < 300; ++a) {
                // The modulo starts again at the first application when the sample has fewer than
                // 300, so the count stays 300 with repeats. The sample must hold at least one
                // application.
                event.changes.push_back(Change::applicationInstalled(
                    sample.applications[static_cast<std::size_t>(a) % sample.applications.size()]));
            }
            list[static_cast<std::size_t>(e) * 1000 + 1] = std::move(event);
        }
        // Copied before the appends, since growing the list can move its elements. All three added
        // groups count from this date, so they overlap in time although they are stored one after
        // another.
        const Date start = list.front().timestamp;
        auto append = [&](std::vector<Event> more) {
            std::move(more.begin(), more.end(), std::back_inserter(list));
        };
        append(memoryEvents(start));
        append(activityEvents(start));
        append(installationEvents(start));
        return list;
    }();
    return all;
}

// The date is fixed rather than read from the clock, so it does not vary between runs.
HistoryExport request() {
    return HistoryExport{events(), "Timeline", Date(760000000)};
}

// Encoding the events with the writer and parsing the text back, the median of a few runs.
double baselineSeconds() {
    // Measured once per process, at the first call, so every export case is divided by the same
    // number.
    static const double seconds = [] {
        std::vector<double> runs;
        // Kept outside the loop so that later runs reuse its buffers. The parsed root points into
        // the parser's memory and is valid only until the next parse.
        simdjson::dom::parser parser;
        for (int run = 0; run < bench::leastRuns; ++run) {
            const auto start = std::chrono::steady_clock::now();
            std::string text =
                encodeJson(events(), JsonWriter::Options{.dates = JsonDateStrategy::iso8601});
            simdjson::dom::element root;
            if (parser.parse(text).get(root) != simdjson::SUCCESS) {
                std::abort();
            }
            benchmark::DoNotOptimize(root);
            // Read while the text still exists, so freeing it is not counted.
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            runs.push_back(elapsed.count());
        }
        return bench::medianAndWorst(runs).median;
    }();
    return seconds;
}

// The loop times the encoding alone, while baseline_ms also includes the parse, so the two figures
// differ. The baseline is worked out before the loop, outside the reported time.
void HistoryExportBaseline(benchmark::State& state) {
    const double seconds = baselineSeconds();
    for (auto _ : state) {
        std::string text =
            encodeJson(events(), JsonWriter::Options{.dates = JsonDateStrategy::iso8601});
        benchmark::DoNotOptimize(text);
    }
    state.counters["events"] = static_cast<double>(events().size());
    state.counters["baseline_ms"] = seconds * 1000;
}
BENCHMARK(HistoryExportBaseline)->Unit(benchmark::kMillisecond)->Iterations(bench::leastRuns);

void HistoryExportData(benchmark::State& state) {
    // The request and the baseline are both ready before the loop, so neither counts towards an
    // export's time.
    const HistoryExport export_ = request();
    const auto format =
        state.range(0) == 0 ? HistoryExport::Format::csv : HistoryExport::Format::json;
    const bool includePrivateDetails = state.range(1) != 0;
    state.SetLabel(std::string(toRaw(format)) +
                   (includePrivateDetails ? " with private details" : " without private details"));
    const double baseline = baselineSeconds();
    std::vector<double> runs;
    double peak = 0;
    double size = 0;
    for (auto _ : state) {
        // Reset in every iteration, so an earlier export's peak does not carry over into this one.
        bench::PeakMemory::resetPeak();
        const auto start = std::chrono::steady_clock::now();
        const std::string file = export_.data(format, includePrivateDetails);
        // The clock is read before the peak is queried and before the file's string is freed. The
        // benchmark library's own time covers those steps too, so median_ms is the figure to
        // compare.
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        runs.push_back(elapsed.count());
        // Size and peak are overwritten each time, so the counters show the last run, whereas the
        // times use all runs.
        size = static_cast<double>(file.size());
        peak = static_cast<double>(bench::PeakMemory::peakAboveReset());
        benchmark::DoNotOptimize(file);
    }
    state.counters["file_MB"] = size / 1e6;
    const bench::MedianAndWorst times = bench::medianAndWorst(runs);
    state.counters["median_ms"] = times.median * 1000;
    state.counters["worst_ms"] = times.worst * 1000;
    // A median of 250 ms over a baseline of 100 ms gives 2.5. Likewise, a peak of 60 MB for a 20
    // MB file gives 3 in peak_x_file.
    state.counters["x_baseline"] = times.median / baseline;
    state.counters["peak_x_file"] = peak / size;
}
// Four cases: the first argument picks CSV (0) or JSON (1), the second includes private details
// (1) or leaves them out (0).
BENCHMARK(HistoryExportData)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::leastRuns);

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

// The journal at full retention (720 rich snapshots, 10,000 events, 5 baselines): loading it
// through the store next to reading the same bytes and a bare simdjson parse of them, saving it
// next to an atomic write of the same bytes, one append at full retention, and the memory of a load
// against a bare parse of the same file, also of journals in which 2 % and all of the stored sizes
// change at every capture. The last benchmark, JournalRatios, sets the figures side by side.

#include "core/journal/JournalStore.h"
#include "core/platform/Files.h"
#include "core/platform/JsonWriter.h"
#include "support/JournalGenerator.h"
#include "support/ManualTiming.h"
#include "support/PeakMemory.h"

#include <benchmark/benchmark.h>

#include <simdjson.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <limits>
#include <malloc.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

namespace ondemand = simdjson::ondemand;

class Fixture {
public:
    explicit Fixture(bench::JournalShape journalShape = {}) : shape(journalShape) {
        path = folder + "/journal.json";
        journal = bench::generatedJournal(shape);
        text = encodeJson(journal);
        Files::writeAtomically(path, text);
    }

    bench::JournalShape shape;
    bench::TemporaryFolder temporary{"kestrune-journal-bench"};
    std::string folder = temporary.path();
    std::string path;
    Journal journal;
    std::string text;
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

// The journal whose stored sizes change at each capture by `churnPercent` (0: the default one).
Fixture& fixture(std::int64_t churnPercent) {
    if (churnPercent == 0) {
        return fixture();
    }
    static std::map<std::int64_t, std::unique_ptr<Fixture>> made;
    std::unique_ptr<Fixture>& kept = made[churnPercent];
    if (!kept) {
        bench::JournalShape shape;
        shape.storageChurn = static_cast<double>(churnPercent) / 100;
        kept = std::make_unique<Fixture>(shape);
    }
    return *kept;
}

// The median iteration of each benchmark, in seconds, for JournalRatios.
std::map<std::string, double>& medians() {
    static std::map<std::string, double> times;
    return times;
}

// The mean of the iterations, in seconds: on a shared machine a write to the page cache varies
// several-fold between iterations, and the means compare more steadily than the medians.
std::map<std::string, double>& meanTimes() {
    static std::map<std::string, double> times;
    return times;
}

double fileMegabytes() {
    return static_cast<double>(fixture().text.size()) / 1e6;
}

// Times `body` per iteration (see timeIterations) and keeps the median for JournalRatios.
template <class Body, class Before = void (*)()>
void timed(
    benchmark::State& state, const std::string& name, Body&& body, Before&& before = [] {}) {
    const bench::IterationTimes times = bench::timeIterations(state, body, before);
    medians()[name] = times.median;
    meanTimes()[name] = times.mean;
    state.counters["file_MB"] = fileMegabytes();
    state.counters["median_ms"] = times.median * 1e3;
    state.counters["worst_ms"] = times.worst * 1e3;
    state.counters["MB_per_s"] = fileMegabytes() / times.median;
}

// Resident memory from /proc/self/status, in bytes: "VmRSS" now or "VmHWM", the high-water mark.
std::size_t residentBytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key + ":", 0) == 0) {
            return std::stoull(line.substr(key.size() + 1)) * 1024;
        }
    }
    return 0;
}

// Starts a new resident high-water mark at the current resident size.
bool resetResidentPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

// The resident memory that one run of `body` adds at its highest, as a multiple of the file size;
// -1 when the high-water mark cannot be reset.
template <class Body> double residentPeakOf(Body&& body, const Fixture& of = fixture()) {
    ::malloc_trim(0);
    if (!resetResidentPeak()) {
        return -1;
    }
    const std::size_t before = residentBytes("VmRSS");
    body();
    return static_cast<double>(residentBytes("VmHWM") - before) /
           static_cast<double>(of.text.size());
}

void JournalReadBytes(benchmark::State& state) {
    const std::string& path = fixture().path;
    Bytes bytes;
    timed(
        state, "read", [&] { bytes = Files::readFile(path); }, [&] { Bytes().swap(bytes); });
}

void JournalSimdjsonDomParse(benchmark::State& state) {
    const simdjson::padded_string padded(fixture().text);
    auto parse = [&] {
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        if (parser.parse(padded).get(root) != simdjson::SUCCESS) {
            state.SkipWithError("parse failed");
        }
        benchmark::DoNotOptimize(root);
    };
    timed(state, "dom", parse);
    state.counters["resident_peak_x_file"] = residentPeakOf(parse);
}

// Touches every value, as a decoder must: keys and strings unescaped, numbers converted.
std::size_t walk(ondemand::value value) {
    std::size_t touched = 1;
    switch (value.type().value()) {
    case ondemand::json_type::object:
        for (auto field : value.get_object()) {
            touched += field.unescaped_key().value().size();
            touched += walk(field.value());
        }
        break;
    case ondemand::json_type::array:
        for (auto element : value.get_array()) {
            touched += walk(element.value());
        }
        break;
    case ondemand::json_type::string:
        touched += value.get_string().value().size();
        break;
    case ondemand::json_type::number:
        touched += static_cast<std::size_t>(value.get_double().value() != 0);
        break;
    case ondemand::json_type::boolean:
        touched += static_cast<std::size_t>(value.get_bool().value());
        break;
    case ondemand::json_type::null:
        break;
    }
    return touched;
}

void JournalSimdjsonOnDemandWalk(benchmark::State& state) {
    const simdjson::padded_string padded(fixture().text);
    auto parse = [&] {
        ondemand::parser parser;
        auto document = parser.iterate(padded);
        benchmark::DoNotOptimize(walk(document.get_value().value()));
    };
    timed(state, "ondemand", parse);
    state.counters["resident_peak_x_file"] = residentPeakOf(parse);
}

void JournalLoad(benchmark::State& state) {
    JournalStore store(fixture().path);
    // The previous result is destroyed before the clock starts: freeing it is not loading.
    std::optional<Journal> loaded;
    timed(
        state, "load", [&] { loaded = store.load(); }, [&] { loaded.reset(); });
    state.counters["snapshots"] = static_cast<double>(fixture().journal.snapshots.size());
    state.counters["events"] = static_cast<double>(fixture().journal.events.size());
}

void JournalEncode(benchmark::State& state) {
    const Journal& journal = fixture().journal;
    std::string text;
    timed(
        state, "encode", [&] { text = encodeJson(journal); }, [&] { std::string().swap(text); });
}

void JournalWriteBytesAtomically(benchmark::State& state) {
    const std::string path = fixture().folder + "/written.json";
    timed(state, "write", [&] { Files::writeAtomically(path, fixture().text); });
}

void JournalSave(benchmark::State& state) {
    JournalStore store(fixture().folder + "/saved/journal.json");
    timed(state, "save", [&] { store.save(fixture().journal); });
}

void JournalAppendAtFullRetention(benchmark::State& state) {
    Journal journal = fixture().journal;
    int index = static_cast<int>(journal.snapshots.size());
    Snapshot next;
    // Each new snapshot follows the last one: a few applications updated, a few folders grown.
    const bench::IterationTimes times = bench::timeIterations(
        state, [&] { journal.append(std::move(next), true); },
        [&] { next = bench::generatedSnapshot(fixture().shape, journal.snapshots.back(), index++); });
    medians()["append"] = times.median;
    state.counters["median_ms"] = times.median * 1e3;
    state.counters["worst_ms"] = times.worst * 1e3;
    state.counters["snapshots"] = static_cast<double>(journal.snapshots.size());
    state.counters["events"] = static_cast<double>(journal.events.size());
}

// Wall-clock and processor seconds of one call of `body`.
struct Spent {
    double wall = 0;
    double processor = 0;
};

double processorSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

template <class Body> Spent spentOn(Body&& body) {
    const double processor = processorSeconds();
    const auto start = std::chrono::steady_clock::now();
    body();
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    return {wall.count(), processorSeconds() - processor};
}

// The memory of a load, in the same run as its baseline: reading the file and walking every
// value of it with simdjson On-Demand, keeping nothing. Targets, over a journal in which every
// stored value is new at every capture (argument 100): resident memory after the load at most 1×
// the file (resident_after_x_file), its peak at most 1.5× the file; each figure is stated as the
// median and the worst of the runs. Argument: the share of stored sizes, in percent, that changes
// at each capture besides the default journal's few changes.
void JournalLoadPeakMemory(benchmark::State& state) {
    const Fixture& journal = fixture(state.range(0));
    JournalStore store(journal.path);
    const double size = static_cast<double>(journal.text.size());
    std::map<std::string, std::vector<double>> figures;
    for (auto _ : state) {
        Spent load;
        Spent bareParse;
        double heap = 0;
        double residentAfter = 0;
        double kept = 0;
        // Freed memory that the allocator still holds would hide part of the resident peak.
        const double bare = residentPeakOf(
            [&] {
                bareParse = spentOn([&] {
                    auto padded = simdjson::padded_string::load(journal.path);
                    ondemand::parser parser;
                    auto document = parser.iterate(padded.value());
                    benchmark::DoNotOptimize(walk(document.get_value().value()));
                });
            },
            journal);
        const double resident = residentPeakOf(
            [&] {
                const std::size_t heapBefore = bench::PeakMemory::inUse();
                const std::size_t residentBefore = residentBytes("VmRSS");
                bench::PeakMemory::resetPeak();
                std::optional<Journal> loaded;
                load = spentOn([&] { loaded = store.load(); });
                kept = static_cast<double>(bench::PeakMemory::inUse() - heapBefore);
                heap = static_cast<double>(bench::PeakMemory::peakAboveReset());
                residentAfter = static_cast<double>(residentBytes("VmRSS")) -
                                static_cast<double>(residentBefore);
            },
            journal);
        // Through operator new: the decoded journal alone, and the highest use during the load
        // (which counts the parser's buffers whole, although only a part of them is ever touched).
        figures["journal_x_file"].push_back(kept / size);
        figures["heap_peak_x_file"].push_back(heap / size);
        // Resident memory: what the load really takes from the machine, kept and at its highest,
        // against the file and against the bare parse's peak (which holds the whole text at once).
        figures["resident_after_x_file"].push_back(residentAfter / size);
        figures["resident_peak_x_file"].push_back(resident);
        figures["bare_parse_resident_peak_x_file"].push_back(bare);
        figures["resident_peak_x_bare_parse"].push_back(resident / bare);
        figures["load_wall_s"].push_back(load.wall);
        figures["load_processor_s"].push_back(load.processor);
        figures["bare_parse_wall_s"].push_back(bareParse.wall);
        figures["bare_parse_processor_s"].push_back(bareParse.processor);
        figures["load_x_bare_parse_wall"].push_back(load.wall / bareParse.wall);
        figures["load_x_bare_parse_processor"].push_back(load.processor / bareParse.processor);
    }
    state.counters["file_MB"] = size / 1e6;
    for (auto& [name, values] : figures) {
        const bench::MedianAndWorst stated = bench::medianAndWorst(std::move(values));
        state.counters[name + "_median"] = stated.median;
        state.counters[name + "_worst"] = stated.worst;
    }
}

void JournalSavePeakMemory(benchmark::State& state) {
    JournalStore store(fixture().folder + "/saved/journal.json");
    const double size = static_cast<double>(fixture().text.size());
    double heap = 0;
    for (auto _ : state) {
        bench::PeakMemory::resetPeak();
        store.save(fixture().journal);
        heap = static_cast<double>(bench::PeakMemory::peakAboveReset());
    }
    state.counters["heap_peak_x_file"] = heap / size;
    // What a save allocates beyond the journal it is given; target: at most 16 MiB at any size.
    state.counters["extra_heap_MiB"] = heap / (1024.0 * 1024.0);
}

// The figures of the benchmarks above side by side; targets: load and save at most 3× the
// baseline of reading the bytes and parsing them bare, a save at most 2× an atomic write of the
// same bytes. encode_plus_write_x_write is what a save cost when it built the whole text first.
void JournalRatios(benchmark::State& state) {
    auto& times = medians();
    for (const char* name : {"read", "dom", "ondemand", "load", "encode", "write", "save"}) {
        if (!times.contains(name)) {
            state.SkipWithError("run all the journal benchmarks together for the ratios");
            return;
        }
    }
    for (auto _ : state) {
    }
    const double domBaseline = times["read"] + times["dom"];
    const double onDemandBaseline = times["read"] + times["ondemand"];
    state.counters["load_x_read_dom"] = times["load"] / domBaseline;
    state.counters["load_x_read_ondemand"] = times["load"] / onDemandBaseline;
    state.counters["save_x_read_dom"] = times["save"] / domBaseline;
    state.counters["save_x_read_ondemand"] = times["save"] / onDemandBaseline;
    state.counters["save_x_write"] = times["save"] / times["write"];
    state.counters["save_x_write_means"] = meanTimes()["save"] / meanTimes()["write"];
    state.counters["encode_x_write"] = times["encode"] / times["write"];
    state.counters["encode_plus_write_x_write"] =
        (times["encode"] + times["write"]) / times["write"];
    for (const auto& [name, seconds] : times) {
        state.counters[name + "_s"] = seconds;
    }
}

BENCHMARK(JournalReadBytes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(JournalSimdjsonDomParse)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(JournalSimdjsonOnDemandWalk)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(JournalLoad)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::leastRuns);
BENCHMARK(JournalEncode)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::leastRuns);
BENCHMARK(JournalWriteBytesAtomically)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::leastRuns);
BENCHMARK(JournalSave)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::leastRuns);
BENCHMARK(JournalAppendAtFullRetention)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(JournalLoadPeakMemory)
    ->Arg(0)
    ->Arg(2)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::leastRuns);
BENCHMARK(JournalSavePeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(JournalRatios)->Iterations(1);

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

// The memory history at full size: 10,000 file records (half with a web source) and 200 clips
// holding about 19 MB in their payload files. Each benchmark times its subject next to a baseline
// in the same iterations and reports the median and the worst time of each and their ratio:
// - load against reading the same files and a bare simdjson parse of the JSON (target ≤ 2×);
// - save after a load against encoding the same stored form and writing it atomically (≤ 1.5×);
// - upsert of 100 records into the full archive against one copy of it (≤ 2×).

#include "core/memory/MemoryArchive.h"
#include "core/memory/MemoryHistoryStore.h"
#include "core/platform/Files.h"
#include "core/platform/JsonWriter.h"
#include "support/ManualTiming.h"

#include <benchmark/benchmark.h>

#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

const Date now(800'000'000);
constexpr int fileRecords = 10'000;
constexpr int clips = 200;
constexpr std::size_t clipPayloadBytes = 90'000;
constexpr std::size_t clipTextBytes = 5'000;

MemoryRecord fileRecord(int index, double secondsAgo) {
    const auto kind = MemoryRecord::allKinds[static_cast<std::size_t>(index % 4)];
    const std::string path = "/home/someone/Documents/Project " + std::to_string(index % 97) +
                             "/notes-" + std::to_string(index) + ".txt";
    const Date date = now.addingSeconds(-secondsAgo);
    MemoryRecord record{.id = MemoryRecord::fileID(kind, path, date),
                        .kind = kind,
                        .timestamp = date,
                        .title = "notes-" + std::to_string(index) + ".txt",
                        .path = path,
                        .bytes = 1000 + index,
                        .lastOpened = date,
                        .observedAt = now};
    if (index % 2 == 0) {
        record.sourceURL = "https://downloads.example.com/files/" + std::to_string(index);
    }
    return record;
}

MemoryArchive fullArchive() {
    MemoryArchive archive;
    archive.fileHistoryStarted = true;
    for (int i = 0; i < fileRecords; ++i) {
        archive.records.push_back(fileRecord(i, 60.0 * i + 30));
    }
    for (int i = 0; i < clips; ++i) {
        MemoryRecord clip = MemoryRecord::make(MemoryRecord::Kind::clipboard,
                                               now.addingSeconds(-900.0 * i - 7), "Copied image");
        clip.appName = "Editor";
        clip.contentType = "Image";
        clip.pasteboardType = "public.png";
        clip.payload = Bytes(clipPayloadBytes, static_cast<std::uint8_t>(i));
        clip.text = std::string(clipTextBytes, static_cast<char>('a' + i % 26));
        archive.records.push_back(std::move(clip));
    }
    archive.upsert({}, now, 7);
    return archive;
}

// The JSON that the store writes: clip content in payload files, flags in its place.
MemoryArchive storedForm(MemoryArchive archive) {
    for (MemoryRecord& record : archive.records) {
        if (record.kind == MemoryRecord::Kind::clipboard) {
            record.payload.reset();
            record.text.reset();
            record.payloadStored = true;
            record.textStored = true;
        }
    }
    return archive;
}

class Fixture {
public:
    Fixture() : archive(fullArchive()), storedJson(encodeJson(storedForm(archive))) {
        char pattern[] = "/tmp/kestrune-memory-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            std::abort();
        }
        folder = pattern;
        url = folder + "/data/memory-history.json";
        MemoryHistoryStore store(url);
        store.load();
        store.save(archive);
    }
    ~Fixture() { std::filesystem::remove_all(folder); }

    MemoryArchive archive;
    std::string storedJson;
    std::string folder;
    std::string url;
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

using bench::secondsOf;

// Runs baseline and subject once per iteration, each after its untimed preparation, and reports
// the median and the worst time of each, the ratio of the medians, and the median of the ratios
// of the two runs of each iteration, which a machine busy with other work disturbs less. The
// iteration time is the subject's.
void compare(benchmark::State& state, auto&& prepareSubject, auto&& subject, auto&& prepareBaseline,
             auto&& baseline) {
    bench::PairedRuns runs;
    for (auto _ : state) {
        prepareBaseline();
        const double baselineTime = secondsOf(baseline);
        prepareSubject();
        const double subjectTime = secondsOf(subject);
        runs.add(subjectTime, baselineTime);
        state.SetIterationTime(subjectTime);
    }
    runs.report(state, "subject", "baseline");
}

void MemoryHistoryLoad(benchmark::State& state) {
    const std::string payloads = fixture().folder + "/data/memory-payloads";
    std::vector<std::string> blobs;
    for (const auto& entry : std::filesystem::directory_iterator(payloads)) {
        blobs.push_back(entry.path());
    }
    std::optional<MemoryArchive> loaded;
    std::vector<Bytes> read;
    compare(
        state, [&] { loaded.reset(); }, [&] { loaded = MemoryHistoryStore(fixture().url).load(); },
        [&] { read.clear(); },
        [&] {
            read.push_back(Files::readFile(fixture().url));
            for (const std::string& blob : blobs) {
                read.push_back(Files::readFile(blob));
            }
            const simdjson::padded_string json(reinterpret_cast<const char*>(read[0].data()),
                                               read[0].size());
            simdjson::dom::parser parser;
            simdjson::dom::element root;
            if (parser.parse(json).get(root) != simdjson::SUCCESS) {
                state.SkipWithError("parse failed");
            }
            benchmark::DoNotOptimize(root);
        });
    if (loaded != fixture().archive) {
        state.SkipWithError("the loaded archive differs");
    }
    state.counters["json_MB"] = static_cast<double>(fixture().storedJson.size()) / 1e6;
    state.counters["payload_files"] = static_cast<double>(blobs.size());
}

void MemoryHistorySaveAfterLoad(benchmark::State& state) {
    MemoryHistoryStore store(fixture().url);
    store.load();
    const MemoryArchive stored = storedForm(fixture().archive);
    const std::string written = fixture().folder + "/data/written.json";
    MemoryArchive handed;
    compare(
        state, [&] { handed = fixture().archive; }, [&] { store.save(std::move(handed)); }, [] {},
        [&] { Files::writeAtomically(written, encodeJson(stored)); });
    // A caller that keeps its archive hands the store a copy, payloads and all.
    std::vector<double> withCopy;
    for (int i = 0; i < bench::leastRuns; ++i) {
        withCopy.push_back(secondsOf([&] { store.save(fixture().archive); }));
    }
    state.counters["save_with_copy_median_ms"] = bench::medianAndWorst(withCopy).median * 1e3;
    state.counters["save_with_copy_worst_ms"] = bench::medianAndWorst(withCopy).worst * 1e3;
}

void MemoryHistoryUpsert(benchmark::State& state) {
    MemoryArchive archive;
    std::vector<MemoryRecord> batch;
    int next = fileRecords;
    MemoryArchive copy;
    compare(
        state,
        [&] {
            archive = fixture().archive;
            batch.clear();
            for (int i = 0; i < 100; ++i, ++next) {
                batch.push_back(fileRecord(next, 1));
            }
        },
        [&] { archive.upsert(std::move(batch), now, 7); },
        [&] { MemoryArchive().records.swap(copy.records); }, [&] { copy = fixture().archive; });
    state.counters["records"] = static_cast<double>(archive.records.size());
}

BENCHMARK(MemoryHistoryLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(MemoryHistorySaveAfterLoad)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(MemoryHistoryUpsert)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

// Encoding and decoding a large array of small records, next to a bare simdjson DOM parse of the
// same bytes. Peak heap use is reported per iteration as a multiple of the document size.
#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"
#include "support/PeakMemory.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// Times turning 200,000 generated records into JSON and back, with a plain simdjson parse of the
// same text as the yardstick. The records and their encoded text are each built once, on first
// use, and shared by the three benchmarks. Each benchmark fetches its input first, resets the heap
// peak, runs its loop and then reports through one helper, so the figures compare directly.
struct Entry {
    std::string name;
    std::string path;
    std::int64_t bytes = 0;
    std::optional<Date> modified;
    bool complete = false;
    std::vector<std::string> tags;

    // The keys here must match those that encode writes, since the decoding benchmark reads text
    // made by encode.
    static Entry decode(JsonValue& value) {
        Entry entry;
        value.readObject(field("name", entry.name), field("path", entry.path),
                         field("bytes", entry.bytes), field("modified", entry.modified),
                         field("complete", entry.complete), field("tags", entry.tags));
        return entry;
    }
    void encode(JsonWriter& writer) const {
        writer.beginObject();
        writer.field("name", name);
        writer.field("path", path);
        writer.field("bytes", bytes);
        writer.field("modified", modified);
        writer.field("complete", complete);
        writer.field("tags", tags);
        writer.endObject();
    }
};

// Every value derives from the index, so each run measures the same data: item 5 gets 39595 bytes,
// the date 700000001.25, complete false and the tag "large".
const std::vector<Entry>& entries() {
    static const std::vector<Entry> list = [] {
        std::vector<Entry> made;
        for (int i = 0; i < 200000; ++i) {
            Entry entry;
            entry.name = "Item " + std::to_string(i);
            entry.path = "/Users/someone/Library/Caches/com.example.app" + std::to_string(i % 97) +
                         "/Item " + std::to_string(i);
            entry.bytes = static_cast<std::int64_t>(i) * 7919;
            // Items 0, 3, 6 and so on keep an empty date, so both states of the optional are
            // exercised.
            if (i % 3 != 0) {
                entry.modified = Date(700000000.0 + i * 0.25);
            }
            entry.complete = i % 2 == 0;
            entry.tags = {"cache", i % 5 == 0 ? "large" : "small"};
            made.push_back(std::move(entry));
        }
        return made;
    }();
    return list;
}

const std::string& document() {
    static const std::string text = encodeJson(entries());
    return text;
}

// The peak is the highest use since the caller's reset, not a sum over iterations. Throughput
// counts JSON text bytes, for encoding too.
void reportMemory(benchmark::State& state) {
    const double size = static_cast<double>(document().size());
    state.counters["document_MB"] = size / 1e6;
    state.counters["peak_x_document"] = static_cast<double>(bench::PeakMemory::peakAboveReset()) / size;
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(document().size()));
}

void JsonEncode(benchmark::State& state) {
    const auto& list = entries();
    // Builds the shared text before the reset; otherwise the first call in reportMemory would add
    // that encoding to the peak.
    document();
    bench::PeakMemory::resetPeak();
    for (auto _ : state) {
        benchmark::DoNotOptimize(encodeJson(list));
    }
    reportMemory(state);
}

void JsonDecode(benchmark::State& state) {
    const std::string& text = document();
    bench::PeakMemory::resetPeak();
    for (auto _ : state) {
        benchmark::DoNotOptimize(decodeJson<std::vector<Entry>>(text));
    }
    reportMemory(state);
}

void SimdjsonDomParse(benchmark::State& state) {
    const std::string& text = document();
    bench::PeakMemory::resetPeak();
    for (auto _ : state) {
        // A new parser per iteration makes its buffers part of the time and the peak. The root
        // element refers into the parser, which must outlive it.
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        if (parser.parse(text).get(root) != simdjson::SUCCESS) {
            state.SkipWithError("parse failed");
        }
        benchmark::DoNotOptimize(root);
    }
    reportMemory(state);
}

BENCHMARK(JsonEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(JsonDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(SimdjsonDomParse)->Unit(benchmark::kMillisecond);

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

// The memory lists at full size: 10,000 file records and 200 clips of 64 KB of text. Timed:
// (a) one keystroke's rows of the file list and of the clipboard list (clipboard:1), each against
// a bare substring scan of the same folded texts (target ≤ 2×); (b) the first layout of the 10,000
// file rows against the history list's first layout of as many events, in the same run (target
// ≤ 1.5×); (c) the clipboard rows' thumbnails, which decode once: the counter reports decodes per
// pass after the first.

#include "app/ui/kit/EventRowDelegate.h"
#include "app/ui/memory/ClipboardHistoryRow.h"
#include "app/ui/memory/ClipboardImages.h"
#include "app/ui/memory/MemoryHistoryRows.h"
#include "app/ui/memory/MemoryHistoryView.h"
#include "core/memory/MemoryHistoryQuery.h"
#include "core/platform/Text.h"
#include "support/ClipboardContent.h"
#include "support/HistoryList.h"
#include "support/ManualTiming.h"
#include "support/WidgetApplication.h"

#include <QBuffer>
#include <QImage>

#include <benchmark/benchmark.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

constexpr Date now = Date(800'000'000);

const std::vector<MemoryRecord>& archive() {
    static const std::vector<MemoryRecord> made = bench::memoryListRecords(now);
    return made;
}

// Arg 0: the file list; 1: the clipboard list.
WorkspaceDestination destinationOf(const benchmark::State& state) {
    return state.range(0) == 0 ? WorkspaceDestination::files : WorkspaceDestination::clipboard;
}

MemoryRowsQuery query(std::string search,
                      WorkspaceDestination destination = WorkspaceDestination::files) {
    return {destination, "All", "Latest activity", std::move(search), Date::distantPast(), now};
}

void MemoryRowsKeystroke(benchmark::State& state) {
    MemoryRowsIndex texts;
    texts.update(archive());
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            memoryRows(archive(), texts, query("no such text", destinationOf(state))));
    }
}

// The bare scan: the same folded texts of the destination's records, searched for the same text.
void MemoryRowsBareScan(benchmark::State& state) {
    const bool clipboard = destinationOf(state) == WorkspaceDestination::clipboard;
    std::vector<std::string> folded;
    for (const MemoryRecord& record : archive()) {
        if (clipboard ? record.kind == MemoryRecord::Kind::clipboard : record.isFile()) {
            folded.push_back(Text::caseless(MemoryHistoryQuery::searchText(record)));
        }
    }
    for (auto _ : state) {
        const std::string needle = Text::caseless("no such text");
        std::size_t found = 0;
        for (const std::string& text : folded) {
            found += Text::containsCaseless(text, needle) ? 1 : 0;
        }
        benchmark::DoNotOptimize(found);
    }
}

// Paired in turns with the history list's first layout of as many events, so both see the same
// load: file_vs_history is the target's ratio.
void MemoryFileListFirstLayout(benchmark::State& state) {
    if (!bench::ensureWidgetApplication()) {
        state.SkipWithError("needs a QApplication");
        return;
    }
    MemoryRowsIndex texts;
    texts.update(archive());
    const std::vector<MemoryRow> rows = memoryRows(archive(), texts, query(""));
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("UTC"));
    const std::vector<MemoryRowGroup> groups = fileGroups(rows, "Latest activity", *zone);
    const TimelinePresentation& events = bench::historyPresentation(static_cast<int>(rows.size()));
    bench::PairedRuns runs;
    for (auto _ : state) {
        const double file = bench::secondsOf([&] {
            MemoryFileList list;
            list.setLayoutMode(QListView::SinglePass);
            list.resize(700, 900);
            list.delegate().setRowWidth(700 - 2 * EventRowDelegate::sideInset);
            list.rows().rebuild(groups, WorkspaceDestination::files, "Latest activity", now);
            list.doItemsLayout();
        });
        const double history = bench::secondsOf([&] {
            bench::HistoryEventList list(events);
            list.rebuild('\0');
        });
        state.SetIterationTime(file);
        runs.add(file, history);
    }
    state.counters["rows"] = static_cast<double>(rows.size());
    runs.report(state, "file", "history");
}

// What the first layout spends on making the rows' events alone.
void MemoryFileEvents(benchmark::State& state) {
    MemoryRowsIndex index;
    index.update(archive());
    const std::vector<MemoryRow> rows = memoryRows(archive(), index, query(""));
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("UTC"));
    // Written over one event, as the list writes over the events of the rows it made before.
    Event event;
    for (auto _ : state) {
        for (const MemoryRow& row : rows) {
            writeFileEvent(row, WorkspaceDestination::files, "Latest activity", *zone, event);
            benchmark::DoNotOptimize(event);
        }
    }
}

void ClipboardThumbnailsDecodeOnce(benchmark::State& state) {
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    std::vector<MemoryRecord> clips;
    for (int i = 0; i < 200; ++i) {
        MemoryRecord record;
        record.id = "image-" + std::to_string(i);
        record.kind = MemoryRecord::Kind::clipboard;
        record.contentType = "Image";
        record.pasteboardType = "image/png";
        record.payload = Bytes(data.begin(), data.end());
        clips.push_back(std::move(record));
    }
    ClipboardImages images;
    for (const MemoryRecord& clip : clips) {
        images.image(clip, ClipboardHistoryRow::thumbnailBox);
    }
    const std::size_t first = images.decodes();
    for (auto _ : state) {
        for (const MemoryRecord& clip : clips) {
            benchmark::DoNotOptimize(images.image(clip, ClipboardHistoryRow::thumbnailBox));
        }
    }
    state.counters["decodesAfterFirstPass"] = static_cast<double>(images.decodes() - first);
}

BENCHMARK(MemoryRowsKeystroke)->ArgName("clipboard")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(MemoryRowsBareScan)->ArgName("clipboard")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(MemoryFileListFirstLayout)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(MemoryFileEvents)->Unit(benchmark::kMillisecond);
BENCHMARK(ClipboardThumbnailsDecodeOnce)->Unit(benchmark::kMicrosecond);

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

// Hostile package logs, each timed in wall and processor time (Google Benchmark's Time and CPU):
// (a) painting one history row whose title holds a 10 MB package name, against the same row with
// the longest name a log line may hold (255 bytes, already more than the row shows) and with an
// ordinary one: only what the row can show is laid out, so the first two should cost about the
// same (target: within 1.5×; before the bound one paint took about 30 s); (b) the import sheet's
// reading of a dpkg log of 260,000 distinct lines (15 MB, within the reading's byte limit), with
// its 10,000 kept records merged into an empty journal and the journal encoded, against reading
// the same file and splitting it into lines, the least any reader does.

#include "app/ui/kit/EventRowDelegate.h"
#include "core/history/InstallationHistory.h"
#include "core/history/InstallationLogs.h"
#include "core/history/JournalInstallations.h"
#include "core/journal/Event.h"
#include "core/platform/Files.h"
#include "core/platform/JsonWriter.h"
#include "core/platform/Lines.h"
#include "support/ManualTiming.h"
#include "support/WidgetApplication.h"

#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include <unicode/timezone.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// One installation row painted into an image, the delegate keeping its measures between paints
// as the history list's does.
void paintRow(benchmark::State& state, std::size_t nameBytes) {
    if (!bench::ensureWidgetApplication()) {
        state.SkipWithError("no widget application");
        return;
    }
    Event event;
    event.id = "installation-row";
    event.timestamp = Date(800'000'000);
    event.intervalStart = event.timestamp;
    event.installationRecord =
        InstallationRecord{std::string(nameBytes, 'n'), "1.0-1", event.timestamp,
                           std::string(InstallationRecord::packageSourceDpkg), event.timestamp};
    event.title = event.installationRecord->name + " Installation Recorded";
    event.subtitle = "Version 1.0-1";
    EventRowDelegate delegate;
    delegate.setRowWidth(600);
    QStandardItemModel rows(1, 1);
    rows.setData(rows.index(0, 0), QVariant::fromValue(reinterpret_cast<quintptr>(&event)),
                 EventRowRole::event);
    QStyleOptionViewItem option;
    option.rect = QRect(QPoint(0, 0), delegate.sizeHint(option, rows.index(0, 0)));
    QImage image(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        delegate.paint(&painter, option, rows.index(0, 0));
    }
}

void BM_HugeTitleRowPaint(benchmark::State& state) {
    paintRow(state, 10'000'000);
}
BENCHMARK(BM_HugeTitleRowPaint)->Unit(benchmark::kMicrosecond);

void BM_OrdinaryTitleRowPaint(benchmark::State& state) {
    paintRow(state, 12);
}
BENCHMARK(BM_OrdinaryTitleRowPaint)->Unit(benchmark::kMicrosecond);

// The longest name a log line may now hold: already more than the row shows.
void BM_LongestNameRowPaint(benchmark::State& state) {
    paintRow(state, 255);
}
BENCHMARK(BM_LongestNameRowPaint)->Unit(benchmark::kMicrosecond);

constexpr int logLines = 260'000;

// The log folder with its dpkg.log, written once for the process.
const std::string& logFolder() {
    static const bench::TemporaryFolder folder("kestrune-hostile-logs");
    static const std::string path = [] {
        const Date end(734'486'399); // 2024-04-10T23:59:59Z
        std::ofstream log(folder.path() + "/dpkg.log");
        for (int i = 0; i < logLines; ++i) {
            const std::string at = iso8601(end.addingSeconds(-i));
            log << at.substr(0, 10) << ' ' << at.substr(11, 8) << " install package" << i
                << ":amd64 <none> 1.0-" << (i % 7) << '\n';
        }
        return folder.path();
    }();
    return path;
}

void BM_HugeLogImport(benchmark::State& state) {
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("UTC"));
    SystemInstallationLogs logs(logFolder());
    std::int64_t kept = 0;
    std::int64_t leftOut = 0;
    std::size_t journalBytes = 0;
    for (auto _ : state) {
        const InstallationPreview preview =
            InstallationHistory::collect(Date(734'486'400), logs, *zone);
        Journal journal;
        kept = importInstallations(journal, preview.records);
        leftOut = preview.leftOutRecords;
        journalBytes = encodeJson(journal).size();
    }
    state.counters["records"] = static_cast<double>(kept);
    state.counters["left_out"] = static_cast<double>(leftOut);
    state.counters["journal_MB"] = static_cast<double>(journalBytes) / 1e6;
}
BENCHMARK(BM_HugeLogImport)->Unit(benchmark::kMillisecond);

void BM_HugeLogLinesOnly(benchmark::State& state) {
    const std::string path = logFolder() + "/dpkg.log";
    std::size_t lines = 0;
    for (auto _ : state) {
        const Bytes bytes = Files::readBounded(path, InstallationHistory::maximumLogBytes);
        lines = 0;
        forEachLine(asText(bytes), [&](std::string_view) {
            ++lines;
            return true;
        });
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_HugeLogLinesOnly)->Unit(benchmark::kMillisecond);

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

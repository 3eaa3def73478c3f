// The memory lists at full size: 10,000 file records and 200 clips of 64 KB of text. Timed:
// (a) the first letter typed in Recent Files' search field of the main window, over a model that
// holds the history at full retention besides: every turn of the main thread from the key event
// until the rows are shown, painted and the program idle, the longest of them the figure (target
// ≤ 16 ms, median and worst of five letters), for a letter every file holds (as the outside
// series types it) and one that a third hold; in this process, offscreen, for profiling the view's
// own work (the whole program's, as a person meets it: ProgramInteractionBench.cpp); (b) one search's rows of the file list and of the
// clipboard list (clipboard:1) alone, each against a bare substring scan of the same folded texts
// (target ≤ 2×); (c) the first layout of the 10,000 file rows against the history list's first
// layout of as many events, in the same run (target ≤ 1.5×); (d) the clipboard rows' thumbnails,
// which decode once: the counter reports decodes per pass after the first.

#include "app/model/AppModel.h"
#include "app/ui/kit/EventRowDelegate.h"
#include "app/ui/memory/ClipboardHistoryRow.h"
#include "app/ui/memory/ClipboardImages.h"
#include "app/ui/memory/MemoryHistoryRows.h"
#include "app/ui/memory/MemoryHistoryView.h"
#include "app/ui/workspace/SearchField.h"
#include "app/ui/workspace/WorkspaceView.h"
#include "core/memory/MemoryHistoryQuery.h"
#include "core/platform/Text.h"
#include "support/ClipboardContent.h"
#include "support/FakeModelServices.h"
#include "support/HistoryList.h"
#include "support/JournalGenerator.h"
#include "support/MainThreadTurns.h"
#include "support/ManualTiming.h"
#include "support/MemoryPreferences.h"
#include "support/PaintSeen.h"
#include "support/RunFigures.h"
#include "support/WholeHistoryModel.h"
#include "support/WidgetApplication.h"
#include "support/WindowServices.h"

#include <QBuffer>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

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

// The main window over a model that holds the history at full retention and the memory lists,
// shown on Recent Files with its search field focused and empty.
class RecentFilesWindow {
public:
    RecentFilesWindow() {
        clock.setNow(now);
        model = bench::wholeHistoryModel(preferences, services, clock, bench::generatedJournal());
        services.memory->replace(archive());
        bench::longestTurnUntil([this] { return !model->memoryEventsBuilding(); });
        window = std::make_unique<WorkspaceView>(*model, windowServices.services());
        window->resize(1280, 780);
        window->show();
        model->navigate(WorkspaceDestination::files, true);
        bench::longestTurnsFor(std::chrono::milliseconds(1500));
        view = window->findChild<MemoryHistoryView*>();
        for (SearchField* field : window->findChildren<SearchField*>()) {
            if (field->isVisible()) {
                search = field->lineEdit();
            }
        }
        if (search != nullptr) {
            search->setFocus(Qt::ShortcutFocusReason);
        }
        bench::longestTurnsFor(std::chrono::milliseconds(300));
    }

    bool ready() const {
        return widgets && view != nullptr && view->isVisible() && search != nullptr &&
               !view->rows().empty();
    }

    // First: the window's services make widgets.
    bool widgets = bench::ensureWidgetApplication();
    MemoryPreferences preferences;
    FakeModelServices services;
    ManualClock clock;
    std::unique_ptr<AppModel> model;
    bench::WindowServices windowServices;
    std::unique_ptr<WorkspaceView> window;
    MemoryHistoryView* view = nullptr;
    QLineEdit* search = nullptr;
};

RecentFilesWindow& recentFilesWindow() {
    static RecentFilesWindow made;
    return made;
}

// What one letter cost the main thread: the longest turn from its key event until the rows are
// shown and painted and the program idle, and the rows then shown.
struct Letter {
    bench::Turn longest;
    std::size_t rows = 0;
    bool shown = false;
};

Letter typeLetter(RecentFilesWindow& shown, Qt::Key key, const QString& text) {
    bench::PaintSeen seen(*shown.window);
    // New rows must be painted; rows that stay need only the field's letter painted.
    const QMetaObject::Connection rowsShown = QObject::connect(
        shown.view, &MemoryHistoryView::rowsShown, &seen, [&seen] { seen.painted = false; });
    bool gaveUp = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [&gaveUp] { gaveUp = true; });
    limit.start(10000);
    Letter letter;
    letter.longest = bench::mainThreadSecondsOf([&] {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(shown.search, &press);
    });
    letter.longest.keepLongest(bench::longestTurnUntil([&] {
        return gaveUp || (shown.model->search() == text.toStdString() &&
                          !shown.view->rowsPending() && seen.painted);
    }));
    // The list's later layout passes.
    letter.longest.keepLongest(bench::longestTurnsFor(std::chrono::milliseconds(300)));
    QObject::disconnect(rowsShown);
    letter.rows = shown.view->rows().size();
    letter.shown = !gaveUp;
    return letter;
}

// The letters: 0, one every file's name holds ("r", as the outside series types it: the rows
// stay); 1, one about a third hold ("7").
void MemoryRowsKeystrokeAlone(benchmark::State& state) {
    RecentFilesWindow& shown = recentFilesWindow();
    if (!shown.ready()) {
        state.SkipWithError("Recent Files was not shown with its search field");
        return;
    }
    const bool narrowing = state.range(0) == 1;
    const Qt::Key key = narrowing ? Qt::Key_7 : Qt::Key_R;
    const QString text = narrowing ? QStringLiteral("7") : QStringLiteral("r");
    MemoryRowsIndex texts;
    texts.update(archive());
    const std::size_t expected = memoryRows(archive(), texts, query(text.toStdString())).size();
    std::vector<bench::Turn> letters;
    for (auto _ : state) {
        const Letter letter = typeLetter(shown, key, text);
        if (!letter.shown || letter.rows != expected) {
            state.SkipWithError("the letter's rows were not shown");
            return;
        }
        letters.push_back(letter.longest);
        state.SetIterationTime(letter.longest.wall);
        // Back to the empty field, untimed.
        shown.model->setSearch("");
        bench::longestTurnUntil([&] { return !shown.view->rowsPending(); });
        bench::longestTurnsFor(std::chrono::milliseconds(300));
    }
    state.counters["rows"] = static_cast<double>(expected);
    bench::reportTurns(state, "first_letter_longest", letters, 16);
}

// One search's rows alone, without the window.
void MemoryRowsScan(benchmark::State& state) {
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

BENCHMARK(MemoryRowsKeystrokeAlone)
    ->ArgName("narrowing")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::leastRuns);
BENCHMARK(MemoryRowsScan)->ArgName("clipboard")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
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

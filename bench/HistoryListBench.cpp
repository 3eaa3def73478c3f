// The history list at full size: 22,000 events over 400 days, 700 px wide. Timed against a bare
// QListView of the same titles: (a) the first flatten and layout of every row, (b) painting one
// 700 × 900 screen into an image, (c) the rebuild after a one-character search change, which
// keeps the event texts' measures and so shapes nothing, against a bare list of as many rows of
// one constant size. Targets: (a) ≤ 2×, (b) ≤ 3×, (c) ≤ 2× the bare list.
// A keystroke goes as in the program: the model presents some of the same stored events, the
// rows go with the old presentation and are flattened from the new one, and the delegate keeps
// what it measured (the events did not change).
// The history list lays out in batches: the "Batched" cases time what a rebuild waits for at the
// list's top (the first batch), the "ToEnd" cases also every later batch, run as the event loop
// would. A list scrolled far down keeps its offset, so its first batch reaches every row above
// it: (c) times that whole layout, the longest a keystroke holds the list.

#include "support/HistoryList.h"
#include "support/WidgetApplication.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QStringListModel>

#include <benchmark/benchmark.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

constexpr int eventCount = 22'000;

const TimelinePresentation& presentation() {
    return bench::historyPresentation(eventCount);
}

QStringList titles() {
    QStringList list;
    for (const Event* event : presentation().events) {
        list.push_back(QString::fromStdString(event->displayTitle()));
    }
    return list;
}

struct EventList : bench::HistoryEventList {
    explicit EventList(QListView::LayoutMode mode = QListView::SinglePass)
        : HistoryEventList(presentation(), mode) {}
};

struct BareList {
    QStringListModel rows;
    QListView view;
    explicit BareList(bool uniform) {
        view.setUniformItemSizes(uniform);
        view.setModel(&rows);
        view.resize(700, 900);
    }
    void fill(const QStringList& titles) {
        rows.setStringList(titles);
        view.doItemsLayout();
    }
};

void HistoryListFirstLayout(benchmark::State& state) {
    if (!bench::ensureWidgetApplication()) {
        state.SkipWithError("needs a QApplication");
        return;
    }
    presentation();
    for (auto _ : state) {
        EventList list;
        list.rebuild('\0');
    }
}

// What the user waits for with batched layout: the first batch; the rest follows in later turns.
void firstLayoutBatched(benchmark::State& state, bool toEnd) {
    if (!bench::ensureWidgetApplication()) {
        state.SkipWithError("needs a QApplication");
        return;
    }
    presentation();
    for (auto _ : state) {
        EventList list(QListView::Batched);
        list.rebuild('\0');
        if (toEnd) {
            list.finishLayout();
        }
    }
}

void HistoryListFirstLayoutBatched(benchmark::State& state) {
    firstLayoutBatched(state, false);
}

void HistoryListFirstLayoutBatchedToEnd(benchmark::State& state) {
    firstLayoutBatched(state, true);
}

// Each rebuild starts from a list whose earlier layout has finished, as between keystrokes.
void searchRebuildBatched(benchmark::State& state, bool toEnd) {
    if (!bench::ensureWidgetApplication()) {
        state.SkipWithError("needs a QApplication");
        return;
    }
    EventList list(QListView::Batched);
    list.rebuild('\0');
    list.finishLayout();
    const TimelinePresentation& fewer = bench::historyPresentation(eventCount, '7');
    bool flip = false;
    for (auto _ : state) {
        list.show(flip ? fewer : presentation());
        if (toEnd) {
            list.finishLayout();
        } else {
            state.PauseTiming();
            list.finishLayout();
            state.ResumeTiming();
        }
        flip = !flip;
    }
}

void HistoryListSearchRebuildBatched(benchmark::State& state) {
    searchRebuildBatched(state, false);
}

void HistoryListSearchRebuildBatchedToEnd(benchmark::State& state) {
    searchRebuildBatched(state, true);
}

void HistoryListBareFirstLayout(benchmark::State& state) {
    if (!bench::ensureWidgetApplication()) {
        state.SkipWithError("needs a QApplication");
        return;
    }
    const QStringList list = titles();
    for (auto _ : state) {
        BareList bare(false);
        bare.fill(list);
    }
}

void HistoryListPaint(benchmark::State& state) {
    if (!bench::ensureWidgetApplication()) {
        state.SkipWithError("needs a QApplication");
        return;
    }
    EventList list;
    list.rebuild('\0');
    QImage image(700, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        list.view.render(&image);
    }
}

void HistoryListBarePaint(benchmark::State& state) {
    if (!bench::ensureWidgetApplication()) {
        state.SkipWithError("needs a QApplication");
        return;
    }
    BareList bare(false);
    bare.fill(titles());
    QImage image(700, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        bare.view.render(&image);
    }
}

void HistoryListSearchRebuild(benchmark::State& state) {
    if (!bench::ensureWidgetApplication()) {
        state.SkipWithError("needs a QApplication");
        return;
    }
    EventList list;
    list.rebuild('\0');
    const TimelinePresentation& fewer = bench::historyPresentation(eventCount, '7');
    bool flip = false;
    for (auto _ : state) {
        // One character more or less in the search: the model presents some of the same events.
        list.show(flip ? fewer : presentation());
        flip = !flip;
    }
}

void HistoryListBareConstantRebuild(benchmark::State& state) {
    if (!bench::ensureWidgetApplication()) {
        state.SkipWithError("needs a QApplication");
        return;
    }
    BareList bare(true);
    const QStringList all = titles();
    QStringList fewer;
    for (const QString& title : all) {
        if (!title.contains('7')) {
            fewer.push_back(title);
        }
    }
    bare.fill(all);
    bool flip = false;
    for (auto _ : state) {
        bare.fill(flip ? fewer : all);
        flip = !flip;
    }
}

BENCHMARK(HistoryListFirstLayout)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(HistoryListFirstLayoutBatched)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(HistoryListFirstLayoutBatchedToEnd)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(HistoryListSearchRebuildBatched)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(HistoryListSearchRebuildBatchedToEnd)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(HistoryListBareFirstLayout)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(HistoryListPaint)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(HistoryListBarePaint)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(HistoryListSearchRebuild)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(HistoryListBareConstantRebuild)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

// The event inspector against a bare column of QLabels showing the same texts: a typical
// application update, an event of 1,000 changes and a background item with 300 settings. Target:
// ≤ 1.5× the bare column. The 1,000-change case is built to its end as the event loop would run
// it; its counter "longestStepMs" is the longest single turn on the main thread (target ≤ 50).
// The same events shown in a window, as when a person selects one with two 100,000-file trees
// open: the turn from the selection to the painted first screen, and the longest turn after it
// until every block is built and laid out (each ≤ 16 ms, median and worst of five selections).
// Leaving the 1,000-change event, and the first "File Changes" of a folder of 100,000 files, each
// beside the way it went before (≤ 50 ms a turn).

#include "app/ui/inspector/ChangeDetails.h"
#include "app/ui/inspector/DirectFileChanges.h"
#include "app/ui/inspector/EventDetail.h"
#include "app/ui/kit/AdaptiveTint.h"
#include "app/ui/kit/InspectorField.h"
#include "app/ui/kit/PaintedText.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/kit/Typography.h"
#include "support/MainThreadTurns.h"
#include "support/ManualTiming.h"
#include "support/PaintSeen.h"
#include "support/RunFigures.h"
#include "support/WidgetApplication.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <map>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

Application application(int i, std::string version) {
    Application made;
    made.bundleID = "org.example.app" + std::to_string(i);
    made.name = "App " + std::to_string(i);
    made.version = std::move(version);
    made.build = "100";
    made.path = "/usr/share/applications/app" + std::to_string(i) + ".desktop";
    return made;
}

Event typical() {
    Event event;
    event.id = "typical";
    event.title = "Editor Updated";
    event.path = "/usr/share/applications/app1.desktop";
    event.identifier = "org.example.app1";
    event.changes = {Change::applicationUpdated(application(1, "1.0"), application(1, "2.0"))};
    return event;
}

Event manyChanges() {
    Event event;
    event.id = "many";
    event.category = EventCategory::applications;
    for (int i = 0; i < 1000; ++i) {
        event.changes.push_back(Change::applicationInstalled(application(i, "1.0")));
    }
    return event;
}

Event manySettings() {
    BackgroundItem item = BackgroundItem::make("local.agent", "/etc/xdg/autostart/agent.desktop",
                                               BackgroundItem::Kind::agent, "/usr/bin/agent");
    item.safeSettings.emplace();
    for (int i = 0; i < 300; ++i) {
        (*item.safeSettings)["Setting" + std::to_string(1000 + i)] = "value " + std::to_string(i);
    }
    Event event;
    event.id = "settings";
    event.category = EventCategory::background;
    event.changes = {Change::backgroundAdded(item)};
    return event;
}

const Event& eventFor(int which) {
    static const Event events[] = {typical(), manyChanges(), manySettings()};
    return events[which];
}

// Builds the inspector to its end, turning the event loop between steps; the longest turn.
qint64 buildToEnd(const Event& event, QWidget& parent) {
    QElapsedTimer step;
    step.start();
    auto* detail = new EventDetail({event, nullptr, false, {}, {}, std::nullopt}, &parent);
    detail->resize(420, 900);
    qint64 longest = step.elapsed();
    // At least one turn, as the bare column has: what the constructor posted is handled there.
    do {
        step.restart();
        QCoreApplication::processEvents();
        longest = std::max(longest, step.elapsed());
    } while (!detail->isComplete());
    return longest;
}

// Every text the built inspector shows in a label, a field or a painted paragraph, in order.
QStringList shownTexts(const Event& event) {
    QWidget parent;
    buildToEnd(event, parent);
    QStringList texts;
    for (const QWidget* widget : parent.findChildren<QWidget*>()) {
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            texts.push_back(label->text());
        } else if (const auto* field = qobject_cast<const InspectorField*>(widget)) {
            texts.push_back(field->titleText());
            texts.push_back(field->valueText());
        } else if (const auto* text = qobject_cast<const PaintedText*>(widget)) {
            texts.push_back(text->text());
        }
    }
    return texts;
}

void eventDetail(benchmark::State& state) {
    if (!bench::ensureWidgetApplication()) {
        state.SkipWithError("no QApplication");
        return;
    }
    const Event& event = eventFor(static_cast<int>(state.range(0)));
    qint64 longest = 0;
    for (auto _ : state) {
        QWidget parent;
        longest = std::max(longest, buildToEnd(event, parent));
    }
    state.counters["longestStepMs"] = static_cast<double>(longest);
}
BENCHMARK(eventDetail)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Two folders of 100,000 direct files each, every file changed in size, with the file changes
// listed as the folder inspector lists them: what a person has open before selecting an event.
struct LargeTrees {
    std::pair<FolderSize, FolderSize> folders;
    DirectFileChangeList changes;
};

const LargeTrees& largeTrees() {
    static const LargeTrees trees = [] {
        std::map<std::string, std::int64_t> before;
        std::map<std::string, std::int64_t> after;
        for (int i = 0; i < 100000; ++i) {
            const std::string name = "download-" + std::to_string(i * 7919 % 100003) + ".part";
            before.emplace(name, 1000 + i);
            after.emplace(name, 1000 + i + (i * 37 % 5000) + 1);
        }
        const auto sized = [](FileSizes files) {
            const std::int64_t total = std::accumulate(
                files.begin(), files.end(), std::int64_t{0},
                [](std::int64_t sum, const auto& file) { return sum + file.second; });
            return FolderSize::make("/home/user/Downloads", "Downloads", total,
                                    {{std::string(FolderSize::directFilesKey), total}},
                                    std::nullopt, false, std::nullopt, std::nullopt,
                                    Shared(std::move(files)));
        };
        std::pair folders(sized(std::move(before)), sized(std::move(after)));
        DirectFileChangeList changes = DirectFileChangeList::make(folders.first, folders.second);
        return LargeTrees{std::move(folders), std::move(changes)};
    }();
    return trees;
}

// What one selection cost the main thread.
struct Selection {
    // From the selection to the end of the turn that painted the inspector, Qt's wait for the
    // next frame included.
    bench::Turn toPaint;
    // The longest turn after that until every block is built, shown and laid out.
    bench::Turn laterTurn;
    bool shown = false;
};

// The inspector made in a shown window as the inspector pane makes it on a selection, and the
// event loop run as the program's runs it until the first screen is painted, then until every
// block is built and what that posted (showing, layout, painting) is done.
Selection select(const Event& event) {
    QWidget window;
    auto* pane = new QVBoxLayout(&window);
    pane->setContentsMargins(0, 0, 0, 0);
    window.resize(380, 860);
    window.show();
    bench::eventLoopTurn();
    bool gaveUp = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [&gaveUp] { gaveUp = true; });
    Selection made;
    bench::TurnClock clock;
    auto* detail = new EventDetail({event, nullptr, false, {}, {}, std::nullopt}, &window);
    bench::PaintSeen seen(*detail);
    pane->addWidget(detail);
    limit.start(5000);
    for (bench::eventLoopTurn(); !seen.painted && !gaveUp; bench::eventLoopTurn()) {
        // Qt paints on its own timer, as it waits for the next frame.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    made.toPaint = clock.lap();
    made.laterTurn = bench::longestTurnUntil([&] { return detail->isComplete(); });
    // What the last block posted: the batch shown, then laid out, then painted.
    for (int turn = 0; turn < 4; ++turn) {
        made.laterTurn.keepLongest(bench::mainThreadSecondsOf(bench::eventLoopTurn));
    }
    made.shown = seen.painted && detail->isVisible() &&
                 detail->scrollArea()->widget()->height() >= detail->height();
    return made;
}

// A selection as a person meets it, with two 100,000-file trees already open (after one
// selection, as the fonts and symbols are loaded by then). "selection" is the whole turn from the
// selection to the painted first screen (goal 16 ms); "later_turn" the longest turn after it until
// every block is built and laid out (goal 16 ms). Median and worst of at least five selections.
void shownEventDetail(benchmark::State& state) {
    if (!bench::ensureWidgetApplication()) {
        state.SkipWithError("no QApplication");
        return;
    }
    benchmark::DoNotOptimize(&largeTrees());
    const Event& event = eventFor(static_cast<int>(state.range(0)));
    select(event);
    std::vector<bench::Turn> selections;
    std::vector<bench::Turn> laterTurns;
    for (auto _ : state) {
        const Selection made = select(event);
        if (!made.shown) {
            state.SkipWithError("the inspector was not painted and laid out");
            return;
        }
        selections.push_back(made.toPaint);
        laterTurns.push_back(made.laterTurn);
    }
    bench::reportTurns(state, "selection", selections, 16);
    bench::reportTurns(state, "later_turn", laterTurns, 16);
}
BENCHMARK(shownEventDetail)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(bench::leastRuns)
    ->Unit(benchmark::kMillisecond);

// Leaving the 1,000-change event: its inspector, built and shown, replaced as the inspector pane
// replaces it. "longestTurnMs" is the longest turn on the main thread until it is gone (≤ 50):
// deleted at once after the turn that replaced it (0), or dismissed in steps (1).
void leaveEventDetail(benchmark::State& state) {
    if (!bench::ensureWidgetApplication()) {
        state.SkipWithError("no QApplication");
        return;
    }
    const bool inSteps = state.range(0) == 1;
    bench::Turn longest;
    for (auto _ : state) {
        QWidget window;
        auto* pane = new QVBoxLayout(&window);
        window.resize(380, 860);
        window.show();
        auto* detail =
            new EventDetail({eventFor(1), nullptr, false, {}, {}, std::nullopt}, &window);
        pane->addWidget(detail);
        while (!detail->isComplete()) {
            QCoreApplication::processEvents();
        }
        for (int turn = 0; turn < 4; ++turn) {
            QCoreApplication::processEvents();
        }
        const QPointer<EventDetail> shown(detail);
        longest.keepLongest(bench::mainThreadSecondsOf([&] {
            if (inSteps) {
                detail->dismiss();
            } else {
                detail->hide();
                detail->deleteLater();
            }
        }));
        while (shown) {
            longest.keepLongest(bench::mainThreadSecondsOf([] {
                QCoreApplication::processEvents();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }));
        }
    }
    bench::reportTurn(state, "longestTurn", longest, 50);
}
BENCHMARK(leaveEventDetail)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The first "File Changes" of a folder with 100,000 direct files, every one of them changed in
// size: the list taken from the two inspection trees' direct-files groups (0, as before), against
// the one taken from the two file-size maps (1). Target: ≤ 50 ms.
void directFileChanges(benchmark::State& state) {
    if (!bench::ensureWidgetApplication()) {
        state.SkipWithError("no QApplication");
        return;
    }
    const std::pair<FolderSize, FolderSize>& folders = largeTrees().folders;
    const bool fromMaps = state.range(0) == 1;
    bench::Turn longest;
    for (auto _ : state) {
        QWidget parent;
        longest.keepLongest(bench::mainThreadSecondsOf([&] {
            if (fromMaps) {
                new DirectFileChanges(DirectFileChangeList::make(folders.first, folders.second),
                                      &parent);
            } else {
                new DirectFileChanges(directFileGroup(folders.first),
                                      directFileGroup(folders.second), &parent);
            }
        }));
    }
    bench::reportTurn(state, "longest", longest, 50);
}
BENCHMARK(directFileChanges)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void bareLabelColumn(benchmark::State& state) {
    if (!bench::ensureWidgetApplication()) {
        state.SkipWithError("no QApplication");
        return;
    }
    // The same texts, one bare label each.
    const QStringList texts = shownTexts(eventFor(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        QWidget parent;
        auto* column = new QVBoxLayout(&parent);
        for (const QString& text : texts) {
            column->addWidget(new QLabel(text, &parent));
        }
        parent.resize(420, 900);
        QCoreApplication::processEvents();
    }
    state.counters["labels"] = static_cast<double>(texts.size());
}
BENCHMARK(bareLabelColumn)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A reference beside the bare column, not the target: the change rows' own texts as plain labels
// in their fonts, wrapped, the titles tinted, in one column; no containers, lines or header. What
// the same rows cost before any structure of the inspector's own.
void plainRowLabels(benchmark::State& state) {
    if (!bench::ensureWidgetApplication()) {
        state.SkipWithError("no QApplication");
        return;
    }
    const Event& event = eventFor(static_cast<int>(state.range(0)));
    std::vector<std::pair<QString, QString>> fields;
    for (const Change& change : event.changes) {
        for (const DetailRow& row : changeDetails(change, event, nullptr)) {
            fields.emplace_back(QString::fromStdString(row.title),
                                QString::fromStdString(row.value));
        }
    }
    for (auto _ : state) {
        QWidget parent;
        auto* column = new QVBoxLayout(&parent);
        for (const auto& [title, value] : fields) {
            QLabel* titleLabel = plainLabel(title, Typography::font(11, QFont::Medium), &parent);
            tint(*titleLabel, QPalette::WindowText, Theme::secondaryText);
            column->addWidget(titleLabel);
            column->addWidget(plainLabel(value, Typography::font(12, QFont::Medium), &parent));
        }
        parent.resize(420, 900);
        QCoreApplication::processEvents();
    }
    state.counters["labels"] = static_cast<double>(2 * fields.size());
}
BENCHMARK(plainRowLabels)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

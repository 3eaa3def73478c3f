// The interactions the outside series times (bench/outside/measure-program), timed as it times
// them: the whole program (`runKestrune`, every service and window) in a fresh process on the xcb
// platform, with a dbus-daemon and an Xvfb of 1280x1024 of its own, on the outside series' data
// (`OutsideJournal`: the start-up journal in which every stored value is new at every capture, the
// memory history of 10,000 files and 200 clips), the input sent through the X server (XTest) as
// xdotool sends it, once the program has loaded and been quiet for a second and the keys the
// outside series presses before it have shown the destination. Every main-thread turn
// from the input until the result is painted and the program has been quiet for a second counts
// (the window's repaint and its image sent to the X server included); the figure is the longest of
// them, on both clocks, median and worst of five fresh runs (goal 16 ms):
//   StorageChartFirstPaint   the Storage chart's range from Year to All by the arrow key, the
//                            keys having left the Year segment focused (range_change_longest_turn;
//                            line_shown: from the key until the whole series' line is painted);
//   StorageChartPointerMove  the pointer across the chart's plot over All, 8 px every 8 ms as a
//                            125 Hz mouse reports (pointer_move_longest_turn);
//   MemoryRowsKeystroke/0    "r" in Recent Files' search field, which every file's name holds (the
//                            rows stay; first_letter_longest); /1 "7", which a third hold;
//   HistorySearchPanelFirstShow  the search panel shown by Ctrl+Shift+Space in the main window,
//                            its first showing, the panel made ahead while the program was idle
//                            (first_show; panel_shown: until the panel's results are painted);
//   WorkspaceArchiveChange   a file opened in another program: the desktop's recent-files list
//                            replaced with one naming a new file of the home, renamed over the old
//                            one as GTK writes it, with the history shown (archive_change_longest).
// The same interactions in this process on the offscreen platform, the view alone, are the
// `...Alone` benchmarks beside the views' other benchmarks: quicker to profile.

#include "app/model/AppDelegate.h"
#include "app/model/AppModel.h"
#include "app/program/ApplicationWindows.h"
#include "app/ui/history/HistorySearchController.h"
#include "app/ui/history/HistorySearchSession.h"
#include "app/ui/history/HistorySearchView.h"
#include "app/ui/kit/SegmentedControl.h"
#include "app/ui/memory/MemoryHistoryView.h"
#include "app/ui/storage/StorageChartGeometry.h"
#include "app/ui/storage/StorageChartView.h"
#include "app/ui/workspace/SearchField.h"
#include "app/ui/workspace/WorkspaceView.h"
#include "core/memory/MemoryRecord.h"
#include "core/platform/Clock.h"
#include "core/platform/Date.h"
#include "core/platform/Paths.h"
#include "support/FreshProcess.h"
#include "support/MainThreadTurns.h"
#include "support/ManualTiming.h"
#include "support/PaintSeen.h"
#include "support/RunFigures.h"
#include "support/WholeProgram.h"
#include "support/XTestInput.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLineEdit>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

constexpr const char* interactionVariable = "KESTRUNE_BENCH_INTERACTION";
constexpr const char* resultVariable = "KESTRUNE_BENCH_INTERACTION_RESULT";

// What a run measured: the longest turn from the input until quiet, and the seconds from the
// input until the result was painted.
struct InteractionResult {
    bench::Turn longest;
    double resultShown = 0;
};

// Each phase of a run waits at most this long; a run that does not get on fails.
constexpr auto phaseLimit = std::chrono::minutes(3);

// The visible widget of the kind below `window`, or null.
template <class Widget> Widget* visibleChild(QWidget& window) {
    for (Widget* widget : window.findChildren<Widget*>()) {
        if (widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

// The child's side of one interaction: set up as a person's keyboard leaves the window, then the
// input, then every turn until the result is painted and the program quiet.
class Interaction {
public:
    virtual ~Interaction() = default;
    // The keys the outside series presses before the interaction (bench/outside/measure-program),
    // one group after another, each until the program is quiet: they show the destination and
    // leave the focus where the interaction starts.
    virtual std::vector<std::vector<std::string>> keysBefore() const = 0;
    // Finds the widgets of the interaction in the shown destination; false until it can.
    virtual bool prepare(QWidget& window, AppDelegate& delegate) = 0;
    // Whether what `prepare` made is shown.
    virtual bool prepared(const AppModel& model) const = 0;
    // Sends the input through the X server.
    virtual void send(bench::XTestInput& input) = 0;
    // When the result was painted; nothing yet.
    virtual std::optional<std::chrono::steady_clock::time_point> shown(const AppModel& model) = 0;
};

// The first paint of the chart's canvas with the line for the range wanted.
class LinePainted final : public QObject {
public:
    LinePainted(StorageChartCanvas& canvas, StorageChart::Range range)
        : canvas_(canvas), range_(range) {
        canvas.installEventFilter(this);
    }
    std::optional<std::chrono::steady_clock::time_point> painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!painted && event->type() == QEvent::Paint && watched == &canvas_ &&
            canvas_.range() == range_ && canvas_.lineReady()) {
            painted = std::chrono::steady_clock::now();
        }
        return false;
    }

private:
    StorageChartCanvas& canvas_;
    StorageChart::Range range_;
};

// Storage from the sidebar by the keyboard, as the focus goes back from the search field: after
// Recent Files, Folder Sizes, Networking, Devices, System Activity, Background, Storage.
const std::vector<std::string> toStorage = {
    "ctrl+f",    "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab",
    "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "space"};
// The chart's range: forward from the search field past the time window and a hidden control to
// the range's first choice (Week), on to the chosen one (Month), to Year: an arrow key chooses
// the choice it reaches, as a radio button's does.
const std::vector<std::string> toYear = {"ctrl+f", "Tab", "Tab", "Tab", "Right", "Right"};

// The Storage chart's range from Year to All by the right arrow.
class ChartToAll final : public Interaction {
public:
    std::vector<std::vector<std::string>> keysBefore() const override {
        return {toStorage, toYear};
    }
    bool prepare(QWidget& window, AppDelegate&) override {
        chart_ = visibleChild<StorageChartView>(window);
        return chart_ != nullptr;
    }
    bool prepared(const AppModel&) const override {
        return chart_->range() == StorageChart::Range::year && chart_->canvas()->lineReady() &&
               chart_->ranges()->segment(2)->hasFocus();
    }
    void send(bench::XTestInput& input) override {
        painted_ = std::make_unique<LinePainted>(*chart_->canvas(), StorageChart::Range::all);
        input.tap("Right");
    }
    std::optional<std::chrono::steady_clock::time_point> shown(const AppModel&) override {
        return painted_->painted;
    }

private:
    StorageChartView* chart_ = nullptr;
    std::unique_ptr<LinePainted> painted_;
};

// The pointer across the plot of the chart over All, from left to right through its middle, 8 px
// every 8 ms, sent from a thread of its own as a mouse's reports come.
class ChartPointer final : public Interaction {
public:
    ~ChartPointer() override {
        if (sweep_.joinable()) {
            sweep_.join();
        }
    }
    // As the outside series leaves the chart before the sweep: its range set to All by the keys.
    std::vector<std::vector<std::string>> keysBefore() const override {
        return {toStorage, toYear, {"Right"}};
    }
    bool prepare(QWidget& window, AppDelegate&) override {
        chart_ = visibleChild<StorageChartView>(window);
        return chart_ != nullptr;
    }
    bool prepared(const AppModel&) const override {
        return chart_->range() == StorageChart::Range::all && chart_->canvas()->lineReady();
    }
    void send(bench::XTestInput&) override {
        const StorageChart::Area plot = chart_->canvas()->plotArea();
        std::vector<QPoint> path;
        for (double x = plot.left; x <= plot.left + plot.width; x += 8) {
            path.push_back(
                chart_->canvas()->mapToGlobal(QPointF(x, plot.top + plot.height / 2).toPoint()));
        }
        sweep_ = std::thread([this, path] {
            bench::XTestInput mouse;
            for (const QPoint& at : path) {
                mouse.moveTo(at.x(), at.y());
                std::this_thread::sleep_for(std::chrono::milliseconds(8));
            }
            swept_ = true;
        });
    }
    std::optional<std::chrono::steady_clock::time_point> shown(const AppModel&) override {
        if (!swept_ || !chart_->canvas()->marked()) {
            return std::nullopt;
        }
        return std::chrono::steady_clock::now();
    }

private:
    StorageChartView* chart_ = nullptr;
    std::thread sweep_;
    std::atomic<bool> swept_ = false;
};

// One letter in Recent Files' search field: Recent Files from the sidebar by the keyboard, as the
// focus goes back from the search field (the settings button, the new-snapshot button,
// Clipboard, Downloads, Recent Files), then the field focused by Ctrl+F.
class RecentFilesLetter final : public Interaction {
public:
    explicit RecentFilesLetter(std::string letter) : letter_(std::move(letter)) {}
    std::vector<std::vector<std::string>> keysBefore() const override {
        return {
            {"ctrl+f", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "space"},
            {"ctrl+f"}};
    }
    bool prepare(QWidget& window, AppDelegate&) override {
        window_ = &window;
        view_ = visibleChild<MemoryHistoryView>(window);
        SearchField* field = visibleChild<SearchField>(window);
        if (view_ == nullptr || field == nullptr || view_->rows().empty()) {
            return false;
        }
        field_ = field->lineEdit();
        return true;
    }
    bool prepared(const AppModel& model) const override {
        return field_->hasFocus() && !view_->rowsPending() && model.search().empty();
    }
    void send(bench::XTestInput& input) override {
        seen_ = std::make_unique<bench::PaintSeen>(*window_);
        // New rows must be painted; rows that stay need only the field's letter painted.
        QObject::connect(view_, &MemoryHistoryView::rowsShown, seen_.get(),
                         [seen = seen_.get()] { seen->painted = false; });
        input.tap(letter_);
    }
    std::optional<std::chrono::steady_clock::time_point> shown(const AppModel& model) override {
        if (model.search() != letter_ || view_->rowsPending() || !seen_->painted) {
            return std::nullopt;
        }
        return std::chrono::steady_clock::now();
    }

private:
    std::string letter_;
    QWidget* window_ = nullptr;
    MemoryHistoryView* view_ = nullptr;
    QLineEdit* field_ = nullptr;
    std::unique_ptr<bench::PaintSeen> seen_;
};

// A file opened in another program, as the desktop's recent-files list names it, with the main
// window showing the history as it starts.
class FileOpenedElsewhere final : public Interaction {
public:
    ~FileOpenedElsewhere() override {
        if (writer_.joinable()) {
            writer_.join();
        }
    }
    std::vector<std::vector<std::string>> keysBefore() const override { return {}; }
    bool prepare(QWidget&, AppDelegate&) override { return true; }
    bool prepared(const AppModel&) const override { return true; }
    void send(bench::XTestInput&) override {
        opened_ = std::string(std::getenv("HOME")) + "/Documents/opened-elsewhere.txt";
        // Written by a thread of its own, as another program writes it: the program's turns
        // carry none of it.
        writer_ = std::thread([opened = opened_] { writeRecentFiles(opened); });
    }
    std::optional<std::chrono::steady_clock::time_point> shown(const AppModel& model) override {
        // Read again only when the archive is a new one: the steps run inside the turns timed.
        const std::shared_ptr<const std::vector<MemoryRecord>> records =
            model.memory().sharedRecords();
        if (records == read_) {
            return std::nullopt;
        }
        read_ = records;
        for (const MemoryRecord& record : *records) {
            if (record.path == opened_) {
                return std::chrono::steady_clock::now();
            }
        }
        return std::nullopt;
    }

private:
    // The desktop's recent-files list naming `opened`, written beside the old one and renamed
    // over it, as GTK writes it.
    static void writeRecentFiles(const std::string& opened) {
        std::filesystem::create_directories(std::filesystem::path(opened).parent_path());
        std::ofstream(opened) << "opened elsewhere\n";
        const std::string list = Paths::appending(Paths::dataHome(), "recently-used.xbel");
        const std::string stamp = iso8601(SystemClock().now());
        {
            std::ofstream out(list + ".tmp");
            out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<xbel version=\"1.0\" "
                   "xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
                   "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                << "  <bookmark href=\"file://" << opened << "\" added=\"" << stamp
                << "\" modified=\"" << stamp << "\" visited=\"" << stamp << "\">\n"
                << "    <info><metadata owner=\"http://freedesktop.org\"><mime:mime-type "
                   "type=\"text/plain\"/>\n"
                   "      <bookmark:applications><bookmark:application name=\"Text Editor\" "
                   "exec=\"&apos;gnome-text-editor %u&apos;\" modified=\""
                << stamp << "\" count=\"1\"/></bookmark:applications>\n"
                << "    </metadata></info>\n  </bookmark>\n</xbel>\n";
        }
        std::filesystem::rename(list + ".tmp", list);
    }

    std::string opened_;
    std::thread writer_;
    std::shared_ptr<const std::vector<MemoryRecord>> read_;
};

// The search panel's first showing by its key in the main window, as the outside series shows it:
// once the program has made the panel and its rows ahead, as it does when idle after start.
class SearchPanelShown final : public Interaction {
public:
    std::vector<std::vector<std::string>> keysBefore() const override { return {}; }
    bool prepare(QWidget&, AppDelegate& delegate) override {
        search_ = dynamic_cast<HistorySearchController*>(&delegate.historySearch());
        return search_ != nullptr && search_->view() != nullptr;
    }
    bool prepared(const AppModel&) const override {
        const HistorySearchView* view = search_->view();
        return view != nullptr && !view->session().searching() &&
               view->rows().size() == static_cast<qsizetype>(view->session().results().size());
    }
    void send(bench::XTestInput& input) override {
        seen_ = std::make_unique<bench::PaintSeen>(*search_->panel());
        input.tap("ctrl+shift+space");
    }
    std::optional<std::chrono::steady_clock::time_point> shown(const AppModel&) override {
        if (!search_->panel()->isVisible() || !seen_->painted ||
            search_->view()->session().searching()) {
            return std::nullopt;
        }
        return std::chrono::steady_clock::now();
    }

private:
    HistorySearchController* search_ = nullptr;
    std::unique_ptr<bench::PaintSeen> seen_;
};

std::unique_ptr<Interaction> interactionNamed(const std::string& name) {
    if (name == "search-panel") {
        return std::make_unique<SearchPanelShown>();
    }
    if (name == "file-opened") {
        return std::make_unique<FileOpenedElsewhere>();
    }
    if (name == "chart-all") {
        return std::make_unique<ChartToAll>();
    }
    if (name == "chart-pointer") {
        return std::make_unique<ChartPointer>();
    }
    return std::make_unique<RecentFilesLetter>(name.substr(name.rfind('-') + 1));
}

void writeResult(const InteractionResult& result) {
    std::ofstream out(std::getenv(resultVariable));
    out << result.longest.wall << ' ' << result.longest.processor << ' ' << result.longest.slept
        << ' ' << result.resultShown << '\n';
    out.flush();
    std::fflush(nullptr);
    std::_Exit(out ? 0 : 1);
}

// Ends the child, saying why on stderr: the parent's report only says that it failed.
[[noreturn]] void failed(const char* why) {
    std::fprintf(stderr, "%s: %s\n", std::getenv(interactionVariable), why);
    std::fflush(nullptr);
    std::_Exit(1);
}

// The child: the whole program on the data its home holds, the interaction its variable names.
void InteractionChild(benchmark::State& state) {
    enum class Phase { loading, keys, preparing, settling, measuring };
    constexpr const char* phaseNames[] = {"loading", "keys", "preparing", "settling", "measuring"};
    const std::unique_ptr<Interaction> interaction =
        interactionNamed(std::getenv(interactionVariable));
    // The program has loaded the journal once the storage history drawn from it is written.
    const std::string storageHistory =
        Paths::appending(bench::programDataFolder(), "storage-history.json");
    bench::XTestInput input;
    Phase phase = Phase::loading;
    auto phaseStart = std::chrono::steady_clock::now();
    bench::QuietFor quiet(std::chrono::seconds(1), true);
    InteractionResult result;
    int turns = 0;
    std::chrono::steady_clock::time_point sent;
    std::optional<std::chrono::steady_clock::time_point> shown;
    const std::vector<std::vector<std::string>> keys = interaction->keysBefore();
    std::size_t keysSent = 0;
    std::size_t keyInGroup = 0;
    constexpr auto keySpacing = std::chrono::milliseconds(12);
    std::chrono::steady_clock::time_point lastKey;
    for (auto _ : state) {
        bench::runWholeProgram(
            [&](const bench::Turn& turn) {
                if (phase == Phase::measuring) {
                    result.longest.keepLongest(turn);
                    ++turns;
                }
            },
            [&](bench::ProgramNow& now) {
                const auto at = std::chrono::steady_clock::now();
                if (at - phaseStart > phaseLimit || !input.ready()) {
                    failed(input.ready() ? phaseNames[static_cast<int>(phase)] : "no XTest");
                }
                const AppModel& model = now.delegate.model();
                WorkspaceView* workspace = now.windows.workspace();
                QWidget* window = workspace != nullptr ? workspace->window() : nullptr;
                const bool busy = bench::programBusy(model);
                switch (phase) {
                case Phase::loading:
                    if (quiet(busy || window == nullptr || !window->isVisible() ||
                              !std::filesystem::exists(storageHistory))) {
                        input.focus(window->winId());
                        input.takeCoreKeyboard();
                        quiet.reset();
                        phase = Phase::keys;
                        phaseStart = at;
                    }
                    return;
                case Phase::keys:
                    // A group's keys 12 ms apart, as xdotool types them and a person does: each
                    // reaches the program after the one before has moved the focus.
                    if (keyInGroup > 0 && keyInGroup < keys[keysSent].size()) {
                        if (at - lastKey >= keySpacing) {
                            input.tap(keys[keysSent][keyInGroup++]);
                            lastKey = at;
                            quiet.reset();
                        }
                        return;
                    }
                    if (quiet(busy || QGuiApplication::focusWindow() != window->windowHandle())) {
                        if (keyInGroup > 0) {
                            ++keysSent;
                            keyInGroup = 0;
                        }
                        if (keysSent == keys.size()) {
                            phase = Phase::preparing;
                            phaseStart = at;
                            return;
                        }
                        input.tap(keys[keysSent][keyInGroup++]);
                        lastKey = at;
                        quiet.reset();
                    }
                    return;
                case Phase::preparing:
                    if (interaction->prepare(*window, now.delegate)) {
                        quiet.reset();
                        phase = Phase::settling;
                        phaseStart = at;
                    }
                    return;
                case Phase::settling:
                    if (quiet(busy || !interaction->prepared(model) ||
                              QGuiApplication::focusWindow() != window->windowHandle())) {
                        sent = std::chrono::steady_clock::now();
                        interaction->send(input);
                        quiet.reset();
                        phase = Phase::measuring;
                        phaseStart = at;
                    }
                    return;
                case Phase::measuring:
                    if (!shown) {
                        shown = interaction->shown(model);
                    }
                    if (quiet(busy || !shown)) {
                        // No turn: the loop is not the one the poll times.
                        if (turns == 0) {
                            failed("no turn timed");
                        }
                        result.resultShown = std::chrono::duration<double>(*shown - sent).count();
                        bench::logSpan("interaction", sent, at);
                        writeResult(result);
                    }
                    return;
                }
            });
    }
    std::_Exit(1);
}

[[maybe_unused]] const bool childRegistered =
    bench::registerChildWhenSet(interactionVariable, "InteractionChild", InteractionChild);

// The outside series' data, written once by `OutsideJournal` in a fresh process into XDG folders
// of its own.
class OutsideData {
public:
    OutsideData() {
        const std::vector<std::pair<std::string, std::string>> seed =
            bench::throwawayHome(folder.path() + "/seed");
        std::vector<std::pair<std::string, std::string>> environment = seed;
        environment.emplace_back("KESTRUNE_BENCH_OUTSIDE_JOURNAL", "full");
        written = bench::runFreshProcess("OutsideJournal", environment).succeeded;
    }

    // Runs the interaction in a fresh program on a copy of the data, on a display and bus of its
    // own as each outside run has them (the pointer where a new display puts it, not where the
    // last run left it); nothing when it failed.
    std::optional<InteractionResult> run(const std::string& interaction) const {
        const std::string home = folder.path() + "/run";
        const std::string result = folder.path() + "/result";
        std::remove(result.c_str());
        const std::string servers = folder.path() + "/session";
        std::filesystem::create_directories(servers);
        const bench::PrivateSession session(servers);
        if (!session.ready()) {
            return std::nullopt;
        }
        const std::vector<std::pair<std::string, std::string>> environment =
            bench::programEnvironment(
                session, home, {{interactionVariable, interaction}, {resultVariable, result}});
        for (const char* copied : {"/data", "/config"}) {
            std::filesystem::copy(folder.path() + "/seed" + copied, home + copied,
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
        }
        if (!bench::runFreshProcess("InteractionChild", environment).succeeded) {
            return std::nullopt;
        }
        InteractionResult read;
        std::ifstream in(result);
        in >> read.longest.wall >> read.longest.processor >> read.longest.slept >> read.resultShown;
        if (!in) {
            return std::nullopt;
        }
        return read;
    }

    bench::TemporaryFolder folder{"kestrune-interaction-bench"};
    bool written = false;
};

const OutsideData& outsideData() {
    static const OutsideData made;
    return made;
}

// Fresh runs of the interaction, stated as `<name>_median_*` and `<name>_worst_*`; `shown`, when
// given, names the seconds until the result was painted.
void runInteraction(benchmark::State& state, const std::string& interaction,
                    const std::string& name, const std::string& shown = "") {
    const OutsideData& data = outsideData();
    if (!data.written) {
        state.SkipWithError("the outside series' data was not written");
        return;
    }
    std::vector<bench::Turn> longest;
    bench::RunFigures figures;
    int retried = 0;
    for (auto _ : state) {
        std::optional<InteractionResult> result = data.run(interaction);
        // Once more on another display: one of another mount namespace's can take the number.
        for (int again = 0; !result && again < 2; ++again, ++retried) {
            result = data.run(interaction);
        }
        if (!result) {
            state.SkipWithError("no dbus-daemon or Xvfb of its own, or a fresh program failed or "
                                "did not show the result");
            return;
        }
        state.SetIterationTime(result->longest.wall);
        longest.push_back(result->longest);
        if (!shown.empty()) {
            figures.add(shown, result->resultShown);
        }
    }
    bench::reportTurns(state, name, longest, 16);
    state.counters["runs_retried"] = retried;
    if (!shown.empty()) {
        figures.report(state, shown, 1e3, "_ms");
    }
}

void StorageChartFirstPaint(benchmark::State& state) {
    runInteraction(state, "chart-all", "range_change_longest_turn", "line_shown");
}

void StorageChartPointerMove(benchmark::State& state) {
    runInteraction(state, "chart-pointer", "pointer_move_longest_turn");
}

// 0: "r", which every file's name holds, as the outside series types it; 1: "7", which a third
// hold.
void MemoryRowsKeystroke(benchmark::State& state) {
    runInteraction(state, state.range(0) == 1 ? "letter-7" : "letter-r", "first_letter_longest");
}

void HistorySearchPanelFirstShow(benchmark::State& state) {
    runInteraction(state, "search-panel", "first_show", "panel_shown");
}

void WorkspaceArchiveChange(benchmark::State& state) {
    runInteraction(state, "file-opened", "archive_change_longest", "archive_shown");
}

BENCHMARK(StorageChartFirstPaint)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::wholeProgramRuns());
BENCHMARK(StorageChartPointerMove)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::wholeProgramRuns());
BENCHMARK(HistorySearchPanelFirstShow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::wholeProgramRuns());
BENCHMARK(WorkspaceArchiveChange)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::wholeProgramRuns());
BENCHMARK(MemoryRowsKeystroke)
    ->ArgName("narrowing")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::wholeProgramRuns());

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

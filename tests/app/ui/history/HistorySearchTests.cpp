/*
 * Tests the history search from the inside out: the session that scans and selects, the view that
 * lists rows and takes keys, and the controller that owns the panel and its shortcut. Searches run
 * on worker threads and report back through the session's `changed` signal, so a test changes the
 * query or the journal, waits for the results, and only then reads them. The view passes openings
 * and dismissals on through callbacks, and the controller turns an opening into a selection in the
 * model. Most expectations follow from the history `fill` makes, whose ids count from the newest
 * event.
 */
#include "app/model/AppModelTesting.h"
#include "app/ui/history/HistorySearchController.h"
#include "app/ui/history/HistorySearchIndex.h"
#include "app/ui/history/HistorySearchSession.h"
#include "app/ui/history/HistorySearchView.h"
#include "app/ui/kit/CompactEventRow.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/kit/WorkspaceEmptyState.h"
#include "support/FakeGlobalShortcut.h"
#include "support/LayoutChecks.h"
#include "support/RecordingPathServices.h"
#include "support/SettledMemory.h"
#include "support/WaitUntil.h"
#include "support/WidgetEvents.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QThreadPool>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

// Runs the event loop until the session's newest search has written its result.
void waitForResults(HistorySearchSession& session) {
    // `changed` may also come while a newer search is still running, so the state is asked again
    // after each signal. With no search running this returns at once. The check and the connection
    // happen on the same thread with no events between them, so a signal cannot slip through.
    while (session.searching()) {
        QEventLoop loop;
        QObject::connect(&session, &HistorySearchSession::changed, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// Sends only the press, straight to the widget, so neither keyboard focus nor an active window is
// needed.
void key(QWidget& widget, int code) {
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
}

std::vector<std::string> idsOf(const std::vector<Event>& events) {
    std::vector<std::string> ids;
    for (const Event& shown : events) {
        ids.push_back(shown.id);
    }
    return ids;
}

// A history of `count` events, newest first by id "e0", "e1", …; every third is about Firefox.
class HistorySearchTest : public ModelTest {
protected:
    // Only the model is made here; the history stays empty until a test calls fill.
    void SetUp() override { make(); }

    // Replaces the whole journal. Each event is one second older than the one before it, so e0 is
    // the newest. Indices divisible by three are about Firefox, the rest about disk space: 9
    // events give e0, e3 and e6, and 50 give 17 of them, from e0 to e48.
    void fill(int count) {
        Journal journal;
        for (int index = 0; index < count; ++index) {
            Event made = event("e" + std::to_string(index), testNow.addingSeconds(-index));
            made.title = index % 3 == 0 ? "Firefox updated" : "Disk space changed";
            journal.events.push_back(made);
        }
        model->setJournal(journal);
    }
};

TEST_F(HistorySearchTest, EmptyQueryShowsTheNewestFortyAndSelectsTheFirst) {
    fill(50);
    HistorySearchSession session(*model);
    waitForResults(session);
    // Fifty events are cut to the newest forty, e0 to e39.
    ASSERT_EQ(session.results().size(), 40U);
    EXPECT_EQ(session.results().front().id, "e0");
    EXPECT_EQ(session.results().back().id, "e39");
    EXPECT_EQ(session.selection(), "e0");
    EXPECT_EQ(session.footerText(), "Recent recorded history");

    // Blanks alone match everything, as no text does, but the footer already treats them as a
    // query.
    session.setQuery("  ");
    waitForResults(session);
    EXPECT_EQ(session.results().size(), 40U);
    EXPECT_EQ(session.footerText(), "Up to 40 matching events");
}

// The panel's index takes the texts the model folded off the main thread, as they are, and has
// none before they come: it never folds a history itself. A search waits for them.
TEST_F(HistorySearchTest, TheIndexTakesTheTextsTheModelFolded) {
    fill(50);
    // Adds a record that appears among the model's history entries but is not an event, so the two
    // counts below differ by one.
    replaceSettled(
        *services.memory, *model,
        {memoryRecord("used", MemoryRecord::Kind::appUsage, testNow.addingSeconds(-100))});
    HistorySearchIndex index;
    // The background work may or may not be done by now, so the test does not assume either: the
    // index must have a snapshot exactly when the model has texts.
    EXPECT_EQ(index.current(*model) == nullptr, model->historySearchTexts() == nullptr);
    HistorySearchSession session(*model);
    // Asked without making sure that the texts are there, so the session has to wait for them and
    // then finish by itself.
    session.setQuery("firefox");
    while (!model->historySearchTexts()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const std::shared_ptr<const EventSearchTexts> folded = model->historySearchTexts();
    const HistorySearchIndex::Snapshot* after = index.current(*model);
    ASSERT_NE(after, nullptr);
    ASSERT_EQ(model->historyEntries().size(), 51U);
    ASSERT_EQ(after->texts->size(), 50U) << "the foreground-time record is no history event";
    for (std::size_t at = 0; at < after->texts->size(); ++at) {
        // Entries and texts run in parallel: the text at a position belongs to the entry at the
        // same position. A shift by the skipped record would show here.
        EXPECT_EQ(after->texts->at(at), folded->historyText(after->entries->at(at))) << at;
    }
    waitForResults(session);
    // Every third of 50 events, indices 0 to 48, makes 17.
    EXPECT_EQ(session.results().size(), 17U);
}

TEST_F(HistorySearchTest, EmptyStatesSayWhetherAQueryFoundNothing) {
    HistorySearchSession session(*model);
    waitForResults(session);
    EXPECT_TRUE(session.results().empty());
    EXPECT_EQ(session.emptyTitle(), "Your history starts here");
    // A single blank counts as a query, so the title changes although the history is just as
    // empty.
    session.setQuery(" ");
    waitForResults(session);
    EXPECT_EQ(session.emptyTitle(), "No matching history");

    // Now there is history, but none that matches, which has to read the same as a query over an
    // empty one.
    fill(5);
    session.setQuery("nothing of the kind");
    waitForResults(session);
    EXPECT_TRUE(session.results().empty());
    EXPECT_EQ(session.selection(), std::nullopt);
    int opened = 0;
    QObject::connect(&session, &HistorySearchSession::openRequested, [&opened] { ++opened; });
    // With no rows there is nothing to move to or open, so all three calls must leave the
    // selection empty and emit nothing.
    session.moveSelection(1);
    session.moveSelection(-1);
    session.openSelected();
    EXPECT_EQ(session.selection(), std::nullopt);
    EXPECT_EQ(opened, 0);
}

TEST_F(HistorySearchTest, ArrowsMoveWithinTheResultsWithoutWrapping) {
    fill(9); // Firefox: e0, e3, e6
    HistorySearchSession session(*model);
    // In capitals, while the titles say "Firefox": case must not matter.
    session.setQuery("FIREFOX");
    waitForResults(session);
    ASSERT_EQ(idsOf(session.results()), (std::vector<std::string>{"e0", "e3", "e6"}));
    struct Step {
        int offset;
        const char* selected;
    };
    // Starting from e0: a step up stays on e0, two steps down reach e3 and e6, a third stays on
    // e6, and two steps up return to e0.
    const Step steps[] = {{-1, "e0"}, {1, "e3"}, {1, "e6"}, {1, "e6"}, {-2, "e0"}};
    for (const Step& step : steps) {
        session.moveSelection(step.offset);
        EXPECT_EQ(session.selection(), step.selected);
    }
    // With nothing selected, Down takes the first row and Up the last.
    session.select("gone");
    session.moveSelection(1);
    EXPECT_EQ(session.selection(), "e0");
    session.select("gone");
    session.moveSelection(-1);
    EXPECT_EQ(session.selection(), "e6");
}

TEST_F(HistorySearchTest, ReturnWhileASearchRunsOpensTheNewQuerysResult) {
    fill(9);
    HistorySearchSession session(*model);
    waitForResults(session);
    ASSERT_EQ(session.selection(), "e0");
    std::vector<std::string> opened;
    QObject::connect(&session, &HistorySearchSession::openRequested,
                     [&opened](const Event& event) { opened.push_back(event.id); });

    // Both scan workers busy: the new query's scan waits, and the list still shows the empty
    // query's results.
    std::promise<void> release;
    // Shared, because each blocked worker waits on the same release. The jobs hold their own
    // copies, so the state lives as long as any of them needs it.
    std::shared_future<void> released = release.get_future().share();
    QThreadPool& pool = HistorySearchSession::scanPool();
    for (int worker = 0; worker < pool.maxThreadCount(); ++worker) {
        pool.start([released] { released.wait(); });
    }
    session.setQuery("disk");
    // e0 is still selected from the old results. Opening it now would be wrong, so the request has
    // to be kept until the new query's results are in.
    session.openSelected();
    EXPECT_TRUE(opened.empty());
    // Must come before the wait, as the scan for "disk" cannot start while the workers are held.
    release.set_value();
    waitForResults(session);
    // e1 is the first event about disk space, and it is opened once.
    EXPECT_EQ(opened, (std::vector<std::string>{"e1"}));
}

TEST_F(HistorySearchTest, ResultsAlwaysBelongToTheQueryOnShow) {
    fill(300);
    HistorySearchSession session(*model);
    // The query on show, and the first result written for it.
    std::vector<std::pair<std::string, std::string>> written;
    QObject::connect(&session, &HistorySearchSession::changed, [&] {
        // Records only finished searches; while one is running, the list may still be that of an
        // earlier query.
        if (!session.searching() && !session.results().empty()) {
            written.emplace_back(session.query(), session.results().front().id);
        }
    });
    for (const char* typed : {"f", "fi", "fir", "disk"}) {
        // No waiting between the queries, so a scan for an earlier one may end after a later one
        // was typed. Its results must not be written under the new query.
        session.setQuery(typed);
    }
    waitForResults(session);
    ASSERT_FALSE(written.empty());
    for (const auto& [query, first] : written) {
        // "f", "fi" and "fir" all find Firefox first, at e0, and so does the empty query; only
        // "disk" begins with e1.
        EXPECT_EQ(first, query == "disk" ? "e1" : "e0") << query;
    }
    EXPECT_EQ(written.back().first, "disk");
}

TEST_F(HistorySearchTest, NewHistorySearchesAgainAndSelectsTheFirstResult) {
    fill(6);
    HistorySearchSession session(*model);
    waitForResults(session);
    // Moves away from the first row, so that the selection after the new search shows a reset and
    // not merely the starting state.
    session.moveSelection(2);
    EXPECT_EQ(session.selection(), "e2");

    Journal journal = model->journal();
    // Ten seconds after e0, which puts it at the top of the list.
    Event newer = event("newest", testNow.addingSeconds(10));
    newer.title = "Firefox removed";
    journal.events.push_back(newer);
    model->setJournal(journal);
    waitForResults(session);
    EXPECT_EQ(session.results().front().id, "newest");
    EXPECT_EQ(session.selection(), "newest");
}

// Adds a view whose callbacks write into the fixture: ids of opened events go to `activated`, and
// requests to close are counted in `dismissed`. The callbacks hold `this`, so a view must not
// outlive its test.
class HistorySearchViewTest : public HistorySearchTest {
protected:
    std::unique_ptr<HistorySearchView> makeView() {
        return std::make_unique<HistorySearchView>(
            *model, [this](const Event& event) { activated.push_back(event.id); },
            [this] { ++dismissed; }, paths.pasteboard);
    }

    RecordingPathServices paths;
    std::vector<std::string> activated;
    int dismissed = 0;
};

TEST_F(HistorySearchViewTest, KeysSelectOpenAndDismiss) {
    fill(9);
    auto view = makeView();
    view->show();
    waitForResults(view->session());
    // Area 1 is the list of rows; the last checks of this test see area 2, the empty state.
    EXPECT_EQ(view->shownArea(), 1);
    EXPECT_EQ(view->rows().size(), 9);
    EXPECT_EQ(view->footer()->text(), "Recent recorded history");

    QLineEdit& field = *view->searchField();
    // Setting the text has to start the search before it returns, or the wait below would end at
    // once with the old rows.
    field.setText("firefox");
    waitForResults(view->session());
    EXPECT_EQ(view->rows().size(), 3);
    EXPECT_EQ(view->footer()->text(), "Up to 40 matching events");
    // The keys go to the search field, not to the list: Down moves from e0 to e3 and Return opens
    // it, so typing and choosing need no change of focus.
    key(field, Qt::Key_Down);
    key(field, Qt::Key_Return);
    EXPECT_EQ(activated, (std::vector<std::string>{"e3"}));
    key(field, Qt::Key_Escape);
    EXPECT_EQ(dismissed, 1);

    field.setText("no such thing");
    waitForResults(view->session());
    EXPECT_EQ(view->shownArea(), 2);
    EXPECT_EQ(view->emptyState()->titleLabel()->text(), "No matching history");
}

// Each row carries its event's id as object name, so the rows can be compared with the results in
// order.
std::vector<std::string> rowIds(const HistorySearchView& view) {
    std::vector<std::string> ids;
    for (QWidget* row : view.rows()) {
        ids.push_back(row->objectName().toStdString());
    }
    return ids;
}

// A panel made ahead follows the history while hidden, a few rows a turn, keeping the rows of
// results still listed; shown before it is done, it lists every result at once, in order.
TEST_F(HistorySearchViewTest, AHiddenPanelFollowsTheHistoryAndIsCompleteWhenShown) {
    fill(50);
    auto view = makeView();
    waitForResults(view->session());
    // The results being ready is not enough: a hidden view makes its rows over several turns of
    // the event loop.
    ASSERT_TRUE(waitUntil([&] { return view->rows().size() == 40; }));
    EXPECT_EQ(rowIds(*view), idsOf(view->session().results()));
    // The row of e10, held by address to tell later whether it was reused.
    QWidget* kept = view->rows().at(10);

    Journal journal = model->journal();
    // Twenty events from 100 down to 81 seconds after e0's time, so all of them come before it.
    // The forty results are then new0 to new19 followed by e0 to e19.
    for (int index = 0; index < 20; ++index) {
        journal.events.push_back(
            event("new" + std::to_string(index), testNow.addingSeconds(100 - index)));
    }
    model->setJournal(journal);
    waitForResults(view->session());
    EXPECT_LT(view->rows().size(), 40) << "all new rows were made in one turn while hidden";
    view->show();
    // No events run between showing and reading, so showing itself has to complete the list.
    EXPECT_EQ(rowIds(*view), idsOf(view->session().results()));
    EXPECT_EQ(rowIds(*view).front(), "new0");
    // Twenty new rows above move e10 from position 10 to 30, and it must be the very same widget.
    EXPECT_EQ(view->rows().at(30), kept) << "the row of a result still listed is made again";
    EXPECT_EQ(view->rows().size(), 40);
}

TEST_F(HistorySearchViewTest, ClickSelectsAndDoubleClickOpens) {
    fill(3);
    auto view = makeView();
    view->show();
    waitForResults(view->session());
    QWidget& second = *view->rows().at(1);
    click(second, {5, 5});
    EXPECT_EQ(view->session().selection(), "e1");
    // A double-click event sent by itself, without the presses around it, so only its own handling
    // can open the result.
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(5, 5), second.mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&second, &twice);
    EXPECT_EQ(activated, (std::vector<std::string>{"e1"}));
}

// The texts of the menu a result's context menu request opens.
QStringList resultMenu(QWidget& row) {
    QContextMenuEvent ask(QContextMenuEvent::Mouse, QPoint(5, 5), row.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&row, &ask);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QStringList texts;
    if (menu) {
        for (QAction* action : menu->actions()) {
            texts << action->text();
        }
        // Closed again, so that a later request does not find this menu as the active one.
        menu->close();
    }
    return texts;
}

TEST_F(HistorySearchViewTest, AResultsMenuOffersWhatTheEventsRowOffersInTheMainWindow) {
    Journal journal;
    Event report = event("p", testNow);
    report.title = "report_1.txt Changed";
    report.path = "/home/ada/report_1.txt";
    journal.events = {report};
    model->setJournal(journal);
    auto view = makeView();
    view->show();
    waitForResults(view->session());
    ASSERT_EQ(view->rows().size(), 1);
    // Without the path actions: the event is copied, nothing more.
    EXPECT_EQ(resultMenu(*view->rows().at(0)), QStringList{"Copy event"});

    // Set after the row was made: the menu has to be put together when it is asked for, not when
    // the row is.
    view->setPathActions(paths.services());
    EXPECT_EQ(resultMenu(*view->rows().at(0)),
              (QStringList{"Show in File Manager", "Preview", "Copy Path", "Copy event"}));
}

TEST_F(HistorySearchViewTest, AssistiveToolsSeeEachResultAsAButtonThatOpensIt) {
    fill(3);
    auto view = makeView();
    view->show();
    waitForResults(view->session());
    QAccessibleInterface* first = QAccessible::queryAccessibleInterface(view->rows().at(0));
    QAccessibleInterface* second = QAccessible::queryAccessibleInterface(view->rows().at(1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->role(), QAccessible::Button);
    // Index 1 is not divisible by three, so this row is about disk space. Only part of the name is
    // checked, as it may hold more than the title.
    EXPECT_TRUE(second->text(QAccessible::Name).contains(QStringLiteral("Disk space changed")));
    EXPECT_TRUE(second->state().selectable);
    EXPECT_FALSE(second->state().selected);
    // The first result is selected from the start, and assistive tools must be told so.
    EXPECT_TRUE(first->state().selected);
    QAccessibleActionInterface* actions = second->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    // One press has to do both: select the result and open it.
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(view->session().selection(), "e1");
    EXPECT_EQ(activated, (std::vector<std::string>{"e1"}));
}

TEST_F(HistorySearchViewTest, TheSmallTextsAreInTheSecondaryColourInBothAppearances) {
    auto view = makeView();
    view->show();
    QPushButton* close = nullptr;
    // The button is looked up by its text, and the assertion after the loop reports a changed
    // label instead of following a null pointer.
    for (QPushButton* button : view->findChildren<QPushButton*>()) {
        if (button->text() == "Esc to close") {
            close = button;
        }
    }
    ASSERT_NE(close, nullptr);
    // Light comes last, so the palette shared by the whole application is left light.
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        QApplication::setPalette(Theme::palette(scheme));
        // Lets the palette change reach the widgets before their colours are read.
        QCoreApplication::processEvents();
        const QColor secondary = Theme::secondaryText.resolve(scheme);
        EXPECT_EQ(close->palette().color(QPalette::ButtonText), secondary);
        EXPECT_EQ(view->footer()->palette().color(QPalette::WindowText), secondary);
    }
}

// Every result shows its title and subtitle whole, also at the largest listing text.
TEST_F(HistorySearchViewTest, EveryResultShowsBothItsLinesAtEveryListingTextSize) {
    Journal journal;
    for (int index = 0; index < 6; ++index) {
        // 90000 seconds are 25 hours, so each event falls on another day than its neighbours.
        Event made = event("e" + std::to_string(index), testNow.addingSeconds(-index * 90000));
        made.title = index % 2 ? "Google Chrome Updated" : "Developer Grew in Size";
        made.subtitle = "+8.4 GB · DerivedData +4.8 GB · a subtitle long enough to wrap once";
        journal.events.push_back(made);
    }
    model->setJournal(journal);
    for (const int size : {13, 26}) {
        SCOPED_TRACE(size);
        // Set before the view is made, so each round lays its rows out in this size from the
        // beginning.
        model->setListingTextSize(size);
        auto view = makeView();
        view->show();
        waitForResults(view->session());
        QCoreApplication::processEvents();
        ASSERT_EQ(view->rows().size(), 6);
        for (QWidget* row : view->rows()) {
            auto* compact = row->findChild<CompactEventRow*>();
            ASSERT_NE(compact, nullptr);
            // heightForWidth gives the height the wrapped text needs at the row's present width; a
            // smaller row would cut a line off. The outer row in turn has to contain the inner one
            // whole.
            EXPECT_GE(compact->height(), compact->heightForWidth(compact->width()));
            EXPECT_GE(row->height(), compact->height());
        }
    }
}

// Adds a controller with a fake global shortcut, which tests press or make refuse.
class HistorySearchControllerTest : public HistorySearchTest {
protected:
    HistorySearchController& makeController() {
        auto fake = std::make_unique<FakeGlobalShortcut>();
        // The address is taken before ownership moves to the controller. `shortcut` is therefore
        // valid only as long as the controller is.
        shortcut = fake.get();
        controller = std::make_unique<HistorySearchController>(
            *model, std::move(fake), std::make_unique<RecordingPasteboard>());
        controller->setOpenMain([this] { ++mainOpened; });
        return *controller;
    }

    // Ends the controller while the model it was given still exists.
    void TearDown() override { controller.reset(); }

    FakeGlobalShortcut* shortcut = nullptr;
    std::unique_ptr<HistorySearchController> controller;
    int mainOpened = 0;
};

TEST_F(HistorySearchControllerTest, ShortcutRegistersOnceAndShowsThePanel) {
    HistorySearchController& search = makeController();
    QSignalSpy availability(&search, &HistorySearch::shortcutAvailableChanged);
    // Stopping before anything was started must neither make a panel nor report a change; the
    // signal count below would show it.
    search.stop(); // nothing registered, no panel: nothing happens
    EXPECT_EQ(search.panel(), nullptr);

    search.registerShortcut();
    search.registerShortcut();
    EXPECT_EQ(shortcut->starts, 1);
    EXPECT_TRUE(search.shortcutAvailable());
    EXPECT_EQ(availability.count(), 1);

    // The panel is made by the first press, not by registering.
    shortcut->press();
    ASSERT_NE(search.panel(), nullptr);
    EXPECT_TRUE(search.panel()->isVisible());
    EXPECT_EQ(search.panel()->size(), QSize(580, 420));
    EXPECT_TRUE(search.panel()->windowFlags() & Qt::WindowStaysOnTopHint);

    search.stop();
    // Stopping hides the panel but keeps it, so it can still be asked here.
    EXPECT_FALSE(search.panel()->isVisible());
    EXPECT_FALSE(search.shortcutAvailable());
}

// Without a global shortcut the key reaches the application's windows: it shows the panel there
// and never presses the focused control, which Space alone still does.
TEST_F(HistorySearchControllerTest, TheKeyInAWindowShowsThePanelAndPressesNoControl) {
    HistorySearchController& search = makeController();
    QWidget window;
    auto* darkMode = new QPushButton(QStringLiteral("Dark Mode"), &window);
    darkMode->setCheckable(true);
    window.show();
    window.activateWindow();
    // The key is meant for the active window, so the test waits until the window system has made
    // it so.
    ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
    darkMode->setFocus();
    // Sent to the native window and not to the button, so the key takes the way real input does
    // and can be caught before the focused control gets it.
    QTest::keyClick(window.windowHandle(), Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(darkMode->isChecked());
    ASSERT_NE(search.panel(), nullptr);
    EXPECT_TRUE(search.panel()->isVisible());

    // Takes the panel away, so the window can become active again.
    search.stop();
    window.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
    darkMode->setFocus();
    QTest::keyClick(window.windowHandle(), Qt::Key_Space);
    // The counterpart to the first check: it proves that the button had focus and reacts to Space,
    // so its silence before was due to the modifiers.
    EXPECT_TRUE(darkMode->isChecked());
}

// Without the desktop's frame, the panel's edge sets it apart from a light list or a dark window
// under it.
TEST_F(HistorySearchControllerTest, ThePanelsEdgeStandsOutFromWhatLiesUnderItInBothAppearances) {
    HistorySearchController& search = makeController();
    search.registerShortcut();
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
        QApplication::setPalette(Theme::palette(scheme));
        shortcut->press();
        ASSERT_TRUE(search.panel()->isVisible());
        const QImage image = search.panel()->grab().toImage();
        const int right = image.width() - 1;
        const int bottom = image.height() - 1;
        // The middle of each side, on the outermost pixel. An image of 580 by 420 gives (289, 0),
        // (0, 209), (579, 209) and (289, 419).
        for (const QPoint edge : {QPoint(right / 2, 0), QPoint(0, bottom / 2),
                                  QPoint(right, bottom / 2), QPoint(right / 2, bottom)}) {
            EXPECT_GE(contrast(image.pixelColor(edge), Theme::canvas.resolve(scheme)), 3.0)
                << edge.x() << "," << edge.y();
        }
        // Hidden again, so the next round shows the panel anew under its own palette.
        search.panel()->hide();
    }
    // The loop ends on dark and the palette belongs to the whole application, so light is put back
    // for the tests that follow.
    QApplication::setPalette(Theme::palette(ColorScheme::light));
}

TEST_F(HistorySearchControllerTest, ARefusedShortcutIsNotTriedAgain) {
    HistorySearchController& search = makeController();
    shortcut->refuse = true;
    search.registerShortcut();
    search.registerShortcut();
    // One start for two calls: the refusal is remembered, and the second call does not ask the
    // system again.
    EXPECT_EQ(shortcut->starts, 1);
    EXPECT_FALSE(search.shortcutAvailable());
}

TEST_F(HistorySearchControllerTest, ShowingAgainStartsAFreshSearch) {
    fill(3);
    HistorySearchController& search = makeController();
    search.show();
    search.view()->searchField()->setText("disk");
    QWidget* panel = search.panel();
    search.show();
    EXPECT_EQ(search.panel(), panel);
    EXPECT_TRUE(panel->isVisible());
    // The view is asked for again instead of being kept from before: the panel stays the same, but
    // its view may have been replaced.
    EXPECT_EQ(search.view()->searchField()->text(), "");
}

TEST_F(HistorySearchControllerTest, APanelMadeAheadStaysHiddenAndTheFirstShowingUsesIt) {
    fill(3);
    HistorySearchController& search = makeController();
    // The panel is made from the event loop even with no delay, so it exists only after the turns
    // below.
    search.prepareWhenIdle(std::chrono::milliseconds(0));
    while (search.panel() == nullptr) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    QWidget* panel = search.panel();
    HistorySearchView* prepared = search.view();
    ASSERT_NE(prepared, nullptr);
    EXPECT_FALSE(panel->isVisible());
    search.prepare(); // already made: nothing changes
    EXPECT_EQ(search.view(), prepared);

    search.show();
    EXPECT_EQ(search.panel(), panel);
    // The prepared view is still fresh, so the first showing takes it as it is and the work done
    // ahead is not lost.
    EXPECT_EQ(search.view(), prepared);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(search.view()->searchField()->text(), "");
    search.view()->searchField()->setText("disk");
    // Shown once, the view is no longer fresh: the next showing starts over.
    search.show();
    EXPECT_EQ(search.view()->searchField()->text(), "");
}

TEST_F(HistorySearchControllerTest, OpeningAnEventSelectsItHidesThePanelAndOpensTheMainWindow) {
    fill(3);
    HistorySearchController& search = makeController();
    search.show();
    waitForResults(search.view()->session());
    search.view()->session().moveSelection(1);
    search.view()->session().openSelected();
    // Opening goes through to the model: one step down from e0 selects e1, the range ends at
    // "all", the panel hides, and the main window is asked for once.
    ASSERT_TRUE(model->selected());
    EXPECT_EQ(model->selected()->id, "e1");
    EXPECT_EQ(model->range(), "all");
    EXPECT_FALSE(search.panel()->isVisible());
    EXPECT_EQ(mainOpened, 1);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing

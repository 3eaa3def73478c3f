/*
 * Drives the history list, its row delegate and the controls around it with Qt events, then checks
 * the model, the view state, the recording services, the row geometry or the painted pixels. The
 * fixture supplies a model with three events, and most list tests replace them with a longer
 * journal. The list lays out its first screen at once and the remaining rows in batches on later
 * turns of the event loop. What a test sees therefore depends on whether events were processed
 * before it looked, and moving a processEvents or waitUntil call changes what is tested.
 */
#include "app/model/AppModelTesting.h"
#include "app/ui/history/HistoryTimeWindowControl.h"
#include "app/ui/kit/CharacterAdvances.h"
#include "app/ui/kit/CompactChoiceMenu.h"
#include "app/ui/kit/CompactToolbarButton.h"
#include "app/ui/kit/EventContextMenu.h"
#include "app/ui/kit/EventRowDelegate.h"
#include "app/ui/kit/InspectorPathActions.h"
#include "app/ui/kit/Typography.h"
#include "app/ui/workspace/ContentPane.h"
#include "app/ui/workspace/HistoryListView.h"
#include "app/ui/workspace/HostedViews.h"
#include "app/ui/workspace/SearchField.h"
#include "app/ui/workspace/WorkspaceViewState.h"
#include "support/RecordingIcons.h"
#include "support/RecordingPathServices.h"
#include "support/TestHostedViews.h"
#include "support/WaitUntil.h"
#include "support/WidgetEvents.h"

#include <QApplication>

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPromise>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>
#include <algorithm>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <memory>

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

// Gives each test a model holding "a", "b" and "c", newest first and a minute apart. The helpers
// read the selection and build a pane that lives as long as the test.
class HistoryWidgets : public ModelTest {
protected:
    // make() comes first, since the journal is set on the model it provides.
    void SetUp() override {
        make();
        Journal journal;
        journal.events = {event("a", testNow.addingSeconds(-60)),
                          event("b", testNow.addingSeconds(-120)),
                          event("c", testNow.addingSeconds(-180))};
        model->setJournal(journal);
    }

    // Answers "none" when nothing is selected, so tests compare plain strings; no event here may
    // have that id.
    std::string selectedId() const { return model->selected() ? model->selected()->id : "none"; }

    // A shown pane over `journal`, whose list has laid out its first rows only.
    HistoryListView& shownList(const Journal& journal) {
        // The journal is in the model before the pane exists, so the list starts with these rows.
        // The returned list belongs to `pane`: a second call replaces the pane and leaves the
        // earlier reference dangling.
        model->setJournal(journal);
        pane = std::make_unique<ContentPane>(*model, view, paths.services(), hostedViews());
        pane->resize(500, 300);
        pane->show();
        return *pane->historyList();
    }

    RecordingPathServices paths;
    WorkspaceViewState view;
    // Declared last so that it is destroyed first, before the view state and the path services it
    // was built with.
    std::unique_ptr<ContentPane> pane;
};

TEST_F(HistoryWidgets, ClickSelectsAndFocusesThenDownStepsAndReturnIsInert) {
    // This local pane hides the fixture's member of the same name, which stays empty here.
    ContentPane pane(*model, view, paths.services(), hostedViews());
    pane.resize(600, 500);
    pane.show();
    // Focus moves only in the active window.
    pane.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pane));
    ASSERT_EQ(pane.historyState(), HistoryPaneState::list);
    HistoryListView& list = *pane.historyList();
    // Asks for the row by id because a day header comes before the events, so "a" is not at row 0.
    const QRect first = list.visualRect(list.rows().index(list.rows().rowOf("a")));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_EQ(selectedId(), "a");
    EXPECT_EQ(pane.focusWidget(), &list);
    EXPECT_TRUE(view.historyFocused());

    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(selectedId(), "b");
    // Sent by hand, not with keyClick, so that the test can read afterwards whether the list
    // accepted it. An event left unaccepted can still be handled by a parent widget.
    QKeyEvent returnKey(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&list, &returnKey);
    EXPECT_FALSE(returnKey.isAccepted());
    EXPECT_EQ(selectedId(), "b");
    // Two steps up from "b": the first reaches "a", the second has nowhere to go and must leave
    // "a" selected.
    QTest::keyClick(&list, Qt::Key_Up);
    QTest::keyClick(&list, Qt::Key_Up);
    EXPECT_EQ(selectedId(), "a");
    EXPECT_EQ(pane.summary()->text().toStdString(), "3 events · observed history");

    pane.historySearch()->focusSearch();
    EXPECT_FALSE(view.historyFocused());
    EXPECT_TRUE(view.searchFocused());
}

// The rows look the same in an inactive window: another window taking the keyboard (the search
// panel shown over the main window) repaints none of them.
TEST_F(HistoryWidgets, AnotherWindowTakingTheKeyboardRepaintsNoRow) {
    HistoryListView& list = shownList(model->journal());
    pane->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(pane.get()));
    list.setFocus();
    ASSERT_TRUE(list.hasFocus());
    // Paints everything still pending from showing and focusing, so the counter installed next
    // sees only what the change of window causes.
    paintNow();

    PaintCounter counter;
    list.viewport()->installEventFilter(&counter);
    QWidget other;
    other.resize(200, 100);
    // Placed to the right of the pane, so that it does not cover the list and cause repaints of
    // its own.
    other.move(pane->frameGeometry().right() + 40, 0);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // Shows that the view state did notice the loss of the keyboard. Without this, a count of zero
    // paints could just mean that nothing had happened.
    EXPECT_FALSE(view.historyFocused());
    paintNow();
    EXPECT_EQ(counter.paints, 0);

    // Taking the keyboard back keeps the list's own behaviour.
    pane->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(pane.get()));
    EXPECT_TRUE(list.hasFocus());
    EXPECT_TRUE(view.historyFocused());
}

// A window shown under the pointer (the search panel) takes the hover from the list: the row the
// pointer was over loses its hover look, and no other row is repainted.
TEST_F(HistoryWidgets, ThePointerLeavingRepaintsOnlyTheRowItWasOver) {
    HistoryListView& list = shownList(model->journal());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
    const QRect row = list.visualRect(list.rows().index(list.rows().rowOf("b")));
    ASSERT_TRUE(row.isValid());
    const QPointF over = row.center();
    const QPointF outside(-1, -1);
    // The hover events go straight to the viewport, so the test does not depend on where the real
    // pointer is. Painting right after this one draws the hover look before counting starts.
    QHoverEvent enter(QEvent::HoverEnter, over, list.viewport()->mapToGlobal(over), outside);
    QCoreApplication::sendEvent(list.viewport(), &enter);
    paintNow();

    PaintCounter counter;
    list.viewport()->installEventFilter(&counter);
    QHoverEvent leave(QEvent::HoverLeave, outside, outside, over);
    QCoreApplication::sendEvent(list.viewport(), &leave);
    paintNow();
    // Without at least one paint the region would be empty and the next check would hold for no
    // reason.
    EXPECT_GT(counter.paints, 0) << "the row's hover look goes";
    // What remains of the painted region after taking the row away must be nothing, so a repaint
    // of even one line of a neighbouring row fails.
    EXPECT_TRUE(counter.region.subtracted(row).isEmpty())
        << "painted " << counter.region.boundingRect().height() << " px high for a row of "
        << row.height();
}

TEST_F(HistoryWidgets, SummaryBarIsSecondaryAndCoverageCarriesItsInfoSymbol) {
    // Declared before the pane, which draws through it, so that it outlives the pane.
    RecordingIcons icons;
    ContentPane pane(*model, view, paths.services(), hostedViews(), nullptr, icons);
    pane.show();
    const QColor secondary = Theme::secondaryText.resolve(pane);
    EXPECT_EQ(pane.summary()->palette().color(QPalette::WindowText), secondary);
    auto* coverage = pane.findChild<QToolButton*>("coverageButton");
    ASSERT_NE(coverage, nullptr);
    EXPECT_EQ(coverage->text(), "Coverage");
    EXPECT_EQ(coverage->palette().color(QPalette::ButtonText), secondary);
    EXPECT_EQ(coverage->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    // An assertion, since back() below needs at least one element. It reads the icon drawn last.
    ASSERT_FALSE(icons.drawn.empty());
    EXPECT_EQ(icons.drawn.back().name, "info.circle");
    EXPECT_EQ(icons.drawn.back().colour, secondary);
    coverage->click();
    EXPECT_TRUE(view.coveragePresented());
}

TEST_F(HistoryWidgets, TimeWindowMenuRenamesTheCustomWindowWhenItsDaysChange) {
    // Chosen before the control is made, so the menu starts on the custom window and its own text
    // must follow the new number of days as well.
    model->setRange("custom");
    std::unique_ptr<QWidget> made(hostedViews().timeWindow(*model, nullptr));
    // A cast to a reference throws std::bad_cast if the hosted view is another widget, so the test
    // fails here instead of going on with a null pointer.
    CompactChoiceMenu& menu = dynamic_cast<HistoryTimeWindowControl&>(*made).menu();
    const auto customTitle = [&] {
        for (const auto& [identifier, title] : menu.options()) {
            if (identifier == "custom") {
                return title;
            }
        }
        // A missing option gives a readable mismatch below instead of an empty title.
        return std::string("none");
    };
    model->setCustomWindowDays(12);
    EXPECT_EQ(customTitle(), "Custom: 12 days");
    EXPECT_EQ(menu.text().toStdString(), "Time Window: Custom: 12 days");
}

// Uses a bare list with no pane around it, so the test calls rebuild() itself to fill the rows
// before it asks for their positions.
TEST_F(HistoryWidgets, RightPressOpensOnlyTheMenu) {
    HistoryListView list(*model);
    list.resize(600, 400);
    list.show();
    list.rebuild();
    std::vector<std::string> menus;
    QObject::connect(&list, &HistoryListView::eventMenuRequested,
                     [&](const Event& shown, QPoint) { menus.push_back(shown.id); });
    const QRect row = list.visualRect(list.rows().index(list.rows().rowOf("b")));
    QTest::mousePress(list.viewport(), Qt::RightButton, {}, row.center());
    EXPECT_EQ(menus, std::vector<std::string>{"b"});
    // A right press must not select on its way to opening the menu.
    EXPECT_EQ(selectedId(), "none");
}

// The Menu key and Shift+F10 have to give the same result. No pointer position is involved, so the
// menu is expected at the centre of the selected row, in global coordinates.
TEST_F(HistoryWidgets, TheMenuKeysOpenTheSelectedEventsMenuAtItsRow) {
    HistoryListView list(*model);
    list.resize(600, 400);
    list.show();
    list.rebuild();
    std::vector<std::pair<std::string, QPoint>> menus;
    QObject::connect(&list, &HistoryListView::eventMenuRequested,
                     [&](const Event& shown, QPoint at) { menus.emplace_back(shown.id, at); });
    // Nothing selected: no menu.
    QTest::keyClick(&list, Qt::Key_Menu);
    EXPECT_TRUE(menus.empty());

    const int row = list.rows().rowOf("b");
    // The selection is set through the model, not by a click, so the list has to find the event
    // for the menu from there. eventAt is null for a header, but this row comes from an event's
    // id.
    model->setSelected(*list.rows().eventAt(row));
    QTest::keyClick(&list, Qt::Key_Menu);
    QTest::keyClick(&list, Qt::Key_F10, Qt::ShiftModifier);
    const QPoint at =
        list.viewport()->mapToGlobal(list.visualRect(list.rows().index(row)).center());
    EXPECT_EQ(menus, (std::vector<std::pair<std::string, QPoint>>{{"b", at}, {"b", at}}));
}

TEST_F(HistoryWidgets, SearchFieldWritesEveryEditAndShowsClearFromOneSpace) {
    SearchField field(*model);
    field.show();
    EXPECT_EQ(field.lineEdit()->placeholderText(), "Search");
    EXPECT_FALSE(field.clearButton()->isVisibleTo(&field));
    // One space already counts as text: it reaches the model untrimmed and brings up the clear
    // button.
    QTest::keyClicks(field.lineEdit(), " ");
    EXPECT_EQ(model->search(), " ");
    EXPECT_TRUE(field.clearButton()->isVisibleTo(&field));
    QTest::keyClicks(field.lineEdit(), "ed");
    EXPECT_EQ(model->search(), " ed");
    field.clearButton()->click();
    EXPECT_EQ(model->search(), "");
    EXPECT_EQ(field.lineEdit()->text(), "");
    EXPECT_FALSE(field.clearButton()->isVisibleTo(&field));
    // The link works in both directions: a search set on the model from elsewhere appears in the
    // field.
    model->setSearch("x");
    EXPECT_EQ(field.lineEdit()->text(), "x");
}

TEST_F(HistoryWidgets, ClearIconFollowsTheAppearance) {
    RecordingIcons icons;
    SearchField field(*model, nullptr, icons);
    field.show(); // only a window on screen hears of the application's palette
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        QApplication::setPalette(Theme::palette(scheme));
        QCoreApplication::processEvents();
        // Searches from the end because the record keeps the icons of earlier passes: in the light
        // pass the first match from the front would be one drawn before the change.
        const auto clear =
            std::find_if(icons.drawn.rbegin(), icons.drawn.rend(),
                         [](const auto& icon) { return icon.name == "xmark.circle.fill"; });
        ASSERT_NE(clear, icons.drawn.rend());
        EXPECT_EQ(clear->colour, Theme::secondaryText.resolve(scheme));
    }
}

// The test holds the answer to each path check itself, so it can deliver them late and in the
// wrong order.
TEST_F(HistoryWidgets, PathButtonsFollowOnlyTheLastCheckedPath) {
    // Declared before the actions so that the promises outlive them. A std::map does not move its
    // elements, so a promise stays in place when another path is added.
    std::map<std::string, QPromise<bool>> checks;
    InspectorPathActions actions(paths.services(), [&](std::string path) {
        QPromise<bool>& promise = checks[path];
        promise.start();
        return promise.future();
    });
    // True only when both buttons are enabled, so a false answer may mean that just one of them is
    // off.
    const auto available = [&] {
        return actions.revealButton()->isEnabled() && actions.previewButton()->isEnabled();
    };
    actions.setPath("/exists");
    EXPECT_FALSE(available());
    // Copying needs no check, so it is possible while the answer is still outstanding.
    EXPECT_TRUE(actions.copyButton()->isEnabled());
    checks["/exists"].addResult(true);
    checks["/exists"].finish();
    // The answer is given on this thread but may reach the actions only through the event loop, so
    // the loop has to run before the buttons are read.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(available());

    // A fast switch: the late answer for the first path changes nothing.
    actions.setPath("/first");
    EXPECT_FALSE(available());
    actions.setPath("/second");
    // The current path answers first, with false, and the stale one follows with true. Were the
    // late answer accepted, both buttons would be enabled and "/first" would be the available
    // path.
    checks["/second"].addResult(false);
    checks["/second"].finish();
    checks["/first"].addResult(true);
    checks["/first"].finish();
    QCoreApplication::processEvents();
    EXPECT_FALSE(available());
    EXPECT_EQ(actions.availablePath(), std::nullopt);

    // Copy takes the path set last, although its check said that it does not exist.
    actions.copyButton()->click();
    EXPECT_EQ(paths.pasteboard.copies, std::vector<std::string>{"/second"});
}

TEST_F(HistoryWidgets, ContextMenuCopiesTheEventAndRevealsItsPath) {
    Event shown = event("a", testNow);
    shown.title = "A";
    shown.subtitle = "B";
    shown.path = "/home/ada/file";
    EventContextMenu menu(shown, paths.services());
    // Asserted because the actions are picked by position below: 0 reveals the path and 3 copies
    // the title and subtitle on two lines. They are triggered without the menu being shown.
    ASSERT_EQ(menu.actions().size(), 4);
    EXPECT_EQ(menu.actions()[0]->text(), "Show in File Manager");
    menu.actions()[0]->trigger();
    menu.actions()[3]->trigger();
    EXPECT_EQ(paths.workspace.shown, std::vector<std::string>{"/home/ada/file"});
    EXPECT_EQ(paths.pasteboard.copies,
              std::vector<std::string>{shown.displayTitle() + "\n" + shown.displaySubtitle()});
}

TEST_F(HistoryWidgets, ChevronAndSquareKeepTheirSizeAtEveryScaleAndTheTitleStopsBeforeTheTime) {
    EventRowDelegate delegate;
    delegate.setRowWidth(400);
    Event shown = event("a", testNow);
    // Far too wide for two lines in a row of 400, so the title fills its column and is cut at two
    // lines.
    shown.title = std::string(200, 'W');
    const auto chevronAt = [&](qreal scale) {
        delegate.setTextScale(scale);
        return delegate.layoutFor(shown);
    };
    const EventRowLayout one = chevronAt(1);
    const EventRowLayout two = chevronAt(2);
    EXPECT_EQ(one.chevron.size(), two.chevron.size());
    EXPECT_EQ(one.chevron.x(), two.chevron.x());
    EXPECT_EQ(one.square.size(), two.square.size());
    // The time is optional in the layout, so it is checked before it is dereferenced.
    ASSERT_TRUE(two.time);
    EXPECT_LE(two.title.right(), two.time->left());
    EXPECT_EQ(two.titleLines, 2);
}

TEST_F(HistoryWidgets, OpeningAnEventFromElsewhereCentresItsRowAfterOneTurn) {
    Journal journal;
    for (int i = 0; i < 60; ++i) {
        journal.events.push_back(event("e" + std::to_string(i), testNow.addingSeconds(-60.0 * i)));
    }
    model->setJournal(journal);
    ContentPane pane(*model, view, paths.services(), hostedViews());
    pane.resize(500, 300);
    pane.show();
    HistoryListView& list = *pane.historyList();
    // Event 40 of 60 has enough rows above and below it for a list 300 pixels high to centre it;
    // near either end the scroll range would stop short.
    model->openEvent(journal.events[40]);
    const QModelIndex row = list.rows().index(list.rows().rowOf("e40"));
    QCoreApplication::processEvents();
    const QRect shown = list.visualRect(row);
    EXPECT_TRUE(list.viewport()->rect().contains(shown));
    // Allows one row height of difference, so the test does not depend on exact rounding or on the
    // height of the headers.
    EXPECT_NEAR(shown.center().y(), list.viewport()->rect().center().y(), shown.height());
}

// A journal of `count` events a minute apart; every third titled "drop", the others "keep".
Journal minuteJournal(int count) {
    Journal journal;
    for (int i = 0; i < count; ++i) {
        Event made = event("e" + std::to_string(i), testNow.addingSeconds(-60.0 * i));
        // So e0, e3 and e6 are "drop" events. Of 600 events, a search for "keep" leaves 400 and
        // starts at e1; e580 stays, as 580 % 3 is 1.
        made.title = (i % 3 == 0 ? "drop " : "keep ") + std::to_string(i);
        journal.events.push_back(std::move(made));
    }
    return journal;
}

// The event at the top of the list's viewport (the first one under a header there) and its top.
std::pair<std::string, int> topEvent(HistoryListView& list) {
    for (int row = 0; row < list.rows().rowCount(); ++row) {
        const QRect rect = list.visualRect(list.rows().index(row));
        const Event* shown = list.rows().eventAt(row);
        // Skips headers, which have no event, rows not laid out yet, whose rectangle is invalid,
        // and rows scrolled off above, whose bottom is negative. A row partly cut off counts, so
        // the returned top may be below zero.
        if (shown && rect.isValid() && rect.bottom() >= 0) {
            return {shown->id, rect.top()};
        }
    }
    return {"none", 0};
}

TEST_F(HistoryWidgets, OpeningAnEventBeyondTheLaidOutRowsCentresItsRow) {
    const Journal journal = minuteJournal(600);
    HistoryListView& list = shownList(journal);
    QCoreApplication::processEvents();
    // A new presentation: the list lays out its first screen and leaves the rest to later
    // turns, so this far down nothing is laid out yet.
    model->setSearch("keep");
    const QModelIndex row = list.rows().index(list.rows().rowOf("e580"));
    // Has to be asked before events are processed, as the later turns would lay this row out. It
    // proves that the test starts from the hard case.
    ASSERT_FALSE(list.visualRect(row).isValid());
    model->openEvent(journal.events[580]);
    QCoreApplication::processEvents();
    // Looks the row up again, because a plain QModelIndex should not be kept across changes of its
    // model.
    const QRect shown = list.visualRect(list.rows().index(list.rows().rowOf("e580")));
    EXPECT_TRUE(list.viewport()->rect().contains(shown));
    EXPECT_NEAR(shown.center().y(), list.viewport()->rect().center().y(), shown.height());
}

TEST_F(HistoryWidgets, ARebuildWhileBatchesStillRunLaysOutItsFirstScreenAtOnceAndTheRestLater) {
    const Journal journal = minuteJournal(600);
    HistoryListView& list = shownList(journal);
    QCoreApplication::processEvents();
    // Two rebuilds in one turn (a navigation changes several settings): the second comes while
    // the batches of the first still run, and must not lay out every row at once.
    model->setSearch("keep");
    model->setSearch("");
    // A row that has not been laid out has an invalid rectangle; the lambda uses that as the sign.
    const auto laidOut = [&](int row) { return list.visualRect(list.rows().index(row)).isValid(); };
    const int last = list.rows().rowCount() - 1;
    // Makes sure that there are far more rows than one screen holds, or the check that the last
    // one is still waiting would mean nothing.
    ASSERT_GT(last, 500);
    // Stays -1 if not even the first row is laid out, which then fails the comparison with the
    // viewport's height.
    int laidOutBottom = -1;
    for (int row = 0; row <= last && laidOut(row); ++row) {
        laidOutBottom = list.visualRect(list.rows().index(row)).bottom();
    }
    EXPECT_GE(laidOutBottom, list.viewport()->height()) << "the first screen is laid out at once";
    EXPECT_FALSE(laidOut(last)) << "the rest waits for later turns";
    // Waiting runs the event loop, which lets the remaining batches finish.
    EXPECT_TRUE(waitUntil([&] { return laidOut(last); }));
}

TEST_F(HistoryWidgets, FirstRowsShownWhileTheirBatchesRunEndCompleteAndInOrderKeepingASelection) {
    // The window's start: the pane shows its empty state, then the loaded history comes, so the
    // list is shown in the turn whose rebuild started its batches.
    pane = std::make_unique<ContentPane>(*model, view, paths.services(), hostedViews());
    pane->resize(500, 300);
    // The empty journal puts the pane in its empty state with the list hidden. Setting the full
    // journal later shows the list and starts its batches in the same turn.
    model->setJournal(Journal{});
    pane->show();
    HistoryListView& list = *pane->historyList();
    ASSERT_FALSE(list.isVisible());
    const Journal journal = minuteJournal(600);
    model->setJournal(journal);
    ASSERT_TRUE(list.isVisible());

    const auto laidOut = [&](int row) { return list.visualRect(list.rows().index(row)).isValid(); };
    const int last = list.rows().rowCount() - 1;
    ASSERT_GT(last, 500);
    int row = 0;
    // Ends at the first row without a layout, so `row` becomes the number of rows laid out from
    // the top without a break.
    while (row <= last && laidOut(row)) {
        ++row;
    }
    ASSERT_GT(row, 0);
    EXPECT_GE(list.visualRect(list.rows().index(row - 1)).bottom(), list.viewport()->height())
        << "the first screen is laid out at once";
    EXPECT_FALSE(laidOut(last)) << "the rest waits for later turns";

    // Chosen while the rest is laid out: it stays chosen and current.
    model->setSelected(journal.events[300]);
    // Event 300 was selected before its own row was laid out, so the batches that run during this
    // wait must not reset the selection or the current index.
    ASSERT_TRUE(waitUntil([&] { return laidOut(last); }));
    EXPECT_EQ(selectedId(), "e300");
    EXPECT_EQ(list.currentIndex().row(), list.rows().rowOf("e300"));

    // Every event once, newest first, each row below the one before.
    std::vector<std::string> shown;
    // The lowest possible value, so the first row passes whatever its top is.
    int bottom = std::numeric_limits<int>::min();
    for (int at = 0; at <= last; ++at) {
        const QRect rect = list.visualRect(list.rows().index(at));
        ASSERT_TRUE(rect.isValid()) << at;
        // QRect's bottom is its last pixel line, so rows that touch still pass: one from 0 to 39
        // ends at 39 and the next starts at 40.
        EXPECT_GT(rect.top(), bottom) << at;
        bottom = rect.bottom();
        if (const Event* event = list.rows().eventAt(at)) {
            shown.push_back(event->id);
        }
    }
    // Equal sizes are asserted first because the loop below indexes both lists with the same
    // position.
    ASSERT_EQ(shown.size(), journal.events.size());
    for (std::size_t at = 0; at < shown.size(); ++at) {
        EXPECT_EQ(shown[at], journal.events[at].id);
    }
}

// With nothing selected, Up picks the last event, e599, which lies far beyond the first screen.
// The list must have a position for that row before it can scroll there.
TEST_F(HistoryWidgets, UpWithNothingSelectedScrollsToTheLastRowBeforeItIsLaidOut) {
    HistoryListView& list = shownList(minuteJournal(600));
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_Up);
    EXPECT_EQ(selectedId(), "e599");
    const QRect shown = list.visualRect(list.rows().index(list.rows().rowOf("e599")));
    EXPECT_TRUE(list.viewport()->rect().contains(shown));
}

TEST_F(HistoryWidgets, RebuildKeepsTheOffsetSoAListAtItsTopShowsTheNewerRows) {
    const Journal journal = minuteJournal(600);
    // Set before the pane is built, so the list first shows only "keep" events, with e1 at its top
    // and e0 hidden.
    model->setSearch("keep");
    HistoryListView& list = shownList(journal);
    QCoreApplication::processEvents();
    ASSERT_EQ(topEvent(list).first, "e1");

    // Not scrolled: rows that come in above the top one show, under their day header.
    model->setSearch("");
    QCoreApplication::processEvents();
    // The offset stays at 0 and the new rows push e1 down. Holding on to the row that was at the
    // top would scroll the list and hide e0.
    EXPECT_EQ(list.verticalScrollBar()->value(), 0);
    EXPECT_EQ(list.visualRect(list.rows().index(0)).top(), 0);
    EXPECT_EQ(topEvent(list).first, "e0");

    // Scrolled (partly into a row): the offset stays, also once every batch has run.
    model->openEvent(journal.events[200]);
    QCoreApplication::processEvents();
    // Seven pixels further, so that the offset does not fall on a position the list chose itself.
    // Near event 200 it also stays within the range of the 400 rows left by the next search.
    const int offset = list.verticalScrollBar()->value() + 7;
    list.verticalScrollBar()->setValue(offset);
    model->setSearch("keep");
    QCoreApplication::processEvents();
    // Shows that the search has taken effect: e0 is a "drop" event, so rowOf gives -1 and eventAt
    // has no event for it.
    ASSERT_EQ(list.rows().eventAt(list.rows().rowOf("e0")), nullptr);
    EXPECT_EQ(list.verticalScrollBar()->value(), offset);
    // Each batch can change the height of the content, so the offset is checked again once the
    // last row has its place.
    ASSERT_TRUE(waitUntil([&] {
        const QModelIndex last = list.rows().index(list.rows().rowCount() - 1);
        return list.visualRect(last).isValid();
    }));
    EXPECT_EQ(list.verticalScrollBar()->value(), offset);
}

TEST_F(HistoryWidgets, WidthChangeKeepsTheTopVisibleRowInPlace) {
    const Journal journal = minuteJournal(600);
    HistoryListView& list = shownList(journal);
    model->openEvent(journal.events[400]);
    QCoreApplication::processEvents();
    const auto [id, top] = topEvent(list);
    // Makes sure the list really is scrolled; at the top, keeping the first row would prove
    // nothing.
    ASSERT_NE(id, "e0");

    // A narrower list re-lays out every row, each taller, and keeps it.
    pane->resize(420, 300);
    // The delegate must have taken the new width first, or the layout forced below would still use
    // the old row heights.
    ASSERT_TRUE(waitUntil([&] { return list.delegate().rowWidth() < 420; }));
    list.doItemsLayout();
    EXPECT_EQ(topEvent(list).first, id);
}

TEST_F(HistoryWidgets, TheLastRowEndsTheBottomInsetAboveTheListsEnd) {
    HistoryListView& list = shownList(minuteJournal(3));
    QCoreApplication::processEvents();
    const int last = list.rows().rowCount() - 1;
    const QRect lastRow = list.visualRect(list.rows().index(last));
    const QRect before = list.visualRect(list.rows().index(last - 1));
    const EventRowLayout card = list.delegate().layoutFor(*list.rows().eventAt(last));
    // A row is its card, rounded up to whole pixels, plus the space beneath it: the gap between
    // cards for an ordinary row, the bottom inset for the last. The row before the last must be an
    // event as well, so both events have to fall on the same day.
    EXPECT_EQ(lastRow.height() - std::ceil(card.height), EventRowDelegate::bottomInset);
    EXPECT_EQ(before.height() -
                  std::ceil(list.delegate().layoutFor(*list.rows().eventAt(last - 1)).height),
              EventRowLayout::gap);
}

TEST_F(HistoryWidgets, NewTextUnderTheSameIdIsMeasuredAgain) {
    EventRowDelegate delegate;
    delegate.setRowWidth(400);
    Event shown = event("a", testNow);
    shown.title = "Short";
    EXPECT_EQ(delegate.layoutFor(shown).titleLines, 1);
    shown.title = std::string(120, 'W');
    // Id and address stay the same while the title changes, so the delegate has to be told that
    // what it measured may no longer hold.
    delegate.eventsChanged();
    EXPECT_EQ(delegate.layoutFor(shown).titleLines, 2);
    shown.title = "Short again";
    delegate.eventsChanged();
    EXPECT_EQ(delegate.layoutFor(shown).titleLines, 1);
}

TEST_F(HistoryWidgets, RowHeightsFoundByAddressAgreeWithThoseFoundById) {
    // The history list finds its rows' measures by the events' addresses; after every change of
    // what its rows show, the heights are those a delegate finding them by id gives.
    std::vector<Event> events;
    // All events are added before any address is taken. Later steps change only titles, since
    // growing the vector could move the events and leave the rows with dangling addresses.
    for (int i = 0; i < 40; ++i) {
        events.push_back(event("e" + std::to_string(i), testNow.addingSeconds(-60.0 * i)));
        // Titles run from 4 to 199 letters, so short rows and rows with a wrapped title are both
        // compared.
        events.back().title = "Changed " + std::string(static_cast<std::size_t>(4 + 5 * i), 'W');
    }
    EventRowDelegate byAddress;
    byAddress.setAddressesNameEvents(true);
    EventRowDelegate byId;
    QStandardItemModel rows;
    // Fills the model with every `step`-th event: a step of 3 gives events 0, 3 and so on up to
    // 39, 14 rows in all. The model owns the appended items, while the events stay in the vector.
    const auto show = [&](int step) {
        rows.clear();
        for (std::size_t i = 0; i < events.size(); i += static_cast<std::size_t>(step)) {
            auto* item = new QStandardItem;
            // The item carries the event's address as an integer, and the delegate reads the event
            // through it.
            item->setData(QVariant::fromValue(reinterpret_cast<quintptr>(&events[i])),
                          EventRowRole::event);
            rows.appendRow(item);
        }
    };
    const auto heights = [&](EventRowDelegate& delegate) {
        std::vector<int> found;
        for (int row = 0; row < rows.rowCount(); ++row) {
            found.push_back(delegate.sizeHint({}, rows.index(row, 0)).height());
        }
        return found;
    };
    // Applies the same change to both delegates, so a difference in height can come only from how
    // they find their measures.
    const auto both = [&](const std::function<void(EventRowDelegate&)>& change) {
        change(byAddress);
        change(byId);
    };
    both([](EventRowDelegate& delegate) { delegate.setRowWidth(300); });
    show(1);
    const std::vector<int> first = heights(byAddress);
    EXPECT_EQ(first, heights(byId)) << "first layout";
    show(3); // a search keystroke: some of the same events
    EXPECT_EQ(heights(byAddress), heights(byId)) << "search";
    show(1);
    both([](EventRowDelegate& delegate) { delegate.setRowWidth(520); });
    EXPECT_EQ(heights(byAddress), heights(byId)) << "wider";
    // Back to the width at which `first` was taken, so that the unequal heights expected below
    // come from the new titles and not from the width.
    both([](EventRowDelegate& delegate) { delegate.setRowWidth(300); });
    for (Event& changed : events) {
        changed.title = "Short";
    }
    both([](EventRowDelegate& delegate) { delegate.eventsChanged(); });
    EXPECT_NE(heights(byAddress), first) << "new titles at the same addresses";
    EXPECT_EQ(heights(byAddress), heights(byId)) << "new titles at the same addresses";
    for (std::size_t i = 0; i < events.size(); ++i) {
        events[i].title = "Again " + std::string(2 + 5 * i, 'W');
    }
    both([](EventRowDelegate& delegate) { delegate.eventsChanged(); });
    // Without the time the row has a different layout, so heights measured with it must not be
    // used again.
    both([](EventRowDelegate& delegate) { delegate.setShowsTime(false); });
    EXPECT_EQ(heights(byAddress), heights(byId)) << "without the time";
    both([](EventRowDelegate& delegate) { delegate.setTextScale(1.6); });
    EXPECT_EQ(heights(byAddress), heights(byId)) << "larger text";
}

TEST_F(HistoryWidgets, EstimatedTitlesBreakWhereShapedOnesDo) {
    // Titles of many kerning pairs, each set in a row just wider and just narrower than it.
    const std::vector<std::string> titles = {"AVAVAVAVAV To Yo Wa", "Terminal changed 1234",
                                             "/home/ada/Documents/Überweisung.pdf",
                                             "LTAVATYWAVAWAY fi fl ff"};
    EventRowDelegate delegate;
    for (const std::string& title : titles) {
        Event shown = event("t", testNow);
        shown.title = title;
        // Wide enough for every title to fit on one line, so the measured title width is that of
        // the whole column.
        delegate.setRowWidth(2000);
        const EventRowLayout wide = delegate.layoutFor(shown);
        // Must be the font the delegate uses for titles, or the widths tried below would not sit
        // at the point where its lines break.
        const QFontMetricsF metrics(Typography::font(12, QFont::DemiBold));
        const qreal exact = metrics.horizontalAdvance(QString::fromStdString(title));
        const auto estimated =
            CharacterAdvances(Typography::font(12, QFont::DemiBold)).estimate(title);
        ASSERT_TRUE(estimated) << title;
        // The estimate may miss the shaped width, but by no more than the slack it reports itself.
        EXPECT_LE(std::abs(estimated->advance - exact), estimated->slack) << title;
        // The text column is the row less fixed parts: find them from the wide layout.
        const qreal fixed = 2000 - wide.title.width();
        for (const qreal delta : {-1.0, 1.0}) {
            // Drops the measures of the previous width, so each width is worked out afresh.
            delegate.forgetMeasures();
            // Makes the title column one pixel narrower or wider than the text. A title 150 wide
            // gets 149, which must break into two lines, and then 151, which must hold it on one.
            delegate.setRowWidth(fixed + exact + delta);
            EXPECT_EQ(delegate.layoutFor(shown).titleLines, delta < 0 ? 2 : 1) << title;
        }
    }
}

// Paints one selected row of `event` into an image of the row's size.
QImage paintedRow(EventRowDelegate& delegate, const Event& shown, qreal scale) {
    delegate.setTextScale(scale);
    QStandardItemModel items(1, 1);
    items.setData(items.index(0, 0), QVariant::fromValue(reinterpret_cast<quintptr>(&shown)),
                  EventRowRole::event);
    items.setData(items.index(0, 0), true, EventRowRole::selected);
    QStyleOptionViewItem option;
    // Asked after the text scale is set, because the row's height, and with it the image's,
    // depends on the scale.
    const QSize size = delegate.sizeHint(option, items.index(0, 0));
    option.rect = QRect(QPoint(0, 0), size);
    // A fixed light palette, so the pixels do not depend on the palette another test left on the
    // application.
    option.palette = Theme::palette(ColorScheme::light);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    delegate.paint(&painter, option, items.index(0, 0));
    return image;
}

TEST_F(HistoryWidgets, RenderedRowKeepsItsChevronAndLeavesTheTimeColumnFreeOfTitleInk) {
    EventRowDelegate delegate;
    delegate.setRowWidth(400);
    Event shown = event("a", testNow);
    // Long enough to fill the title column, so any title ink that ran past it would land in the
    // gap before the time.
    shown.title = std::string(120, 'W');
    const auto chevronOf = [&](qreal scale) {
        const QImage row = paintedRow(delegate, shown, scale);
        // The layout counts from the card's edge, while the painted row begins one side inset
        // further left, so its rectangles are moved by that inset to find them in the image.
        const QRectF chevron =
            delegate.layoutFor(shown).chevron.translated(EventRowDelegate::sideInset, 0);
        // Two extra pixels on each side take in softened edges and any stray ink near the chevron.
        // The two scales give rows of different heights, but the crops must match pixel for pixel.
        return row.copy(chevron.toAlignedRect().adjusted(-2, -2, 2, 2));
    };
    EXPECT_EQ(chevronOf(1), chevronOf(2));

    const QImage row = paintedRow(delegate, shown, 2);
    const EventRowLayout layout = delegate.layoutFor(shown);
    ASSERT_TRUE(layout.time);
    // Between the title column and the time only the card's own fill shows.
    const QRectF gap(layout.title.right() + EventRowDelegate::sideInset + 1, layout.title.top(),
                     layout.time->left() - layout.title.right() - 2, layout.title.height());
    // The reference colour comes from the same row, three pixels above the card's lower edge,
    // where there is no text. Selection and theme colours therefore need not be known here.
    const QColor fill =
        row.pixelColor(gap.toAlignedRect().center().x(), static_cast<int>(layout.height - 3));
    // The gap leaves one pixel free beside the title and one before the time, and rounding the
    // start up keeps the scan off a pixel that the title column shares.
    for (int x = static_cast<int>(std::ceil(gap.left())); x < static_cast<int>(gap.right()); ++x) {
        for (int y = static_cast<int>(gap.top()); y < static_cast<int>(gap.bottom()); ++y) {
            // An assertion, so the first wrong pixel ends the test and its position is reported
            // once, not for every pixel in the gap.
            ASSERT_EQ(row.pixelColor(x, y), fill) << x << "," << y;
        }
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing

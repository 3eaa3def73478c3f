/*
 * Drives the folder inspector and its rows as real widgets over a model with hand-made grants and
 * journals. A case sets grants and journal, opens the view, waits until its trees are built off
 * the main thread, and then reads what the rows, lines and menu show. The cases cover the switch
 * between comparisons, events and saved snapshots, which state outlives a switch, and how the list
 * behaves when it is long or short of room. The last cases build single rows without a view to
 * check shortened cells and right-to-left layout.
 */
#include "app/access/FolderAccessTesting.h"
#include "app/model/AppModelTesting.h"
#include "app/model/SidebarDestination.h"
#include "app/ui/inspector/DirectFileChanges.h"
#include "app/ui/inspector/FolderEventComparison.h"
#include "app/ui/inspector/FolderInspectorView.h"
#include "app/ui/inspector/FolderSizeRow.h"
#include "app/ui/kit/ActionButton.h"
#include "app/ui/kit/Formats.h"
#include "app/ui/workspace/InspectorLayout.h"
#include "core/journal/ByteCountFormat.h"
#include "core/platform/Paths.h"
#include "support/LayoutChecks.h"
#include "support/RecordingIcons.h"

#include <QComboBox>
#include <QCoroTask>
#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

using Sizes = std::map<std::string, std::int64_t>;

// The name is the last path component. Without files the folder carries no per-file sizes at all,
// which differs from an empty set. No measuring date is given, so a case that needs one sets it
// afterwards.
FolderSize folder(const std::string& path, std::int64_t bytes, Sizes breakdown,
                  std::optional<Sizes> files = std::nullopt) {
    return FolderSize::make(path, Paths::lastComponent(path), bytes, std::move(breakdown),
                            std::nullopt, false, std::nullopt, std::nullopt,
                            files ? std::optional(Shared(FileSizes(std::move(*files))))
                                  : std::nullopt);
}

// Grants have to be stored before make(), and the journal is put into the model that make()
// leaves. open() comes last, and after a later change of what is compared shown() has to run
// before rows are read.
class FolderInspectorTest : public ModelTest {
protected:
    void SetUp() override {
        // The second grant has no purposes. It is there to show that such a folder does not become
        // a root.
        preferences.setData(FolderAccess::grantsKey,
                            grantsData({grantOf("/srv/data", {FolderPurpose::storage}),
                                        grantOf("/srv/off", {}, 2)}));
        make();
    }

    // Two captures of /srv/data: its direct files went from 10 to 12 bytes, its child "a" grew.
    void twoCaptures() {
        // The sizes add up: 110 = 100 + 10 and 212 = 200 + 12. The root therefore changes by 102,
        // "a" by 100 and the direct files by 2, three numbers that cannot be mistaken for each
        // other.
        Journal journal;
        Snapshot first = snapshot(testNow.addingSeconds(-3600));
        first.folders = {
            folder("/srv/data", 110, {{"a", 100}, {"Files in folder", 10}}, Sizes{{"x.txt", 10}})};
        Snapshot second = snapshot(testNow);
        second.folders = {
            folder("/srv/data", 212, {{"a", 200}, {"Files in folder", 12}}, Sizes{{"x.txt", 12}})};
        // Appended oldest first, since "previous" means the capture just before the last one.
        journal.append(first, false);
        journal.append(second, false);
        model->setJournal(journal);
    }

    // Builds a new view in place of the last one and returns once its list is there. The two
    // callbacks just count, so a test can tell how often a button asked for all folders or for
    // closing. The fixed size keeps the layout checks repeatable.
    FolderInspectorView& open(const FolderEventComparison* event = nullptr) {
        view = std::make_unique<FolderInspectorView>(
            *model, event, [this] { ++showAll; }, [this] { ++closed; });
        view->resize(560, 800);
        shown();
        return *view;
    }

    // Until the list shows what the inspector compares: its trees are built off the main thread.
    void shown() const {
        // The finished trees are delivered through the event loop, so it has to turn for the wait
        // to end. WaitForMoreEvents sleeps until something arrives instead of spinning.
        while (view->listPending()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }

    // Asks the view anew at each call. A vector taken earlier does not gain the rows made later by
    // a rebuild or by scrolling, so the tests fetch it again after such steps.
    std::vector<FolderSizeRow*> rows(const std::string& path = "/srv/data") const {
        return view->rowsOf(path);
    }

    // On screen, with what the event loop has to do after a step done: shown, laid out, painted.
    void onScreen() {
        view->show();
        settle();
    }
    static void settle() {
        // One pass is not enough: showing or resizing posts layout requests, and these post paint
        // events in turn.
        for (int turn = 0; turn < 4; ++turn) {
            QCoreApplication::processEvents();
        }
    }

    std::unique_ptr<FolderInspectorView> view;
    int showAll = 0;
    int closed = 0;
};

TEST_F(FolderInspectorTest, WithoutCapturesTheGrantedRootsStandAloneWithoutSizes) {
    open();
    EXPECT_EQ(view->listedPaths(), std::vector<std::string>{"/srv/data"})
        << "a grant without purposes is no root";
    // "previous" is the choice from the start, even with no capture to compare with, which is why
    // all four column heads are there.
    EXPECT_EQ(view->comparison(), "previous");
    EXPECT_EQ(view->columnHeads(), (QStringList{"Folder", "Before", "Latest", "Change"}));
    // isHidden() tells whether the line itself was hidden. isVisible() would be false for all of
    // them, because the view is not on screen here.
    EXPECT_TRUE(view->latestLine()->isHidden());
    EXPECT_TRUE(view->beforeLine()->isHidden());
    EXPECT_TRUE(view->emptyText()->isHidden());
    // The two fixed choices, "none" at index 0 and "previous" at index 1; saved snapshots follow
    // from index 2.
    EXPECT_EQ(view->comparisonMenu()->count(), 2);
    EXPECT_EQ(view->closeButton()->accessibleName(), "Close Folder Sizes");
    view->closeButton()->click();
    EXPECT_EQ(closed, 1);
}

TEST_F(FolderInspectorTest, ComparesWithThePreviousCaptureAndOpensRows) {
    twoCaptures();
    open();
    EXPECT_FALSE(view->beforeLine()->isHidden());
    EXPECT_EQ(view->beforeLine()->text().toStdString(),
              "Before: " + Formats::abbreviatedDateTime(testNow.addingSeconds(-3600)));
    FolderSizeRow* root = rows()[0];
    // The disclosure is an optional bool. Comparing with false asks for a chevron that is closed,
    // while EXPECT_FALSE on the optional further down asks for no chevron at all.
    EXPECT_EQ(root->look().disclosure, false);
    EXPECT_EQ(root->look().columns.size(), 3u);
    // The columns are Before, Latest and Change, so index 2 holds 212 - 110 = 102.
    EXPECT_EQ(root->look().columns[2].cell.full(), signedBytes(102));
    EXPECT_EQ(root->accessibleName().toStdString(), "data, " + byteString(212) + ", collapsed");

    // Opening a row uses trees that are already built, so the children can be read without another
    // wait.
    view->toggleExpanded("/srv/data");
    const std::vector<FolderSizeRow*> open = rows();
    ASSERT_EQ(open.size(), 3u) << "the root and its two children";
    EXPECT_EQ(open[0]->look().disclosure, true);
    // Children are ordered by the size of their change: "a" with 100 comes before the direct files
    // with 2.
    EXPECT_EQ(open[1]->look().name, "a");
    EXPECT_EQ(open[1]->look().inset, 36);
    EXPECT_FALSE(open[1]->look().disclosure);
    EXPECT_EQ(open[1]->toolTipAt({0, 0}).section('\n', 0, 0), "a") << "its name, not its path";
    EXPECT_EQ(open[2]->look().symbol, "doc");
    EXPECT_EQ(open[2]->look().disclosure, false) << "the direct files changed: a toggle";
    EXPECT_EQ(open[2]->look().inset, 18);

    // Opens the direct files of the folder. fileChangesOf gives null for as long as no such list
    // is shown.
    view->toggleFiles("/srv/data");
    EXPECT_NE(view->fileChangesOf("/srv/data"), nullptr);

    // Latest sizes only: one cell, no toggle; back again, the files are open again.
    view->comparisonMenu()->setCurrentIndex(0);
    // setCurrentIndex() alone does not send activated(), which Qt keeps for a choice made by a
    // person, so the signal is sent by hand.
    emit view->comparisonMenu()->activated(0);
    shown();
    EXPECT_EQ(view->comparison(), "none");
    EXPECT_EQ(view->columnHeads(), (QStringList{"Folder", "Latest"}));
    EXPECT_TRUE(view->beforeLine()->isHidden());
    const std::vector<FolderSizeRow*> latestOnly = rows();
    // Still three rows: the folder stays open although the list was built again for another mode.
    ASSERT_EQ(latestOnly.size(), 3u);
    EXPECT_EQ(latestOnly[0]->look().columns.size(), 1u);
    EXPECT_FALSE(latestOnly[2]->look().disclosure);
    EXPECT_EQ(view->fileChangesOf("/srv/data"), nullptr);
    view->setComparison("previous");
    shown();
    // Latest sizes had no file changes to show, but the view remembered that the files were open,
    // so they return with the comparison.
    EXPECT_NE(view->fileChangesOf("/srv/data"), nullptr);
}

TEST_F(FolderInspectorTest, EventModeKeepsTheComparisonAndOpensEachEventsFolder) {
    twoCaptures();
    // The event has the same path and sizes as the captures but its own dates. Just the before
    // side gets one, which makes a date borrowed from a capture easy to spot.
    FolderEventComparison event{folder("/srv/data", 110, {{"a", 100}}),
                                folder("/srv/data", 212, {{"a", 200}})};
    event.before.measuredAt = testNow.addingSeconds(-60);
    open(&event);
    EXPECT_EQ(view->columnHeads(), (QStringList{"Folder", "Before", "After", "Change"}));
    EXPECT_TRUE(view->comparisonMenu()->isHidden());
    EXPECT_TRUE(view->latestLine()->isHidden());
    EXPECT_EQ(view->eventDateLine()->text().toStdString(),
              Formats::abbreviatedDateTime(testNow.addingSeconds(-60)) + " → Date not recorded");
    // Nobody opened this row: the view opens the folder of an event by itself.
    EXPECT_TRUE(view->expanded().contains("/srv/data"));
    FolderSizeRow* root = rows()[0];
    // The event's measurement has no date: said so, not the date of an unrelated capture.
    EXPECT_EQ(root->look().toolTip.section('\n', 2, 2).toStdString(),
              "Latest: " + byteString(212) + " · Date not recorded");

    // Changes the kept choice while an event is shown. The event goes on comparing, so the effect
    // is seen after it ends.
    view->setComparison("none");
    view->toggleExpanded("/srv/data");
    FolderEventComparison other{folder("/srv/other", 1, {}), folder("/srv/other", 2, {})};
    view->setEventComparison(&other);
    shown();
    EXPECT_EQ(view->comparison(), "none") << "kept across events";
    EXPECT_TRUE(view->expanded().contains("/srv/other"));
    EXPECT_FALSE(view->expanded().contains("/srv/data"));
    EXPECT_EQ(view->listedPaths(), std::vector<std::string>{"/srv/other"});

    view->allFoldersButton()->click();
    EXPECT_EQ(showAll, 1);
    // Null ends the event mode. The list is back on the journal with the "none" chosen during the
    // event, hence two columns instead of four.
    view->setEventComparison(nullptr);
    shown();
    EXPECT_FALSE(view->comparisonMenu()->isHidden());
    EXPECT_EQ(view->columnHeads(), (QStringList{"Folder", "Latest"}));
}

// The trees are kept per snapshot: a refresh over the same captures shows its list at once; a
// new capture's list comes once its trees are built off the main thread, the list before staying
// whole until then.
TEST_F(FolderInspectorTest, TreesAreKeptPerSnapshotAndAListComesWhole) {
    twoCaptures();
    open();
    view->toggleExpanded("/srv/data");
    // The same captures keep their ids, so the trees already built are found again and no wait is
    // needed before reading the rows.
    model->setJournal(model->journal());
    EXPECT_FALSE(view->listPending());
    ASSERT_EQ(rows().size(), 3u);
    EXPECT_EQ(rows()[0]->look().columns[1].cell.full(), byteString(212));

    // Works on a copy that still holds the two earlier captures with their ids; just the third one
    // needs a new tree.
    Journal journal = model->journal();
    Snapshot third = snapshot(testNow.addingSeconds(60));
    third.folders = {
        folder("/srv/data", 300, {{"a", 288}, {"Files in folder", 12}}, Sizes{{"x.txt", 12}})};
    journal.append(third, false);
    model->setJournal(journal);
    // Checked before the event loop turns again, since the finished tree could not be put into the
    // list without it.
    ASSERT_TRUE(view->listPending()) << "the new capture's tree is built off the main thread";
    EXPECT_EQ(rows()[0]->look().columns[1].cell.full(), byteString(212)) << "the list before";
    shown();
    const std::vector<FolderSizeRow*> now = rows();
    ASSERT_EQ(now.size(), 3u) << "still open";
    // The second capture has moved from Latest to Before: 212 beside 300. The change of "a" is 288
    // - 200 = 88.
    EXPECT_EQ(now[0]->look().columns[0].cell.full(), byteString(212));
    EXPECT_EQ(now[0]->look().columns[1].cell.full(), byteString(300));
    EXPECT_EQ(now[1]->look().columns[2].cell.full(), signedBytes(88));
}

TEST_F(FolderInspectorTest, FollowsTheSelectedSavedSnapshot) {
    twoCaptures();
    Journal journal = model->journal();
    journal.baselines.push_back(
        Baseline::make("Before &upgrade\n\n of the disk", journal.snapshots[0]));
    const Uuid id = journal.baselines[0].id;
    model->setJournal(journal);
    // Set before open(), so the view has to take up a selection made earlier and not just react to
    // a new one.
    model->setNavigation(SidebarDestination::baseline(id));
    open();
    EXPECT_EQ(view->comparison(), id.text()) << "opens on the selected saved snapshot";
    ASSERT_EQ(view->comparisonMenu()->count(), 3);
    // The line breaks and the space after them become a single space, so the menu entry stays on
    // one line. The ampersand is kept as typed.
    EXPECT_EQ(view->comparisonMenu()->itemText(2), "Before &upgrade of the disk")
        << "a name on one line";
    EXPECT_EQ(view->comparisonMenu()->currentIndex(), 2);

    // Moves away from both the saved snapshot and "previous", so the value checked next can come
    // from the navigation alone.
    view->setComparison("none");
    model->setNavigation(SidebarDestination::timeline());
    EXPECT_EQ(view->comparison(), "previous") << "the workspace's choice replaces the person's";
}

TEST_F(FolderInspectorTest, NothingToListShowsTheEmptyText) {
    // SetUp() has already run make() with two grants, so make() runs again for the empty list to
    // be read.
    preferences.setData(FolderAccess::grantsKey, grantsData({}));
    make();
    open();
    EXPECT_TRUE(view->listedPaths().empty());
    EXPECT_FALSE(view->emptyText()->isHidden());
    EXPECT_EQ(view->columnHeads(), (QStringList{"Folder", "Before", "Latest", "Change"}));
}

// One legend under the list, the same two lines in every mode; its first line names the marks the
// size cells use.
TEST_F(FolderInspectorTest, TheLegendExplainsTheMarksInEveryMode) {
    const QString legend = QStringLiteral("Recorded sizes · — unknown · ≥ measured subtotal\n"
                                          "All changes shown, regardless of timeline thresholds.");
    // Reads the legend through the view member each time it is called, so it also works after the
    // view is replaced at the end of the test.
    const auto shows = [&](const char* mode) {
        SCOPED_TRACE(mode);
        ASSERT_NE(view->legend(), nullptr);
        EXPECT_EQ(view->legend()->text(), legend);
        EXPECT_EQ(view->legend()->textFormat(), Qt::PlainText) << "the marks shown as they are";
        // The view is never put on screen here. isVisibleTo() answers whether the legend would
        // show if it were.
        EXPECT_TRUE(view->legend()->isVisibleTo(view.get()));
        // The expected colour is resolved for the legend itself, so the check holds in whatever
        // palette the tests run with.
        EXPECT_EQ(view->legend()->palette().color(QPalette::WindowText),
                  Theme::secondaryText.resolve(*view->legend()));
    };

    twoCaptures();
    open();
    shows("compared with the previous capture");
    view->setComparison("none");
    shows("latest sizes only");
    FolderEventComparison event{folder("/srv/data", 110, {{"a", 100}}),
                                folder("/srv/data", 212, {{"a", 200}})};
    view->setEventComparison(&event);
    shows("an event");

    // The marks it explains are the ones the cells use: an unknown size and a subtotal.
    const FolderInspector::SizeCell unknown =
        FolderInspector::sizeCell(std::nullopt, std::nullopt, false);
    // Takes the marks from sizeCell instead of repeating them, so a changed mark in the cells
    // fails here until the legend follows.
    EXPECT_TRUE(legend.contains(QString::fromStdString(unknown.full()) + " unknown"));
    EXPECT_TRUE(QString::fromStdString(FolderInspector::sizeCell(std::nullopt, 5, false).full())
                    .startsWith("≥ "));
    EXPECT_TRUE(legend.contains("≥ measured subtotal"));

    // The view was built over *model, so it goes before make() runs again.
    view.reset();
    preferences.setData(FolderAccess::grantsKey, grantsData({}));
    make();
    open();
    ASSERT_FALSE(view->emptyText()->isHidden());
    shows("nothing to list");
}

// The list takes what the rest of the column leaves; a view too short for the rest scrolls whole,
// so that the texts under the list keep their lines, and a tall one does not.
TEST_F(FolderInspectorTest, AShortViewScrollsWholeRatherThanCuttingTheTextsUnderTheList) {
    twoCaptures();
    open();
    onScreen();
    // The outer scroll area around the whole column is the first item of the view's layout. It is
    // not listArea(), which scrolls the rows inside it.
    QScrollArea* whole = qobject_cast<QScrollArea*>(view->layout()->itemAt(0)->widget());
    ASSERT_NE(whole, nullptr);
    // Remembered to show at the end that the list gets back the full height it had before the view
    // was made small.
    const int tallList = view->listArea()->height();
    EXPECT_EQ(whole->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_TRUE(clippedInside(*view).empty());

    view->resize(320, 380);
    settle();
    EXPECT_EQ(whole->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The content is taller than what can be seen of it, so the column scrolls instead of being
    // squeezed.
    EXPECT_GT(whole->widget()->height(), whole->viewport()->height());
    EXPECT_GE(view->listArea()->height(), view->listArea()->minimumSizeHint().height());
    const std::vector<QString> clipped = clippedInside(*whole->widget());
    // The message is evaluated when the check fails, so front() is not called on an empty vector.
    EXPECT_TRUE(clipped.empty()) << clipped.front().toStdString();

    view->resize(560, 800);
    settle();
    EXPECT_EQ(whole->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(whole->widget()->height(), whole->viewport()->height());
    EXPECT_EQ(view->listArea()->height(), tallList) << "the list fills the view again";
}

// A root of thousands of children opens with the rows in view made, the list as long as all of
// them, and more rows made as it scrolls; the files open and close without making them again.
TEST_F(FolderInspectorTest, AFolderOfThousandsOfChildrenMakesTheRowsInView) {
    Sizes before{{"Files in folder", 10}};
    Sizes after{{"Files in folder", 12}};
    // Child i grows by i bytes, which gives the children distinct changes and a known order:
    // "child 2999" first, "child 0" last. The direct files change by 2, the same as "child 2", to
    // settle their place among equals.
    for (int i = 0; i < 3000; ++i) {
        before["child " + std::to_string(i)] = 1000;
        after["child " + std::to_string(i)] = 1000 + i;
    }
    const FolderEventComparison event{folder("/srv/data", 1, before, Sizes{{"x.txt", 10}}),
                                      folder("/srv/data", 2, after, Sizes{{"x.txt", 12}})};
    open(&event);
    onScreen();
    std::vector<FolderSizeRow*> made = rows();
    ASSERT_GT(made.size(), 10u);
    EXPECT_LT(made.size(), 300u) << "only the rows near the view";
    EXPECT_EQ(made[1]->look().name, "child 2999") << "the largest change first";
    EXPECT_EQ(made[2]->look().name, "child 2998");
    // The list is as high as if the 3,000 child rows existed, so the scroll bar has its full range
    // from the start.
    EXPECT_GE(view->list()->height(), 3000 * FolderSizeRow::rowHeight(false));
    // Starts at 1 because the first row is the root, and the checks are about the rows below it.
    for (std::size_t i = 1; i < made.size(); ++i) {
        EXPECT_EQ(made[i]->height(), FolderSizeRow::rowHeight(false));
        EXPECT_GE(made[i]->width(), view->list()->width() - 1);
    }

    // Returns an iterator into the vector passed in, so it stays good until that vector is
    // assigned again.
    const auto named = [](const std::vector<FolderSizeRow*>& rows, const QString& name) {
        return std::ranges::find_if(
            rows, [&](const FolderSizeRow* row) { return row->look().name == name; });
    };
    EXPECT_EQ(named(made, "child 3"), made.end()) << "far below the view: not made yet";

    QScrollArea* scroll = view->listArea();
    ASSERT_NE(scroll, nullptr);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    settle();
    // The last time made is assigned in this test: third and group below point into it.
    made = rows();
    const auto third = named(made, "child 3");
    ASSERT_NE(third, made.end()) << "made as it came into view";
    EXPECT_TRUE((*third)->isVisibleTo(view->list()));
    EXPECT_FALSE((*third)->visibleRegion().isEmpty()) << "in view, at its place";
    // The direct files changed by 2 bytes: after the 2-byte child, before the 1-byte one.
    ASSERT_GE(made.end() - third, 5);
    EXPECT_EQ((*(third + 1))->look().name, "child 2");
    // Files and "child 2" both changed by 2 bytes, and the child goes first. The check for five
    // rows above keeps third + 2 and the row after it inside the vector.
    const auto group = third + 2;
    EXPECT_EQ((*group)->look().symbol, "doc");
    EXPECT_EQ((*group)->look().disclosure, false);
    EXPECT_EQ((*(group + 1))->look().name, "child 1");
    // Its change is 0, so children that stayed the same are listed too, at the very end.
    EXPECT_EQ(made.back()->look().name, "child 0");
    EXPECT_EQ((*third)->y() + FolderSizeRow::rowHeight(false), (*(third + 1))->y())
        << "rows follow each other without gaps";

    (*group)->press();
    settle();
    EXPECT_TRUE(view->expandedFiles().contains("/srv/data"));
    ASSERT_NE(view->fileChangesOf("/srv/data"), nullptr);
    EXPECT_EQ((*group)->look().disclosure, true) << "the same row, opened";
    EXPECT_EQ((*group)->accessibleName(), "Files in folder, expanded");
    // The rows stay the same widgets; more may have come into view.
    const auto kept = [&] {
        // Compares the widgets by address: a row made anew would have the right text but would not
        // be found. Additional rows in the new list do no harm.
        const std::vector<FolderSizeRow*> now = rows();
        return std::ranges::all_of(
            made, [&](FolderSizeRow* row) { return std::ranges::find(now, row) != now.end(); });
    };
    EXPECT_TRUE(kept());
    // Closes through the view what a press on the row had opened; both ways have to end in the
    // same state.
    view->toggleFiles("/srv/data");
    settle();
    EXPECT_EQ(view->fileChangesOf("/srv/data"), nullptr);
    EXPECT_EQ((*group)->look().disclosure, false);
    EXPECT_TRUE(kept());
}

// Roots the folder setup gives its longest titles.
class LongRootNamesTest : public FolderInspectorTest {
protected:
    // Stores its own grants instead of calling the base SetUp(), so the model is made once, with
    // these two roots alone.
    void SetUp() override {
        preferences.setData(
            FolderAccess::grantsKey,
            grantsData({grantOf("/etc/xdg/autostart", {FolderPurpose::launchAgents}),
                        grantOf("/etc/systemd/system", {FolderPurpose::launchDaemons})}));
        make();
    }
};

// In the inspector of a window 1440 wide, a root's name reads whole beside sizes in every column.
TEST_F(LongRootNamesTest, TheLongestRootNamesReadWholeInAWindow1440Wide) {
    Journal journal;
    // One root grows from 123,456,789 to 679,012,344 bytes while the other shrinks from
    // 987,654,321 to 432,098,766. That fills the columns with long numbers and the change column
    // with both signs.
    for (const std::int64_t grown : {0, 555'555'555}) {
        Snapshot captured = snapshot(testNow.addingSeconds(grown == 0 ? -3600 : 0));
        captured.folders = {
            folder("/etc/xdg/autostart", 123'456'789 + grown, {{"a", 123'456'789 + grown}}),
            folder("/etc/systemd/system", 987'654'321 - grown, {{"b", 987'654'321 - grown}})};
        journal.append(captured, false);
    }
    model->setJournal(journal);
    // The titles come from the recommended folders, which are read by a coroutine. waitFor() turns
    // the event loop until it is done, so the long names are there when the view opens.
    QCoro::waitFor(model->folderAccess().readRecommendedFolders());
    open();
    // Uses the width the workspace's own layout functions give, so a change to their rules is
    // tested here too.
    view->resize(static_cast<int>(inspectorWidth(
                     1440, preferredInspectorWidth(true, std::nullopt, systemTextWidth()))),
                 800);
    onScreen();
    const std::map<std::string, QString> names = {
        {"/etc/xdg/autostart", QStringLiteral("System background agents")},
        {"/etc/systemd/system", QStringLiteral("System background daemons")}};
    for (const auto& [path, name] : names) {
        SCOPED_TRACE(path);
        ASSERT_FALSE(rows(path).empty());
        const FolderSizeRow& root = *rows(path).front();
        EXPECT_EQ(root.look().name, name);
        // A row at least as wide as its size hint has no need to shorten its name or its cells.
        EXPECT_LE(root.sizeHint().width(), root.width());
    }
}

TEST(FolderSizeRowTest, CellsShortenToTheirWidth) {
    FolderRowLook look;
    look.name = QStringLiteral("data");
    // A column 10 pixels wide is too narrow for all three forms of this cell, so it has to settle
    // for the shortest.
    look.columns = {{FolderInspector::sizeCell(std::nullopt, 1'234'567, false), 10, std::nullopt}};
    FolderSizeRow row(look, {});
    row.resize(400, 30);
    EXPECT_EQ(row.shownCells(), std::vector<QString>{QStringLiteral("≥ 1 MB")})
        << "none fits 10 pixels: the shortest";
    look.columns[0].width = 400;
    // A second row is made for the changed look instead of altering the first one.
    FolderSizeRow wide(look, {});
    wide.resize(500, 30);
    EXPECT_EQ(wide.shownCells()[0].toStdString(), "≥ " + byteString(1'234'567));
    // The last pixel column of a row 500 wide belongs to its only size cell, which trails at the
    // right edge.
    EXPECT_EQ(wide.toolTipAt({499, 10}).toStdString(), "≥ " + byteString(1'234'567))
        << "a cell's tooltip is its full text";
}

// Right to left, a row's chevron (turned to point left) and symbol lead at its right edge, its
// size cells trail at its left, and the pointer finds each cell's full text where it is drawn.
TEST(FolderSizeRowTest, RightToLeftTheRowIsLaidOutFromTheRight) {
    FolderRowLook look;
    look.name = QStringLiteral("data");
    // False means closed and still foldable. Left unset, the row would have no chevron to check.
    look.disclosure = false;
    look.toolTip = QStringLiteral("/srv/data");
    look.columns = {{FolderInspector::sizeCell(1'234'567, std::nullopt, false), 90, std::nullopt},
                    {FolderInspector::sizeCell(-2'000, std::nullopt, true), 90, std::nullopt}};
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        const bool rightToLeft = direction == Qt::RightToLeft;
        SCOPED_TRACE(rightToLeft ? "right to left" : "left to right");
        // New for each direction, so that drawnAs() finds what this row painted and nothing from
        // the pass before.
        RecordingIcons icons;
        FolderSizeRow row(look, {}, nullptr, icons);
        row.setLayoutDirection(direction);
        row.resize(400, FolderSizeRow::rowHeight(false));
        QImage image(row.size(), QImage::Format_ARGB32_Premultiplied);
        // Paints the row without putting it on screen. This is the step that fills icons, so the
        // checks of drawn parts have to come after it.
        row.render(&image);
        const FolderRowLayout layout = row.rowLayout();
        ASSERT_TRUE(layout.chevron);
        ASSERT_EQ(layout.cells.size(), 2u);
        // Each part before the next in reading order.
        const std::vector<qreal> order = {layout.chevron->center().x(), layout.symbol.center().x(),
                                          QRectF(layout.name).center().x(),
                                          QRectF(layout.cells[0].rect).center().x(),
                                          QRectF(layout.cells[1].rect).center().x()};
        // Left to right the centres grow from part to part, so the comparison is false; right to
        // left they shrink and it is true.
        for (std::size_t i = 1; i < order.size(); ++i) {
            EXPECT_EQ(order[i - 1] > order[i], rightToLeft) << i;
        }
        // QRect::right() is left + width - 1, so a cell that touches the right edge of a row 400
        // wide ends at 399. Mirrored, the last cell starts at 0.
        EXPECT_EQ(rightToLeft ? layout.cells[1].rect.left() : layout.cells[1].rect.right(),
                  rightToLeft ? 0 : row.width() - 1);
        // Painted where laid out.
        const RecordingIcons::Drawn* chevron = icons.drawnAs("chevron.right");
        const RecordingIcons::Drawn* symbol = icons.drawnAs("folder");
        ASSERT_NE(chevron, nullptr);
        ASSERT_NE(symbol, nullptr);
        EXPECT_EQ(chevron->rect, *layout.chevron);
        // The arrow is the same "chevron.right" in both directions and is flipped as it is drawn,
        // so the flag is checked besides its place.
        EXPECT_EQ(chevron->turnedOver, rightToLeft);
        EXPECT_EQ(symbol->rect, layout.symbol);
        for (std::size_t i = 0; i < layout.cells.size(); ++i) {
            EXPECT_EQ(row.toolTipAt(layout.cells[i].rect.center()).toStdString(),
                      look.columns[i].cell.full());
        }
        // Outside the cells the pointer gets the row's own tooltip, here tested over the name.
        EXPECT_EQ(row.toolTipAt(layout.name.center()), look.toolTip);
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing

/*
 * Drives the activity history's list view, inspector and settings page, and the workspace that
 * hosts them, against a FakeMemoryHistory, and checks what they show and what they ask of it. Data
 * goes one way: a test puts records into services.memory, the AppModel and the widgets follow, and
 * the test reads rows, labels and the selection back. Actions go the other way and are read from
 * what the fake noted, such as copied, removed or clears. Rows come partly from pool threads and
 * later event loop turns, so a test either waits for them with waitUntil or holds the pool to look
 * at the state in between.
 */
#include "app/model/AppModelTesting.h"
#include "app/platform/BackgroundWork.h"
#include "app/ui/kit/CompactChoiceMenu.h"
#include "app/ui/kit/CompactToolbarButton.h"
#include "app/ui/kit/EventRowDelegate.h"
#include "app/ui/kit/Formats.h"
#include "app/ui/kit/InspectorNote.h"
#include "app/ui/kit/InspectorPathActions.h"
#include "app/ui/kit/PreviewPanel.h"
#include "app/ui/kit/Typography.h"
#include "app/ui/kit/WorkspaceEmptyState.h"
#include "app/ui/memory/ClipboardActions.h"
#include "app/ui/memory/ClipboardHistoryRow.h"
#include "app/ui/memory/ClipboardImages.h"
#include "app/ui/memory/ClipboardRowColumn.h"
#include "app/ui/memory/HistoryFilterChips.h"
#include "app/ui/memory/MemoryChannelList.h"
#include "app/ui/memory/MemoryHistorySettings.h"
#include "app/ui/memory/MemoryHistoryView.h"
#include "app/ui/memory/MemoryInspector.h"
#include "app/ui/settings/SettingsSection.h"
#include "app/ui/workspace/InspectorPane.h"
#include "app/ui/workspace/WorkspaceView.h"
#include "core/platform/Paths.h"
#include "support/HeldPool.h"
#include "support/LayoutChecks.h"
#include "support/PngImages.h"
#include "support/RecordingPathServices.h"
#include "support/ScriptedAppearance.h"
#include "support/SettledMemory.h"
#include "support/TestHostedViews.h"
#include "support/WaitUntil.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

using Kind = MemoryRecord::Kind;
using D = WorkspaceDestination;

// Fixture for one history view over the model that ModelTest makes. A test normally calls record()
// and then open(); a test that needs only the inspector, the settings or a single row skips
// open(), and view then stays null, so rowIds() must not be called there.
class MemoryViewsTest : public ModelTest {
protected:
    void SetUp() override {
        make();
        // With the range at "all", the age of a record does not decide whether it is listed: the
        // day grouping test relies on a record five days old being there.
        model->setRange("all");
    }

    // The model is moved first and the view is then made for the same destination, so both agree
    // from the start. The view is really shown, because isVisible() is false for every child of a
    // window that is not. A second call would destroy the earlier view and leave references to it
    // dangling.
    MemoryHistoryView& open(D destination) {
        model->navigate(destination, true);
        view = std::make_unique<MemoryHistoryView>(*model, destination, pathServices());
        view->resize(700, 600);
        view->show();
        return *view;
    }

    // Goes through replaceSettled, which is given the model too, so that a test can read the rows
    // right after. Tests about the time before the rows have followed call
    // services.memory->replace() themselves.
    void record(std::vector<MemoryRecord> records) {
        replaceSettled(*services.memory, *model, std::move(records));
    }

    // `ago` counts seconds back from the fixed testNow, so a larger number is an older clip and
    // stands lower in the list. The title is built from made.id, as `id` has been moved from by
    // then: clip("n", 60) is titled "copied n".
    static MemoryRecord clip(std::string id, double ago, std::string type = "Text") {
        MemoryRecord made =
            memoryRecord(std::move(id), Kind::clipboard, testNow.addingSeconds(-ago));
        made.contentType = std::move(type);
        made.title = "copied " + made.id;
        return made;
    }

    // Records an image clip `<prefix>-image`, then a newer one `<prefix>-damaged` whose PNG is
    // cut off.
    void recordImageAndDamagedClip(const std::string& prefix) {
        // Both clips start from the same valid PNG, so the cut is what tells them apart. The two
        // callers give different prefixes, which keeps their ids distinct although both tests go
        // through the one ClipboardImages::shared().
        const QByteArray png = pngOf(QSize(400, 200));
        MemoryRecord image = clip(prefix + "-image", 60, "Image");
        image.pasteboardType = "image/png";
        image.payload = Bytes(png.begin(), png.end());
        // At 120 seconds back against 60 this clip is the older of the two, which makes it the
        // second row, rows[1], in the thumbnail test.
        MemoryRecord damaged = clip(prefix + "-damaged", 120, "Image");
        damaged.pasteboardType = "image/png";
        // A PNG begins with an 8 byte signature and a 25 byte header chunk, 33 bytes in all, so 30
        // bytes look like a PNG at the start but stop before the header is complete and hold no
        // pixels.
        damaged.payload = Bytes(png.begin(), png.begin() + 30);
        record({image, damaged});
    }

    // The title is the last part of the path: "/d/first.zip" is shown as "first.zip". A record
    // that should have no path is made with memoryRecord directly.
    static MemoryRecord file(std::string id, Kind kind, double ago, std::string path) {
        return memoryRecord(std::move(id), kind, testNow.addingSeconds(-ago), std::move(path),
                            Paths::lastComponent(path));
    }

    // Sends a key to the widget that has the list's focus; true when it was taken.
    static bool key(QWidget* list, Qt::Key pressed) {
        QKeyEvent press(QEvent::KeyPress, pressed, Qt::NoModifier);
        // A new QKeyEvent counts as accepted. Clearing that first means a true result comes from a
        // handler that took the key, not from the default. Qt offers an untaken key to the parent
        // widgets as well, so a parent may be the one that took it.
        press.setAccepted(false);
        QCoreApplication::sendEvent(list, &press);
        return press.isAccepted();
    }

    // Nothing selected and a selected event that carries no memory record both give nullopt, so a
    // test that must tell them apart has to ask the model.
    std::optional<std::string> selectedId() const {
        const auto& selected = model->selected();
        return selected && selected->memory ? std::optional(selected->memory->id) : std::nullopt;
    }

    // Gives the ids in the order shown. It reads through each row's record pointer, so calling it
    // after the history was replaced also checks that the view still keeps the records its rows
    // point to.
    std::vector<std::string> rowIds() const {
        std::vector<std::string> ids;
        for (const MemoryRow& row : view->rows()) {
            ids.push_back(row.record->id);
        }
        return ids;
    }

    PathActionServices pathServices() { return {paths.workspace, paths.pasteboard, preview}; }

    RecordingPathServices paths;
    // What was asked for a preview, in order.
    std::vector<std::string> previewed;
    // The loader notes the path and returns a future that is already finished with empty content.
    // No file is read, and a test can look at `previewed` straight after the key press.
    PreviewPanel preview{[this](std::string path) {
        previewed.push_back(path);
        QPromise<PreviewContent> promise;
        promise.start();
        promise.addResult(PreviewContent{});
        promise.finish();
        return promise.future();
    }};
    // Declared last and so destroyed first: the view is gone before the preview panel and path
    // services it was given, and before the model in the base class.
    std::unique_ptr<MemoryHistoryView> view;
};

// One view is led from Downloads to Clipboard and back. The sort menu belongs to the file lists
// and the record button to the clipboard, so each move has to swap them along with the empty text
// and the footer.
TEST_F(MemoryViewsTest, EmptyListsSayWhyAndCountInTheFooter) {
    open(D::downloads);
    ASSERT_NE(view->emptyState(), nullptr);
    EXPECT_EQ(view->shownContent(), view->emptyState());
    EXPECT_EQ(view->emptyState()->titleLabel()->text(), "No matching recorded files");
    EXPECT_TRUE(view->emptyState()->detailLabel()->text().startsWith(
        "Not observing. Downloads lists files that arrive in the download folder"));
    EXPECT_EQ(view->footer()->text(), "0 files · Not observing");
    EXPECT_TRUE(view->sortMenu()->isVisible());
    EXPECT_FALSE(view->recordClipboard()->isVisible());

    // Only the model is told to move. The view follows by itself within the call, which is why its
    // destination is checked without waiting.
    model->navigate(D::clipboard, true);
    EXPECT_EQ(view->destination(), D::clipboard);
    EXPECT_EQ(view->emptyState()->titleLabel()->text(), "Your clipboard stays private");
    EXPECT_EQ(view->footer()->text(),
              "0 items · local only · 7-day retention, except pins · 200 items / 20 MB maximum");
    EXPECT_FALSE(view->sortMenu()->isVisible());
    EXPECT_TRUE(view->recordClipboard()->isVisible());
    EXPECT_FALSE(view->failureLine()->isVisible());

    // The failure comes after the view was built, so the line must appear through the history's
    // notification and not just from what the constructor read.
    services.memory->setFailure(
        "New activity history could not be saved. Collection stopped to protect the existing "
        "file.");
    EXPECT_TRUE(view->failureLine()->isVisible());
    EXPECT_TRUE(view->failureLine()->text().startsWith("New activity history"));

    // Every place taken by pins: the footer says why new clips are not kept.
    EXPECT_FALSE(view->clipboardNote()->isVisible());
    services.memory->setClipboardNote("Pinned items fill the clipboard history.");
    EXPECT_TRUE(view->clipboardNote()->isVisible());
    EXPECT_EQ(view->clipboardNote()->text(), "Pinned items fill the clipboard history.");
    // The note is still set in the history at this point. It is hidden because it speaks of the
    // clipboard and the list now shows downloads.
    model->navigate(D::downloads, true);
    EXPECT_FALSE(view->clipboardNote()->isVisible());
}

TEST_F(MemoryViewsTest, FilterResetsAtEachMoveWhileTheSortStays) {
    record({file("a", Kind::downloaded, 60, "/d/a.zip")});
    open(D::downloads);
    view->setSort("Name");
    // The record is given no size here, so "Large" keeps nothing. A filter is applied within the
    // click, unlike a search, and the rows are therefore empty at once.
    view->chips()->chips()[3]->click(); // "Large"
    EXPECT_EQ(view->filter(), "Large");
    EXPECT_TRUE(view->rows().empty());
    model->navigate(D::clipboard, true);
    EXPECT_EQ(view->filter(), "All");
    EXPECT_EQ(view->chips()->selection(), "All");
    EXPECT_EQ(view->chips()->options().back(), "Pinned");
    EXPECT_EQ(view->sort(), "Name");
    model->navigate(D::files, true);
    EXPECT_EQ(view->sortMenu()->selection(), "Name");
    // A downloaded file is listed under Files too. That it is back shows that "Large" no longer
    // applies, while the sort chosen in Downloads was carried through Clipboard to here.
    EXPECT_EQ(rowIds(), std::vector<std::string>{"a"});
}

TEST_F(MemoryViewsTest, ABurstOfDownloadsIsFoldedAsideWhileTheShownRowsStay) {
    const MemoryRecord first = file("first", Kind::downloaded, 60, "/d/first.zip");
    record({first});
    open(D::downloads);
    std::vector<MemoryRecord> burst{first};
    for (int i = 0; i < 300; ++i) {
        // Each file is a hundredth of a second newer than the one before: new-0 is 30 seconds old
        // and new-299 is 30 - 2.99 = 27.01. The last one made is thus the newest and must lead the
        // list.
        burst.push_back(file("new-" + std::to_string(i), Kind::downloaded, 30 - i * 0.01,
                             "/d/new-" + std::to_string(i) + ".zip"));
    }
    // Calls replace() directly, without the settling that record() adds, so the next check sees
    // the view while the new rows are still on their way.
    services.memory->replace(burst);
    // The rows shown until the new ones come keep the archive they point into.
    EXPECT_EQ(rowIds(), std::vector<std::string>{"first"});
    // Takes the records out of the history altogether. Reading the title below would follow a
    // dangling pointer if the view did not hold on to the archive its shown rows came from.
    services.memory->replace({});
    ASSERT_EQ(view->rows().size(), 1u);
    EXPECT_EQ(view->rows().front().record->title, "first.zip");
    // Only the newest change is shown.
    services.memory->replace(burst);
    // 300 new files and the first one make 301. The model builds its own events apart from the
    // view's rows, so that is waited for separately before the search starts.
    ASSERT_TRUE(waitUntil([&] { return view->rows().size() == 301; }));
    ASSERT_TRUE(waitUntil([&] { return !model->memoryEventsBuilding(); }));
    EXPECT_EQ(rowIds().front(), "new-299");
    model->setSearch("new-299");
    // The rows follow the search in the next turn.
    EXPECT_TRUE(waitUntil([&] { return rowIds() == std::vector<std::string>{"new-299"}; }));
}

// A search's rows are scanned on the pool, the shown rows kept meanwhile; a change made while the
// scan runs drops its rows, and only what a refresh after the change shows is ever shown.
struct ChangeDuringScan {
    // Becomes the last part of the test's name, so it must be unique in the list and made of
    // letters, digits or underscores, as GoogleTest requires.
    std::string name;
    // Runs while the scan for "alpha" is still waiting for a thread. It gets the view, the model
    // and the history, since a change can come from each of them.
    std::function<void(MemoryHistoryView&, AppModel&, FakeMemoryHistory&)> change;
    // The ids expected at the end, in list order. If they equal the rows shown before the search,
    // the test also expects that nothing was redrawn.
    std::vector<std::string> shown;
};

// The id also makes up the path and title, so a search for part of an id finds the record, and the
// ".txt" gives every record the letter "t" to be found by.
MemoryRecord scannedFile(std::string id, Kind kind, double ago) {
    return memoryRecord(id, kind, testNow.addingSeconds(-ago), "/d/" + id + ".txt", id + ".txt");
}

// Newest first: 60, 120 and 180 seconds back. "alpha" finds the first two, "alphab" only the
// second and "eta" only the third, and only the second has the Modified kind. Each call builds
// equal records, so a change can extend the list that was recorded.
std::vector<MemoryRecord> scannedFiles() {
    return {scannedFile("alpha", Kind::fileOpened, 60),
            scannedFile("alphabet", Kind::fileModified, 120),
            scannedFile("beta", Kind::fileOpened, 180)};
}

// Adds the parameter to the fixture, so every case gets its own model, history and view and none
// starts with another's search, filter or sort.
class SearchScan : public MemoryViewsTest,
                   public ::testing::WithParamInterface<ChangeDuringScan> {};

// The order matters: hold the pool, start the search, note the state, make the change, then let
// the scan run. With free threads the first scan might finish before the change, and the case of
// outdated rows would not be met.
TEST_P(SearchScan, DropsTheRowsOfWhatChangedMeanwhile) {
    record(scannedFiles());
    open(D::files);
    const std::vector<std::string> all{"alpha", "alphabet", "beta"};
    ASSERT_EQ(rowIds(), all);
    // Collects the list at each rowsShown, so rows that were shown for a moment and then replaced
    // are caught as well. Looking only at the final list would miss them.
    std::vector<std::vector<std::string>> shown;
    QObject::connect(view.get(), &MemoryHistoryView::rowsShown, view.get(),
                     [&] { shown.push_back(rowIds()); });
    // The pool's threads held, so that the change comes before the scan ends.
    QThreadPool& pool = BackgroundWork::utilityPool();
    Gate gate;
    holdThreads(pool, gate);
    model->setSearch("alpha");
    // The state is only noted here and compared after the release, so no failed assertion can
    // leave the test while the pool's threads are held.
    const bool pending = view->rowsPending();
    const std::vector<std::string> keptMeanwhile = rowIds();
    GetParam().change(*view, *model, *services.memory);
    gate.release();
    // The end of the pool's work is not yet the end of the update: results reach the view through
    // the event loop. The wait after this lets that happen, and the posted events sent last would
    // bring out a late, outdated result.
    pool.waitForDone();
    ASSERT_TRUE(waitUntil([&] { return !view->rowsPending() && !model->memoryEventsBuilding(); }));
    QCoreApplication::sendPostedEvents();

    EXPECT_TRUE(pending);
    EXPECT_EQ(keptMeanwhile, all);
    EXPECT_EQ(rowIds(), GetParam().shown);
    // Rows that stay the same keep the list as drawn.
    std::vector<std::vector<std::string>> newlyShown;
    // Exactly one showing is expected where the rows differ. For ANewerLetter that is {"alphabet"}
    // alone; had the first scan's result been used, {"alpha", "alphabet"} would stand before it.
    // For TheSearchCleared the rows equal `all` and no showing is expected.
    if (GetParam().shown != all) {
        newlyShown.push_back(GetParam().shown);
    }
    EXPECT_EQ(shown, newlyShown);
}

INSTANTIATE_TEST_SUITE_P(
    MemoryViewsTest, SearchScan,
    ::testing::Values(ChangeDuringScan{"NoChange",
                                       [](MemoryHistoryView&, AppModel&, FakeMemoryHistory&) {},
                                       {"alpha", "alphabet"}},
                      ChangeDuringScan{"ANewerLetter",
                                       [](MemoryHistoryView&, AppModel& model, FakeMemoryHistory&) {
                                           model.setSearch("alphab");
                                       },
                                       {"alphabet"}},
                      ChangeDuringScan{"TheSearchCleared",
                                       [](MemoryHistoryView&, AppModel& model, FakeMemoryHistory&) {
                                           // The rows wanted are again those on screen, so the
                                           // dropped scan must leave no trace: no rowsShown at
                                           // all.
                                           model.setSearch("");
                                       },
                                       {"alpha", "alphabet", "beta"}},
                      // The scan goes on reading the archive and index it was given.
                      ChangeDuringScan{
                          "ANewRecord",
                          [](MemoryHistoryView&, AppModel&, FakeMemoryHistory& memory) {
                              std::vector<MemoryRecord> grown = scannedFiles();
                              // At 30 seconds back this is the newest record and its id contains
                              // "alpha", so it must come first in the result. A scan of the old
                              // archive could not know it.
                              grown.push_back(scannedFile("alpha-2", Kind::fileCreated, 30));
                              memory.replace(grown);
                          },
                          {"alpha-2", "alpha", "alphabet"}},
                      ChangeDuringScan{"AFilter",
                                       [](MemoryHistoryView& view, AppModel&, FakeMemoryHistory&) {
                                           view.setFilter("Modified");
                                       },
                                       {"alphabet"}},
                      ChangeDuringScan{"ASort",
                                       [](MemoryHistoryView& view, AppModel&, FakeMemoryHistory&) {
                                           // By name and by time the two rows come in the same
                                           // order, so what this case tells is that the list is
                                           // shown once and not a second time for the dropped
                                           // scan.
                                           view.setSort("Name");
                                       },
                                       {"alpha", "alphabet"}},
                      ChangeDuringScan{"AnotherDestination",
                                       [](MemoryHistoryView& view, AppModel&, FakeMemoryHistory&) {
                                           // None of the three files was downloaded, so the new
                                           // destination is empty. An empty list still differs
                                           // from the three rows before it and counts as one
                                           // showing.
                                           view.setDestination(D::downloads);
                                       },
                                       {}}),
    [](const ::testing::TestParamInfo<ChangeDuringScan>& info) { return info.param.name; });

// Most first letters are held by every row (paths are searched too): the list stays as drawn.
TEST_F(MemoryViewsTest, ASearchThatKeepsEveryRowKeepsTheListAsDrawn) {
    record(scannedFiles());
    open(D::files);
    int resets = 0;
    int shown = 0;
    // Two signals are counted: modelReset says that the list was rebuilt, rowsShown that the view
    // announced new rows. Keeping the list as drawn means that neither is sent.
    QObject::connect(&view->fileList()->rows(), &QAbstractItemModel::modelReset, view.get(),
                     [&resets] { ++resets; });
    QObject::connect(view.get(), &MemoryHistoryView::rowsShown, view.get(), [&shown] { ++shown; });
    model->setSearch("t");
    // The view is pending as soon as the search is set, so this wait ends with the scan's result
    // and does not pass before it began.
    ASSERT_TRUE(waitUntil([&] { return !view->rowsPending(); }));
    EXPECT_EQ(rowIds(), (std::vector<std::string>{"alpha", "alphabet", "beta"}));
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(shown, 0);
    model->setSearch("eta");
    ASSERT_TRUE(waitUntil([&] { return !view->rowsPending(); }));
    // "eta" is in "beta" but not in "alphabet", where "et" is followed by the dot of ".txt". Both
    // counters start from zero here, so one reset and one showing belong to this search alone.
    EXPECT_EQ(rowIds(), std::vector<std::string>{"beta"});
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(shown, 1);
}

TEST_F(MemoryViewsTest, FileRowsGroupByDayAndShowTimesExceptWhenSortedByUse) {
    record({file("today", Kind::fileOpened, 60, "/d/one.txt"),
            file("earlier", Kind::fileModified, 5 * 86'400, "/d/two.txt")});
    open(D::files);
    MemoryFileListModel& rows = view->fileList()->rows();
    // Two records on two days give four rows, as each day has a header of its own: header,
    // "today", header, "earlier". Row 0 is therefore a header and the first event is at row 1.
    ASSERT_EQ(rows.rowCount(), 4);
    EXPECT_EQ(rows.index(0).data(EventRowRole::headerDate).toString(), "TODAY");
    EXPECT_EQ(rows.index(0).data(EventRowRole::headerCount).toString(), "1");
    EXPECT_EQ(rows.eventAt(1)->id, "memory-today");
    EXPECT_TRUE(view->fileList()->delegate().showsTime());

    view->setSort("Recently used");
    // Sorting by use drops the day headers, so the two records are the only rows left. The footer
    // counts files and not rows, and would say 2 with the headers too.
    EXPECT_EQ(rows.rowCount(), 2);
    EXPECT_FALSE(view->fileList()->delegate().showsTime());
    EXPECT_EQ(view->footer()->text(), "2 files · Not observing");
}

// The list keeps the events of the rows last asked for only, written over one another: a row
// asked for again, after many others took the places, shows its own record's event as made
// afresh, and so do rows asked for in any order.
TEST_F(MemoryViewsTest, EveryFileRowShowsItsOwnEventAfterManyOthers) {
    std::vector<MemoryRecord> files;
    for (int i = 0; i < 300; ++i) {
        const std::string name = "file-" + std::to_string(i);
        MemoryRecord made = file(name, Kind::fileOpened, 60.0 * (i + 1), "/d/" + name + ".txt");
        // Parts that only some rows have, so a row written over another's event must drop them.
        if (i % 3 == 0) {
            // Sizes go to every third file and paths are taken from every fifth, so the mix
            // repeats after 15: file 1 has a size neither but keeps its path, file 3 has a size,
            // file 5 has no path and file 15 has a size but no path.
            made.bytes = 1000 * i;
        }
        if (i % 5 == 0) {
            // The title was already taken from the path, so it stays. That is why file-0, which
            // loses its path here, is still titled "file-0.txt" at the end.
            made.path.reset();
        }
        files.push_back(std::move(made));
    }
    record(std::move(files));
    open(D::files);
    MemoryFileListModel& rows = view->fileList()->rows();
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    // Compares the event the list holds for a row with one made anew from the same record, sort
    // and time zone. Full equality is needed, as a leftover size or path from another record would
    // not show in the id.
    const auto shownId = [&](int row) {
        const MemoryRow* memoryRow = rows.memoryRowAt(row);
        const Event* event = rows.eventAt(row);
        return memoryRow && event && event->id == "memory-" + memoryRow->record->id &&
               *event == fileEvent(*memoryRow, D::files, view->sort(), *zone);
    };
    std::vector<int> order;
    for (int row = 0; row < rows.rowCount(); ++row) {
        order.push_back(row);
    }
    // A second pass, from the bottom up in steps of 7, asks again for rows whose places have been
    // taken by others in the first pass, and in an order that no scrolling would give.
    for (int row = rows.rowCount() - 1; row >= 0; row -= 7) {
        order.push_back(row);
    }
    int checked = 0;
    for (int row : order) {
        if (rows.memoryRowAt(row)) {
            EXPECT_TRUE(shownId(row)) << "row " << row;
            ++checked;
        } else {
            // A day header has neither a record nor an event. Giving back a stored event here
            // would show another row's data under the header.
            EXPECT_EQ(rows.eventAt(row), nullptr) << "header " << row;
        }
    }
    // The first pass checks each of the 300 records once, so a count above 300 proves that the
    // second pass reached records too and not only headers.
    EXPECT_GT(checked, 300);
    // A rebuild with other rows forgets the events of the old ones.
    view->setSort("Name");
    // By name there are no day headers, so row 0 is now a record, where it was a header before. An
    // event kept from the old rows would not match it.
    EXPECT_TRUE(shownId(0));
    EXPECT_EQ(rows.eventAt(0)->title, "file-0.txt");
}

TEST_F(MemoryViewsTest, ArrowsStepWithoutWrappingAndReturnPreviewsAFile) {
    record({file("a", Kind::fileOpened, 60, "/d/a.txt"),
            file("b", Kind::fileOpened, 120, "/d/b.txt"),
            memoryRecord("c", Kind::fileOpened, testNow.addingSeconds(-180))});
    open(D::files);
    QWidget* list = view->fileList();
    EXPECT_TRUE(key(list, Qt::Key_Down));
    EXPECT_EQ(selectedId(), "a");
    // From no selection, the four Down presses give a, b, c and c again: the last one is taken but
    // stays at the end. The key must count as handled there, or it would go on to a parent widget.
    EXPECT_TRUE(key(list, Qt::Key_Down));
    EXPECT_TRUE(key(list, Qt::Key_Down));
    EXPECT_TRUE(key(list, Qt::Key_Down));
    EXPECT_EQ(selectedId(), "c");
    // No path: handled, nothing previewed.
    EXPECT_TRUE(key(list, Qt::Key_Return));
    EXPECT_TRUE(previewed.empty());
    EXPECT_TRUE(key(list, Qt::Key_Up));
    EXPECT_EQ(selectedId(), "b");
    EXPECT_TRUE(key(list, Qt::Key_Return));
    EXPECT_EQ(previewed, std::vector<std::string>{"/d/b.txt"});

    model->setSelected(std::nullopt);
    // With nothing selected, Up begins at the last row, just as Down begins at the first.
    EXPECT_TRUE(key(list, Qt::Key_Up));
    EXPECT_EQ(selectedId(), "c");
    EXPECT_FALSE(key(list, Qt::Key_Left));
}

TEST_F(MemoryViewsTest, SpacePreviewsTheSelectedFileEvenWhenFilteredOut) {
    MemoryRecord hidden = file("h", Kind::fileModified, 60, "/d/h.txt");
    record({hidden});
    open(D::files);
    view->setFilter("Created");
    EXPECT_TRUE(view->rows().empty());
    model->setSelected(hidden.event());
    // Return acts on a shown row and there is none, so the key is left untaken. Space goes by the
    // model's selection, which may be a record the filter hides.
    EXPECT_FALSE(key(view->fileList(), Qt::Key_Return));
    EXPECT_TRUE(key(view->fileList(), Qt::Key_Space));
    EXPECT_EQ(previewed, std::vector<std::string>{"/d/h.txt"});
}

TEST_F(MemoryViewsTest, ClipboardRowsSelectCopyAndShowTheirItem) {
    MemoryRecord pinned = clip("p", 120);
    pinned.pinned = true;
    pinned.appName = "Editor";
    // The pinned clip is the older one and stays in second place: a pin keeps an item but does not
    // move it to the top.
    record({clip("n", 60, "URL"), pinned});
    open(D::clipboard);
    std::vector<ClipboardHistoryRow*> rows = view->clipboardRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->icon()->objectName(), "unpinned");
    EXPECT_EQ(rows[1]->icon()->objectName(), "pinned");
    // U+2068 and U+2069 isolate the application's name, so a name written right to left cannot
    // reorder the type and time around it.
    EXPECT_EQ(rows[1]->detail()->text().toStdString(),
              "Text · \u2068Editor\u2069 · " + Formats::abbreviatedDateTime(pinned.timestamp));

    rows[1]->copyButton()->click();
    EXPECT_EQ(services.memory->copied, std::vector<std::string>{"p"});
    // Copying from the row's own button leaves the selection alone; the click on the row itself,
    // next, is what selects it and gives the list the focus.
    EXPECT_FALSE(selectedId());
    QTest::mouseClick(rows[0], Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(selectedId(), "n");
    EXPECT_TRUE(rows[0]->isSelected());
    EXPECT_TRUE(view->historyFocused());

    EXPECT_TRUE(key(view->clipboardList(), Qt::Key_Return));
    EXPECT_EQ(services.memory->copied, (std::vector<std::string>{"p", "n"}));
    // A clipboard row has no preview, so Space is not taken here, although it is in a file list.
    EXPECT_FALSE(key(view->clipboardList(), Qt::Key_Space));
    EXPECT_TRUE(key(view->clipboardList(), Qt::Key_Down));
    EXPECT_EQ(selectedId(), "p");

    view->chips()->chips()[2]->click(); // "URL"
    EXPECT_EQ(view->clipboardRows().size(), 1u);
    view->recordClipboard()->click();
    EXPECT_TRUE(services.memory->settings().clipboardEnabled);
}

TEST_F(MemoryViewsTest, ClipboardRowsAreMadeAsTheyComeNearTheViewAndKeptAcrossKeystrokes) {
    std::vector<MemoryRecord> clips;
    for (int i = 0; i < 200; ++i) {
        // Types alternate from URL at even numbers to Text at odd ones, and ages go up by a
        // minute, so c0 is the newest and the list order is the number order.
        clips.push_back(clip("c" + std::to_string(i), 60.0 * (i + 1), i % 2 ? "Text" : "URL"));
    }
    record(clips);
    open(D::clipboard);
    std::vector<ClipboardHistoryRow*> made = view->clipboardRows();
    // The list holds 200 records but clipboardRows() gives only the widgets made so far. Those
    // must be an unbroken run from the top, c0, c1 and so on, each fully below the one before.
    ASSERT_FALSE(made.empty());
    EXPECT_LT(made.size(), 200u);
    EXPECT_EQ(made.front()->record().id, "c0");
    for (std::size_t i = 1; i < made.size(); ++i) {
        EXPECT_EQ(made[i]->record().id, "c" + std::to_string(i));
        EXPECT_GT(made[i]->y(), made[i - 1]->geometry().bottom());
    }

    // Moving the selection to the last row makes it and shows it.
    model->setSelected(clips[198].event());
    view->moveSelection(1);
    EXPECT_EQ(selectedId(), "c199");
    ClipboardHistoryRow* last = view->clipboardRows().back();
    EXPECT_EQ(last->record().id, "c199");
    EXPECT_TRUE(last->isSelected());
    const QWidget* viewport = view->clipboardList()->viewport();
    // The viewport's corner is mapped into the column that holds the rows, which gives the visible
    // part in the same coordinates as the row's geometry. The row must lie wholly inside, not just
    // touch it.
    const QRect shown(last->parentWidget()->mapFrom(viewport, QPoint(0, 0)), viewport->size());
    EXPECT_TRUE(shown.contains(last->geometry()));

    // A search that keeps rows keeps their widgets.
    ClipboardHistoryRow* kept = last;
    model->setSearch("c19");
    // "c19" is found in c19 itself and in c190 to c199, which makes 11. The selected c199 is among
    // them.
    ASSERT_TRUE(waitUntil([&] { return rowIds().size() == 11u; }));
    const std::vector<ClipboardHistoryRow*> after = view->clipboardRows();
    // The same pointer must still be in the list, so the widget was reused and not made again. The
    // pointer is compared but not followed, as it could dangle if this failed.
    EXPECT_NE(std::find(after.begin(), after.end(), kept), after.end());
    EXPECT_LE(after.size(), 11u);
}

// The opening turn estimates the rows down to a screen below the view; the others follow in
// later turns, until the column is as tall as every row's estimate.
TEST_F(MemoryViewsTest, RowsFarBelowTheViewAreEstimatedInLaterTurns) {
    std::vector<MemoryRecord> clips;
    for (int i = 0; i < 200; ++i) {
        MemoryRecord made = clip("c" + std::to_string(i), 60.0 * (i + 1));
        if (i % 3 == 0) {
            // Every third title gets 0 to 48 extra phrases: 24 for i = 3, none for i = 21. The
            // rows so differ in height, and the right total cannot come from multiplying one row's
            // height by 200.
            for (int word = 0; word < 8 * (i % 7); ++word) {
                made.title += " and more words";
            }
        }
        clips.push_back(std::move(made));
    }
    record(clips);
    open(D::clipboard);
    const QScrollArea* area = view->clipboardList();
    const QWidget* column = area->widget();
    const int width = area->viewport()->width() - 2 * ClipboardRowColumn::margin;
    const qreal scale = Typography::listingTextScale(column);
    // The loop adds a gap after every row, also after the last, while 200 rows have only 199 gaps
    // between them. One spacing is taken off in advance to make up for it.
    int expected = 2 * ClipboardRowColumn::margin - ClipboardRowColumn::spacing;
    for (const MemoryRecord& shown : clips) {
        expected +=
            ClipboardHistoryRow::estimatedHeight(shown, width, scale) + ClipboardRowColumn::spacing;
    }
    // waitUntil lets the event loop turn, and the later estimates are made in those turns. The
    // comparison is exact, so a row left out or counted twice would show.
    EXPECT_TRUE(waitUntil([&] { return column->height() == expected; }))
        << column->height() << " of " << expected;
    EXPECT_EQ(view->clipboardRows().front()->record().id, "c0");
}

TEST_F(MemoryViewsTest, ClipboardThumbnailsComeFromThePoolOrLeaveTheirBox) {
    recordImageAndDamagedClip("thumbnail");
    open(D::clipboard);
    const std::vector<ClipboardHistoryRow*> rows = view->clipboardRows();
    ASSERT_EQ(rows.size(), 2u);
    // Both rows have a thumbnail box before anything is decoded, the damaged one too: the view
    // learns only from the pool that its image cannot be read.
    ASSERT_NE(rows[0]->thumbnail(), nullptr);
    ASSERT_NE(rows[1]->thumbnail(), nullptr);
    ASSERT_TRUE(waitUntil([] { return ClipboardImages::shared().pending() == 0; }));
    EXPECT_FALSE(rows[0]->thumbnail()->pixmap().isNull());
    EXPECT_TRUE(rows[0]->thumbnail()->isVisible());
    EXPECT_FALSE(rows[1]->thumbnail()->isVisible());
    // The row without its box is as tall as its texts; the one below moved up with it.
    ASSERT_TRUE(waitUntil([&] { return rows[1]->height() < rows[0]->height(); }));
}

TEST_F(MemoryViewsTest, TheInspectorShowsAnImageOnceThePoolDecodedItAndNoneForADamagedOne) {
    recordImageAndDamagedClip("inspected");
    // The inspectors look up their record by id and need neither the list view nor a close
    // callback, which is left empty here.
    MemoryInspector shown(*services.memory, "inspected-image", {}, paths.services());
    MemoryInspector broken(*services.memory, "inspected-damaged", {}, paths.services());
    shown.show();
    broken.show();
    ASSERT_NE(shown.imagePreview(), nullptr);
    ASSERT_NE(broken.imagePreview(), nullptr);
    ASSERT_TRUE(waitUntil([] { return ClipboardImages::shared().pending() == 0; }));
    EXPECT_FALSE(shown.imagePreview()->pixmap().isNull());
    EXPECT_TRUE(shown.imagePreview()->isVisible());
    EXPECT_FALSE(broken.imagePreview()->isVisible());
}

// The estimate stands for a row not made yet: when the row comes, the rows below must not jump.
TEST_F(MemoryViewsTest, AClipboardRowIsAsHighAsItsEstimate) {
    const QByteArray png = pngOf(QSize(400, 200));
    MemoryRecord image = clip("image", 60, "Image");
    image.pasteboardType = "image/png";
    image.payload = Bytes(png.begin(), png.end());
    MemoryRecord file = clip("file", 60, "File");
    file.title = "Quarterly report.pdf";
    file.path = "/home/me/Quarterly report.pdf";
    file.appName = "Files";
    MemoryRecord longText = clip("long", 60);
    for (int i = 0; i < 60; ++i) {
        longText.title += " and more words";
    }
    struct Case {
        const char* kind;
        MemoryRecord record;
    };
    // The detail line wraps where the application's name is long.
    MemoryRecord named = clip("named", 60);
    named.appName = "An Application With A Name Long Enough To Wrap The Detail Line";
    const Case cases[] = {{"short text", clip("short", 60)},
                          {"image", image},
                          {"file", file},
                          {"long text", longText},
                          {"long application name", named}};
    // Five kinds of row at three sizes make 15 comparisons. The narrow width brings more wrapping,
    // and the larger scale does so at a width that was wide enough before.
    const std::pair<qreal, int> sizes[] = {{1.0, 320}, {1.0, 640}, {1.5, 640}};
    for (const auto& [scale, width] : sizes) {
        QWidget list;
        // Set on the parent before any row exists, so that each row is laid out with the same
        // scale the estimate is given.
        Typography::setListingTextScale(list, scale);
        for (const Case& shown : cases) {
            // The row is a child of `list` but lives on the stack. It goes at the end of each
            // round, before `list`, and so takes itself out of its parent and is not deleted
            // twice.
            const ClipboardHistoryRow row(*services.memory, shown.record, false, {}, &list);
            EXPECT_EQ(ClipboardHistoryRow::estimatedHeight(shown.record, width, scale),
                      row.heightForWidth(width))
                << shown.kind << " at " << width << ", scale " << scale;
        }
    }
}

TEST_F(MemoryViewsTest, ClipboardRowLooksAndActions) {
    EXPECT_EQ(clipboardRowLook(true, true), (ClipboardRowLook{0.16, 0.6}));
    EXPECT_EQ(clipboardRowLook(false, true), (ClipboardRowLook{0.085, 0.18}));
    EXPECT_EQ(clipboardRowLook(false, false), (ClipboardRowLook{0.045, 0.18}));
    MemoryRecord bare = clip("b", 0);
    // Without a type, that part and its separator are left out altogether, while a missing
    // application is named as unknown, so the line does not begin with a stray dot.
    bare.contentType.reset();
    EXPECT_EQ(clipboardDetail(bare, "9:05 AM"), "Unknown application · 9:05 AM");
    // U+202E would turn the rest of the line around. It is shown as the readable mark ⟨RLO⟩
    // instead of taking effect, and the name is put in isolates besides.
    bare.appName = "Edit\u202Eor";
    EXPECT_EQ(clipboardDetail(bare, "9:05 AM"), "\u2068Edit\u27E8RLO\u27E9or\u2069 · 9:05 AM");

    MemoryRecord pinned = clip("p", 0);
    pinned.pinned = true;
    QMenu menu;
    addClipboardActions(menu, *services.memory, pinned);
    ASSERT_EQ(menu.actions().size(), 3);
    // The second action toggles the pin and is worded by the present state. The third removes the
    // clip. Triggering them needs no open menu.
    EXPECT_EQ(menu.actions()[1]->text(), "Unpin");
    menu.actions()[1]->trigger();
    menu.actions()[2]->trigger();
    EXPECT_EQ(services.memory->pinToggles, std::vector<std::string>{"p"});
    EXPECT_EQ(services.memory->removed, std::vector<std::string>{"p"});
}

TEST_F(MemoryViewsTest, InspectorFollowsTheArchiveUntilTheRecordIsGone) {
    MemoryRecord copied = clip("c", 60);
    std::string text;
    for (int line = 1; line <= 40; ++line) {
        text += "line " + std::to_string(line) + "\n";
    }
    copied.text = text;
    record({copied});
    int closes = 0;
    MemoryInspector inspector(
        *services.memory, "c", [&] { ++closes; }, paths.services());
    ASSERT_NE(inspector.kindLabel(), nullptr);
    EXPECT_EQ(inspector.kindLabel()->text(), "COPIED");
    EXPECT_EQ(inspector.textPreview()->textFormat(), Qt::PlainText);
    EXPECT_FALSE(inspector.textPreview()->text().contains("line 31"));
    EXPECT_EQ(inspector.imagePreview(), nullptr);
    ASSERT_NE(inspector.clipboardActions(), nullptr);
    EXPECT_EQ(inspector.clipboardActions()->pinButton()->text(), "Pin");
    // The fake notes the removal. The inspector does not close itself for it, and the next step
    // records the clip again, now pinned.
    inspector.clipboardActions()->deleteButton()->click();
    EXPECT_EQ(services.memory->removed, std::vector<std::string>{"c"});

    copied.pinned = true;
    record({copied});
    // The actions are asked for anew after each change of the archive, since the inspector may
    // have rebuilt its content and an older pointer could be dangling.
    EXPECT_EQ(inspector.clipboardActions()->pinButton()->text(), "Unpin");
    inspector.closeButton()->click();
    // Close only calls the function given to the inspector. Whoever owns it takes it down, so here
    // it lives on and can go on following the archive.
    EXPECT_EQ(closes, 1);

    record({});
    auto* gone = qobject_cast<WorkspaceEmptyState*>(inspector.content());
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->titleLabel()->text(), "No longer retained");
    EXPECT_EQ(gone->detailLabel()->text(), "This item was deleted or expired.");
}

TEST_F(MemoryViewsTest, TheTextPreviewShowsThirtyLinesWrappedLinesCounted) {
    MemoryRecord copied = clip("long", 60);
    std::string text;
    for (int word = 0; word < 1000; ++word) {
        // A single line with no break in it: counting line breaks would find one line and cut
        // nothing. The limit has to be measured on the wrapped text.
        text += "word" + std::to_string(word) + " ";
    }
    copied.text = text;
    record({copied});
    MemoryInspector inspector(*services.memory, "long", {}, paths.services());
    // 2000 pixels leave far more room than thirty lines need, so the cut comes from the limit and
    // not from the height of the window.
    inspector.resize(360, 2000);
    inspector.show();
    QLabel* preview = inspector.textPreview();
    ASSERT_NE(preview, nullptr);
    QTRY_VERIFY(preview->text().endsWith(QStringLiteral("…")));
    const QFontMetrics metrics(preview->font());
    const int height = preview->heightForWidth(preview->width());
    // The bounds are 28 and 32 line heights instead of exactly 30, which leaves room for the
    // label's margins and for where the last word happens to break.
    EXPECT_LE(height, 30 * metrics.lineSpacing() + 2 * metrics.lineSpacing());
    EXPECT_GE(height, 28 * metrics.lineSpacing());
}

TEST_F(MemoryViewsTest, AClipWhoseContentFileIsMissingSaysSoAndCannotBeCopiedAgain) {
    // The history names a content file that was not there when it was read.
    MemoryRecord lost = clip("lost", 60);
    // Stored text is announced but none is set, which is how a lost content file looks to the
    // views. The second clip carries its text and serves as the counterexample.
    lost.textStored = true;
    MemoryRecord kept = clip("kept", 30);
    kept.text = "here";
    record({kept, lost});
    for (const auto& [id, missing] : {std::pair("lost", true), std::pair("kept", false)}) {
        MemoryInspector inspector(*services.memory, id, {}, paths.services());
        EXPECT_EQ(inspector.contentMissing() != nullptr, missing) << id;
        ASSERT_NE(inspector.clipboardActions(), nullptr);
        EXPECT_EQ(inspector.clipboardActions()->copyButton()->isEnabled(), !missing) << id;
        QMenu menu;
        // `id` is a C string in this loop, so it is compared as std::string; comparing pointers
        // would say nothing about the text.
        addClipboardActions(menu, *services.memory, id == std::string("lost") ? lost : kept);
        EXPECT_EQ(menu.actions()[0]->isEnabled(), !missing) << id;
    }
    EXPECT_EQ(std::string(clipboardContentMissingNote),
              "The copied content can’t be shown or copied again: its file is missing from the "
              "history.");
}

TEST_F(MemoryViewsTest, InspectorOfAFileHasItsPathActionsAndNote) {
    // The name holds markup on purpose. The title must be plain text, or the label would draw bold
    // letters in place of the characters the file name has.
    MemoryRecord opened = file("f", Kind::fileOpened, 60, "/home/a/<b>Report</b>.pdf");
    record({opened});
    MemoryInspector inspector(*services.memory, "f", {}, pathServices());
    EXPECT_EQ(inspector.kindLabel()->text(), "LAST USED");
    EXPECT_EQ(inspector.titleLabel()->textFormat(), Qt::PlainText);
    ASSERT_NE(inspector.pathActions(), nullptr);
    EXPECT_EQ(inspector.pathActions()->path(), opened.path);
    EXPECT_EQ(inspector.clipboardActions(), nullptr);
    auto* note = inspector.findChild<InspectorNote*>();
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->textView()->toPlainText().toStdString(), opened.explanation());
}

TEST_F(MemoryViewsTest, SettingsSwitchTheCollectorsAndKeepFoldersWhileHidden) {
    MemorySettings start;
    start.allIndexedFiles = false;
    // The folder list matters only while not all indexed files are watched, so it starts in the
    // state where it is visible.
    start.folders = {"/home/a/Documents", "/home/a/Desktop"};
    services.memory->setSettings(start);
    MemoryHistorySettings settings(*services.memory);
    settings.show();
    EXPECT_EQ(settings.folderRows(), start.folders);
    EXPECT_TRUE(settings.folderList()->isVisible());

    settings.allFilesSwitch()->click();
    EXPECT_TRUE(services.memory->settings().allIndexedFiles);
    EXPECT_FALSE(settings.folderList()->isVisible());
    settings.allFilesSwitch()->click();
    EXPECT_TRUE(settings.folderList()->isVisible());
    // Turning "all files" on and off again hides the list and brings it back. The folders must
    // survive that, as the user would otherwise have to choose them again.
    EXPECT_EQ(settings.folderRows(), start.folders);

    // findChild gives the first tool button in the list, which belongs to the first folder,
    // "/home/a/Documents".
    auto* remove = settings.folderList()->findChild<QToolButton*>();
    ASSERT_NE(remove, nullptr);
    remove->click();
    EXPECT_EQ(services.memory->removedFolders, std::vector<std::string>{"/home/a/Documents"});
    settings.includeFolderButton()->click();
    EXPECT_EQ(services.memory->folderChoices, 1);

    settings.filesSwitch()->click();
    EXPECT_FALSE(services.memory->settings().filesEnabled);
    EXPECT_TRUE(settings.allFilesSwitch()->isEnabled());
    settings.clipboardSwitch()->click();
    EXPECT_TRUE(services.memory->settings().clipboardEnabled);
    // Off until the user chooses it, and said in one sentence.
    EXPECT_FALSE(settings.unidentifiedSwitch()->isChecked());
    EXPECT_EQ(settings.unidentifiedSwitch()->text(),
              "Record copies from unidentified applications");
    settings.unidentifiedSwitch()->click();
    EXPECT_TRUE(services.memory->settings().recordUnidentified);
    const QList<QLabel*> captions = settings.findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(captions.begin(), captions.end(), [](QLabel* label) {
        return label->isVisible() &&
               label->text() == QString::fromUtf8(MemoryHistorySettings::unidentifiedCaption);
    }));
    // The field keeps a visible title, also once it holds a list.
    const QList<QLabel*> labels = settings.findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&settings](QLabel* label) {
        return label->buddy() == settings.excludedApps() && label->isVisible() &&
               label->text() == "Excluded application IDs or names, comma separated";
    }));
    // The excluded applications are stored when editing ends, not at each keystroke.
    QTest::keyClicks(settings.excludedApps(), "org.a");
    EXPECT_EQ(services.memory->settings().excludedApps, "");
    // Typed characters alone do not make QLineEdit send editingFinished; that comes with Return or
    // when the focus leaves. The test sends it itself to stand for either.
    emit settings.excludedApps()->editingFinished();
    EXPECT_EQ(services.memory->settings().excludedApps, "org.a");

    settings.retention()->setCurrentIndex(2);
    // QComboBox sends activated only for a choice made by the user, not for setCurrentIndex, so
    // the signal is sent by hand. Index 2 stands for 30 days, as index 1 does for 7.
    emit settings.retention()->activated(2);
    EXPECT_EQ(services.memory->settings().clipboardDays, 30);
    MemorySettings odd = services.memory->settings();
    // 14 days is not among the choices. The box then shows no choice at all, index -1, instead of
    // a wrong one, and the stored value is left as it is.
    odd.clipboardDays = 14;
    services.memory->setSettings(odd);
    services.memory->setFailure(std::nullopt);
    EXPECT_EQ(settings.retention()->currentIndex(), -1);
    EXPECT_EQ(clipboardRetentionIndex(7), 1);
}

TEST_F(MemoryViewsTest, NoSettingsTitleIsReadAsAShortcut) {
    MemoryHistorySettings settings(*services.memory);
    settings.show();
    for (const QAbstractButton* button : settings.findChildren<QAbstractButton*>()) {
        // An "&" before a character makes Qt read it as an Alt shortcut. A title with a real "&"
        // must therefore double it, as "&&", or it would lose the sign and gain a shortcut.
        EXPECT_TRUE(QKeySequence::mnemonic(button->text()).isEmpty())
            << button->text().toStdString();
    }
    // Drawn with its "&", named with it.
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(settings.filesSwitch())->text(QAccessible::Name),
        QStringLiteral("Recent Files & Downloads"));
}

// How many of the settings' shown texts read `text`.
long shownTimes(const QWidget& settings, const QString& text) {
    const QList<QLabel*> labels = settings.findChildren<QLabel*>();
    return std::count_if(labels.begin(), labels.end(), [&text](const QLabel* label) {
        return label->isVisible() && label->text() == text;
    });
}

// The channel list says why a collector cannot run here, or why copies come without their
// application; nothing else in the settings says it again.
TEST_F(MemoryViewsTest, SettingsSayWhyACollectorCannotRunHereOnce) {
    MemoryHistorySettings settings(*services.memory);
    settings.show();
    services.memory->launchesMissing = "No user manager.";
    services.memory->clipboardMissing = "No X11 display.";
    // The reasons above are plain fields of the fake, and setting them tells nobody. Setting the
    // failure, even to none, is what makes the settings read the history again.
    services.memory->setFailure(std::nullopt);
    EXPECT_EQ(shownTimes(settings, "No user manager."), 1);
    EXPECT_EQ(shownTimes(settings, "No X11 display."), 1);

    const QString unnamed = "Copies are recorded without their application on this desktop";
    services.memory->clipboardMissing.reset();
    services.memory->clipboardUnnamed = unnamed.toStdString();
    services.memory->setFailure(std::nullopt);
    // The old reason must be gone, not merely joined by the new one: copies are now recorded, only
    // without the application's name.
    EXPECT_EQ(shownTimes(settings, "No X11 display."), 0);
    EXPECT_EQ(shownTimes(settings, unnamed), 1);
}

TEST_F(MemoryViewsTest, SettingsListWhatEachChannelRecordsInThisSession) {
    MemoryHistorySettings settings(*services.memory);
    settings.show();
    const QString noAccess = "This desktop gives background programs no access to the clipboard";
    const QString unnamed = "Copies are recorded without their application on this desktop";
    // The third value is the X display. Empty, it makes this a Wayland session without XWayland;
    // with ":0" below, the same session has it.
    services.memory->knownSession = DesktopSession::fromEnvironment("wayland-0", "wayland", "");
    services.memory->launchesMissing = "No user manager.";
    services.memory->clipboardMissing = noAccess.toStdString();
    services.memory->switchClipboard(true);
    // The texts are read in one run: the session first, then for each channel its name, its state
    // and, where there is one, the reason. Recent files has no reason here, so Downloads follows
    // right after "Recorded".
    EXPECT_EQ(settings.channels()->texts(),
              (QStringList{"This session: Wayland without XWayland", "Application launches",
                           "Not recorded", "No user manager.", "Recent files", "Recorded",
                           "Downloads", "Recorded", "Clipboard", "Not recorded", noAccess}));

    // It follows the session as the history hears of it.
    services.memory->knownSession = DesktopSession::fromEnvironment("wayland-0", "wayland", ":0");
    services.memory->launchesMissing.reset();
    services.memory->clipboardMissing.reset();
    services.memory->clipboardUnnamed = unnamed.toStdString();
    MemorySettings off = services.memory->settings();
    // One setting covers two channels: with files off, both Recent files and Downloads are listed
    // as not recorded, each with the reason.
    off.filesEnabled = false;
    services.memory->setSettings(off);
    services.memory->setFailure(std::nullopt);
    EXPECT_EQ(
        settings.channels()->texts(),
        (QStringList{"This session: Wayland with XWayland", "Application launches", "Recorded",
                     "Recent files", "Not recorded", "Turned off in Activity History settings.",
                     "Downloads", "Not recorded", "Turned off in Activity History settings.",
                     "Clipboard", "Recorded", unnamed}));
    EXPECT_TRUE(settings.channels()->isVisible());
}

TEST_F(MemoryViewsTest, ClearingTheClipboardAsksFirst) {
    MemoryHistorySettings settings(*services.memory);
    settings.show();
    settings.clearButton()->click();
    // The click returns while the question is still open, so it does not block in a loop of its
    // own, and the test can answer it from here.
    ASSERT_TRUE(settings.clearing());
    EXPECT_EQ(settings.confirmation()->text(), "Delete all saved clipboard items, including pins?");
    // Cancel is the default, so pressing Return without reading does not delete anything.
    ASSERT_NE(settings.confirmation()->defaultButton(), nullptr);
    EXPECT_EQ(settings.confirmation()->defaultButton()->text(), "Cancel");
    for (QAbstractButton* button : settings.confirmation()->buttons()) {
        if (button->text() == "Cancel") {
            button->click();
            // Answering closes the question whose buttons are being gone through, so the loop ends
            // at once.
            break;
        }
    }
    EXPECT_FALSE(settings.clearing());
    // Counted after cancelling, so the single clear further down comes from the second answer.
    EXPECT_EQ(services.memory->clears, 0);
    settings.clearButton()->click();
    for (QAbstractButton* button : settings.confirmation()->buttons()) {
        if (button->text() == "Delete Clipboard History") {
            button->click();
            break;
        }
    }
    EXPECT_EQ(services.memory->clears, 1);
    EXPECT_FALSE(settings.clearing());

    services.memory->setFailure("Saving failed.");
    EXPECT_EQ(settings.failure()->text(), "Saving failed.");
}

TEST_F(MemoryViewsTest, FilterChipsMarkOnlyTheChosenOne) {
    // "Other" is not among the options, so no chip is marked. An unknown selection must not fall
    // back to the first chip.
    HistoryFilterChips chips({"All", "Text"}, "Other", Theme::accent);
    for (FilterChip* chip : chips.chips()) {
        EXPECT_FALSE(chip->isSelected());
    }
    std::string chosen;
    QObject::connect(&chips, &HistoryFilterChips::chosen,
                     [&](const std::string& option) { chosen = option; });
    chips.chips()[1]->click();
    EXPECT_EQ(chosen, "Text");
    // A click only reports the choice. The mark moves when the owner calls setSelection, so the
    // chips cannot show a filter that the view has not taken over.
    EXPECT_FALSE(chips.chips()[1]->isChecked());
    chips.setSelection("Text");
    EXPECT_TRUE(chips.chips()[1]->isChecked());
    EXPECT_EQ(filterChipLook(true), (FilterChipLook{0.13, 0.4, true}));
    EXPECT_EQ(filterChipLook(false), (FilterChipLook{0.035, 0.12, false}));
}

// Chips that do not fit the row's width go on in another line, each whole and inside the row;
// right to left, the first chip leads at the right.
TEST_F(MemoryViewsTest, FilterChipsWrapWhereTheRowIsTooNarrow) {
    for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QWidget window;
        window.setLayoutDirection(direction);
        auto* column = new QVBoxLayout(&window);
        auto* chips = new HistoryFilterChips(
            {"All", "A rather long first filter", "Another long filter", "Third"}, "All",
            Theme::accent, &window);
        column->addWidget(chips);
        column->addStretch(1);
        const int oneLine = chips->sizeHint().height();
        // Half of the width that one line needs forces a second line. The height of one line was
        // taken before, while nothing had been laid out narrower.
        window.resize(chips->sizeHint().width() / 2, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Wrapping changes the height the row needs, and the window's layout learns of it through
        // a posted request. Sending it now makes the geometry below final.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

        EXPECT_GT(chips->height(), oneLine);
        EXPECT_EQ(clippedInside(window), std::vector<QString>{});
        EXPECT_EQ(unreachableControls(window), std::vector<QString>{});
        EXPECT_EQ(overlappingTexts(window), std::vector<QString>{});
        const std::vector<FilterChip*> shown = chips->chips();
        EXPECT_GT(shown.back()->y(), shown.front()->y());
        const bool leadsAtTheRight = shown[0]->x() > shown[1]->x();
        EXPECT_EQ(leadsAtTheRight, direction == Qt::RightToLeft);
    }
}

// The same fixture with the whole workspace around it. `view` stays null here, so tests use
// shownView() and selectedId() and not rowIds().
class MemoryWorkspaceTest : public MemoryViewsTest {
protected:
    WorkspaceView& openWorkspace() {
        WorkspaceServices made{pathServices(), appearance, hostedViews()};
        // A width of one per byte, 4.0 for "file", keeps measurements independent of the fonts
        // installed.
        made.textWidth = [](const std::string& text) { return double(text.size()); };
        workspace = std::make_unique<WorkspaceView>(*model, std::move(made));
        workspace->resize(1180, 700);
        workspace->show();
        return *workspace;
    }

    // Searched for at each call, because the workspace makes and deletes this view as destinations
    // change. Null means that no history view is there.
    MemoryHistoryView* shownView() const { return workspace->findChild<MemoryHistoryView*>(); }

    ScriptedAppearance appearance;
    // Declared after `appearance` and so destroyed before it. Members of the base fixture, the
    // model's among them, go later still.
    std::unique_ptr<WorkspaceView> workspace;
};

TEST_F(MemoryWorkspaceTest, OneViewServesTheMemoryDestinationsAndSelectingOpensItsInspector) {
    record({file("f", Kind::fileOpened, 60, "/d/f.txt")});
    openWorkspace();
    workspace->navigate(D::files);
    MemoryHistoryView* first = shownView();
    ASSERT_NE(first, nullptr);
    first->setSort("Name");
    workspace->navigate(D::downloads);
    // The same pointer and the kept sort both show that the view was moved to the other
    // destination and not made again.
    EXPECT_EQ(shownView(), first);
    EXPECT_EQ(first->sort(), "Name");

    workspace->navigate(D::files);
    QTest::keyClick(first->fileList(), Qt::Key_Down);
    EXPECT_EQ(selectedId(), "f");
    // The inspector is opened in a later turn than the selection, so the events have to run before
    // it can be found.
    QCoreApplication::processEvents();
    auto* inspector = workspace->findChild<MemoryInspector*>();
    ASSERT_NE(inspector, nullptr);
    EXPECT_EQ(inspector->id(), "f");

    workspace->navigate(D::timeline);
    // The old view is deleted with deleteLater, and ordinary event processing does not carry that
    // out at this level. Sending the deferred deletes by hand does; until then findChild could
    // still give the old view.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shownView(), nullptr);
    workspace->navigate(D::files);
    MemoryHistoryView* again = shownView();
    ASSERT_NE(again, nullptr);
    // The sort is compared and not the pointer, as a new view may be given the address of the
    // deleted one. Being back at the default proves that it is new.
    EXPECT_EQ(again->sort(), "Latest activity");
}

TEST_F(MemoryWorkspaceTest, DeletingTheShownRecordLeavesItsPaneSayingItIsGone) {
    const MemoryRecord copied = clip("c", 60);
    record({copied});
    openWorkspace();
    workspace->navigate(D::clipboard);
    model->setSelected(copied.event());
    QCoreApplication::processEvents();
    record({});
    // Panes that were replaced are deleted first, so the count below is of those that remain. One
    // inspector means that the pane kept its place although the model's selection is now empty.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(model->selected());
    const QList<MemoryInspector*> inspectors = workspace->findChildren<MemoryInspector*>();
    ASSERT_EQ(inspectors.size(), 1);
    EXPECT_TRUE(inspectors[0]->isVisible());
    auto* gone = qobject_cast<WorkspaceEmptyState*>(inspectors[0]->content());
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->titleLabel()->text(), "No longer retained");
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing

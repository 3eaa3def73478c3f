/*
 * Runs the workspace window against a model and checks both directions: what a click in the
 * sidebar, toolbar, a sheet or an alert writes to the model, and what a change in the model does
 * to the window. The first fixture fills the journal and hands the view recorded or scripted
 * services, so that a test can play the part of the system or of the event detail. Tests mostly
 * open the window first; those about state raised early build the view themselves and show it
 * later. Widths and heights are exact pixels for one window size. The second fixture holds a
 * capture half done to look at the window while it runs.
 */
#include "app/model/AppModelTesting.h"
#include "app/model/CaptureTesting.h"
#include "app/ui/inspector/FolderEventComparison.h"
#include "app/ui/inspector/FolderInspectorView.h"
#include "app/ui/kit/AppearanceSwitch.h"
#include "app/ui/kit/ApplicationRequests.h"
#include "app/ui/kit/CompactToolbarButton.h"
#include "app/ui/kit/Divider.h"
#include "app/ui/kit/EventRowDelegate.h"
#include "app/ui/kit/SegmentedControl.h"
#include "app/ui/kit/Sheet.h"
#include "app/ui/kit/ToolTips.h"
#include "app/ui/kit/Typography.h"
#include "app/ui/workspace/CompactActivityIndicator.h"
#include "app/ui/workspace/ContentPane.h"
#include "app/ui/workspace/HistoryListView.h"
#include "app/ui/workspace/HostedSheet.h"
#include "app/ui/workspace/InspectorPane.h"
#include "app/ui/workspace/SearchField.h"
#include "app/ui/workspace/Sidebar.h"
#include "app/ui/workspace/SidebarRowButtons.h"
#include "app/ui/workspace/SidebarScanStatus.h"
#include "app/ui/workspace/Toolbar.h"
#include "app/ui/workspace/WorkspaceView.h"
#include "support/FakeSystemEvents.h"
#include "support/LayoutChecks.h"
#include "support/RecordingPathServices.h"
#include "support/ScriptedAppearance.h"
#include "support/TestHostedViews.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

using D = WorkspaceDestination;

// The view is declared last so that it is destroyed first, while the path services, appearance and
// system events it was handed still exist. Keep that order when adding a member the view refers
// to.
class WorkspaceViewTest : public ModelTest {
protected:
    // make() has to come first, since the journal is set on the model. The two events lie 60 and
    // 120 seconds before testNow, newest first.
    void SetUp() override {
        make();
        Journal journal;
        journal.events = {event("a", testNow.addingSeconds(-60)),
                          event("b", testNow.addingSeconds(-120))};
        model->setJournal(journal);
    }

    // Shows the window at 1180 by 700, the size the pixel widths in these tests are worked out
    // for. Whatever is set on the model before this call is already there when the view is built.
    WorkspaceView& open(WorkspaceServices extra) {
        view = std::make_unique<WorkspaceView>(*model, std::move(extra));
        view->resize(1180, 700);
        view->show();
        return *view;
    }

    WorkspaceView& open() { return open(services()); }

    // The event detail is replaced by a blank widget that hands its actions to the fixture, so a
    // test can call close or inspectFolder as the detail would.
    WorkspaceServices services() {
        WorkspaceServices made{paths.services(), appearance, hostedViews()};
        made.systemEvents = &events;
        // One unit for each byte, so measured widths don't depend on the fonts installed: a path
        // of 400 letters measures 400.
        made.textWidth = [](const std::string& text) { return double(text.size()); };
        // The name carries markup so that a test can tell whether it is escaped. It comes from a
        // coroutine, so it need not be in place the moment the window opens.
        made.computerName = []() -> QCoro::Task<std::string> { co_return "Ada’s <b>Laptop</b>"; };
        // Called when the inspector needs a detail for an event. Until then detailActions is
        // empty, so a test must select an event before it calls one of the actions.
        made.hosted.eventDetail = [this](AppModel&, const Event& shown, EventDetailActions actions,
                                         QWidget* parent) {
            detailActions = std::move(actions);
            detailShown = shown.id;
            return new QWidget(parent);
        };
        return made;
    }

    // A click, then the event loop's turn before the person's next action; the history list
    // lays its rows out in that turn.
    void clickRow(D destination) {
        // The row is used unchecked, so this is for destinations that have a row in the sidebar;
        // selectedRows() skips those that have none.
        view->sidebar()->destinationRow(destination)->click();
        QCoreApplication::processEvents();
    }

    // Lists the checked rows in the order of allWorkspaceDestinations, not in the order they were
    // clicked, so expected lists must be written in that order.
    std::vector<D> selectedRows() const {
        std::vector<D> selected;
        for (D destination : allWorkspaceDestinations) {
            if (auto* row = view->sidebar()->destinationRow(destination); row && row->isChecked()) {
                selected.push_back(destination);
            }
        }
        return selected;
    }

    RecordingPathServices paths;
    ScriptedAppearance appearance;
    FakeSystemEvents events;
    EventDetailActions detailActions;
    // Identifier of the event the detail was last made for, which shows that the pane was given
    // the right one.
    std::string detailShown;
    std::unique_ptr<WorkspaceView> view;
};

// The line is Mid at 60 percent over the window's colour. The test paints it over that colour,
// works out the same blend for each channel and compares, in both colour schemes.
TEST(DividerTest, DrawsInTheLightSeparatorColourNotTheText) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        QWidget window;
        window.setPalette(Theme::palette(scheme));
        QFrame* line = dividerLine(QFrame::HLine, &window);
        line->setFixedWidth(20);
        QImage image(line->size(), QImage::Format_RGB32);
        // The render below draws children only and leaves out the window's background, so the
        // image needs that colour before the line is blended onto it.
        image.fill(window.palette().color(QPalette::Window));
        line->render(&image, {}, {}, QWidget::DrawChildren);
        // Halfway along the 20 pixel line, in its top row, away from the ends.
        const QColor drawn = image.pixelColor(10, 0);
        const QColor mid = window.palette().color(QPalette::Mid);
        const QColor under = window.palette().color(QPalette::Window);
        // Adding 0.5 makes the cut to int round to the nearest value: 200 over 100 gives 120 + 40
        // + 0.5, so 160. The tolerance of 2 below allows for the painter's own rounding.
        const auto blend = [](int top, int bottom) { return int(top * 0.6 + bottom * 0.4 + 0.5); };
        EXPECT_NEAR(drawn.red(), blend(mid.red(), under.red()), 2);
        EXPECT_NEAR(drawn.green(), blend(mid.green(), under.green()), 2);
        EXPECT_NEAR(drawn.blue(), blend(mid.blue(), under.blue()), 2);
        EXPECT_NE(drawn, window.palette().color(QPalette::WindowText));
    }
}

// The timeline row stands for having no filter: it is checked at the start, gives way to the
// filter's row, and is checked again once the second click empties the filters.
TEST_F(WorkspaceViewTest, ApplicationsClickedTwiceTurnsItsFilterOnThenOff) {
    open();
    EXPECT_EQ(selectedRows(), std::vector<D>{D::timeline});
    clickRow(D::applications);
    EXPECT_EQ(model->systemFilters(), std::set<D>{D::applications});
    EXPECT_EQ(selectedRows(), std::vector<D>{D::applications});
    clickRow(D::applications);
    EXPECT_TRUE(model->systemFilters().empty());
    EXPECT_EQ(selectedRows(), std::vector<D>{D::timeline});
}

TEST_F(WorkspaceViewTest, TimelineClearsBothFiltersAndTheSearch) {
    open();
    clickRow(D::applications);
    // Filters add up: a click on storage leaves applications on, so both rows are checked until
    // the timeline clears them together with the search.
    clickRow(D::storage);
    model->setSearch("x");
    EXPECT_EQ(selectedRows(), (std::vector<D>{D::applications, D::storage}));
    clickRow(D::timeline);
    EXPECT_TRUE(model->systemFilters().empty());
    EXPECT_EQ(model->search(), "");
    EXPECT_EQ(selectedRows(), std::vector<D>{D::timeline});
}

TEST_F(WorkspaceViewTest, FolderSizesOpensTheFolderInspectorAtItsWidth) {
    open();
    // Hidden first, so that finding the pane visible afterwards proves that the click brought it
    // back.
    view->viewState().hideInspector();
    clickRow(D::folderSizes);
    EXPECT_EQ(model->workspace(), D::folderSizes);
    EXPECT_TRUE(view->viewState().folderInspectorActive());
    EXPECT_TRUE(view->inspectorPane()->isVisible());
    EXPECT_EQ(view->inspectorPane()->content(), InspectorContent::folderInspector);
    // Its 600, less what the list keeps beside it in this window.
    EXPECT_EQ(view->inspectorPane()->width(), 596);
    // The sidebar and inspector take 202 + 596 = 798 of the 1180, which leaves 382 between them.
    // At the full 600 only 378 would be left, less than the 380 the list is held to in the column
    // width test.
    EXPECT_EQ(view->sidebar()->width(), 202);

    // Leaving folder sizes puts the pane back to its ordinary 360 and keeps it open, though it was
    // hidden before the folder inspector opened.
    clickRow(D::timeline);
    EXPECT_FALSE(view->viewState().folderInspectorActive());
    EXPECT_TRUE(view->inspectorPane()->isVisible());
    EXPECT_EQ(view->inspectorPane()->width(), 360);
}

// A language whose destination titles need more than the sidebar's place widens the sidebar: no
// title is cut, and in a window short enough for the list to scroll, no row lies under the scroll
// bar or past the column's side. A place narrower than the titles stands in for that language.
TEST_F(WorkspaceViewTest, SidebarWidensWhereItsTitlesNeedMoreThanItsPlace) {
    open();
    view->resize(view->minimumSize());
    Sidebar& sidebar = *view->sidebar();
    const int placeWidth = 90;
    sidebar.setPreferredWidth(placeWidth);
    // Delivers the pending layout requests now, so that the widths read below are those of the new
    // preferred width and not of the layout before it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    EXPECT_GT(sidebar.width(), placeWidth);
    for (D destination : allWorkspaceDestinations) {
        if (const DestinationRowButton* row = sidebar.destinationRow(destination)) {
            // A row narrower than its minimum size hint would cut its title; the title is printed
            // to tell which row failed.
            EXPECT_GE(row->width(), row->minimumSizeHint().width()) << row->text().toStdString();
        }
    }
    EXPECT_EQ(unreachableControls(sidebar), std::vector<QString>{});
    EXPECT_EQ(cutShortTexts(sidebar), std::vector<QString>{});

    // Where the titles fit, the column keeps the width the window's layout gives it.
    sidebar.setPreferredWidth(400);
    EXPECT_EQ(sidebar.width(), 400);
}

// Follows the inspector through three widths at one window size: 360 with nothing selected, 428
// for an event with a long path, and 596 for the folder inspector.
TEST_F(WorkspaceViewTest, ColumnWidthsFollowTheSelectionAndTheWindow) {
    open();
    EXPECT_EQ(view->toolbar()->height(), 44);
    EXPECT_EQ(view->inspectorPane()->width(), 360);
    Event changed = event("c", testNow);
    changed.changes = {Change::trashBecameEmpty("/home/ada/.Trash", 3)};
    // Measures 400 under the fixture's textWidth, more than the 360 the pane has, so the pane must
    // widen for it.
    changed.path = std::string(400, 'p');
    model->setSelected(changed);
    EXPECT_EQ(view->inspectorPane()->width(), 428);
    EXPECT_EQ(detailShown, "c");

    view->viewState().openFolderSizes();
    view->resize(1100, 700); // narrower than the window allows: the rule alone
    view->resize(1180, 700);
    // The same 596 as when folder sizes is opened by a click. Going to 1100 and back leaves no
    // trace, so the width follows from the present window and not from the sizes before it.
    EXPECT_EQ(view->inspectorPane()->width(), 596);
    const int content = view->contentPane()->width();
    EXPECT_GE(content, 380);
}

TEST_F(WorkspaceViewTest, ClosingTheDetailClearsTheSelectionAndInspectingAFolderKeepsIt) {
    open();
    Event changed = event("c", testNow);
    // Ten minutes before the event. The folder sizes below are made without a time, and the one
    // before the change is expected to take its measuredAt from here.
    changed.intervalStart = testNow.addingSeconds(-600);
    model->setSelected(changed);
    ASSERT_EQ(view->inspectorPane()->content(), InspectorContent::eventDetail);

    // Plays the detail's request to inspect a folder. The pane changes its content while the event
    // stays selected in the model.
    detailActions.inspectFolder(FolderSize::make("/x", "x", 1, {}),
                                FolderSize::make("/x", "x", 2, {}));
    EXPECT_EQ(view->inspectorPane()->content(), InspectorContent::folderInspector);
    ASSERT_NE(view->viewState().folderEvent(), nullptr);
    EXPECT_EQ(view->viewState().folderEvent()->before.measuredAt, changed.intervalStart);
    EXPECT_TRUE(model->selected().has_value());
    // Kept to compare with the widget after the second folder: the same pointer means that the
    // inspector was fed the new event in place.
    auto* folders = qobject_cast<FolderInspectorView*>(view->inspectorPane()->contentWidget());
    ASSERT_NE(folders, nullptr);
    detailActions.inspectFolder(FolderSize::make("/y", "y", 1, {}),
                                FolderSize::make("/y", "y", 3, {}));
    EXPECT_EQ(view->inspectorPane()->contentWidget(), folders) << "fed the event, not made again";
    // The folder is listed in the background. Waiting for events sleeps between them instead of
    // spinning, and the list is read only once nothing is pending.
    while (folders->listPending()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    EXPECT_EQ(folders->listedPaths(), std::vector<std::string>{"/y"});

    Event other = event("d", testNow);
    // A new selection takes the pane back from the folder inspector to the event detail. Closing
    // that detail then clears the selection and hides the pane.
    model->setSelected(other);
    EXPECT_EQ(view->inspectorPane()->content(), InspectorContent::eventDetail);
    detailActions.close();
    EXPECT_FALSE(model->selected().has_value());
    EXPECT_FALSE(view->inspectorPane()->isVisible());
}

TEST_F(WorkspaceViewTest, ExportSheetOpensOnTheReportAndClosingEitherWayClearsIt) {
    open();
    // Runs the export to its end, so the report is in the model before the sheet is looked at.
    QCoro::waitFor(model->beginExport());
    ASSERT_TRUE(model->exportReport());
    EXPECT_TRUE(view->exportSheet().sheet().isVisible());
    EXPECT_FALSE(view->toolbar()->exportButton()->isEnabled());

    view->exportSheet().sheet().reject(); // the person closes it
    EXPECT_FALSE(model->exportReport());
    EXPECT_TRUE(view->toolbar()->exportButton()->isEnabled());

    // This click starts the export without a task to wait on, so the test polls for the sheet. The
    // wait ends as soon as it shows; 60000 ms is only the limit.
    view->toolbar()->exportButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return view->exportSheet().sheet().isVisible(); }, 60000));
    model->clearExportReport(); // cleared elsewhere
    EXPECT_FALSE(view->exportSheet().sheet().isVisible());
    EXPECT_FALSE(model->exportReport());
}

// Built by hand because open() would show the window at once. The flags are raised between
// building and showing, and must neither open anything early nor be lost.
TEST_F(WorkspaceViewTest, FlagsRaisedBeforeTheWindowShowsOpenTheirSheetsWithIt) {
    view = std::make_unique<WorkspaceView>(*model, services());
    model->setFolderManagerPresented(true);
    model->setError("failed to load");
    EXPECT_FALSE(view->folderSetupSheet().sheet().isVisible());
    EXPECT_FALSE(view->alert()->isVisible());
    view->show();
    EXPECT_TRUE(view->folderSetupSheet().sheet().isVisible());
    EXPECT_TRUE(view->alert()->isVisible());
    view->folderSetupSheet().sheet().reject();
    EXPECT_FALSE(model->folderManagerPresented());
}

// Damaged files set aside at start are told in the window, apart from the error alert.
TEST_F(WorkspaceViewTest, NoticeShowsWithTheWindowAndOkClearsIt) {
    view = std::make_unique<WorkspaceView>(*model, services());
    model->addNotice("Your preferences couldn’t be read.");
    EXPECT_FALSE(view->noticeAlert()->isVisible());
    view->show();
    ASSERT_TRUE(view->noticeAlert()->isVisible());
    EXPECT_EQ(view->noticeAlert()->informativeText(), "Your preferences couldn’t be read.");
    EXPECT_FALSE(view->alert()->isVisible());
    // The notice is cleared through its own default button, as a person would do it, and the
    // model's notice goes with it.
    view->noticeAlert()->defaultButton()->click();
    EXPECT_EQ(model->notice(), std::nullopt);
    EXPECT_FALSE(view->noticeAlert()->isVisible());
}

// Lost preferences bring the first-run sheet back: the notice that tells it stands above it.
TEST_F(WorkspaceViewTest, NoticesAndErrorsStandAboveTheSheetThatOpens) {
    view = std::make_unique<WorkspaceView>(*model, services());
    model->addNotice("Your preferences couldn’t be read.");
    model->setFolderManagerPresented(true);
    view->show();
    // The sheet is compared as a parent below: a notice or error must belong to the sheet on top,
    // or it would stand behind it.
    QWidget* sheet = &view->folderSetupSheet().sheet();
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_TRUE(view->noticeAlert()->isVisible());
    EXPECT_EQ(view->noticeAlert()->parentWidget(), sheet);

    // A sheet that opens after the notice.
    view->folderSetupSheet().sheet().reject();
    // The notice outlasts the sheet it stood on: it goes back to the workspace window and is still
    // shown.
    EXPECT_TRUE(view->noticeAlert()->isVisible());
    EXPECT_EQ(view->noticeAlert()->parentWidget(), view.get());
    model->setError("failed to save");
    model->setFolderManagerPresented(true);
    EXPECT_EQ(view->noticeAlert()->parentWidget(), sheet);
    EXPECT_EQ(view->alert()->parentWidget(), sheet);
    // Qt hides a widget when its parent changes, so visibility is checked again after the move.
    // The two texts checked next show that moving an alert doesn't count as dismissing it.
    EXPECT_TRUE(view->noticeAlert()->isVisible());
    EXPECT_TRUE(view->alert()->isVisible());
    EXPECT_EQ(model->notice(), "Your preferences couldn’t be read.");
    EXPECT_EQ(model->error(), "failed to save");
}

TEST_F(WorkspaceViewTest, ImportSheetStaysClosedWhileSettingsShowsThePreview) {
    int dismissed = 0;
    WorkspaceServices made = services();
    made.dismissImport = [&] { ++dismissed; };
    open(std::move(made));
    // With the second flag set, Settings has the preview and the workspace keeps its sheet closed.
    // Clearing that flag with the request still there opens it. The count of 1 at the end shows
    // that staying closed was not taken for a dismissal.
    view->setImportRequest(true, true);
    EXPECT_FALSE(view->importSheet().sheet().isVisible());
    view->setImportRequest(true, false);
    EXPECT_TRUE(view->importSheet().sheet().isVisible());
    view->importSheet().sheet().reject();
    EXPECT_EQ(dismissed, 1);
}

TEST_F(WorkspaceViewTest, CoverageSheetOpensFromTheOverviewAndClosesBack) {
    open();
    auto* link = view->inspectorPane()->findChild<QAbstractButton*>();
    ASSERT_NE(link, nullptr);
    // The sheet follows this flag in both directions: setting it opens the sheet, and closing the
    // sheet clears it.
    view->viewState().setCoveragePresented(true);
    EXPECT_TRUE(view->coverageSheet().sheet().isVisible());
    view->coverageSheet().sheet().reject();
    EXPECT_FALSE(view->viewState().coveragePresented());
}

TEST_F(WorkspaceViewTest, AlertShowsEachErrorAsPlainTextAndOkClearsIt) {
    open();
    model->setError("<b>disk</b> full");
    ASSERT_TRUE(view->alert()->isVisible());
    EXPECT_EQ(view->alert()->text(), "Kestrune needs your attention");
    EXPECT_EQ(view->alert()->informativeText(), "<b>disk</b> full");
    // The name Qt gives the label that holds a message box's informative text. The label has to be
    // plain text, or the tags in the error would be read as markup instead of shown.
    auto* message = view->alert()->findChild<QLabel*>("qt_msgbox_informativelabel");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->textFormat(), Qt::PlainText);

    view->alert()->defaultButton()->click();
    EXPECT_EQ(model->error(), std::nullopt);
    EXPECT_FALSE(view->alert()->isVisible());

    model->setError(""); // an empty error still alerts
    EXPECT_TRUE(view->alert()->isVisible());
    // Only an absent error closes the alert. An empty string still counts as one, so the two must
    // not be treated alike.
    model->setError(std::nullopt);
    EXPECT_FALSE(view->alert()->isVisible());
}

TEST_F(WorkspaceViewTest, FocusSearchRequestFocusesTheShownSearchField) {
    open();
    view->activateWindow();
    emit ApplicationRequests::shared().focusSearch();
    // focusWidget() gives the window's own focus child, which doesn't depend on the system making
    // the window active.
    EXPECT_EQ(view->focusWidget(), view->contentPane()->historySearch()->lineEdit());
    EXPECT_TRUE(view->viewState().searchFocused());

    view->navigate(D::files);
    // Focus is moved away first, so the second request has something to change. In files the same
    // request must reach the memory search, not the history search.
    view->contentPane()->historyList()->setFocus();
    emit ApplicationRequests::shared().focusSearch();
    EXPECT_EQ(view->focusWidget(), view->contentPane()->memorySearch()->lineEdit());
}

TEST_F(WorkspaceViewTest, EachActivationStartsOneResumption) {
    int resumed = 0;
    WorkspaceServices made = services();
    made.resumePermissionSetup = [&]() -> QCoro::Task<> {
        ++resumed;
        co_return;
    };
    open(std::move(made));
    events.postApplicationBecameActive();
    events.postApplicationBecameActive();
    // Exactly one for each activation posted: opening the window starts none of its own.
    EXPECT_EQ(resumed, 2);
}

TEST_F(WorkspaceViewTest, SidebarShowsTheComputerNameAndTheGearAsksForSettings) {
    open();
    // Gives the event loop a turn so that the computer name can arrive and reach the tooltip,
    // which must show its tags escaped.
    QTest::qWait(0);
    EXPECT_EQ(view->sidebar()->computerName()->toolTip().contains("&lt;b&gt;"), true);
    int requests = 0;
    // The view is the connection's context, so the connection ends with the view while the shared
    // requests object lives on.
    QObject::connect(&ApplicationRequests::shared(), &ApplicationRequests::openSettings, view.get(),
                     [&] { ++requests; });
    view->sidebar()->settingsButton()->click();
    EXPECT_EQ(requests, 1);
}

// Either the viewport or the widget inside it would paint over the gradient if it filled its
// background. QScrollArea::setWidget turns that filling on for its widget, so it has to be turned
// off afterwards.
TEST_F(WorkspaceViewTest, SidebarListLetsTheColumnsGradientShowThrough) {
    open();
    auto* scroll = view->sidebar()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(scroll->viewport()->autoFillBackground());
    EXPECT_FALSE(scroll->widget()->autoFillBackground());
}

TEST_F(WorkspaceViewTest, SavedSnapshotRowOpensItAndNoDestinationStaysSelected) {
    Journal journal = model->journal();
    journal.baselines = {Baseline::make("Before update", snapshot(testNow))};
    model->setJournal(journal);
    open();
    ASSERT_EQ(view->sidebar()->snapshotRows().size(), 1u);
    EXPECT_FALSE(view->sidebar()->noSnapshots()->isVisible());
    view->sidebar()->snapshotRows()[0]->click();
    EXPECT_EQ(model->activeBaselineID(), journal.baselines[0].id);
    EXPECT_TRUE(view->sidebar()->snapshotRows()[0]->isChecked());
    // No filter is on, yet the timeline row is not checked: an open snapshot takes the selection
    // from the destinations.
    EXPECT_TRUE(selectedRows().empty());

    // One control of two segments, the timeline chosen; the other writes the mode.
    auto* picker = qobject_cast<SegmentedControl*>(view->contentPane()->snapshotPicker());
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->width(), 210);
    ASSERT_EQ(picker->segmentCount(), 2);
    EXPECT_EQ(picker->segment(0)->text(), "Timeline");
    EXPECT_TRUE(picker->segment(0)->isChecked());
    picker->segment(1)->click();
    EXPECT_EQ(model->snapshotViewMode(), SnapshotViewMode::states);
    EXPECT_FALSE(picker->segment(0)->isChecked());
}

TEST_F(WorkspaceViewTest, ToolbarPausesAndDarkModeWritesOnlyLightOrDark) {
    // The save button is checked as enabled first, so that finding it disabled after the pause
    // shows the effect of pausing.
    model->setLoaded(true);
    open();
    EXPECT_TRUE(view->sidebar()->saveButton()->isEnabled());
    view->toolbar()->recordingButton()->click();
    EXPECT_EQ(model->recordingMode(), RecordingMode::paused);
    EXPECT_EQ(view->toolbar()->recordingButton()->text(), "Resume");
    EXPECT_FALSE(view->toolbar()->captureButton()->isEnabled());
    EXPECT_FALSE(view->sidebar()->saveButton()->isEnabled());

    AppearanceSwitch& dark = *view->toolbar()->darkModeSwitch();
    dark.click();
    EXPECT_EQ(model->preferences().text("appearanceMode"), "dark");
    // The second click writes light; it doesn't remove the preference, so the switch leaves an
    // explicit choice each time.
    dark.click();
    EXPECT_EQ(model->preferences().text("appearanceMode"), "light");
}

// The scale is the listing size over 13: 26 gives 2.0 and 13 gives 1.0. The window's own font
// stays at 12, so the scale is not carried by the inherited font, and the sheets keep 1.0.
TEST_F(WorkspaceViewTest, ListingScaleReachesThePanesButNotTheSheets) {
    model->setListingTextSize(26);
    open();
    EXPECT_EQ(Typography::listingTextScale(view->contentPane()), 2.0);
    EXPECT_EQ(Typography::listingTextScale(&view->exportSheet().sheet()), 1.0);
    EXPECT_EQ(view->font(), Typography::font(12));
    // Changed while the window is open, to see that the scale reaches the delegate that draws the
    // history rows without opening the window again.
    model->setListingTextSize(13);
    EXPECT_EQ(view->contentPane()->historyList()->delegate().textScale(), 1.0);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

class WorkspaceCaptureTest : public CaptureModelTest {
protected:
    RecordingPathServices paths;
    ScriptedAppearance appearance;
};

// Reads the toolbar and sidebar three times: idle, with a capture held open, and after it
// finishes. The last readings must match the first.
TEST_F(WorkspaceCaptureTest, RunningCaptureShowsTheTurningIndicatorAndTheScanStatus) {
    make();
    WorkspaceServices services{paths.services(), appearance, hostedViews()};
    services.computerName = []() -> QCoro::Task<std::string> { co_return "Ada"; };
    WorkspaceView view(*model, services);
    view.resize(1180, 700);
    view.show();
    Toolbar& toolbar = *view.toolbar();
    EXPECT_EQ(toolbar.captureButton()->text(), "Check Now");
    EXPECT_EQ(toolbar.captureButton()->symbolSpacing(), 6);
    // The status takes no room while it shows nothing; it is never hidden or shown as a widget.
    const SidebarScanStatus& status = *view.sidebar()->scanStatus();
    // Lets the pending layout happen before the height is read, and checks at each reading that
    // the status is still a visible widget, even at height 0.
    const auto laidOutHeight = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_TRUE(status.isVisible());
        return status.height();
    };
    EXPECT_FALSE(status.shown());
    EXPECT_EQ(laidOutHeight(), 0);

    // The task is kept rather than waited for. The capture doesn't finish until the test says so,
    // and the checks up to there see the running state.
    QCoro::Task<> running = startScan();
    EXPECT_EQ(toolbar.captureButton()->text(), "Checking…");
    EXPECT_EQ(toolbar.captureButton()->toolTip(), plainToolTip("Checking for changes…"));
    EXPECT_FALSE(toolbar.captureButton()->isEnabled());
    EXPECT_TRUE(toolbar.activityIndicator()->isTurning());
    EXPECT_TRUE(status.shown());
    // More than the gap alone, so the status line itself takes up room too.
    EXPECT_GT(laidOutHeight(), SidebarScanStatus::gapBelow);
    EXPECT_EQ(status.text(), "Scanning…");
    EXPECT_FALSE(view.sidebar()->saveButton()->isEnabled());

    // Finishing the capture lets the task go on; it is then waited to its end, so that the idle
    // state is read only after the model has taken the result.
    capture.finish(snapshot(testNow));
    QCoro::waitFor(std::move(running));
    EXPECT_EQ(toolbar.captureButton()->text(), "Check Now");
    EXPECT_FALSE(toolbar.activityIndicator()->isTurning());
    EXPECT_FALSE(status.shown());
    EXPECT_EQ(laidOutHeight(), 0);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing

/*
 * Drives the folder setup sheet through its buttons and coroutines, with scripted file panels and
 * captures over a fixture folder tree. A test builds the model, shows a FolderManagerView, waits
 * for its search for existing folders, then acts and reads the outcome from the access grants, the
 * preferences and the capture. Order matters: a panel answer has to be queued before the request
 * that consumes it, and preferences that shape the opening state are set before the view is built.
 * A derived fixture gives the model a real connection monitor, which makes the Wi-Fi names step
 * appear before setup ends.
 */
#include "app/model/CaptureTesting.h"

#include "app/access/RecommendedFolder.h"
#include "app/activity/ConnectionActivityMonitor.h"
#include "app/activity/WiFiDetailsProvider.h"
#include "app/platform/Preferences.h"
#include "app/ui/folders/DeveloperFolderSuggestions.h"
#include "app/ui/folders/FolderManagerView.h"
#include "app/ui/folders/MonitoredFolderRow.h"
#include "app/ui/kit/Sheet.h"
#include "core/platform/Paths.h"
#include "support/ScriptedConnectionServices.h"
#include "support/ScriptedFilePanels.h"
#include "support/WaitUntil.h"

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <cerrno>
#include <functional>
#include <string_view>

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

// Matches the exact text and skips buttons hidden relative to `in`; isVisibleTo() does not require
// `in` itself to be on screen. The result is nullptr when nothing matches, so tests also use it to
// prove that a button is gone.
QPushButton* button(QWidget& in, const QString& text) {
    for (QPushButton* found : in.findChildren<QPushButton*>()) {
        if (found->text() == text && found->isVisibleTo(&in)) {
            return found;
        }
    }
    return nullptr;
}

class FolderManagerViewTest : public CaptureModelTest {
protected:
    // Builds the model and a shown view, and returns once the view has announced its search.
    // tree.folder() creates Downloads while tree.path() only names a path, so one of the two
    // recommended folders exists. It returns a reference, so it must use EXPECT: a gtest ASSERT
    // can only be used in a function returning void.
    FolderManagerView& open() {
        make();
        recommended = {{"Downloads", FolderPurpose::storage, tree.folder("home/Downloads")},
                       {"Elsewhere", FolderPurpose::storage, tree.path("home/absent")}};
        // The callback only counts, so the view stays alive after it ends and can still be
        // inspected.
        FolderManagerView::Inputs inputs{panels, recommended, tree.folder("home"),
                                         [this] { ++dismissals; }, nullptr};
        view = std::make_unique<FolderManagerView>(*model, std::move(inputs));
        // Connected before show(), so an announcement made while showing is counted too.
        QSignalSpy found(view.get(), &FolderManagerView::existingFoldersFound);
        view->show();
        // Counted, not waited for: the search may already have ended.
        EXPECT_TRUE(waitUntil([&] { return found.count() > 0; }));
        return *view;
    }

    // Destroys the view while the model it was built on is still there.
    void TearDown() override { view.reset(); }

    ScriptedFilePanels panels;
    std::vector<RecommendedFolder> recommended;
    // Calls of the dismiss callback: it stays 0 while the Wi-Fi step is still to be answered and
    // becomes 1 when setup ends.
    int dismissals = 0;
    std::unique_ptr<FolderManagerView> view;
};

TEST_F(FolderManagerViewTest, OffersExistingRecommendedFoldersAndApprovesThroughThePanel) {
    FolderManagerView& sheet = open();
    EXPECT_TRUE(model->isManagingFolders());
    // The folder that is not on this computer is not offered.
    ASSERT_EQ(sheet.missing().size(), 1u);
    EXPECT_EQ(sheet.missing()[0].title, "Downloads");
    QPushButton* allow = button(sheet, "Allow Folder");
    ASSERT_NE(allow, nullptr);

    // Queued first, because waitFor() returns only when approve() has finished, and the panel
    // needs its answer during that time.
    panels.answer({recommended[0].path});
    QCoro::waitFor(sheet.approve(sheet.missing()[0]));
    ASSERT_EQ(panels.requests.size(), 1u);
    // The panel opens at the offered folder itself, so the user only has to confirm it.
    EXPECT_EQ(panels.requests[0].directory, recommended[0].path);
    ASSERT_EQ(access.grants().size(), 1u);
    EXPECT_EQ(access.grants()[0].path, recommended[0].path);
    // Approval moves the folder from the offers to the rows: one missing and no row before, none
    // missing and one row after.
    EXPECT_TRUE(sheet.missing().empty());
    EXPECT_EQ(button(sheet, "Allow Folder"), nullptr);
    EXPECT_EQ(sheet.rows().size(), 1u);
    EXPECT_FALSE(sheet.requesting());
}

// The first-run sheet at its own size: the list shows six folders or more, each on one line.
TEST_F(FolderManagerViewTest, TheFirstRunListShowsSixRowsOrMoreEachOnOneLine) {
    // Does not use open(), because the list has to hold eight existing folders, more than the six
    // that must fit.
    make();
    for (const char* name :
         {"Applications", "Your applications", "Downloads", "Trash", "Your background agents",
          "Your user services", "System background agents", "System background daemons"}) {
        recommended.push_back(
            {name, FolderPurpose::storage, tree.folder(std::string("home/") + name)});
    }
    FolderManagerView::Inputs inputs{panels, recommended, tree.folder("home"), [] {}, nullptr};
    view = std::make_unique<FolderManagerView>(*model, std::move(inputs));
    QSignalSpy found(view.get(), &FolderManagerView::existingFoldersFound);
    view->show();
    ASSERT_TRUE(waitUntil([&] { return found.count() > 0; }));
    // Sized only after the search has ended, so the hint is asked for with the offers in place.
    // Processing events then lets pending layout work run before any geometry is read.
    view->resize(view->sizeHint());
    QCoreApplication::processEvents();

    QWidget* viewport = view->folderList().viewport();
    int shown = 0;
    for (QPushButton* allow : view->findChildren<QPushButton*>()) {
        if (allow->text() != "Allow Folder" || !allow->isVisibleTo(view.get())) {
            continue;
        }
        // Relies on the button being a direct child of its row; an extra container between them
        // would make this measure the wrong widget.
        QWidget* row = allow->parentWidget();
        // The row's rectangle is translated into viewport coordinates, and only a row lying wholly
        // inside counts. One cut off at the lower edge adds 0.
        const QRect inViewport(row->mapTo(viewport, QPoint(0, 0)), row->size());
        shown += viewport->rect().contains(inViewport) ? 1 : 0;
        for (QLabel* title : row->findChildren<QLabel*>()) {
            // Both checks are needed for one full line: without wrapping, a title that is too long
            // would be cut, which shows as a size hint wider than the label.
            EXPECT_FALSE(title->wordWrap()) << title->text().toStdString();
            EXPECT_LE(title->sizeHint().width(), title->width()) << title->text().toStdString();
        }
    }
    EXPECT_GE(shown, 6);
}

TEST_F(FolderManagerViewTest, ACancelledPanelSavesNothingAndFreesTheControls) {
    FolderManagerView& sheet = open();
    // No answer is queued in this test, so the scripted panel reports a cancel for both requests.
    QCoro::waitFor(sheet.approve(sheet.missing()[0]));
    QCoro::waitFor(sheet.addFolders());
    EXPECT_EQ(panels.requests.size(), 2u);
    // Request 0 came from approve() and request 1 from addFolders(), which lets several folders be
    // picked at once and starts at the home folder.
    EXPECT_TRUE(panels.requests[1].allowsMultiple);
    EXPECT_EQ(panels.requests[1].directory, Paths::home()) << "not wherever it was used last";
    EXPECT_TRUE(access.grants().empty());
    EXPECT_FALSE(sheet.requesting());
    // The first flag holds back editing, the second removal and the ending button. Both must be
    // released after a cancel, or the sheet would stay locked.
    EXPECT_EQ(sheet.controls(), (FolderSetupControls{false, false}));
    EXPECT_EQ(sheet.missing().size(), 1u);
}

TEST_F(FolderManagerViewTest, StopMonitoringAsksFirstAndKeepsTheGrantOnCancel) {
    FolderManagerView& sheet = open();
    panels.answer({recommended[0].path});
    QCoro::waitFor(sheet.approve(sheet.missing()[0]));
    // One grant gives one row, so the first entry is the Downloads row.
    MonitoredFolderRow* row = sheet.rows().begin()->second;
    QPushButton* stop = button(*row, "Stop Monitoring");
    ASSERT_NE(stop, nullptr);

    // The click returns with the confirmation still open, so the test can inspect its text and
    // buttons before answering.
    stop->click();
    ASSERT_NE(row->confirmation(), nullptr);
    EXPECT_EQ(row->confirmation()->text(), "Stop monitoring Downloads?");
    EXPECT_EQ(row->confirmation()->defaultButton(), button(*row->confirmation(), "Cancel"))
        << "Return must not remove the folder";
    button(*row->confirmation(), "Cancel")->click();
    EXPECT_EQ(access.grants().size(), 1u);

    // Asking again after a cancel must open a confirmation that works, hence the second click on
    // the same button.
    stop->click();
    button(*row->confirmation(), "Stop Monitoring")->click();
    EXPECT_TRUE(access.grants().empty());
    // The grant is gone as soon as the click returns, while the rows are read after events have
    // run. `row` and `stop` must not be used from here on, since the sheet has dropped that row.
    QCoreApplication::processEvents();
    EXPECT_TRUE(sheet.rows().empty());
    // The folder is offered again.
    EXPECT_EQ(sheet.missing().size(), 1u);
}

// A folder row's arrow opens and closes its details and is never drawn pressed.
TEST_F(FolderManagerViewTest, AFoldersDisclosureOpensAndClosesWithoutStayingPressed) {
    FolderManagerView& sheet = open();
    panels.answer({recommended[0].path});
    QCoro::waitFor(sheet.approve(sheet.missing()[0]));
    MonitoredFolderRow* row = sheet.rows().begin()->second;
    QToolButton* arrow = row->findChild<QToolButton*>();
    ASSERT_NE(arrow, nullptr);
    // The first click expands and points the arrow down, the second collapses and points it right.
    // The open state is kept by the row and shown by the arrow type alone, so the button stays
    // unchecked both times.
    for (const bool open : {true, false}) {
        arrow->click();
        EXPECT_EQ(row->isExpanded(), open);
        EXPECT_FALSE(arrow->isChecked());
        EXPECT_FALSE(arrow->isDown());
        EXPECT_EQ(arrow->arrowType(), open ? Qt::DownArrow : Qt::RightArrow);
    }
}

TEST_F(FolderManagerViewTest, PurposeCheckboxesSwitchTrackingAndWaitForACapture) {
    FolderManagerView& sheet = open();
    panels.answer({recommended[0].path});
    QCoro::waitFor(sheet.approve(sheet.missing()[0]));
    MonitoredFolderRow* row = sheet.rows().begin()->second;
    // The boxes belong to the row's details, so the row is opened before their visibility is
    // checked.
    row->setExpanded(true);
    QCheckBox* storage = nullptr;
    for (QCheckBox* box : row->findChildren<QCheckBox*>()) {
        if (box->text() == "Storage changes") {
            storage = box;
        }
        // This grant has only storage available, so a box for any other purpose has to be hidden.
        EXPECT_EQ(box->isVisibleTo(row), box->text() == "Storage changes")
            << box->text().toStdString();
    }
    ASSERT_NE(storage, nullptr);
    EXPECT_TRUE(storage->isChecked());
    storage->click();
    // Unticking empties the active purposes but keeps storage among the available ones. The grant
    // therefore survives, and the box stays on the row to be ticked again.
    EXPECT_TRUE(access.grants()[0].purposes.empty());
    EXPECT_TRUE(access.grants()[0].availablePurposes.contains(FolderPurpose::storage));
    EXPECT_FALSE(storage->isChecked());

    // While a capture runs, editing waits; stopping and ending do not.
    auto scanning = startScan(true);
    // The capture stays pending until finish() is called, so everything up to there is checked in
    // the middle of a scan.
    ASSERT_TRUE(model->isScanning());
    EXPECT_FALSE(storage->isEnabled());
    EXPECT_FALSE(button(sheet, "Add Additional Folders")->isEnabled());
    EXPECT_FALSE(button(sheet, "Check Access")->isEnabled());
    EXPECT_TRUE(button(*row, "Stop Monitoring")->isEnabled());
    EXPECT_TRUE(button(sheet, "Continue")->isEnabled());
    // finish() delivers the result, and awaiting `scanning` lets the model end the scan; only then
    // is the box expected to be enabled again.
    capture.finish(snapshot(clock.now()));
    QCoro::waitFor(std::move(scanning));
    EXPECT_TRUE(storage->isEnabled());
}

TEST_F(FolderManagerViewTest, ContinueCompletesSetupAndTheFirstCaptureRuns) {
    FolderManagerView& sheet = open();
    EXPECT_NE(button(sheet, "Continue"), nullptr);
    panels.answer({recommended[0].path});
    QCoro::waitFor(sheet.approve(sheet.missing()[0]));

    // Without a connection monitor of its own there is no Wi-Fi step to show.
    sheet.end();
    // With no Wi-Fi step in between, a single end() dismisses the sheet.
    EXPECT_EQ(dismissals, 1);
    EXPECT_FALSE(sheet.showingWiFiSetup());
    // The first capture need not have started when end() returns, so it is waited for; the next
    // line then makes sure that exactly one was started.
    EXPECT_TRUE(waitUntil([&] { return capture.pending() > 0; }));
    ASSERT_EQ(capture.pending(), 1u);
    capture.finish(snapshot(clock.now()));
    EXPECT_EQ(preferences.boolValue(FolderAccess::folderSetupCompletedKey), true);
    // The capture is saved to the journal before it becomes the latest.
    EXPECT_TRUE(waitUntil([&] { return model->latest() != nullptr; }));
    EXPECT_FALSE(model->isScanning());
}

// The sheet on a model whose connection monitor is real, over scripted services.
class FolderManagerWiFiStepTest : public FolderManagerViewTest {
protected:
    FolderManagerWiFiStepTest() {
        // Installed in the constructor so that it is in place before open() builds the model,
        // which is when the monitor is made.
        services.makeConnection = [this](Preferences& preferences) {
            auto made =
                std::make_unique<ConnectionActivityMonitor>(preferences, connection.services());
            // Ownership leaves with the returned pointer. This raw copy is for looking only and is
            // invalid once the model has been reset.
            monitor = made.get();
            return made;
        };
    }
    // The model and its monitor go before the services they read.
    void TearDown() override {
        view.reset();
        model.reset();
        connection.delays.advance(3600);
    }

    // Approves the offered folder and presses Continue: the Wi-Fi names step shows.
    void continueToTheWiFiStep() {
        FolderManagerView& sheet = open();
        // A failed ASSERT leaves only this helper, not the test that called it, so the caller's
        // own checks still run afterwards.
        ASSERT_NE(monitor, nullptr);
        panels.answer({recommended[0].path});
        QCoro::waitFor(sheet.approve(sheet.missing()[0]));
        // Presses the real button instead of calling end(), so the button's connection is tested
        // as well.
        button(sheet, "Continue")->click();
        ASSERT_TRUE(sheet.showingWiFiSetup());
        EXPECT_EQ(dismissals, 0) << "setup is not finished yet";
    }

    ScriptedConnectionServices connection;
    ConnectionActivityMonitor* monitor = nullptr;
};

TEST_F(FolderManagerWiFiStepTest, EnablingTurnsOnNetworkHistoryAndNames) {
    // Written before the model exists so that the monitor starts with network history off.
    // Otherwise the later check could not show that the button turned it on.
    preferences.setBool(ConnectionActivityMonitor::networkKey, false);
    continueToTheWiFiStep();
    EXPECT_FALSE(monitor->networkEnabled());
    button(*view, "Enable Wi-Fi Names")->click();
    EXPECT_TRUE(monitor->networkEnabled());
    EXPECT_TRUE(monitor->wifiDetails().enabled());
    // Enabling names does not end the setup; the step stays until it is answered by another
    // button.
    EXPECT_EQ(dismissals, 0);
}

TEST_F(FolderManagerWiFiStepTest, NotNowLeavesNamesOffAndFinishesSetup) {
    continueToTheWiFiStep();
    button(*view, "Not Now")->click();
    EXPECT_FALSE(monitor->wifiDetails().enabled());
    EXPECT_EQ(dismissals, 1);
    // Declining the step finishes setup just as Continue does without one: a single dismissal,
    // then the first capture, and the completed key is stored.
    EXPECT_TRUE(waitUntil([&] { return capture.pending() > 0; }));
    capture.finish(snapshot(clock.now()));
    EXPECT_EQ(preferences.boolValue(FolderAccess::folderSetupCompletedKey), true);
}

TEST_F(FolderManagerViewTest, ClosingWithoutEndingLeavesSetupPending) {
    FolderManagerView& sheet = open();
    // Hiding without end() releases the model's managing state but stores nothing and starts no
    // capture, so setup is still due next time.
    sheet.hide();
    EXPECT_FALSE(model->isManagingFolders());
    // The key may be unset or false; value_or(false) accepts both as not completed.
    EXPECT_FALSE(preferences.boolValue(FolderAccess::folderSetupCompletedKey).value_or(false));
    EXPECT_EQ(capture.started, 0);
}

TEST_F(FolderManagerViewTest, CompletedSetupSaysDone) {
    // Set before open(), because the view takes its texts and its ending button from this state.
    preferences.setBool(FolderAccess::folderSetupCompletedKey, true);
    FolderManagerView& sheet = open();
    EXPECT_NE(button(sheet, "Done"), nullptr);
    EXPECT_EQ(button(sheet, "Continue"), nullptr);
    bool finishLater = false;
    // Looks only for a visible label, so one that exists but is hidden would be accepted.
    for (QLabel* label : sheet.findChildren<QLabel*>()) {
        finishLater = finishLater || (label->text() == "You can finish setup later." &&
                                      label->isVisibleTo(&sheet));
    }
    EXPECT_FALSE(finishLater);
}

// Managing folders after the first run, the sheet closes as other sheets do: Escape, Ctrl+W and
// the window's close end it as Done does. The first-run sheet ends only through its buttons.
TEST_F(FolderManagerViewTest, EscapeCtrlWAndTheWindowsCloseEndManagingButNotTheFirstRun) {
    make();
    recommended = {{"Downloads", FolderPurpose::storage, tree.folder("home/Downloads")}};
    struct Way {
        const char* name;
        std::function<void(Sheet&)> dismiss;
    };
    const Way ways[] = {
        {"Escape", [](Sheet& sheet) { QTest::keyClick(&sheet, Qt::Key_Escape); }},
        {"Ctrl+W", [](Sheet& sheet) { QTest::keyClick(&sheet, Qt::Key_W, Qt::ControlModifier); }},
        {"the window's close",
         // Through the platform's window, as the window manager's close comes: spontaneous.
         [](Sheet& sheet) { sheet.windowHandle()->close(); }},
    };
    // Two states and three ways, less the skipped pair, make five rounds, each with its own window
    // and sheet.
    for (const bool completed : {false, true}) {
        preferences.setBool(FolderAccess::folderSetupCompletedKey, completed);
        for (const Way& way : ways) {
            // Offscreen, the platform window's close hides the window whatever the widget says:
            // the first run's refusal of it cannot be seen here.
            if (!completed && way.name == std::string_view("the window's close")) {
                continue;
            }
            SCOPED_TRACE(::testing::Message() << way.name << (completed ? ", managing" : ", first run"));
            QWidget window;
            window.resize(900, 700);
            window.show();
            auto* sheet = new Sheet(&window);
            // The callback may run after the sheet is gone; QPointer then reads as null and the
            // call does nothing.
            QPointer<Sheet> target(sheet);
            FolderManagerView::Inputs inputs{panels, recommended, tree.folder("home"),
                                             [target] {
                                                 if (target) {
                                                     target->accept();
                                                 }
                                             },
                                             nullptr};
            // Made a child of the sheet, so deleting the sheet below also destroys the view.
            auto* folders = new FolderManagerView(*model, std::move(inputs), sheet);
            QSignalSpy found(folders, &FolderManagerView::existingFoldersFound);
            sheet->setContent(folders);
            sheet->open();
            // The dismissals act on the shown window, and windowHandle() is null until a native
            // window has been created.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
            EXPECT_TRUE(waitUntil([&] { return found.count() > 0; }));
            way.dismiss(*sheet);
            if (completed) {
                // Closing may take some turns of the event loop, so it is polled. Staying open has
                // no moment to wait for, so the other branch processes events once and looks.
                EXPECT_TRUE(waitUntil([&] { return !sheet->isVisible(); }));
            } else {
                QCoreApplication::processEvents();
                EXPECT_TRUE(sheet->isVisible());
            }
            // Deleted by hand before `window` goes out of scope; Qt then removes it from its
            // parent, so it is not deleted twice. Background work is drained afterwards so that
            // none of it reaches into the next round.
            delete sheet;
            waitForBackgroundWork();
        }
    }
}

TEST_F(FolderManagerViewTest, DeveloperFoldersGrantReadableOnesThenAskUntilARefusal) {
    // Together with Code and Work this gives three folders the detection knows, listed as .cache,
    // Work, Code.
    tree.folder("home/.cache");
    tree.folder("home/Code");
    tree.folder("home/Work");
    FolderManagerView& sheet = open();
    DeveloperFolderSuggestions& developer = sheet.developerFolders();
    QSignalSpy detected(&developer, &DeveloperFolderSuggestions::detected);
    developer.detect();
    ASSERT_TRUE(waitUntil([&] { return detected.count() > 0; }));
    ASSERT_EQ(developer.folders().size(), 3u);
    // The boxes are collected by isVisible(), so the section must be open first.
    developer.setExpanded(true);
    std::vector<QCheckBox*> boxes;
    for (QCheckBox* box : developer.findChildren<QCheckBox*>()) {
        if (box->isVisible()) {
            boxes.push_back(box);
        }
    }
    ASSERT_EQ(boxes.size(), 3u);
    QPushButton* monitor = button(developer, "Monitor Selected");
    ASSERT_NE(monitor, nullptr);
    EXPECT_FALSE(monitor->isEnabled());

    // Caches is readable; Work and Code are not, and the panel for Work is cancelled.
    probe.fail(tree.path("home/Work"), EACCES);
    probe.fail(tree.path("home/Code"), EACCES);
    for (QCheckBox* box : boxes) {
        box->click();
    }
    EXPECT_EQ(developer.selected().size(), 3u);
    EXPECT_TRUE(monitor->isEnabled());
    QCoro::waitFor(developer.monitorSelected());
    ASSERT_EQ(access.grants().size(), 1u);
    EXPECT_EQ(access.grants()[0].path, tree.path("home/.cache"));
    EXPECT_EQ(access.grants()[0].purposes, std::set{FolderPurpose::storage});
    // One panel, for the first unreadable one in list order; the refusal ends the run.
    ASSERT_EQ(panels.requests.size(), 1u);
    EXPECT_EQ(panels.requests[0].directory, tree.path("home/Work"));
    EXPECT_EQ(developer.selected(),
              (std::set<std::string>{tree.path("home/Work"), tree.path("home/Code")}));
    EXPECT_FALSE(sheet.requesting());

    // A storage grant of the home folder covers every row.
    QCoro::waitFor(access.add({tree.path("home")},
                              [](const std::string&) { return std::set{FolderPurpose::storage}; }));
    for (QCheckBox* box : boxes) {
        EXPECT_TRUE(box->isChecked());
        EXPECT_FALSE(box->isEnabled());
        EXPECT_EQ(box->accessibleDescription(), "Already covered by your monitored folders");
    }
    // Work and Code were still selected, yet a covered folder no longer counts as something to
    // monitor, so the button is disabled.
    EXPECT_FALSE(monitor->isEnabled());
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing

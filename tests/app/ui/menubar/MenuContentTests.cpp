/*
 * Drives the tray panel through key events, button clicks and emitted signals, then checks what it
 * shows, what it does to the model and whether it is open. The fixture builds a model and a panel
 * whose actions append to a log, noting the panel's visibility at the moment of the call. Tests
 * feed the model a journal and the memory service some clips, and read the result back through row
 * ids, object names and the selected row. A panel has to be made before the helpers that reach
 * into it are used, and shown before visibility is checked.
 */
#include "app/model/AppModelTesting.h"
#include "app/model/CaptureTesting.h"
#include "app/ui/kit/CompactToolbarButton.h"
#include "app/ui/kit/HoverRowButton.h"
#include "app/ui/kit/SymbolView.h"
#include "app/ui/kit/ToolTips.h"
#include "app/ui/menubar/MenuBarPanel.h"
#include "app/ui/menubar/RecordingControls.h"
#include "support/SettledMemory.h"
#include "support/WaitUntil.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

using Kind = MemoryRecord::Kind;

// The tray panel on a capture-controlled model, with actions that record what they were asked
// and whether the panel was still open then.
class MenuContentTest : public CaptureModelTest {
protected:
    // The actions reach the panel through the fixture and run only later, so they can be built
    // before the panel exists. The clipboard is switched on here, so a test that finds no clip
    // section has to look for another reason, such as no clips.
    MenuBarPanel& makePanel() {
        make(true);
        MenuActions actions;
        actions.search = [this] { done.push_back(openWhen("search")); };
        actions.openMain = [this] { done.push_back(openWhen("openMain")); };
        actions.quit = [this] { done.push_back(openWhen("quit")); };
        actions.copyAgain = [this](const MemoryRecord& record) {
            done.push_back(openWhen("copy " + record.id));
        };
        services.memory->switchClipboard(true);
        panel = std::make_unique<MenuBarPanel>(*model, std::move(actions));
        return *panel;
    }

    // Visibility is read while the action runs, so the suffix gives the order of closing and
    // acting: "search (closed)" means the panel was hidden before the search action was called.
    std::string openWhen(std::string action) const {
        return action + (panel->isVisible() ? " (open)" : " (closed)");
    }

    MenuContent& content() const { return panel->content(); }

    // A failed assertion here leaves only this helper; the calling test carries on.
    void show() {
        panel->showAt(std::nullopt);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    }

    // Sends one key to the content; true when it was handled there.
    bool key(Qt::Key pressed) {
        QKeyEvent press(QEvent::KeyPress, pressed, Qt::NoModifier);
        QCoreApplication::sendEvent(&content(), &press);
        return press.isAccepted();
    }

    // Ids count from the newest: e0 is 3600 seconds before testNow and every later one is 60
    // seconds older, so e2 is at 3720 seconds.
    void recordEvents(int count) {
        Journal journal;
        for (int index = 0; index < count; ++index) {
            journal.events.push_back(
                event("e" + std::to_string(index), testNow.addingSeconds(-3600 - 60 * index)));
        }
        model->setJournal(journal);
    }

    // Searches nested children too, and gives null when either the name or the button type does
    // not match.
    template <typename Button = QAbstractButton> Button* named(const char* name) const {
        return content().findChild<Button*>(name);
    }

    // The row is only a container, so the click goes to the button inside it. An id without a row
    // arrives here as null and fails the assertion.
    static void click(QWidget* row) {
        ASSERT_NE(row, nullptr);
        auto* button = row->findChild<HoverRowButton*>();
        ASSERT_NE(button, nullptr);
        button->click();
    }

    // Action log in call order; it is not cleared between steps unless the test does so.
    std::vector<std::string> done;
    std::unique_ptr<MenuBarPanel> panel;
};

TEST_F(MenuContentTest, WithNothingRecordedTheSectionSaysSoAndClipsAreHidden) {
    makePanel();
    // A widget counts as visible only when its ancestors are shown, so the checks below need an
    // open panel.
    show();
    auto* empty = content().findChild<QLabel*>("noRecentEvents");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), "Recorded changes will appear here after an observation.");
    EXPECT_TRUE(named<QPushButton>("viewAllEvents")->isVisible());
    EXPECT_FALSE(content().findChild<QWidget*>("clipboardSection")->isVisible());
    EXPECT_EQ(content().findChild<QLabel*>("recordingStatus")->text(), "Recording");
    EXPECT_EQ(named<QToolButton>("headerSearch")->toolTip(),
              plainToolTip("Search history · Ctrl+Shift+Space"));
}

TEST_F(MenuContentTest, RowsFollowTheHistoryAndTheClipboardSwitch) {
    makePanel();
    show();
    // The data arrives after the panel is shown, so these checks also cover rows being refreshed
    // while it is open.
    recordEvents(8);
    MemoryRecord pinned = memoryRecord("pinned", Kind::clipboard, testNow.addingSeconds(-30));
    pinned.pinned = true;
    replaceSettled(*services.memory, *model,
                   {memoryRecord("loose", Kind::clipboard, testNow), pinned});
    // Eight events are recorded but six rows are listed, e0 to e5; e6 and e7 are the oldest and
    // drop out.
    EXPECT_EQ(content().rows().events.size(), 6u);
    ASSERT_NE(content().row("e5"), nullptr);
    EXPECT_EQ(content().row("e6"), nullptr);
    EXPECT_TRUE(content().findChild<QWidget*>("clipboardSection")->isVisible());
    EXPECT_NE(content().row("clip:loose")->findChild<SymbolView*>("unpinned"), nullptr);
    EXPECT_NE(content().row("clip:pinned")->findChild<SymbolView*>("pinned"), nullptr);

    // Clipboard history off: no clip section, and the arrow keys visit the events only.
    services.memory->switchClipboard(false);
    EXPECT_FALSE(content().findChild<QWidget*>("clipboardSection")->isVisible());
    EXPECT_EQ(content().row("clip:loose"), nullptr);
    // With nothing selected, Up starts from the last row. Clips come after events, so e5 is
    // reached only because the clip rows are gone.
    EXPECT_TRUE(key(Qt::Key_Up));
    EXPECT_EQ(content().keyboardSelection(), "e5");
}

TEST_F(MenuContentTest, ReturnOnAnEventOpensItInTheMainWindowAfterClosingThePanel) {
    makePanel();
    recordEvents(3);
    show();
    // Without a selection, Return is left unhandled, runs no action and keeps the panel open.
    EXPECT_FALSE(key(Qt::Key_Return));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(done.empty());

    // The first Down selects e0, the second e1.
    EXPECT_TRUE(key(Qt::Key_Down));
    EXPECT_TRUE(key(Qt::Key_Down));
    EXPECT_EQ(content().keyboardSelection(), "e1");
    EXPECT_TRUE(key(Qt::Key_Return));
    EXPECT_EQ(done, (std::vector<std::string>{"openMain (closed)"}));
    ASSERT_TRUE(model->selected());
    EXPECT_EQ(model->selected()->id, "e1");
}

TEST_F(MenuContentTest, ReturnOnAClipCopiesItAgainAndClosesWithoutTheMainWindow) {
    makePanel();
    recordEvents(1);
    replaceSettled(*services.memory, *model, {memoryRecord("c1", Kind::clipboard, testNow)});
    show();
    EXPECT_TRUE(key(Qt::Key_Up));
    EXPECT_EQ(content().keyboardSelection(), "clip:c1");
    EXPECT_TRUE(key(Qt::Key_Return));
    // Copying differs from opening an event: the action runs while the panel is still open, and
    // the panel closes afterwards.
    EXPECT_EQ(done, (std::vector<std::string>{"copy c1 (open)"}));
    EXPECT_FALSE(panel->isVisible());

    // Switched off while the clip is still selected: Return passes on.
    show();
    services.memory->switchClipboard(false);
    done.clear();
    EXPECT_FALSE(key(Qt::Key_Return));
    EXPECT_TRUE(done.empty());
    EXPECT_TRUE(panel->isVisible());

    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(MenuContentTest, AClipsContextMenuHoldsTheClipboardActionsThenShowInKestrune) {
    makePanel();
    replaceSettled(*services.memory, *model, {memoryRecord("c1", Kind::clipboard, testNow)});
    show();
    QWidget* row = content().row("clip:c1");
    ASSERT_NE(row, nullptr);
    auto* button = row->findChild<HoverRowButton*>();
    ASSERT_NE(button, nullptr);
    // Emitting the signal stands in for a right click. The menu has to open without blocking, or
    // the emit would not return until it was closed and the lookup below would come too late.
    emit button->customContextMenuRequested(QPoint(4, 4));
    auto* menu = content().findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> titles;
    for (QAction* action : menu->actions()) {
        titles.push_back(action->text().toStdString());
    }
    EXPECT_EQ(titles,
              (std::vector<std::string>{"Copy Again", "Pin", "Delete", "Show in Kestrune"}));
    // Index 1 is "Pin" in the order just checked. Triggering an action from code does not close
    // the menu, hence the explicit close afterwards.
    menu->actions()[1]->trigger();
    EXPECT_EQ(services.memory->pinToggles, std::vector<std::string>{"c1"});
    menu->close();
}

TEST_F(MenuContentTest, ActionsThatLeaveThePanelCloseItFirst) {
    makePanel();
    recordEvents(2);
    replaceSettled(*services.memory, *model, {memoryRecord("c1", Kind::clipboard, testNow)});
    // Shows the panel again for every step, since the step before closed it, and clears the log so
    // that the returned copy holds only what this step caused.
    const auto run = [&](auto act) {
        show();
        done.clear();
        act();
        EXPECT_FALSE(panel->isVisible());
        return done;
    };
    using Done = std::vector<std::string>;
    EXPECT_EQ(run([&] { named("headerSearch")->click(); }), Done{"search (closed)"});
    EXPECT_EQ(run([&] { named("searchHistory")->click(); }), Done{"search (closed)"});
    EXPECT_EQ(run([&] { named("openKestrune")->click(); }), Done{"openMain (closed)"});
    EXPECT_EQ(run([&] { click(content().row("clip:c1")); }), Done{"copy c1 (open)"});

    // Start from another workspace with a search typed, so that the switch to the clipboard and
    // the emptied search can only come from the click.
    model->navigate(WorkspaceDestination::downloads, false);
    model->setSearch("typed");
    EXPECT_EQ(run([&] { named("viewAllClips")->click(); }), Done{"openMain (closed)"});
    EXPECT_EQ(model->workspace(), WorkspaceDestination::clipboard);
    EXPECT_EQ(model->search(), "");
    EXPECT_EQ(run([&] { named("openTimeline")->click(); }), Done{"openMain (closed)"});
    EXPECT_EQ(model->workspace(), WorkspaceDestination::timeline);

    EXPECT_EQ(run([&] { click(content().row("e1")); }), Done{"openMain (closed)"});
    EXPECT_EQ(model->selected()->id, "e1");

    // Quit does not go through the run helper, which insists on a hidden panel; this action is
    // expected to be called while the panel is still open.
    show();
    done.clear();
    named("quit")->click();
    EXPECT_EQ(done, Done{"quit (open)"});
}

// The content is built directly, with no panel around it and never shown. Its action logs to a
// local list because the fixture's openWhen would dereference a panel that was never made. Moving
// by 1 from no selection lands on e0.
TEST_F(MenuContentTest, AnActionBeforeThePanelHasAWindowStillRuns) {
    make(true);
    std::vector<std::string> opened;
    MenuActions actions;
    actions.openMain = [&] { opened.push_back("main"); };
    MenuContent alone(*model, actions);
    recordEvents(1);
    alone.moveSelection(1);
    EXPECT_TRUE(alone.activateSelection());
    EXPECT_EQ(opened, std::vector<std::string>{"main"});
    EXPECT_EQ(model->selected()->id, "e0");
}

TEST_F(MenuContentTest, TheRecordingCellPausesAndResumesAndKeepsThePanelOpen) {
    makePanel();
    show();
    auto* controls = content().findChild<RecordingControls*>();
    ASSERT_NE(controls, nullptr);
    CompactToolbarButton& button = controls->button();
    EXPECT_EQ(button.text(), "Pause recording");

    button.click();
    EXPECT_EQ(model->recordingMode(), RecordingMode::paused);
    EXPECT_EQ(button.text(), "Resume recording");
    EXPECT_EQ(content().findChild<QLabel*>("recordingStatus")->text(), "Paused");
    EXPECT_TRUE(panel->isVisible());

    // Resuming starts a capture at once.
    button.click();
    EXPECT_EQ(model->recordingMode(), RecordingMode::recording);
    EXPECT_EQ(button.text(), "Pause recording");
    // The capture starts asynchronously, so wait for it to be pending, then fail it and wait for
    // scanning to end. The checks below then begin with an idle model.
    ASSERT_TRUE(waitUntil([&] { return capture.pending() == 1; }));
    capture.fail("ended by the test");
    EXPECT_TRUE(waitUntil([&] { return !model->isScanning(); }));

    // Disabled in both modes while the model refuses a change.
    for (RecordingMode mode : {RecordingMode::recording, RecordingMode::paused}) {
        model->setRecordingMode(mode);
        // While this is set the button is disabled, and Qt ignores click() on a disabled button,
        // so the mode must stay as it was. Clearing it has to enable the button again in both
        // modes.
        model->setSaveSnapshotPresented(true);
        EXPECT_FALSE(button.isEnabled());
        button.click();
        EXPECT_EQ(model->recordingMode(), mode);
        model->setSaveSnapshotPresented(false);
        EXPECT_TRUE(button.isEnabled());
    }
    // An unloaded model disables the button as well, here with recording paused by the loop's last
    // pass.
    model->setLoaded(false);
    EXPECT_FALSE(button.isEnabled());
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing

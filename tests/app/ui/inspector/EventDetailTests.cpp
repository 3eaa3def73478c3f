/*
 * Drives the event detail and the inspector pane around it with real widgets, checking what they
 * show, what their buttons do and how a long detail arrives. A detail makes its first rows in its
 * constructor and the rest on later turns of the event loop, so the tests call finish or waitUntil
 * before they read it whole. The first fixture builds details directly and records their
 * callbacks; the second goes through the model, where a new journal or selection makes the pane
 * keep, remake or replace its content. Other tests cover layout, scrolling and deletion across
 * those turns.
 */
#include "app/ui/inspector/EventDetail.h"

#include "app/model/AppModelTesting.h"
#include "app/ui/kit/ActionButton.h"
#include "app/ui/kit/DisclosureGroup.h"
#include "app/ui/kit/Formats.h"
#include "app/ui/kit/InspectorField.h"
#include "app/ui/kit/PaintedText.h"
#include "app/ui/kit/ToolTips.h"
#include "app/ui/workspace/InspectorPane.h"
#include "app/ui/workspace/WorkspaceViewState.h"
#include "core/capture/FolderInspection.h"
#include "core/platform/Checked.h"
#include "support/RecordingIcons.h"
#include "support/RecordingPathServices.h"
#include "support/TestHostedViews.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using testing::testNow;

// Texts are grouped by kind of widget, not by their place on screen, so the result suits a search
// but not a check of order. Hidden widgets are included, since findChildren does not look at
// visibility.
std::vector<QString> labelTexts(const QWidget& widget) {
    std::vector<QString> texts;
    for (const QLabel* label : widget.findChildren<QLabel*>()) {
        texts.push_back(label->text());
    }
    for (const InspectorField* field : widget.findChildren<InspectorField*>()) {
        texts.push_back(field->titleText());
        texts.push_back(field->valueText());
    }
    for (const PaintedText* text : widget.findChildren<PaintedText*>()) {
        texts.push_back(text->text());
    }
    return texts;
}

// The whole text must match; a part of a longer label does not count.
bool shows(const QWidget& widget, const QString& text) {
    const auto texts = labelTexts(widget);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// A template because the titles sit on different button classes. It returns the first exact match,
// and null when there is none, which is how the tests prove that a button is absent.
template <class Button> Button* buttonTitled(const QWidget& widget, const QString& title) {
    for (Button* button : widget.findChildren<Button*>()) {
        if (button->text() == title) {
            return button;
        }
    }
    return nullptr;
}

// The remaining rows are built from the event loop, so the loop has to be turned by hand here. A
// detail that is already complete returns at once.
void finish(EventDetail& detail) {
    while (!detail.isComplete()) {
        QCoreApplication::processEvents();
    }
}

// The folder grows from 1000 to 3000 bytes, all of it in one file directly inside it. Both sides
// carry file sizes, which gives the file section something to compare.
Event folderEvent() {
    Event event = testing::event("folder", testNow, EventCategory::storage);
    event.path = "/home/ada/Downloads";
    event.identifier = "folder:/home/ada/Downloads";
    FolderSize before = FolderSize::make("/home/ada/Downloads", "Downloads", 1000,
                                         {{"Files in folder", 1000}}, std::nullopt, false,
                                         std::nullopt, std::nullopt, FileSizes{{"a.iso", 1000}});
    FolderSize after = FolderSize::make("/home/ada/Downloads", "Downloads", 3000,
                                        {{"Files in folder", 3000}}, std::nullopt, false,
                                        std::nullopt, std::nullopt, FileSizes{{"a.iso", 3000}});
    event.changes = {Change::folderSizeChanged(before, after)};
    return event;
}

// One event of `count` applications installed.
Event installations(int count) {
    Event event = testing::event("many", testNow);
    for (int i = 0; i < count; ++i) {
        Application application;
        // Each application gets its own path, so no two changes describe the same one.
        application.path = "/usr/share/applications/app" + std::to_string(i) + ".desktop";
        application.version = "1";
        event.changes.push_back(Change::applicationInstalled(application));
    }
    return event;
}

class EventDetailTest : public ::testing::Test {
protected:
    // The callbacks write into the fixture through this, so a detail must not outlive the fixture;
    // details local to a test body never do. Tests may clear a callback in the returned value
    // before they build the detail.
    EventDetail::Inputs inputs(Event event, bool comparison = false) {
        EventDetail::Inputs made{std::move(event), nullptr, comparison};
        made.close = [this] { ++closed; };
        made.inspectFolder = [this](FolderSize before, FolderSize after) {
            // Only the byte counts are kept, enough to show that the earlier and later sizes
            // arrive in that order.
            inspected.emplace_back(before.bytes, after.bytes);
        };
        made.services.emplace(paths.services());
        return made;
    }

    RecordingPathServices paths;
    RecordingIcons icons;
    int closed = 0;
    std::vector<std::pair<std::int64_t, std::int64_t>> inspected;
};

TEST_F(EventDetailTest, AFolderEventShowsItsSectionsAndActions) {
    EventDetail detail(inputs(folderEvent()), nullptr, icons);
    finish(detail);
    EXPECT_EQ(detail.sectionTitle()->text(), QStringLiteral("CHANGE DETAILS"));
    EXPECT_EQ(detail.closeButton()->toolTip(), plainToolTip(QStringLiteral("Close details")));
    detail.closeButton()->click();
    EXPECT_EQ(closed, 1);

    const auto fields = detail.findChildren<InspectorField*>();
    // Stops the test here, as the first field is read by index next.
    ASSERT_FALSE(fields.isEmpty());
    EXPECT_EQ(fields[0]->valueText(), QStringLiteral("/home/ada/Downloads"));
    EXPECT_EQ(fields[0]->titleText(), QStringLiteral("FOLDER PATH"));
    // 3000 - 1000 = 2000 bytes, shown with its sign and in units of 1000 bytes.
    EXPECT_TRUE(shows(detail, QStringLiteral("Change: +2 KB")));
    EXPECT_TRUE(shows(detail, QStringLiteral("Where the Size Changed")));

    buttonTitled<ActionButton>(detail, QStringLiteral("Inspect Folder Sizes"))->click();
    // Comparing the whole list also shows that one click calls the action once.
    EXPECT_EQ(inspected, (std::vector<std::pair<std::int64_t, std::int64_t>>{{1000, 3000}}));
    buttonTitled<ActionButton>(detail, QStringLiteral("Copy identifier"))->click();
    EXPECT_EQ(paths.pasteboard.copies, std::vector<std::string>{"folder:/home/ada/Downloads"});
    // Linux has no Login Items page to open.
    EXPECT_EQ(buttonTitled<ActionButton>(detail, QStringLiteral("Login Items Settings…")), nullptr);

    // This title sits on a QToolButton, not an ActionButton, hence the other template argument.
    auto* files = buttonTitled<QToolButton>(detail, QStringLiteral("File Changes"));
    ASSERT_NE(files, nullptr);
    files->click();
    EXPECT_TRUE(shows(detail, QStringLiteral("Largest File Changes")));
}

// Each button hangs on its own condition: the inspect button needs its callback and the copy
// button needs an identifier. Both are taken away here, and the comparison mode changes the
// section title as well.
TEST_F(EventDetailTest, WithoutTheActionsTheirButtonsAreAbsent) {
    Event event = folderEvent();
    event.identifier.reset();
    EventDetail::Inputs made = inputs(event, true);
    made.inspectFolder = nullptr;
    EventDetail detail(std::move(made), nullptr, icons);
    finish(detail);
    EXPECT_EQ(detail.sectionTitle()->text(), QStringLiteral("STATE DIFFERENCE"));
    EXPECT_EQ(buttonTitled<ActionButton>(detail, QStringLiteral("Inspect Folder Sizes")), nullptr);
    EXPECT_EQ(buttonTitled<ActionButton>(detail, QStringLiteral("Copy identifier")), nullptr);
}

TEST_F(EventDetailTest, ThousandsOfChangesAreBuiltInSteps) {
    const Event event = installations(1200);
    EventDetail detail(inputs(event), nullptr, icons);
    // Checked before any event is processed: if the constructor built all 1200 changes, the window
    // would be blocked for that long.
    EXPECT_FALSE(detail.isComplete());
    finish(detail);
    // One "Latest observation" row per change.
    int statuses = 0;
    // The count fails both when a step drops a change and when two steps build the same one.
    for (const InspectorField* field : detail.findChildren<InspectorField*>()) {
        statuses += field->titleText() == QStringLiteral("Latest observation") ? 1 : 0;
    }
    EXPECT_EQ(statuses, 1200);
}

// The texts of the fields titled `title`, in the column's order.
std::vector<QString> fieldValues(const QWidget& widget, const QString& title) {
    std::vector<QString> values;
    for (const InspectorField* field : widget.findChildren<InspectorField*>()) {
        if (field->titleText() == title) {
            values.push_back(field->valueText());
        }
    }
    return values;
}

TEST_F(EventDetailTest, TheFirstScreenIsMadeAtOnceAndTheRestInOrder) {
    // One block of a few rows per change, and one block of hundreds of rows.
    Event settings = testing::event("settings", testNow, EventCategory::background);
    BackgroundItem item = BackgroundItem::make("local.agent", "/etc/xdg/autostart/agent.desktop",
                                               BackgroundItem::Kind::agent, "/usr/bin/agent");
    // The settings are optional and start without a value, so the map must exist before the loop
    // writes into it.
    item.safeSettings.emplace();
    std::vector<QString> expected;
    for (int i = 0; i < 300; ++i) {
        // The numbers run from 1000 to 1299, all of four digits, so alphabetical and numeric order
        // agree. The expected list can then be filled in loop order even though the settings are
        // kept by name.
        const std::string value = "value " + std::to_string(1000 + i);
        (*item.safeSettings)["Setting" + std::to_string(1000 + i)] = value;
        expected.push_back(QString::fromStdString(value));
    }
    settings.changes = {Change::backgroundAdded(item)};
    // The rows member is how many fields carry the given title once the detail is complete.
    struct Case {
        const char* situation;
        Event event;
        QString title;
        std::size_t rows;
    };
    // The first case repeats one title in each change. The second looks for a single setting from
    // the middle of the 300, so a block cut between two steps must neither lose nor repeat it.
    const std::vector<Case> cases = {
        {"a thousand changes", installations(1000), QStringLiteral("Latest observation"), 1000},
        {"one item of 300 settings", settings, QStringLiteral("Setting1150"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        EventDetail detail(inputs(c.event), nullptr, icons);
        EXPECT_FALSE(detail.isComplete());
        // No event has been processed yet, so these fields can only come from the constructor.
        // Without them the pane would be empty for a moment after each selection.
        EXPECT_FALSE(detail.findChildren<InspectorField*>().isEmpty()) << "the first screen";
        finish(detail);
        EXPECT_EQ(fieldValues(detail, c.title).size(), c.rows);
    }
    // A second detail of the same event checks what counting cannot: all 300 values, compared with
    // the expected list in order.
    EventDetail detail(inputs(settings), nullptr, icons);
    finish(detail);
    std::vector<QString> shown;
    for (const InspectorField* field : detail.findChildren<InspectorField*>()) {
        if (field->titleText().startsWith(QStringLiteral("Setting"))) {
            shown.push_back(field->valueText());
        }
    }
    EXPECT_EQ(shown, expected) << "every setting once, in order across the steps";
}

TEST_F(EventDetailTest, ShownTheStepsAllArriveAndTheColumnIsLaidOutWhole) {
    const Event event = installations(600);
    QWidget window;
    auto* pane = new QVBoxLayout(&window);
    // Far too low for 600 changes, so the scroll bar must appear and the column is laid out beside
    // it.
    window.resize(380, 700);
    window.show();
    // The window is its parent and deletes it.
    auto* detail = new EventDetail(inputs(event), &window, icons);
    pane->addWidget(detail);
    ASSERT_TRUE(waitUntil([&] { return detail->isComplete(); }));
    QWidget* column = detail->scrollArea()->widget();
    QScrollBar* bar = detail->scrollArea()->verticalScrollBar();
    std::vector<const InspectorField*> statuses;
    for (const InspectorField* field : column->findChildren<InspectorField*>()) {
        if (field->titleText() == QStringLiteral("Latest observation")) {
            statuses.push_back(field);
        }
    }
    ASSERT_EQ(statuses.size(), 600U);
    // Every row shown, the column laid out at its width to its last row.
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(statuses.begin(), statuses.end(),
                           [](const InspectorField* field) { return field->isVisible(); }) &&
               bar->isVisible() && column->width() == detail->scrollArea()->viewport()->width() &&
               column->height() == column->heightForWidth(column->width());
    }));
    // Finds the lowest bottom edge among the rows. Each edge is mapped into the column's
    // coordinates first, because a row's own position is relative to its direct parent.
    int lowest = 0;
    for (const InspectorField* field : statuses) {
        EXPECT_EQ(field->height(), field->heightForWidth(field->width()));
        lowest = std::max(lowest, field->mapTo(column, QPoint(0, field->height())).y());
    }
    // The last row can be scrolled to.
    EXPECT_LE(lowest, column->height());
    // The range must end where the column's end meets the bottom of the viewport: a column of
    // 30000 in a viewport of 700 scrolls to 29300. A smaller maximum would cut off the last rows
    // and a larger one would scroll into empty space.
    EXPECT_EQ(bar->maximum(), column->height() - detail->scrollArea()->viewport()->height());
}

// Notes each size a widget is given.
class SizesSeen final : public QObject {
public:
    // The watched widget must live in the same thread. Qt drops the filter by itself when this
    // object is destroyed.
    explicit SizesSeen(QWidget& watched) { watched.installEventFilter(this); }

    std::vector<QSize> sizes;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            sizes.push_back(static_cast<QResizeEvent*>(event)->size());
        }
        // Passes the event on, so watching does not change how the widget is laid out.
        return false;
    }
};

// A step's rows are shown below those already laid out: the column is fitted to them before they
// show, so the rows above keep their place and size (a column shown too short squeezed every row
// above, and the fit after it stretched them all again).
TEST_F(EventDetailTest, LaterStepsLeaveTheRowsAboveThemAsTheyAre) {
    QWidget window;
    auto* pane = new QVBoxLayout(&window);
    window.resize(380, 700);
    window.show();
    auto* detail = new EventDetail(inputs(installations(300)), &window, icons);
    pane->addWidget(detail);
    QScrollBar* bar = detail->scrollArea()->verticalScrollBar();
    // The widget that holds the first step's rows.
    const auto fields = detail->findChildren<InspectorField*>();
    const auto status =
        std::ranges::find(fields, QStringLiteral("Latest observation"), &InspectorField::titleText);
    ASSERT_NE(status, fields.end());
    QWidget* firstStep = (*status)->parentWidget();
    // The scroll bar takes width from the column when it appears, which rightly resizes the rows.
    // Watching starts only after that has settled, so any resize seen later comes from a later
    // step.
    ASSERT_TRUE(waitUntil([&] { return firstStep->isVisible() && bar->isVisible(); }));
    const QRect laidOut = firstStep->geometry();
    const SizesSeen seen(*firstStep);
    ASSERT_TRUE(waitUntil([&] { return detail->isComplete(); }));
    QWidget* column = detail->scrollArea()->widget();
    // The last fit may come after the last step. Waiting for it keeps a late resize from slipping
    // past the checks below.
    ASSERT_TRUE(waitUntil([&] {
        return column->height() == column->heightForWidth(column->width()) &&
               std::ranges::all_of(column->findChildren<InspectorField*>(),
                                   [](const InspectorField* field) { return field->isVisible(); });
    }));
    // The geometry alone would miss rows that were squeezed and then stretched back to the same
    // size. The list of sizes catches that, and the geometry adds the position, which a resize
    // does not report.
    EXPECT_EQ(seen.sizes, std::vector<QSize>{});
    EXPECT_EQ(firstStep->geometry(), laidOut);
}

TEST_F(EventDetailTest, HostileTextsStayPlainText) {
    // The length is given because a string made from the bare literal would end at the zero byte
    // and hold only "a".
    const std::string nul("a\0b", 3);
    // One text for each way of being misread: markup, a line break, characters that reverse the
    // reading direction, a zero byte, format placeholders, and an ampersand that Qt takes as a
    // shortcut mark in button titles.
    const std::vector<std::string> hostile = {"<b>bold</b> & <img src=x>",
                                              "line one\nline two",
                                              "\u202Eevil\u202C.exe",
                                              nul,
                                              "%s %n %@",
                                              "&Shortcut"};
    Event event = testing::event("hostile", testNow, EventCategory::storage);
    event.title = hostile[0];
    event.path = hostile[1];
    event.identifier = hostile[2];
    std::map<std::string, std::int64_t> breakdown;
    std::map<std::string, std::int64_t> files;
    for (const std::string& name : hostile) {
        // The sizes sit at both limits that Checked defines, so differences and totals are worked
        // out from extreme values as well as odd names.
        breakdown[name] = Checked::maximum;
        files[name] = Checked::minimum;
    }
    breakdown["Files in folder"] = Checked::minimum;
    const FolderSize before =
        FolderSize::make("/x/.Trash", ".Trash", Checked::minimum, {}, std::nullopt, true,
                         Checked::maximum, Checked::minimum, FileSizes(files));
    FolderSize after =
        FolderSize::make("/x/.Trash", ".Trash", Checked::maximum, breakdown, std::nullopt, false,
                         Checked::minimum, Checked::maximum, FileSizes{});
    BackgroundItem item = BackgroundItem::make(hostile[0], hostile[1], BackgroundItem::Kind::agent,
                                               hostile[2], std::nullopt, hostile[3]);
    item.safeSettings = {{{hostile[0], hostile[4]}, {"Path", hostile[5]}}};
    // The folder change is given in both directions, so growth and shrinkage both run between the
    // limits.
    event.changes = {Change::folderSizeChanged(before, after),
                     Change::folderSizeChanged(after, before), Change::backgroundAdded(item),
                     Change::freeDiskSpaceChanged(Checked::minimum, Checked::maximum),
                     Change::trashBecameEmpty(hostile[3], Checked::minimum)};
    EventDetail detail(inputs(event), nullptr, icons);
    finish(detail);
    // Opens the groups so that the checks below cover what they hold as well.
    for (auto* group : detail.findChildren<DisclosureGroup*>()) {
        group->setExpanded(true);
    }
    // A folder's own files are grouped under a made-up path. It serves as a key and is no place on
    // disk, so it must not reach a label or a tooltip.
    const QString groupPath =
        QString::fromStdString(FolderInspectionNode::fileGroupPath("/x/.Trash"));
    for (const QLabel* label : detail.findChildren<QLabel*>()) {
        // QLabel guesses the format by default and would render the first text as bold. Plain text
        // has to be set on each label, so each one is checked.
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        EXPECT_FALSE(label->text().contains(groupPath));
        EXPECT_FALSE(label->text().contains(QStringLiteral("direct-files")));
    }
    for (const QWidget* widget : detail.findChildren<QWidget*>()) {
        EXPECT_FALSE(widget->toolTip().contains(QStringLiteral("direct-files")));
        // Tooltips that hold outside text are escaped, so they never render as markup.
        if (widget->toolTip().contains(QStringLiteral("bold"))) {
            EXPECT_TRUE(widget->toolTip().contains(QStringLiteral("&lt;b&gt;")));
        }
    }
    // The line break and the direction marks must come through unchanged, because shows compares
    // whole texts. The copied identifier is likewise the exact original.
    EXPECT_TRUE(shows(detail, QString::fromStdString(hostile[1])));
    EXPECT_TRUE(shows(detail, QString::fromStdString(hostile[2])));
    buttonTitled<ActionButton>(detail, QStringLiteral("Copy identifier"))->click();
    EXPECT_EQ(paths.pasteboard.copies, std::vector<std::string>{hostile[2]});
}

class InspectorPaneDetailTest : public testing::ModelTest {
protected:
    // A pane on screen at the inspector's width.
    InspectorPane& shownPane() {
        // The model has to exist before the pane is built on it.
        make();
        shown = std::make_unique<InspectorPane>(*model, state, hostedViews(), nullptr,
                                                standardIcons(), paths.services());
        shown->resize(380, 600);
        shown->show();
        return *shown;
    }

    WorkspaceViewState state;
    RecordingPathServices paths;
    // Declared last, so it is destroyed first, while the state and the path services handed to it
    // still exist.
    std::unique_ptr<InspectorPane> shown;
};

TEST_F(InspectorPaneDetailTest, TheDetailStaysWhileTheSelectedEventDoes) {
    make();
    // These locals hide the fixture's members of the same names; this test builds its own pane and
    // does not show it.
    WorkspaceViewState state;
    RecordingPathServices paths;
    InspectorPane pane(*model, state, hostedViews(), nullptr, standardIcons(), paths.services());
    Event event = testing::event("sleep", testNow, EventCategory::system);
    // A wake record brings the "Recording coverage" group, the one this test opens and looks for
    // again.
    event.systemActivity = testing::activity(SystemActivity::Kind::woke, testNow);
    Journal journal;
    journal.snapshots = {testing::snapshot(testNow)};
    model->setJournal(journal);
    model->setSelected(event);

    auto* detail = qobject_cast<EventDetail*>(pane.contentWidget());
    ASSERT_NE(detail, nullptr);
    finish(*detail);
    auto* coverage = detail->findChild<DisclosureGroup*>();
    ASSERT_NE(coverage, nullptr);
    EXPECT_FALSE(coverage->isExpanded());
    coverage->setExpanded(true);

    // Another event joins the journal: the same detail stays, open as it was.
    journal.events = {testing::event("other", testNow)};
    // The selected event and the latest snapshot are the same as before, so making the detail
    // again would only lose the reader's place.
    model->setJournal(journal);
    EXPECT_EQ(pane.contentWidget(), detail);

    // A new latest snapshot changes what the detail shows: made again, with the group still open.
    journal.snapshots.push_back(testing::snapshot(testNow.addingSeconds(60)));
    model->setJournal(journal);
    auto* remade = qobject_cast<EventDetail*>(pane.contentWidget());
    ASSERT_NE(remade, nullptr);
    // Comparing addresses is sound here because a replaced detail is deleted on later turns, so
    // its memory cannot have been reused yet.
    EXPECT_NE(remade, detail);
    finish(*remade);
    EXPECT_TRUE(remade->findChild<DisclosureGroup*>()->isExpanded());

    // Another event starts closed.
    Event next = event;
    next.id = "wake";
    model->setSelected(next);
    auto* other = qobject_cast<EventDetail*>(pane.contentWidget());
    ASSERT_NE(other, nullptr);
    finish(*other);
    EXPECT_FALSE(other->findChild<DisclosureGroup*>()->isExpanded());
}

// A capture changes what the overview counts: the overview on screen shows the new values in
// place, neither made nor shown again.
TEST_F(InspectorPaneDetailTest, TheOverviewShowsANewCaptureInPlace) {
    InspectorPane& pane = shownPane();
    Journal journal;
    journal.snapshots = {testing::snapshot(testNow)};
    journal.events = {testing::event("one", testNow)};
    model->setJournal(journal);
    // A QPointer turns null when its widget is deleted, so a replaced overview is noticed instead
    // of being read after its end.
    const QPointer<QWidget> overview = pane.contentWidget();
    ASSERT_EQ(pane.content(), InspectorContent::overview);
    const auto values = [&] {
        std::vector<QString> shown;
        if (!overview) {
            // A text that matches none of the expected rows, so the wait or comparison fails with
            // a readable reason.
            return std::vector<QString>{"made again"};
        }
        for (const auto* field : overview->findChildren<InspectorField*>()) {
            shown.push_back(field->titleText() + " = " + field->valueText());
        }
        return shown;
    };
    // The rows are not expected to be current as soon as setJournal returns, so the test waits for
    // the first of them.
    ASSERT_TRUE(waitUntil([&] { return values().front() == "Whole history = 1 recorded event"; }));

    journal.snapshots.push_back(testing::snapshot(testNow.addingSeconds(60)));
    journal.events.push_back(testing::event("two", testNow.addingSeconds(60)));
    model->setJournal(journal);
    ASSERT_TRUE(waitUntil([&] { return values().front() == "Whole history = 2 recorded events"; }));
    // Equal values could also come from a new overview; only the same widget proves an update in
    // place.
    EXPECT_EQ(pane.contentWidget(), overview);
    // The journal holds two snapshots at this point, yet "Saved snapshots" reads 0, so that row
    // does not count them.
    EXPECT_EQ(values(),
              (std::vector<QString>{"Whole history = 2 recorded events",
                                    "Latest observation = " +
                                        QString::fromStdString(Formats::abbreviatedDateTime(
                                            testNow.addingSeconds(60))),
                                    "Saved snapshots = 0"}));
}

// Leaving an event of many changes: its detail goes out of sight at once and is deleted over
// later turns, never within the one that replaced it; one still being built builds no further.
TEST_F(InspectorPaneDetailTest, ALeftDetailGoesOutOfSightAtOnceAndIsDeletedInSteps) {
    InspectorPane& pane = shownPane();
    // Counts the turns until the detail is gone. Deferred deletions are sent by hand because
    // processEvents does not deliver them outside a running event loop. The parameter is a
    // QPointer of its own, which turns null with the widget and ends the loop.
    const auto goneOverTurns = [](QPointer<EventDetail> left) {
        int turns = 0;
        while (left) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ++turns;
        }
        return turns;
    };
    // The second case leaves before the loop has turned, so the detail holds only its first rows
    // and there is less to delete.
    for (const bool built : {true, false}) {
        SCOPED_TRACE(built ? "built whole" : "still being built");
        model->setSelected(installations(600));
        auto* detail = qobject_cast<EventDetail*>(pane.contentWidget());
        ASSERT_NE(detail, nullptr);
        if (built) {
            ASSERT_TRUE(waitUntil([&] { return detail->isComplete(); }));
        }
        const QPointer<EventDetail> left(detail);
        model->setSelected(testing::event("next", testNow));
        // Must stop the test on failure, as the detail is used through this pointer next.
        ASSERT_TRUE(left) << "not deleted within the turn that replaced it";
        EXPECT_TRUE(left->isHidden());
        EXPECT_NE(pane.contentWidget(), left.data());
        // Read before the loop turns again, so it tells whether the detail was still unfinished
        // when it was left.
        const bool wasComplete = left->isComplete();
        // A whole detail must take at least three turns and an unfinished one at least two.
        // Deleting 600 changes in a single turn would hold up the event that replaced them.
        EXPECT_GT(goneOverTurns(left), built ? 2 : 1);
        if (!built) {
            EXPECT_FALSE(wasComplete);
        }
        // Clears the selection and sends the pending deletions, so the second pass does not start
        // with the "next" event still selected.
        model->setSelected(std::nullopt);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(InspectorPaneDetailTest, ARemadeDetailScrollsBackOnceItsRowsAreThere) {
    InspectorPane& pane = shownPane();
    Journal journal;
    journal.snapshots = {testing::snapshot(testNow)};
    model->setJournal(journal);
    model->setSelected(installations(100));
    auto* detail = qobject_cast<EventDetail*>(pane.contentWidget());
    ASSERT_NE(detail, nullptr);
    QScrollBar* bar = detail->scrollArea()->verticalScrollBar();
    // A scroll bar cuts a value down to its maximum, so the range must pass 3000 before 2500 can
    // be set and kept.
    ASSERT_TRUE(waitUntil([&] { return detail->isComplete() && bar->maximum() > 3000; }));
    bar->setValue(2500);

    // A new latest snapshot makes the detail again, built in steps, then back where it was.
    journal.snapshots.push_back(testing::snapshot(testNow.addingSeconds(60)));
    model->setJournal(journal);
    auto* remade = qobject_cast<EventDetail*>(pane.contentWidget());
    ASSERT_NE(remade, nullptr);
    EXPECT_NE(remade, detail);
    // At this point the range may still be too short for 2500, and a position set now could be cut
    // down. The old position can be relied on only once the rows are there, so the wait below asks
    // for both.
    EXPECT_FALSE(remade->isComplete());
    ASSERT_TRUE(waitUntil([&] {
        return remade->isComplete() && remade->scrollArea()->verticalScrollBar()->value() == 2500;
    }));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

/*
 * Checks the logic behind the workspace window as plain values: the inspector column's state and
 * width, the toolbar, the sidebar rows, the scan text and the computer's name. No window is shown;
 * apart from WorkspaceViewState, the code under test is called as functions that take inputs and
 * return a result to compare. The view state tests share a path: startAt puts a state in place
 * through its setters, a reaction or action runs, and columnOf reads the result back as a Column.
 * The sidebar tests build SidebarRows and search them through selectedRows and rowOf. Tables of
 * cases carry a name or input value into the failure message, since one loop runs them all.
 */
#include "app/model/AppModelTesting.h"
#include "app/platform/ComputerName.h"
#include "app/ui/inspector/FolderEventComparison.h"
#include "app/ui/workspace/InspectorLayout.h"
#include "app/ui/workspace/SidebarRows.h"
#include "app/ui/workspace/SidebarScanStatus.h"
#include "app/ui/workspace/ToolbarState.h"
#include "app/ui/workspace/WorkspaceViewState.h"
#include "core/journal/Baseline.h"
#include "core/platform/Text.h"

#include <gtest/gtest.h>

#include <functional>

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

using D = WorkspaceDestination;

// The three parts of the view state that decide what the inspector column shows, taken together.
// Comparing them as one value means a case also pins the parts an action must leave alone: hiding
// the inspector, for example, must keep both the folder flag and the comparison.
struct Column {
    bool visible;
    bool folderActive;
    bool comparing; // a folder event is set
    friend bool operator==(const Column&, const Column&) = default;
};

// GoogleTest finds this operator through the namespace of Column and uses it to print both sides
// of a failed comparison; without it a mismatch would show as raw bytes.
std::ostream& operator<<(std::ostream& out, const Column& column) {
    return out << "{visible " << column.visible << ", folders " << column.folderActive
               << ", compared " << column.comparing << "}";
}

// Only the name and the date vary, so two calls with the same arguments describe the same folder.
// SettersSignalOnlyRealChanges relies on that to set an equal comparison twice. Leaving out
// measuredAt gives a folder with no date, which the inspectFolder test needs.
FolderSize folder(std::string name, std::optional<Date> measuredAt = std::nullopt) {
    return FolderSize::make("/home/ada/" + name, name, 10, {}, measuredAt);
}

// Sets all three parts whatever the state held before, so a case does not depend on the defaults
// of a new state.
void startAt(WorkspaceViewState& state, Column column) {
    state.setInspectorVisible(column.visible);
    state.setFolderInspectorActive(column.folderActive);
    if (column.comparing) {
        // Only the presence of a comparison matters to Column, so the same folder serves as both
        // sides.
        state.setFolderEvent({folder("a"), folder("a")});
    } else {
        state.clearFolderEvent();
    }
}

// Reduces the comparison to whether one is set. The folders and dates inside it are not looked at
// here; the test of missing dates checks those.
Column columnOf(const WorkspaceViewState& state) {
    return {state.inspectorVisible(), state.folderInspectorActive(),
            state.folderEvent() != nullptr};
}

// SettersSignalOnlyRealChanges builds on this starting point: setting the inspector visible on a
// new state counts as no change because it is visible already.
TEST(WorkspaceViewStateTest, StartsWithTheInspectorShownOnTheSelection) {
    WorkspaceViewState state;
    EXPECT_EQ(columnOf(state), (Column{true, false, false}));
    EXPECT_FALSE(state.coveragePresented());
    EXPECT_FALSE(state.searchFocused());
}

// Each row gives the column before, one call, and the column after. The pairs to keep apart are
// shown and destinationChanged: both open the folder inspector on Folder Sizes, but only
// destinationChanged drops the comparison. Elsewhere, destinationChanged clears the folder flag
// and the comparison yet leaves visibility as it was, while shown changes nothing.
TEST(WorkspaceViewStateTest, ReactionsAndInspectorActionsMoveTheColumnAsTabled) {
    // The last case captures this event by reference, so it has to be declared before the table
    // and outlive the loop that runs it.
    const Event shown = event("e", testNow);
    struct Case {
        const char* trigger;
        Column before;
        std::function<void(WorkspaceViewState&)> act;
        Column after;
    };
    const Case cases[] = {
        {"shown on Folder Sizes",
         {false, false, true},
         [](auto& s) { s.shown(D::folderSizes); },
         {true, true, true}},
        {"shown elsewhere",
         {false, false, true},
         [](auto& s) { s.shown(D::timeline); },
         {false, false, true}},
        {"new selection",
         {false, true, true},
         [](auto& s) { s.selectionChanged("x"); },
         {true, false, true}},
        {"selection cleared",
         {false, true, true},
         [](auto& s) { s.selectionChanged(std::nullopt); },
         {false, true, true}},
        {"destination Folder Sizes",
         {false, false, true},
         [](auto& s) { s.destinationChanged(D::folderSizes); },
         {true, true, false}},
        {"destination elsewhere, column closed",
         {false, true, true},
         [](auto& s) { s.destinationChanged(D::timeline); },
         {false, false, false}},
        {"destination elsewhere, column open",
         {true, true, true},
         [](auto& s) { s.destinationChanged(D::storage); },
         {true, false, false}},
        {"sidebar to Folder Sizes",
         {false, false, true},
         [](auto& s) { s.openFolderSizes(); },
         {true, true, false}},
        {"close selection",
         {true, false, true},
         [](auto& s) { s.closeSelection(); },
         {false, false, true}},
        {"show all folders",
         {true, true, true},
         [](auto& s) { s.showAllFolders(); },
         {true, true, false}},
        {"close folders",
         {true, true, true},
         [](auto& s) { s.closeFolders(); },
         {false, false, true}},
        {"hide inspector",
         {true, true, true},
         [](auto& s) { s.hideInspector(); },
         {false, true, true}},
        {"inspect folder",
         {false, false, false},
         [&](auto& s) { s.inspectFolder(shown, folder("a"), folder("a")); },
         {true, true, true}},
    };
    for (const Case& item : cases) {
        // A new state for each case keeps the remembered selection of one from reaching the next;
        // "x" must be new for its case to show the inspector.
        WorkspaceViewState state;
        startAt(state, item.before);
        item.act(state);
        EXPECT_EQ(columnOf(state), item.after) << item.trigger;
    }
}

// The state compares an incoming identifier with the last one it holds. Clearing the selection
// must also replace that identifier, or the second "a" would look like a repeat and the column
// would stay closed.
TEST(WorkspaceViewStateTest, OnlyANewSelectedIdentifierShowsTheSelection) {
    WorkspaceViewState state;
    state.rememberSelection("a");
    // Hidden and on the folders is the opposite of what a new selection produces, so either
    // outcome is visible in the column.
    state.setInspectorVisible(false);
    state.setFolderInspectorActive(true);
    state.selectionChanged("a"); // the same event again
    EXPECT_EQ(columnOf(state), (Column{false, true, false}));
    state.selectionChanged(std::nullopt);
    state.selectionChanged("a"); // back after a clear: a change
    EXPECT_EQ(columnOf(state), (Column{true, false, false}));
}

TEST(WorkspaceViewStateTest, InspectingAFolderFillsMissingDatesFromTheEvent) {
    Event change = event("e", testNow);
    // An hour between the interval's start and the event keeps the two fallback dates apart, so
    // swapping them between before and after would fail.
    change.intervalStart = testNow.addingSeconds(-3600);
    WorkspaceViewState state;
    state.inspectFolder(change, folder("a"), folder("a"));
    ASSERT_NE(state.folderEvent(), nullptr);
    EXPECT_EQ(state.folderEvent()->before.measuredAt, change.intervalStart);
    EXPECT_EQ(state.folderEvent()->after.measuredAt, change.timestamp);

    // A date other than the interval's start shows that a folder's own measurement wins over the
    // event's dates.
    const Date dated = testNow.addingSeconds(-60);
    state.inspectFolder(change, folder("b", dated), folder("b", dated));
    EXPECT_EQ(state.folderEvent()->before.measuredAt, dated);
    EXPECT_EQ(state.folderEvent()->after.measuredAt, dated);
}

TEST(WorkspaceViewStateTest, SettersSignalOnlyRealChanges) {
    WorkspaceViewState state;
    int changes = 0;
    // Both signals feed one counter, so the zero below covers the two setters at once.
    QObject::connect(&state, &WorkspaceViewState::folderEventChanged, [&] { ++changes; });
    QObject::connect(&state, &WorkspaceViewState::inspectorVisibleChanged, [&] { ++changes; });
    state.clearFolderEvent();
    state.setInspectorVisible(true);
    EXPECT_EQ(changes, 0);
    state.setFolderEvent({folder("a"), folder("a")});
    // The folders are built anew but hold equal values, so the setter has to compare contents to
    // stay silent; the count remains 1.
    state.setFolderEvent({folder("a"), folder("a")});
    EXPECT_EQ(changes, 1);
}

// Widths: a path measures one pixel per character in these tests.
double characters(const std::string& text) {
    // Counts bytes, which equals characters here because withPath repeats a single ASCII letter.
    return static_cast<double>(text.size());
}

// The folder inspector comes first, then no selection, then an image record, which ignores even a
// path of 700. A memory record that is not an image keeps 360 even with a change. Otherwise the
// base is 420 with changes and 360 without, and a path can widen it up to 460: 400 gives 428, 500
// stops at 460, and 300 stays below either base.
TEST(InspectorLayoutTest, PreferredWidthFollowsTheFirstRuleThatApplies) {
    // Takes the event by value, so the shared events below keep their own paths.
    const auto withPath = [](Event shown, std::size_t width) {
        shown.path = std::string(width, 'p');
        return shown;
    };
    Event plain = event("plain", testNow);
    Event changed = plain;
    changed.changes = {Change::folderSizeChanged(folder("a"), folder("a"))};
    Event image = plain;
    image.memory = memoryRecord("m", MemoryRecord::Kind::clipboard, testNow);
    image.memory->contentType = "Image";
    // Differs from image only in the letter case of the content type, which is enough to lose the
    // width of 480.
    Event lowerImage = image;
    lowerImage.memory->contentType = "image";
    Event memoryWithChange = lowerImage;
    memoryWithChange.changes = changed.changes;

    struct Case {
        const char* name;
        bool folders;
        std::optional<Event> selected;
        double width;
    };
    const Case cases[] = {
        {"folder inspector wins", true, withPath(image, 700), 600},
        {"nothing selected", false, std::nullopt, 360},
        {"image, long path", false, withPath(image, 700), 480},
        {"other letter case falls to the base", false, lowerImage, 360},
        {"memory record with a change", false, memoryWithChange, 360},
        {"changes, no path", false, changed, 420},
        {"no changes, no path", false, plain, 360},
        {"path of 400 widens", false, withPath(changed, 400), 428},
        {"path of 500 is capped", false, withPath(plain, 500), 460},
        {"path of 300 keeps 420", false, withPath(changed, 300), 420},
        {"path of 300 keeps 360", false, withPath(plain, 300), 360},
        {"fractional advance rounds up", false, withPath(plain, 333), 361},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(preferredInspectorWidth(item.folders, item.selected, characters), item.width)
            << item.name;
    }
}

// These windows leave the inspector their width less 584: 1180 gives 596, 1100 gives 516 and 944
// gives exactly 360. The result is the smaller of that room and the preferred width, so 2000 still
// yields 460.
TEST(InspectorLayoutTest, ColumnWidthKeepsRoomForTheContentAndNeverGoesBelow360) {
    EXPECT_EQ(inspectorWidth(1180, 560), 560); // 596 left over at the minimum window
    EXPECT_EQ(inspectorWidth(1180, 360), 360);
    EXPECT_EQ(inspectorWidth(1100, 560), 516);
    EXPECT_EQ(inspectorWidth(944, 560), 360);
    EXPECT_EQ(inspectorWidth(2000, 460), 460);
}

// Below the room for the sidebar, the content and the inspector side by side, the inspector lies
// over the content, leaving a strip of it in view, and the sidebar narrows.
TEST(InspectorLayoutTest, BelowItsRoomTheInspectorLiesOverTheContent) {
    // The switch falls between 944, where the inspector still fits beside the content at 360, and
    // 943, where it lies over it and gets its full 560 back. While overlaid it may take the window
    // less 225: 760 allows 535 and 500 allows 275, so here the inspector can be narrower than 360.
    // The sidebar drops from 202 to 176 at the same point.
    const struct {
        double window;
        double preferred;
        bool overlays;
        int sidebar;
        double inspector;
    } cases[] = {
        {944, 560, false, 202, 360}, {943, 560, true, 176, 560}, {800, 560, true, 176, 560},
        {760, 560, true, 176, 535},  {760, 360, true, 176, 360}, {500, 360, true, 176, 275},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        EXPECT_EQ(inspectorOverlays(c.window), c.overlays);
        EXPECT_EQ(sidebarWidthIn(c.window), c.sidebar);
        EXPECT_EQ(inspectorWidth(c.window, c.preferred), c.inspector);
    }
}

// An event with a memory record is tried both with and without the folder inspector, which shows
// that the folder flag wins over the selection.
TEST(InspectorLayoutTest, ContentIsFolderThenMemoryThenDetailThenOverview) {
    Event remembered = event("m", testNow);
    remembered.memory = memoryRecord("r", MemoryRecord::Kind::fileOpened, testNow);
    const Event plain = event("e", testNow);
    using C = InspectorContent;
    EXPECT_EQ(inspectorContent(true, remembered), C::folderInspector);
    EXPECT_EQ(inspectorContent(true, std::nullopt), C::folderInspector);
    EXPECT_EQ(inspectorContent(false, remembered), C::memoryRecord);
    EXPECT_EQ(inspectorContent(false, plain), C::eventDetail);
    EXPECT_EQ(inspectorContent(false, std::nullopt), C::overview);
}

TEST(ToolbarStateTest, CaptureButtonFollowsScanningBusyAndRecording) {
    struct Case {
        const char* name;
        ToolbarInputs in;
        bool checking, enabled, dims;
        const char* toolTip;
    };
    // Inputs a case does not name keep the defaults of ToolbarInputs. A running capture sets both
    // isScanning and busy: the button is disabled but not dimmed, unlike the other disabled cases.
    const Case cases[] = {
        {"idle",
         {.busy = false, .canRecord = true},
         false,
         true,
         true,
         "Check for changes (Ctrl+R)"},
        {"not loaded", {.busy = true}, false, false, true, "Check for changes (Ctrl+R)"},
        {"paused", {.canRecord = false}, false, false, true, "Check for changes (Ctrl+R)"},
        {"capture running",
         {.isScanning = true, .busy = true},
         true,
         false,
         false,
         "Checking for changes…"},
    };
    for (const Case& item : cases) {
        const ToolbarState state = toolbarState(item.in);
        EXPECT_EQ(state.capture.checking, item.checking) << item.name;
        EXPECT_EQ(state.capture.title, item.checking ? "Checking…" : "Check Now") << item.name;
        EXPECT_EQ(state.capture.enabled, item.enabled) << item.name;
        EXPECT_EQ(state.capture.dimsWhenDisabled, item.dims) << item.name;
        // The running text ends in an ellipsis outside ASCII, so the bytes are decoded as UTF-8
        // before the comparison.
        EXPECT_EQ(state.capture.toolTip, QString::fromUtf8(item.toolTip)) << item.name;
    }
}

// The wording follows canRecord, while canChangeRecording decides whether the button can be
// pressed; the first case is therefore a disabled Pause. onClick holds the mode to switch to, not
// the current one.
TEST(ToolbarStateTest, RecordingButtonPausesOrResumes) {
    const ToolbarState recording = toolbarState({.canRecord = true, .canChangeRecording = false});
    EXPECT_EQ(recording.recording.title, "Pause");
    EXPECT_EQ(recording.recording.symbol, "pause");
    EXPECT_EQ(recording.recording.toolTip, "Pause recording");
    EXPECT_EQ(recording.recording.onClick, RecordingMode::paused);
    EXPECT_FALSE(recording.recording.enabled);

    const ToolbarState paused = toolbarState({.canRecord = false});
    EXPECT_EQ(paused.recording.title, "Resume");
    EXPECT_EQ(paused.recording.symbol, "play");
    EXPECT_EQ(paused.recording.toolTip, "Resume recording");
    EXPECT_EQ(paused.recording.onClick, RecordingMode::recording);
    EXPECT_TRUE(paused.recording.enabled);
}

// The first line is the enabled case, and each later line changes one input from it, so each
// condition is shown to block the export alone.
TEST(ToolbarStateTest, ExportNeedsEventsNoComparisonAndNoPendingExport) {
    EXPECT_TRUE(toolbarState({.eventsEmpty = false}).exportEnabled);
    EXPECT_FALSE(toolbarState({.eventsEmpty = true}).exportEnabled);
    EXPECT_FALSE(toolbarState({.eventsEmpty = false, .isComparing = true}).exportEnabled);
    EXPECT_FALSE(toolbarState({.eventsEmpty = false, .exportPending = true}).exportEnabled);
}

TEST(ToolbarStateTest, DarkModeShowsTheSchemeInEffectAndWritesOnlyLightOrDark) {
    EXPECT_TRUE(toolbarState({.darkScheme = true}).darkModeOn);
    EXPECT_FALSE(toolbarState({.darkScheme = false}).darkModeOn);
    // The mode is a C string, so its characters are compared rather than its address.
    EXPECT_STREQ(appearanceModeFor(true), "dark");
    EXPECT_STREQ(appearanceModeFor(false), "light");
}

// Collects destinations in the order of groups and rows, so the expected lists must follow the
// sidebar's order.
std::vector<D> selectedRows(const SidebarRows& rows) {
    std::vector<D> selected;
    for (const auto& group : rows.groups) {
        for (const auto& row : group.rows) {
            if (row.selected) {
                selected.push_back(row.destination);
            }
        }
    }
    return selected;
}

// Returns a reference into the given rows, which must outlive its use. A missing destination
// throws, which GoogleTest reports as a failure of the calling test.
const DestinationRow& rowOf(const SidebarRows& rows, D destination) {
    for (const auto& group : rows.groups) {
        for (const auto& row : group.rows) {
            if (row.destination == destination) {
                return row;
            }
        }
    }
    throw std::logic_error("no row");
}

// With any filter set, the workspace's own row gives way: Timeline with Applications and Storage
// selects those two and not Timeline. The Snapshots workspace without filters selects no row in
// the groups.
TEST(SidebarRowsTest, FiltersAreSelectedByMembershipOthersOnlyWithoutFilters) {
    struct Case {
        D workspace;
        std::set<D> filters;
        std::vector<D> selected;
    };
    const Case cases[] = {
        {D::timeline, {}, {D::timeline}},
        {D::applications, {D::applications}, {D::applications}},
        {D::timeline, {D::applications, D::storage}, {D::applications, D::storage}},
        {D::folderSizes, {}, {D::folderSizes}},
        {D::snapshots, {}, {}},
    };
    for (const Case& item : cases) {
        const SidebarRows rows =
            sidebarRows({.workspace = item.workspace, .systemFilters = item.filters});
        EXPECT_EQ(selectedRows(rows), item.selected) << toRaw(item.workspace);
    }
}

TEST(SidebarRowsTest, GroupsTitlesBadgesAndHelpTexts) {
    const std::string locale = Text::locale();
    Text::setLocale("en_US");
    const SidebarRows rows =
        sidebarRows({.counts = {{D::timeline, 1234}, {D::applications, 0}, {D::macActivity, 3}}});
    // Restored as soon as the rows are built, ahead of the ASSERT that can leave the test early,
    // so later tests keep their locale. The badge is already text by then: 1234 became "1,234".
    Text::setLocale(locale);
    ASSERT_EQ(rows.groups.size(), 2u);
    EXPECT_EQ(rows.groups[0].heading, "YOUR COMPUTER");
    EXPECT_EQ(rows.groups[1].heading, "ACTIVITY");
    EXPECT_EQ(rows.groups[0].rows.size(), 8u);
    EXPECT_EQ(rowOf(rows, D::timeline).badge, "1,234");
    // A count of zero still shows a badge; only a destination without a count, such as Folder
    // Sizes below, has none.
    EXPECT_EQ(rowOf(rows, D::applications).badge, "0");
    EXPECT_EQ(rowOf(rows, D::folderSizes).badge, std::nullopt);
    EXPECT_EQ(rowOf(rows, D::macActivity).title, "System Activity");
    EXPECT_EQ(rowOf(rows, D::macActivity).toolTip, "Toggle System Activity in the timeline filter");
    EXPECT_TRUE(rowOf(rows, D::macActivity).systemFilter);
    EXPECT_EQ(rowOf(rows, D::downloads).toolTip, "Downloads");
    EXPECT_FALSE(rowOf(rows, D::folderSizes).systemFilter);
}

// The two twins share a time, so their order can only come from the input, which calls for a
// stable sort. The oldest entry is the active one, so its mark has to follow the identifier and
// not the position.
TEST(SidebarRowsTest, SnapshotsNewestFirstEqualTimesInJournalOrderAndOneActive) {
    std::vector<Baseline> baselines = {
        Baseline::make("old", snapshot(testNow.addingSeconds(-100))),
        Baseline::make("first twin", snapshot(testNow)),
        Baseline::make("second twin", snapshot(testNow)),
    };
    // Folds name and active mark into one string, "old*" for an active row, so one comparison
    // covers order and mark.
    const auto names = [](const SidebarRows& rows) {
        std::vector<std::string> result;
        for (const auto& row : rows.snapshots) {
            result.push_back(row.name + (row.active ? "*" : ""));
        }
        return result;
    };
    const SidebarRows open = sidebarRows(
        {.workspace = D::snapshots, .baselines = &baselines, .activeBaselineID = baselines[0].id});
    EXPECT_EQ(names(open), (std::vector<std::string>{"first twin", "second twin", "old*"}));
    EXPECT_EQ(baselines[0].name, "old"); // the journal is not reordered
    // The same active identifier marks nothing outside the Snapshots workspace.
    const SidebarRows elsewhere = sidebarRows(
        {.workspace = D::timeline, .baselines = &baselines, .activeBaselineID = baselines[0].id});
    EXPECT_EQ(names(elsewhere), (std::vector<std::string>{"first twin", "second twin", "old"}));
    // With no baselines given, the list is empty rather than an error.
    EXPECT_TRUE(sidebarRows({}).snapshots.empty());
}

TEST(SidebarRowsTest, SaveNeedsRecordingAndNothingBusy) {
    EXPECT_TRUE(sidebarRows({.busy = false, .canRecord = true}).saveEnabled);
    EXPECT_FALSE(sidebarRows({.busy = true, .canRecord = true}).saveEnabled);
    EXPECT_FALSE(sidebarRows({.busy = false, .canRecord = false}).saveEnabled);
}

// A given stage is shown whether or not the flag is set; the flag matters only without a stage,
// when it chooses between the general text and no text.
TEST(SidebarScanStatusTest, ShowsTheStageOrScanningWhileActive) {
    EXPECT_EQ(scanStatusText(false, std::nullopt), std::nullopt);
    EXPECT_EQ(scanStatusText(true, std::nullopt), "Scanning…");
    EXPECT_EQ(scanStatusText(true, "Scanning Additional History"), "Scanning Additional History");
    EXPECT_EQ(scanStatusText(false, "Scanning Additional History"), "Scanning Additional History");
}

// A pretty name that is absent, empty or only spaces falls through to the host name, and an empty
// host name to the fixed text.
TEST(ComputerNameTest, PrettyNameElseHostNameElseThisComputer) {
    EXPECT_EQ(chooseComputerName("Ada’s Laptop", "ada-laptop"), "Ada’s Laptop");
    EXPECT_EQ(chooseComputerName("", "ada-laptop"), "ada-laptop");
    EXPECT_EQ(chooseComputerName("  ", "ada-laptop"), "ada-laptop");
    EXPECT_EQ(chooseComputerName(std::nullopt, "ada-laptop"), "ada-laptop");
    EXPECT_EQ(chooseComputerName(std::nullopt, ""), "This Computer");
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing

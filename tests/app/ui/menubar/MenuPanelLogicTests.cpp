/*
 * Checks the menu bar panel's logic as plain values, without building a widget. The row tests put
 * journal events and memory records into a model and its memory service, then read back what
 * menuPanelRows makes of them. Its result feeds selectableRows, which gives the ids the keyboard
 * steps through, and returnTarget, which turns a selected id back into an event or a clip. The
 * remaining tests call text, selection and placement functions directly, mostly from tables of
 * named cases.
 */
#include "app/model/AppModelTesting.h"
#include "app/ui/menubar/MenuPanelPlacement.h"
#include "app/ui/menubar/MenuPanelRows.h"
#include "app/ui/menubar/RecordingControls.h"
#include "support/SettledMemory.h"

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

using Kind = MemoryRecord::Kind;

class MenuPanelRowsTest : public ModelTest {
protected:
    // Nine journal events, "e0" the newest, a minute apart, an hour before testNow.
    void recordNineEvents(AppModel& m) {
        // Index 0 lands 60 minutes before testNow and index 8 lands 68 minutes before it, so
        // events run newest to oldest and any record stamped near testNow sorts ahead of them.
        Journal journal;
        for (int index = 0; index < 9; ++index) {
            journal.events.push_back(
                event("e" + std::to_string(index), testNow.addingSeconds(-3600 - 60 * index)));
        }
        m.setJournal(journal);
    }
};

// Eleven entries compete for six places: the clip, the file record and e0 to e8. The clip is
// skipped without using up a place, so the file and e0 to e4 fill the list and e5 to e8 drop off.
TEST_F(MenuPanelRowsTest, RecentEventsLeaveClipboardItemsOutAndStopAtSix) {
    AppModel& m = make();
    recordNineEvents(m);
    services.memory->switchClipboard(true);
    // The newest event of all is a clipboard item; a newer file record stays.
    replaceSettled(
        *services.memory, m,
        {memoryRecord("clip", Kind::clipboard, testNow, std::nullopt, "copied"),
         memoryRecord("file", Kind::fileOpened, testNow.addingSeconds(-60), "/home/a/notes.txt")});

    const MenuPanelRows rows = menuPanelRows(m);
    ASSERT_EQ(rows.events.size(), 6u);
    // A memory record shown among the events carries its own id behind "memory-", while the same
    // kind of record in rows.clips keeps its plain id.
    EXPECT_EQ(rows.events[0].id, "memory-file");
    EXPECT_EQ(ids(std::vector<Event>(rows.events.begin() + 1, rows.events.end())),
              (std::vector<std::string>{"e0", "e1", "e2", "e3", "e4"}));
    ASSERT_EQ(rows.clips.size(), 1u);
    EXPECT_EQ(rows.clips[0].id, "clip");
    EXPECT_TRUE(rows.clipsShown());

    // The scan looks at the newest events only until six have passed.
    int looked = 0;
    // The filter counts its own calls: one for the rejected clip and six for the accepted entries
    // make 7. A scan of the whole history would have counted 11.
    const std::vector<Event> six = m.newestHistoryEvents(6, [&looked](const Event& e) {
        ++looked;
        return !(e.memory && e.memory->kind == Kind::clipboard);
    });
    EXPECT_EQ(six.size(), 6u);
    EXPECT_EQ(looked, 7);
}

// By age the clips run c4 (5 s), c3 (10 s), c2 (20 s), c1 (30 s), and the cut after three drops
// c1. The records are handed over out of order, so the result has to come from sorting.
TEST_F(MenuPanelRowsTest, ClipsAreTheThreeNewestClipboardRecordsWhileClipboardHistoryIsOn) {
    AppModel& m = make();
    services.memory->switchClipboard(true);
    MemoryRecord pinned = memoryRecord("c2", Kind::clipboard, testNow.addingSeconds(-20));
    // Pinning must not lift a clip in this list: c2 stays third, behind the two newer ones.
    pinned.pinned = true;
    replaceSettled(*services.memory, m,
                   {memoryRecord("c1", Kind::clipboard, testNow.addingSeconds(-30)), pinned,
                    memoryRecord("app", Kind::appLaunched, testNow),
                    memoryRecord("c4", Kind::clipboard, testNow.addingSeconds(-5)),
                    memoryRecord("c3", Kind::clipboard, testNow.addingSeconds(-10))});
    MenuPanelRows rows = menuPanelRows(m);
    std::vector<std::string> clipIds;
    for (const MemoryRecord& record : rows.clips) {
        clipIds.push_back(record.id);
    }
    EXPECT_EQ(clipIds, (std::vector<std::string>{"c4", "c3", "c2"}));
    // Clip rows come after the event rows, and their selection ids carry the prefix "clip:", which
    // keeps them apart from event ids.
    EXPECT_EQ(selectableRows(rows).back(), "clip:c2");

    // Switching clipboard history off must take the clips out of the keyboard's path too,
    // otherwise the arrows could land on a row that isn't drawn.
    services.memory->switchClipboard(false);
    rows = menuPanelRows(m);
    EXPECT_FALSE(rows.clipsEnabled);
    EXPECT_FALSE(rows.clipsShown());
    for (const std::string& id : selectableRows(rows)) {
        // rfind with position 0 matches at the very start or not at all, so a result of 0 means
        // the id begins with "clip:".
        EXPECT_NE(id.rfind("clip:", 0), 0u) << id;
    }

    // Enabled but empty is a state of its own: clipsEnabled follows the setting, while clipsShown
    // also needs at least one clip.
    services.memory->switchClipboard(true);
    replaceSettled(*services.memory, m, {});
    rows = menuPanelRows(m);
    EXPECT_TRUE(rows.clipsEnabled);
    EXPECT_FALSE(rows.clipsShown());
}

// One key press: delta is 1 for down and -1 for up, and an empty selection means no row is
// selected beforehand or, in expected, afterwards.
struct MoveCase {
    const char* name;
    std::vector<std::string> rows;
    std::optional<std::string> selection;
    int delta;
    std::optional<std::string> expected;
};

// Units are decimal, so 1'200'000'000 bytes read as 1.2 GB. The negative sign is the typographic
// minus (−), not a hyphen, and zero counts as growth and takes the plus.
TEST(MenuPanelStorageLine, SaysTheWeeksGrowthWithItsSign) {
    EXPECT_EQ(storageLineText(1'200'000'000), "Storage: +1.2 GB since a week ago");
    EXPECT_EQ(storageLineText(-3'000), "Storage: −3 KB since a week ago");
    EXPECT_EQ(storageLineText(0), "Storage: +Zero KB since a week ago");
}

// A selection missing from the rows is treated like no selection, so down enters at the top and up
// at the bottom. With no rows there is nowhere to go, and the selection comes back as it was, even
// a stale one.
TEST(MenuPanelKeyboard, ArrowKeysMoveWithoutWrapping) {
    const std::vector<std::string> abc{"a", "b", "clip:c"};
    const MoveCase cases[] = {
        {"down from nothing selects the first row", abc, std::nullopt, 1, "a"},
        {"up from nothing selects the last row", abc, std::nullopt, -1, "clip:c"},
        {"down moves on", abc, "a", 1, "b"},
        {"up moves back", abc, "clip:c", -1, "b"},
        {"down on the last row stays", abc, "clip:c", 1, "clip:c"},
        {"up on the first row stays", abc, "a", -1, "a"},
        {"a row that dropped out counts as none, down", abc, "gone", 1, "a"},
        {"a row that dropped out counts as none, up", abc, "gone", -1, "clip:c"},
        {"no rows leave the selection", {}, "gone", 1, "gone"},
        {"no rows leave no selection", {}, std::nullopt, -1, std::nullopt},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(movedSelection(c.rows, c.selection, c.delta), c.expected);
    }
}

// An absent or unknown id gives std::monostate, meaning that Return has nothing to act on. For a
// clip the prefix selects the list and the rest is matched, so "clip:c1" finds the record c1.
TEST(MenuPanelKeyboard, ReturnActsOnTheSelectedRowOnly) {
    MenuPanelRows rows;
    rows.events = {event("e1", testNow)};
    rows.clips = {memoryRecord("c1", Kind::clipboard, testNow)};
    rows.clipsEnabled = true;

    EXPECT_TRUE(std::holds_alternative<std::monostate>(returnTarget(rows, std::nullopt)));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(returnTarget(rows, "gone")));
    const MenuReturnTarget clip = returnTarget(rows, "clip:c1");
    ASSERT_TRUE(std::holds_alternative<MemoryRecord>(clip));
    EXPECT_EQ(std::get<MemoryRecord>(clip).id, "c1");
    const MenuReturnTarget opened = returnTarget(rows, "e1");
    ASSERT_TRUE(std::holds_alternative<Event>(opened));
    EXPECT_EQ(std::get<Event>(opened).id, "e1");

    // Clipboard history switched off while a clip was selected: the key passes on.
    rows.clipsEnabled = false;
    // c1 is still in rows.clips here, so the clipsEnabled flag alone has to block it.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(returnTarget(rows, "clip:c1")));
}

// The icon's rectangle wins when there is one; the pointer is the fallback. Each area is the
// usable part of one screen, and expected is the panel's top left corner.
struct PlacementCase {
    const char* name;
    std::optional<QRect> icon;
    QPoint pointer;
    std::vector<QRect> areas;
    QPoint expected;
};

TEST(MenuPanelPlacement, OpensAtTheIconInsideTheAvailableArea) {
    // A 1920 × 1080 screen with a 30-pixel panel at the top, another with one at the bottom, and
    // a second screen to the right.
    const QRect belowTopBar(0, 30, 1920, 1050);
    // The 30 pixels left out at the bottom push the panel up: an icon at y 1053 would put its top
    // at 1053 - 400 = 653, but it must end by 1050, so it opens at 650.
    const QRect aboveBottomBar(0, 0, 1920, 1050);
    // This area spans x 1920 to 3200, so an icon at 3150 can't keep its left edge: 3200 - 360
    // gives 2840.
    const QRect right(1920, 0, 1280, 1024);
    // With this size the furthest x on the first screen is 1920 - 360 = 1560. A pointer at y 900
    // leaves no room for 400 pixels below, so the panel goes above it, at 500.
    const QSize panel(360, 400);
    const PlacementCase cases[] = {
        {"under an icon in a top bar, kept on screen",
         QRect(1800, 3, 24, 24),
         {},
         {belowTopBar},
         QPoint(1560, 30)},
        {"under an icon in the middle", QRect(500, 3, 24, 24), {}, {belowTopBar}, QPoint(500, 30)},
        {"above an icon in a bottom bar",
         QRect(1800, 1053, 24, 24),
         {},
         {aboveBottomBar},
         QPoint(1560, 650)},
        {"no geometry: under the pointer",
         std::nullopt,
         QPoint(100, 200),
         {belowTopBar},
         QPoint(100, 201)},
        {"an empty geometry counts as none",
         QRect(),
         QPoint(100, 200),
         {belowTopBar},
         QPoint(100, 201)},
        {"no geometry near the bottom: above the pointer",
         std::nullopt,
         QPoint(700, 900),
         {belowTopBar},
         QPoint(700, 500)},
        {"an icon on the second screen",
         QRect(3150, 0, 24, 24),
         {},
         {aboveBottomBar, right},
         QPoint(2840, 24)},
        {"the pointer low on the second screen",
         std::nullopt,
         QPoint(2000, 1000),
         {aboveBottomBar, right},
         QPoint(2000, 600)},
        {"no screens: under the place as it is", std::nullopt, QPoint(10, 10), {}, QPoint(10, 11)},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A pointer counts as a place one pixel high, so the panel opens at y + 1: 200 gives 201.
        // Without any area nothing is clamped.
        EXPECT_EQ(menuPanelPosition(c.icon, c.pointer, c.areas, panel), c.expected);
    }
}

// The label names the action on offer rather than the present state, which is why true gives the
// pause wording and symbol.
TEST(RecordingControlsLabel, FollowsTheMode) {
    EXPECT_EQ(recordingControlsLabel(true).title, "Pause recording");
    EXPECT_EQ(recordingControlsLabel(true).symbol, "pause");
    EXPECT_EQ(recordingControlsLabel(false).title, "Resume recording");
    EXPECT_EQ(recordingControlsLabel(false).symbol, "play");
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing

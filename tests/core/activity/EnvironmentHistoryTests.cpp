/*
 * Feeds successive inventories of volumes, displays and a thermal state to EnvironmentHistory and
 * checks the activity records that receive() returns. The history keeps what it last saw, so a
 * test first hands over a starting inventory, then a changed one with a later date. The helpers
 * build the entries for both the input and the expected output. expectRecords() compares position
 * by position, so the tables fix the sequence of records as well as their content.
 */
#include "core/activity/EnvironmentHistory.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Kind = SystemActivity::Kind;
using Inventory = EnvironmentHistory::Inventory;

// The path is derived from the name, which is why the inventories below use "/Volumes/" plus the
// name as the key. Without a capacity the field stays absent, not zero.
EnvironmentActivity volume(const std::string& name, std::optional<std::int64_t> capacity = {}) {
    auto entry = EnvironmentActivity::make(name, "/Volumes/" + name);
    entry.volume = VolumeContext{.name = name, .capacity = capacity};
    return entry;
}

// The height is half the width, so one number changes the whole mode: a width of 1600 gives 1600
// by 800 in both pixels and logical units. Passing nullopt as the refresh rate gives a display
// whose rate is unknown.
EnvironmentActivity display(const std::string& name, std::int64_t width,
                            std::optional<double> refreshRate = 60.0) {
    auto entry = EnvironmentActivity::make(name);
    entry.display = DisplayContext{.pixelWidth = width,
                                   .pixelHeight = width / 2,
                                   .logicalWidth = width,
                                   .logicalHeight = width / 2,
                                   .scale = 1,
                                   .refreshRate = refreshRate};
    return entry;
}

// Works on its own copy of the entry. The tables use true for something that appeared and false
// for something that went away; reconfigured displays and thermal records are expected without
// this helper.
EnvironmentActivity with(EnvironmentActivity entry, std::optional<bool> connected) {
    entry.connected = connected;
    return entry;
}

struct Expected {
    Kind kind;
    EnvironmentActivity activity;
};

// A wrong count ends this helper before the loop, which keeps both index accesses in range. The
// calling test goes on, since an ASSERT returns only from the function it stands in.
void expectRecords(const std::vector<SystemActivity>& records, Date time,
                   const std::vector<Expected>& expected) {
    ASSERT_EQ(records.size(), expected.size());
    for (std::size_t index = 0; index < records.size(); ++index) {
        SCOPED_TRACE(index);
        // The id is taken from the actual record because the test cannot predict it. Time, kind
        // and activity come from the expectation, and the records are then compared as a whole.
        auto record = SystemActivity::make(records[index].id, time, expected[index].kind);
        record.environmentActivity = expected[index].activity;
        EXPECT_EQ(records[index], record);
    }
}

TEST(EnvironmentHistoryTest, VolumesAndDisplaysThatAppearOrDisappearAreRecordedInKeyOrder) {
    // The columns run stored volumes, new volumes, stored displays, new displays, whereas
    // receive() takes volumes and displays of one moment together. In the decomposed é case raw
    // bytes would put "e" (0x65) before "f" (0x66); composed to U+00E9 the key sorts after it, so
    // f is expected first. A changed name or capacity under an unchanged key yields no record.
    const struct {
        const char* situation;
        Inventory storedVolumes, volumes, storedDisplays, displays;
        std::vector<Expected> records;
    } cases[] = {
        {"a volume mounted",
         {{"/Volumes/A", volume("A")}},
         {{"/Volumes/A", volume("A")}, {"/Volumes/B", volume("B")}},
         {},
         {},
         {{Kind::volumeChanged, with(volume("B"), true)}}},
        {"all volumes gone: the stored entries, in key order",
         {{"/Volumes/B", volume("B")}, {"/Volumes/A", volume("A")}},
         {},
         {},
         {},
         {{Kind::volumeChanged, with(volume("A"), false)},
          {Kind::volumeChanged, with(volume("B"), false)}}},
        {"a volume's capacity or name changed under the same key",
         {{"/Volumes/A", volume("A", 10)}},
         {{"/Volumes/A", volume("Renamed", 20)}},
         {},
         {},
         {}},
        {"keys compare as composed text: a decomposed é sorts after f",
         {},
         {{"/Volumes/f", volume("f")}, {"/Volumes/e\u0301", volume("e\u0301")}},
         {},
         {},
         {{Kind::volumeChanged, with(volume("f"), true)},
          {Kind::volumeChanged, with(volume("e\u0301"), true)}}},
        {"display keys compare as text: 10 before 2",
         {},
         {},
         {{"2", display("Two", 800)}},
         {{"10", display("Ten", 1024)}},
         {{Kind::displayChanged, with(display("Ten", 1024), true)},
          {Kind::displayChanged, with(display("Two", 800), false)}}},
        {"a display's name changed alone",
         {},
         {},
         {{"1", display("Old", 800)}},
         {{"1", display("New", 800)}},
         {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.situation);
        EnvironmentHistory history;
        // The stored side is the starting point and must yield nothing. The thermal state is
        // "nominal" in both calls, so no thermal record can mix with the volume and display
        // records.
        EXPECT_TRUE(
            history.receive(testCase.storedVolumes, testCase.storedDisplays, "nominal", Date(1))
                .empty());
        expectRecords(history.receive(testCase.volumes, testCase.displays, "nominal", Date(2)),
                      Date(2), testCase.records);
    }
}

// The display keeps its key "1" in both inventories, so it counts as the same display even when
// its name changes along with its facts.
TEST(EnvironmentHistoryTest, ADisplayWhoseFactsChangedIsReconfiguredUnderItsNewName) {
    const struct {
        const char* situation;
        EnvironmentActivity before, after;
    } cases[] = {
        {"a new resolution", display("Studio", 800), display("Studio 2", 1600)},
        {"a refresh rate where there was none", display("Studio", 800, std::nullopt),
         display("Studio", 800, 60.0)},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.situation);
        EnvironmentHistory history;
        history.receive({}, {{"1", testCase.before}}, "nominal", Date(1));
        // The expected entry is the new one plus the display facts from before, so a record holds
        // both sides of the change.
        auto expected = testCase.after;
        expected.previousDisplay = testCase.before.display;
        expectRecords(history.receive({}, {{"1", testCase.after}}, "nominal", Date(2)), Date(2),
                      {{Kind::displayChanged, expected}});
    }

    // An entry without display facts on either side yields nothing.
    EnvironmentHistory history;
    history.receive({}, {{"1", EnvironmentActivity::make("Bare")}}, "nominal", Date(1));
    EXPECT_TRUE(history.receive({}, {{"1", display("Bare", 800)}}, "nominal", Date(2)).empty());
}

// "serious" and "critical" count as elevated, compared with case. Going from fair to serious at 20
// makes a record without a start; serious to critical at 30 and critical to nominal at 50 both
// carry 20. "Serious" at 60 is not elevated, so critical at 70 opens a new period, and the change
// at 80 carries 70. Nominal to fair stays outside elevated pressure and makes no record.
TEST(EnvironmentHistoryTest, ThermalChangesIntoAndOutOfElevatedPressureCarryWhenItBegan) {
    const std::optional<Date> none;
    const struct {
        const char* state;
        double time;
        // The record's previous state and elevated start, when one is made.
        std::optional<std::string> previous;
        std::optional<Date> elevatedSince;
    } steps[] = {
        {"nominal", 0, {}, none},
        {"fair", 10, {}, none},
        {"serious", 20, "fair", none},
        {"critical", 30, "serious", Date(20)},
        {"critical", 40, {}, none},
        {"nominal", 50, "critical", Date(20)},
        {"Serious", 60, {}, none},
        {"critical", 70, "Serious", none},
        {"serious", 80, "critical", Date(70)},
    };
    EnvironmentHistory history;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.time);
        const auto records = history.receive({}, {}, step.state, Date(step.time));
        // A step without a previous state stands for "no record": the starting point, a repeated
        // state, or a change between two states that are not elevated.
        if (!step.previous) {
            EXPECT_TRUE(records.empty());
            continue;
        }
        auto expected = EnvironmentActivity::make("Mac");
        expected.previousState = step.previous;
        expected.state = step.state;
        expected.elevatedSince = step.elevatedSince;
        expectRecords(records, Date(step.time), {{Kind::thermalChanged, expected}});
    }
}

TEST(EnvironmentHistoryTest, TheFirstInventoryIsOnlyAStartingPoint) {
    EnvironmentHistory history;
    EXPECT_TRUE(history
                    .receive({{"/Volumes/A", volume("A")}, {"/Volumes/B", volume("B")}},
                             {{"1", display("One", 800)}}, "serious", Date(1))
                    .empty());
    // The elevated period began before the starting point, so its start is unknown.
    auto expected = EnvironmentActivity::make("Mac");
    // elevatedSince is left unset here, unlike in the thermal steps above, where the history saw
    // the rise itself.
    expected.previousState = "serious";
    expected.state = "nominal";
    expectRecords(history.receive({{"/Volumes/A", volume("A")}, {"/Volumes/B", volume("B")}},
                                  {{"1", display("One", 800)}}, "nominal", Date(2)),
                  Date(2), {{Kind::thermalChanged, expected}});

    // Without the reset the next call would report both volumes and the display as gone and the
    // thermal state as risen to critical. After it, that inventory is a fresh starting point.
    history.reset();
    EXPECT_TRUE(history.receive({}, {}, "critical", Date(3)).empty());
}

TEST(EnvironmentHistoryTest, OneInventoryWithEveryKindOfChangeRecordsThemInOrder) {
    EnvironmentHistory history;
    history.receive({}, {{"1", display("Resized", 800)}, {"2", display("Removed", 800)}}, "fair",
                    Date(1));
    const auto records = history.receive({{"/Volumes/A", volume("A")}},
                                         {{"1", display("Resized", 1600)}}, "serious", Date(5));
    auto resized = display("Resized", 1600);
    resized.previousDisplay = display("Resized", 800).display;
    auto thermal = EnvironmentActivity::make("Mac");
    thermal.previousState = "fair";
    thermal.state = "serious";
    // Volumes come first, then displays, then the thermal change. Among the displays, the removed
    // one with key "2" precedes the resized one with key "1", so key order does not run across the
    // two sorts of display change.
    expectRecords(records, Date(5),
                  {{Kind::volumeChanged, with(volume("A"), true)},
                   {Kind::displayChanged, with(display("Removed", 800), false)},
                   {Kind::displayChanged, resized},
                   {Kind::thermalChanged, thermal}});
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

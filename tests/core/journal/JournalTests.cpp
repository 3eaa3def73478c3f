/*
 * Checks how a journal grows, trims itself and survives a trip through JSON. Small builders make
 * captures and events with chosen times; a test seeds the journal's vectors directly or through
 * append, then inspects what the next append leaves behind. The second argument of append switches
 * comparison on: the new capture is compared with the one appended before it, events for their
 * differences are added first, and a gap event follows if the two lie too far apart for their
 * schedule. Retention holds the journal to 720 snapshots and 10,000 events. The later tests pin
 * the JSON key order and which documents decoding accepts or refuses.
 */
#include "core/journal/Journal.h"

#include "core/journal/EventBuilder.h"
#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// The bundle ID and path are derived from the name, so two calls with the same name describe the
// same application, and different names differ in those fields too.
Application app(const std::string& name) {
    Application application;
    application.bundleID = "com.example." + name;
    application.name = name;
    application.version = "1.0";
    application.path = "/Applications/" + name + ".app";
    return application;
}

// A capture that sees /Applications; `interval` is its schedule.
Snapshot capture(double seconds, std::vector<Application> applications = {},
                 std::optional<double> interval = std::nullopt) {
    // The id is random, so tests that check equality hold on to the object they made instead of
    // building a second one from the same arguments. Without an interval no gap event can arise,
    // which lets tests about other things choose times freely.
    return Snapshot::make(Uuid::random(), Date(seconds), sharedEach(std::move(applications)), {},
                          {}, std::nullopt, std::nullopt, Coverage::make({"/Applications"}),
                          interval);
}

Event eventAt(double seconds, std::string id = "") {
    Event event;
    // Without a given id the time supplies one, printed with six decimals: eventAt(50) gets
    // "e50.000000".
    event.id = id.empty() ? "e" + std::to_string(seconds) : std::move(id);
    event.timestamp = Date(seconds);
    event.intervalStart = Date(seconds);
    event.title = "Something";
    event.symbol = "circle";
    return event;
}

// Events numbered 0..count-1 with timestamps equal to their number.
std::vector<Event> numberedEvents(int count) {
    std::vector<Event> events;
    events.reserve(count);
    for (int i = 0; i < count; ++i) {
        // The id records the original position, so a test can tell from the front element how many
        // events were removed.
        events.push_back(eventAt(i, "n" + std::to_string(i)));
    }
    return events;
}

// Appending this after a capture at 0 with the same schedule adds exactly one event: the gap.
Snapshot resumedCapture() {
    // A schedule of 1,800 s allows 3,600 s between captures, and 100,000 s is far beyond that.
    // Neither capture may hold applications, or their differences would add further events and
    // upset the counts below.
    return capture(100000, {}, 1800);
}

TEST(Journal, NewJournalIsEmptyVersionOneAndWritesOnlyRequiredKeys) {
    const Journal journal;
    EXPECT_EQ(journal.schemaVersion, 1);
    // The four optional fields are left out while unset, but the empty arrays are written, because
    // decoding refuses a document that lacks a required key such as baselines.
    EXPECT_EQ(encodeJson(journal),
              R"({"schemaVersion":1,"snapshots":[],"events":[],"baselines":[]})");
}

TEST(Journal, FirstAppendStoresTheSnapshotWithoutEvents) {
    Journal journal;
    const Snapshot first = capture(0, {app("Tool")}, 1800);
    // Comparison is on, but there is no earlier snapshot to compare with, so the application found
    // by the first capture is not reported as installed.
    journal.append(first, true);
    EXPECT_EQ(journal.snapshots, std::vector<Snapshot>{first});
    EXPECT_TRUE(journal.events.empty());
    EXPECT_FALSE(journal.eventsPrunedThrough);
}

TEST(Journal, AppendWithoutComparisonMakesNoEventsNotEvenAGap) {
    Journal journal;
    journal.append(capture(0, {}, 60), true);
    // With comparison on, this pair would give both kinds of event: a new application, and a gap
    // of 10,000,000 s against a limit of 960 s for a 60 s schedule. Passing false suppresses both,
    // while the snapshot is still stored.
    journal.append(capture(10000000, {app("Tool")}, 60), false);
    EXPECT_EQ(journal.snapshots.size(), 2u);
    EXPECT_TRUE(journal.events.empty());
}

TEST(Journal, ComparesWithTheLastAppendedSnapshotWhateverItsTime) {
    Journal journal;
    // Filled directly to get an append order that disagrees with the timestamps. The last element,
    // the empty capture at 50, is the base for the next append, so another empty capture shows no
    // change.
    journal.snapshots = {capture(100, {app("Tool")}), capture(50)};
    // Against the later-timestamped first snapshot this would be a removal.
    journal.append(capture(200), true);
    EXPECT_TRUE(journal.events.empty());

    // The base is now the empty capture at 200, so the one new application gives exactly one
    // event.
    journal.append(capture(300, {app("Other")}), true);
    ASSERT_EQ(journal.events.size(), 1u);
    EXPECT_EQ(journal.events[0].title, "Other Installed");
}

TEST(Journal, CaptureEventsComeBeforeTheGapEventOfTheSameAppend) {
    Journal journal;
    const Snapshot before = capture(0, {}, 1800);
    // One second over the 3,600 s limit is enough for a gap, and the two new applications supply
    // capture events for the same append.
    const Snapshot after = capture(3601, {app("Tool"), app("Other")}, 1800);
    journal.append(before, true);
    journal.append(after, true);

    std::vector<Event> expected = EventBuilder::build(before, after);
    // Without capture events the expected list would be the gap alone and would prove nothing
    // about order.
    ASSERT_FALSE(expected.empty());
    // Dereferencing the optional relies on the 3,601 s chosen above; at 3,600 s it would be empty.
    expected.push_back(*ObservationGap::completedEvent(before, after));
    EXPECT_EQ(journal.events, expected);
    EXPECT_EQ(journal.events.back().title, "Captures Resumed");
}

TEST(Journal, SnapshotRetentionDropsTheOldestAppendedBeyond720) {
    struct Case {
        std::size_t before;
        std::size_t expectedDropped;
    };
    // The append itself adds one: 719 + 1 just fits, 720 + 1 drops one, and 800 + 1 = 801 drops
    // 81, so an overfull journal is cut to the limit in a single append.
    for (const Case& c : {Case{719, 0}, Case{720, 1}, Case{800, 81}}) {
        SCOPED_TRACE(c.before);
        Journal journal;
        for (std::size_t i = 0; i < c.before; ++i) {
            journal.snapshots.push_back(capture(static_cast<double>(i)));
        }
        // Copied before the append, since trimming shifts the positions that expectedDropped
        // refers to.
        const std::vector<Snapshot> held = journal.snapshots;
        const Snapshot added = capture(1e6);
        journal.append(added, true);

        ASSERT_EQ(journal.snapshots.size(), std::min<std::size_t>(c.before + 1, 720));
        EXPECT_EQ(journal.snapshots.front(), held[c.expectedDropped]);
        EXPECT_EQ(journal.snapshots.back(), added);
    }
}

TEST(Journal, EventRetentionKeepsTheLast10000AndRecordsThePrunedTime) {
    Journal journal;
    journal.snapshots = {capture(0, {}, 1800)};
    journal.events = numberedEvents(9999);
    // 9,999 events plus the gap make exactly 10,000, so nothing is trimmed and the pruned time
    // stays unset.
    journal.append(resumedCapture(), true);
    EXPECT_EQ(journal.events.size(), 10000u);
    EXPECT_FALSE(journal.eventsPrunedThrough) << "nothing removed at exactly 10,000";

    // The base is the capture at 100,000, so 200,000 s bring a second gap event. The total of
    // 10,001 pushes out n0, whose time is 0; the recorded Date(0) is a real value, distinct from
    // an unset one.
    journal.append(capture(300000, {}, 1800), true);
    ASSERT_EQ(journal.events.size(), 10000u);
    EXPECT_EQ(journal.events.front().id, "n1");
    EXPECT_EQ(journal.events.back().title, "Captures Resumed");
    EXPECT_EQ(journal.eventsPrunedThrough, Date(0));
}

TEST(Journal, PrunedThroughIsTheLatestRemovedTimeAndNeverMovesBack) {
    struct Case {
        const char* name;
        std::optional<Date> prunedBefore;
        std::optional<Date> prunedAfter;
    };
    // The three removed events lie at 50, 90 and 70; the first one that stays is older, at 10.
    for (const Case& c :
         {Case{"absent", std::nullopt, Date(90)}, Case{"earlier", Date(20), Date(90)},
          Case{"later", Date(500), Date(500)}, Case{"equal", Date(90), Date(90)}}) {
        SCOPED_TRACE(c.name);
        Journal journal;
        journal.snapshots = {capture(0, {}, 1800)};
        journal.events = {eventAt(50), eventAt(90), eventAt(70), eventAt(10)};
        // 4 + 9,998 events plus the gap make 10,003, so the first three go. Removal follows
        // position and not time, which is why the event at 10 survives although a later time is
        // recorded as pruned.
        const std::vector<Event> rest = numberedEvents(9998);
        journal.events.insert(journal.events.end(), rest.begin(), rest.end());
        journal.eventsPrunedThrough = c.prunedBefore;

        journal.append(resumedCapture(), true);
        ASSERT_EQ(journal.events.size(), 10000u);
        EXPECT_EQ(journal.events.front().timestamp, Date(10));
        EXPECT_EQ(journal.eventsPrunedThrough, c.prunedAfter);
    }
}

TEST(Journal, RetentionLeavesBaselinesAndOtherFieldsAlone) {
    Journal journal;
    const Snapshot oldest = capture(-1, {app("Tool")});
    journal.snapshots.push_back(oldest);
    // One plus 719 snapshots fill the limit, so the next append must drop the oldest, the very one
    // the baseline was made from.
    for (int i = 0; i < 719; ++i) {
        journal.snapshots.push_back(capture(i));
    }
    journal.baselines = {Baseline::make("Before the upgrade", oldest)};
    journal.lastChecked = Date(5);
    journal.initialHistoryImportCompletedAt = Date(6);
    journal.importedInstallations = std::vector<InstallationRecord>{
        InstallationRecord{"Tool", "1.0", Date(1), "package_source_other", Date(2)}};
    const Journal before = journal;

    journal.append(capture(1000), false);
    // Proves that trimming took place; otherwise the checks below would say nothing about
    // retention.
    EXPECT_NE(journal.snapshots.front(), oldest);
    EXPECT_EQ(journal.baselines, before.baselines);
    EXPECT_EQ(journal.baselines[0].snapshot, oldest);
    EXPECT_EQ(journal.schemaVersion, 1);
    EXPECT_EQ(journal.lastChecked, before.lastChecked);
    EXPECT_EQ(journal.initialHistoryImportCompletedAt, before.initialHistoryImportCompletedAt);
    EXPECT_EQ(journal.importedInstallations, before.importedInstallations);
}

TEST(Journal, SameSnapshotAppendedTwiceIsStoredTwice) {
    Journal journal;
    const Snapshot snapshot = capture(0, {app("Tool")});
    journal.append(snapshot, true);
    // Equal ids are not merged. Comparing the snapshot with itself finds no change, and without a
    // schedule there is no gap.
    journal.append(snapshot, true);
    EXPECT_EQ(journal.snapshots, (std::vector<Snapshot>{snapshot, snapshot}));
    EXPECT_TRUE(journal.events.empty());
}

TEST(Journal, RoundTripsEveryFieldThroughJson) {
    Journal journal;
    journal.append(capture(0, {app("Tool")}, 1800), true);
    // 7,200.25 s exceed the 3,600 s limit, so a gap event goes into the JSON, and the fraction
    // shows that times are not rounded on the way.
    journal.append(capture(7200.25, {}, 1800), true);
    journal.baselines = {Baseline::make("A fresh start", journal.snapshots[0])};
    journal.lastChecked = Date(12.5);
    journal.importedInstallations = std::vector<InstallationRecord>{
        InstallationRecord{"Tool", "1.0", Date(1), "package_source_other", Date(2)}};
    journal.initialHistoryImportCompletedAt = Date(13);
    journal.eventsPrunedThrough = Date(-3.75);
    ASSERT_FALSE(journal.events.empty());

    const std::string text = encodeJson(journal);
    EXPECT_EQ(decodeJson<Journal>(text), journal);
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(text.rfind(R"({"schemaVersion":1,"snapshots":[{)", 0), 0u);
    // Pins the order of the optional keys and the number format: whole times have no decimal point
    // (13), fractions keep theirs (-3.75).
    const std::string tail =
        R"(,"lastChecked":12.5,"importedInstallations":[{"name":"Tool","version":"1.0",)"
        R"("recordedAt":1,"packageSource":"package_source_other","importedAt":2}],)"
        R"("initialHistoryImportCompletedAt":13,"eventsPrunedThrough":-3.75})";
    // The sizes are unsigned, so a shorter text would make the subtraction below wrap around; the
    // assertion stops the test first.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST(Journal, DecodingFollowsTheDocumentRules) {
    const std::string empty = R"("snapshots":[],"events":[],"baselines":[])";
    struct Case {
        const char* name;
        std::string json;
        bool decodes;
    };
    // Decoding tolerates null for optional keys, unknown keys and another version number. It
    // refuses an absent or null required key, a fractional version and an incomplete nested
    // record.
    const Case cases[] = {
        {"required keys only", "{\"schemaVersion\":1," + empty + "}", true},
        {"optional keys null",
         "{\"schemaVersion\":1," + empty +
             R"(,"lastChecked":null,"importedInstallations":null,)"
             R"("initialHistoryImportCompletedAt":null,)"
             R"("eventsPrunedThrough":null})",
         true},
        {"unknown key", "{\"schemaVersion\":1,\"future\":{\"x\":[1]}," + empty + "}", true},
        {"other version", "{\"schemaVersion\":2," + empty + "}", true},
        {"no baselines", R"({"schemaVersion":1,"snapshots":[],"events":[]})", false},
        {"null events", R"({"schemaVersion":1,"snapshots":[],"events":null,"baselines":[]})",
         false},
        {"no version", "{" + empty + "}", false},
        {"fractional version", "{\"schemaVersion\":1.5," + empty + "}", false},
        {"baseline without name",
         "{\"schemaVersion\":1," + std::string(R"("snapshots":[],"events":[],"baselines":[)") +
             R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","snapshot":{}}]})",
         false},
        {"bad installation record",
         "{\"schemaVersion\":1," + empty + R"(,"importedInstallations":[{"name":"x"}]})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.decodes) {
            EXPECT_THROW(decodeJson<Journal>(c.json), DecodingError);
            continue;
        }
        const Journal journal = decodeJson<Journal>(c.json);
        EXPECT_FALSE(journal.lastChecked);
        EXPECT_FALSE(journal.importedInstallations);
        EXPECT_FALSE(journal.initialHistoryImportCompletedAt);
        EXPECT_FALSE(journal.eventsPrunedThrough);
        // Unknown keys and nulls are not written back.
        const std::string version = std::to_string(journal.schemaVersion);
        // Version 2 is written back as 2: encoding keeps the number that was read and does not
        // replace it with the 1 of a new journal.
        EXPECT_EQ(encodeJson(journal), "{\"schemaVersion\":" + version + "," + empty + "}");
    }
}

TEST(Journal, MissingKeyNamesTheKey) {
    try {
        decodeJson<Journal>(R"({"schemaVersion":1,"snapshots":[],"events":[]})");
        // Reached only when decoding returns normally, which would otherwise let the test pass
        // without a check.
        FAIL() << "decoded without baselines";
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.kind, DecodingError::Kind::keyNotFound);
        EXPECT_NE(std::string(error.what()).find("baselines"), std::string::npos);
    }
}

// Name and snapshot are equal here, so the id alone makes the two unequal. Spaces around the name
// are kept, so a caller that wants them trimmed must do so beforehand.
TEST(Baseline, MakeGivesEachBaselineItsOwnIdentity) {
    const Snapshot snapshot = capture(0, {app("Tool")});
    const Baseline a = Baseline::make("  Before  ", snapshot);
    const Baseline b = Baseline::make("  Before  ", snapshot);
    EXPECT_NE(a.id, b.id);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.name, "  Before  ");
    EXPECT_EQ(a.snapshot, snapshot);

    const std::string text = encodeJson(a);
    // The id, name and snapshot keys must open the text in this order.
    EXPECT_EQ(
        text.rfind("{\"id\":\"" + a.id.text() + "\",\"name\":\"  Before  \",\"snapshot\":{", 0),
        0u);
    EXPECT_EQ(decodeJson<Baseline>(text), a);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

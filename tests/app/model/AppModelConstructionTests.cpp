/*
 * Checks what the application model holds and has asked of its services once constructed: settings
 * read from preferences, migrated switches, file locations and the first memory archive. The
 * constructor does this work, so preferences and arguments have to be in place before make() is
 * called. Three parameterised suites run tables of stored settings, legacy switches and build
 * identifiers. Other tests go on from the built model, sending it capture stage texts and replaced
 * memory archives, and turn the event loop or wait for the background build before they look at
 * the result.
 */
#include "AppModelTesting.h"

#include "app/access/FolderAccessTesting.h"
#include "app/model/CaptureScheduler.h"
#include "core/journal/JournalStore.h"
#include "core/platform/Files.h"
#include "core/platform/Paths.h"
#include "support/FakeSystemEvents.h"
#include "support/FixtureTree.h"
#include "support/SettledMemory.h"

#include <QCoroTask>

#include <algorithm>

#include <sys/stat.h>

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

using Values = PreferenceValues;

// The values put into preferences and what the model should then report; a setting missing from
// the stored values is expected at its default.
struct SettingsCase {
    const char* name;
    Values stored;
    std::int64_t listingTextSize;
    std::int64_t customWindowDays;
    std::string range;
    CaptureSchedule schedule;
};

// GoogleTest finds this overload by argument type and shows the case name in messages instead of
// the raw bytes of the struct.
void PrintTo(const SettingsCase& c, std::ostream* os) {
    *os << c.name;
}

class ConstructionSettings : public ModelTest,
                             public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(ConstructionSettings, ReadsClampsAndFallsBackWithoutWritingBack) {
    const SettingsCase& c = GetParam();
    for (const auto& [key, value] : c.stored) {
        preferences.set(key, value);
    }
    // Taken after the test's own writes and before the model exists, so it tells which keys were
    // stored by the test.
    const Values before = preferences.values();

    AppModel& m = make();

    EXPECT_EQ(m.listingTextSize(), c.listingTextSize);
    EXPECT_EQ(m.customWindowDays(), c.customWindowDays);
    EXPECT_EQ(m.range(), c.range);
    EXPECT_EQ(m.captureSchedule(), c.schedule);
    // Folder access may add its own migration keys; the model's settings stay as stored.
    for (const char* key :
         {AppModel::listingTextSizeKey, AppModel::customWindowDaysKey, AppModel::timeWindowKey,
          AppModel::captureScheduleKey, AppModel::storageEnabledKey}) {
        // The single write allowed for a stored key is the test's own set() above. If the model
        // wrote back a clamped or default value, a stored key would count two and an absent one
        // would count one.
        EXPECT_EQ(preferences.writes(key), before.contains(key) ? 1 : 0) << key;
        EXPECT_EQ(preferences.value(key) != nullptr, before.contains(key)) << key;
    }
}

// The text size is held to 13 to 26 and the custom window to 1 to 365 days: 40 becomes 26, 1000
// becomes 365, 5 becomes 13 and 0 becomes 1. A value of the wrong type is not converted: the text
// "20" gives the default size 13, and the floating-point 20.0 gives the default window of 3 days.
// An unknown or empty text falls back to the default as well.
INSTANTIATE_TEST_SUITE_P(
    Table, ConstructionSettings,
    ::testing::Values(SettingsCase{"Absent", {}, 13, 3, "week", CaptureSchedule::halfHourly},
                      SettingsCase{"InRange",
                                   {{"listingTextSize", {std::int64_t{20}}},
                                    {"historyCustomWindowDays", {std::int64_t{30}}},
                                    {"historyTimeWindow", {std::string("custom")}},
                                    {"captureSchedule", {std::string("daily")}}},
                                   20,
                                   30,
                                   "custom",
                                   CaptureSchedule::daily},
                      SettingsCase{"AboveRange",
                                   {{"listingTextSize", {std::int64_t{40}}},
                                    {"historyCustomWindowDays", {std::int64_t{1000}}}},
                                   26,
                                   365,
                                   "week",
                                   CaptureSchedule::halfHourly},
                      SettingsCase{"BelowRange",
                                   {{"listingTextSize", {std::int64_t{5}}},
                                    {"historyCustomWindowDays", {std::int64_t{0}}}},
                                   13,
                                   1,
                                   "week",
                                   CaptureSchedule::halfHourly},
                      SettingsCase{"WrongType",
                                   {{"listingTextSize", {std::string("20")}},
                                    {"historyCustomWindowDays", {20.0}},
                                    {"historyTimeWindow", {std::int64_t{3}}},
                                    {"captureSchedule", {true}}},
                                   13,
                                   3,
                                   "week",
                                   CaptureSchedule::halfHourly},
                      SettingsCase{"UnknownTexts",
                                   {{"historyTimeWindow", {std::string("fortnight")}},
                                    {"captureSchedule", {std::string("")}}},
                                   13,
                                   3,
                                   "week",
                                   CaptureSchedule::halfHourly}),
    [](const auto& info) { return std::string(info.param.name); });

// The optionals have three states. An empty stored or legacy value means there is none, and an
// empty expected value means the key must still be absent after construction, which is not the
// same as false.
struct LegacyCase {
    const char* name;
    std::optional<bool> stored;
    bool sandboxed;
    std::optional<bool> legacy;
    std::optional<bool> expected;
};

void PrintTo(const LegacyCase& c, std::ostream* os) {
    *os << c.name;
}

class LegacyStorageSwitch : public ModelTest, public ::testing::WithParamInterface<LegacyCase> {};

TEST_P(LegacyStorageSwitch, IsMigratedOnlyWhenNothingIsStoredOutsideTheSandbox) {
    const LegacyCase& c = GetParam();
    if (c.stored) {
        preferences.setBool("storageEnabled", *c.stored);
    }
    make({.sandboxed = c.sandboxed, .legacyStorageEnabled = c.legacy});
    EXPECT_EQ(preferences.boolValue("storageEnabled"), c.expected);
}

// A legacy false is as good as a true and is copied. In the sandbox the same false is ignored and
// nothing is stored, and a stored true stays true against a legacy false.
INSTANTIATE_TEST_SUITE_P(
    Table, LegacyStorageSwitch,
    ::testing::Values(LegacyCase{"NoLegacyValue", std::nullopt, false, std::nullopt, std::nullopt},
                      LegacyCase{"LegacyFalse", std::nullopt, false, false, false},
                      LegacyCase{"LegacyTrue", std::nullopt, false, true, true},
                      LegacyCase{"Sandboxed", std::nullopt, true, false, std::nullopt},
                      LegacyCase{"StoredWins", true, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The order inside the constructor matters. Had the grants been migrated before the switch was
// stored, folder access would have found no switch turned off and kept the storage purpose on the
// grant.
TEST_F(ModelTest, LegacyStorageSwitchIsInPlaceBeforeFolderAccessMigratesGrants) {
    // A grant stored by the former product tracks storage; the legacy switch turns that off.
    preferences.setData(FolderAccess::grantsKey,
                        grantsData({grantOf("/srv/data", {FolderPurpose::storage})}));

    AppModel& m = make({.legacyStorageEnabled = false});

    ASSERT_EQ(m.folderAccess().grants().size(), 1u);
    EXPECT_FALSE(m.folderAccess().grants()[0].purposes.contains(FolderPurpose::storage));
}

// Bytes that can't be decoded leave the model usable: construction goes through with an empty
// grant list, and the notice tells the user to choose the folders again.
TEST_F(ModelTest, AnUnreadableGrantListIsToldAtStart) {
    preferences.setData(FolderAccess::grantsKey, bytesOf("{not a list"));
    AppModel& m = make();
    EXPECT_TRUE(m.folderAccess().grants().empty());
    EXPECT_EQ(m.notice(), "Saved folder access couldn’t be read. Choose folders again to restore "
                          "observation.");
}

// Whatever a model of these tests writes in its data home fails, as root too: the folder cannot be
// made, so no test leaves files outside its own folders.
TEST(ModelTestDataHome, CannotBeMadeEvenByRoot) {
    const std::string top = Paths::parent(Paths::parent(testDataHome));
    EXPECT_NE(::mkdir(top.c_str(), 0700), 0) << top;
    EXPECT_FALSE(FileSystem::real().status(testDataHome, false));
}

// Construction builds the services and hands them their paths but starts nothing: the monitors'
// starts and the memory service's starts and loads all stay at zero. The monitors are compared by
// address, so they must hold the model's own preferences object and not another one.
TEST_F(ModelTest, BuildsEveryServiceWithTheDataFolderFiles) {
    AppModel& m = make();
    const std::string folder = testDataHome + "/Kestrune";

    EXPECT_EQ(m.store().url(), folder + "/journal.json");
    ASSERT_NE(services.memory, nullptr);
    EXPECT_EQ(services.memory->url, folder + "/memory-history.json");
    EXPECT_TRUE(services.memory->observeLive);
    EXPECT_EQ(m.activityURL(), folder + "/system-activity.json");
    ASSERT_NE(services.scanner, nullptr);
    EXPECT_EQ(services.scanner->url, folder + "/storage-measurements.json");
    EXPECT_EQ(services.scanner->entriesPerSlice, 1000000);
    // The default capture holds the scanner the model built.
    EXPECT_EQ(services.captureScanner, services.scanner);
    for (FakeActivityMonitor* monitor :
         {services.connection, services.environment, services.battery}) {
        ASSERT_NE(monitor, nullptr);
        EXPECT_EQ(monitor->preferences, &preferences);
        EXPECT_EQ(monitor->starts, 0);
    }
    EXPECT_EQ(services.memory->starts, 0);
    EXPECT_EQ(services.memory->loads, 0);
    EXPECT_FALSE(m.sandboxed());
}

TEST_F(ModelTest, KeepsTheGivenSchedulerWithoutStartingIt) {
    FakeSystemEvents events;
    int heartbeats = 0;
    // The counter would rise if the scheduler asked for a heartbeat; the function returned is a
    // cancellation that does nothing.
    CaptureScheduler scheduler(events, [&heartbeats](std::function<void()>) {
        ++heartbeats;
        return [] {};
    });
    AppModel& m = make({.scheduler = &scheduler});
    EXPECT_EQ(m.scheduler(), &scheduler);
    EXPECT_EQ(heartbeats, 0);
}

// make() still passes the test data home, but the folder of the given store wins: with the journal
// in "/elsewhere/test", the memory history, the activity and the measurements go there too. Live
// observation is off in this case, unlike in the default build above.
TEST_F(ModelTest, AGivenStoreKeepsTheOtherFilesBesideItsJournalAndStopsLiveObservation) {
    auto store = std::make_shared<JournalStore>("/elsewhere/test/journal.json");
    AppModel& m = make({.store = store});

    EXPECT_EQ(&m.store(), store.get());
    EXPECT_EQ(services.memory->url, "/elsewhere/test/memory-history.json");
    EXPECT_FALSE(services.memory->observeLive);
    EXPECT_EQ(m.activityURL(), "/elsewhere/test/system-activity.json");
    EXPECT_EQ(services.scanner->url, "/elsewhere/test/storage-measurements.json");
}

TEST_F(ModelTest, GivenCaptureAndReaderAreUsedAndTheDefaultsAreNotAskedFor) {
    bool captured = false;
    bool read = false;
    AppModel& m = make({
        .recentHistory = [&read]() -> QCoro::Task<InstallationPreview> {
            read = true;
            co_return {};
        },
        .observe = [&captured](ObservationOptions) -> QCoro::Task<Snapshot> {
            captured = true;
            co_return Snapshot{};
        },
    });
    // waitFor() runs each coroutine to its end within the statement, so the flags and the lambda
    // that the coroutine reaches through its captures are still alive.
    QCoro::waitFor(m.observe()(ObservationOptions{}));
    QCoro::waitFor(m.recentHistory()());
    EXPECT_TRUE(captured);
    EXPECT_TRUE(read);
    // The fake services note the requests made to them, so a count of zero shows that the defaults
    // were not even built and then put aside.
    EXPECT_EQ(std::count(services.calls.begin(), services.calls.end(), "defaultCapture"), 0);
    EXPECT_EQ(std::count(services.calls.begin(), services.calls.end(), "recentHistory"), 0);
}

TEST_F(ModelTest, DefaultCaptureStagesReachTheProgressOnTheMainThread) {
    AppModel& m = make();
    ASSERT_TRUE(services.captureProgress);
    // The text is queued for the main thread and not stored by the call itself, which is why the
    // stage is still empty until deliver() has run.
    services.captureProgress("Measuring storage");
    EXPECT_FALSE(m.scanProgress().stage()) << "stored only once the main thread runs";
    ControllableComparisons::deliver();
    EXPECT_EQ(m.scanProgress().stage(), "Measuring storage");
}

TEST_F(ModelTest, StageTextsQueuedBeforeTheCaptureEndedAreDropped) {
    AppModel& m = make();
    ASSERT_TRUE(services.captureProgress);
    services.captureProgress("Saving Observation…");
    // The capture ends while its last text still waits in the queue. Without the drop, that text
    // would arrive after finish() and show a stage for a capture that is over.
    m.scanProgress().finish();
    ControllableComparisons::deliver();
    EXPECT_FALSE(m.scanProgress().stage()) << "the ended capture's last text stays gone";

    // Dropping must not last: a text sent after the end belongs to the next capture and has to get
    // through.
    services.captureProgress("Measuring storage");
    ControllableComparisons::deliver();
    EXPECT_EQ(m.scanProgress().stage(), "Measuring storage") << "the next capture's texts arrive";
}

// The folder is relative to the data home. The last field tells whether a model built for this
// identifier may take over the former product's journal.
struct LegacyJournalCase {
    const char* name;
    std::string identifier;
    bool sandboxed;
    std::string folder;
    bool readsLegacy;
};

void PrintTo(const LegacyJournalCase& c, std::ostream* os) {
    *os << c.name;
}

class DataFolders : public ModelTest, public ::testing::WithParamInterface<LegacyJournalCase> {};

TEST_P(DataFolders, FollowTheBuildIdentifier) {
    const LegacyJournalCase& c = GetParam();
    const AppDataLocation location{c.identifier};
    // The legacy journal sits beside the build's own folder. For the release build that is
    // "/d/Wendle/journal.json", while for the first-run build, whose folder is one level deeper,
    // it is "/d/Kestrune First Run/Wendle/journal.json".
    EXPECT_EQ(location.dataFolder(testDataHome), testDataHome + "/" + c.folder);
    EXPECT_EQ(location.legacyJournal("/d"),
              Paths::parent("/d/" + c.folder) + "/Wendle/journal.json");

    // The store reads the legacy journal only when it was given one: write one and load.
    FixtureTree tree;
    const std::string& home = tree.root();
    // The last check time serves as the marker: it is found in the loaded journal if this file was
    // read, and is absent if the store started from nothing. The beta build has the same legacy
    // path as the release, so there the file exists and is still left alone.
    tree.file("Wendle/journal.json", R"({"schemaVersion":1,"snapshots":[],"events":[],)"
                                     R"("baselines":[],"lastChecked":12.0})");
    AppModelArguments arguments{.sandboxed = c.sandboxed, .location = location};
    arguments.clock = &clock;
    arguments.dataHome = home;
    // Built directly because make() would replace the data home with the one that can't be
    // written. The model is declared after the tree, so it is destroyed before the folder it reads
    // from.
    AppModel m(preferences, services, std::move(arguments));
    const Journal loaded = m.store().load();
    EXPECT_EQ(loaded.lastChecked.has_value(), c.readsLegacy);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DataFolders,
    ::testing::Values(
        LegacyJournalCase{"Release", "org.kestrune.Kestrune", false, "Kestrune", true},
        LegacyJournalCase{"Sandboxed", "org.kestrune.Kestrune", true, "Kestrune", false},
        LegacyJournalCase{"Beta", "org.kestrune.Kestrune.beta", false, "Kestrune Beta", false},
        LegacyJournalCase{"FirstRun", "org.kestrune.Kestrune.firstrun.t1", false,
                          "Kestrune First Run/org.kestrune.Kestrune.firstrun.t1", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The first source is used as it stands, and the other two are home folders that get
// "/.local/share" added. A source that is absent, empty or relative is passed over: "relative/xdg"
// leads on to "/home/a/.local/share", and an empty second source leads on to
// "/home/b/.local/share". With nothing usable the answer is no folder at all, not a guess.
TEST(DataHome, ComesFromTheEnvironmentAndIsNeverGuessed) {
    struct Case {
        DataHomeSources sources;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {{"/xdg", "/home/a", "/home/b"}, "/xdg"},
        {{"relative/xdg", "/home/a", "/home/b"}, "/home/a/.local/share"},
        {{std::nullopt, "", "/home/b"}, "/home/b/.local/share"},
        {{std::nullopt, std::nullopt, std::nullopt}, std::nullopt},
        {{"", "relative", ""}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.sources.dataHome(), c.expected);
    }
}

TEST_F(ModelTest, WithoutADataHomeConstructionFailsBeforeWritingAnything) {
    // The legacy switch is given on purpose. If the constructor migrated it before checking for a
    // data home, the stored key would show up in the preferences after the throw.
    AppModelArguments arguments{.legacyStorageEnabled = false};
    arguments.dataHome = std::nullopt;
    EXPECT_THROW(AppModel(preferences, services, std::move(arguments)),
                 AppModel::NoDataFolderError);
    EXPECT_TRUE(preferences.values().empty());
    EXPECT_TRUE(services.calls.empty());
}

TEST_F(ModelTest, ArchiveIsDeliveredOnceAtConstruction) {
    AppModel& m = make();
    // The delivery during construction counts as the first revision even though the archive is
    // empty; later tests count on from this one.
    EXPECT_EQ(m.historyRevision(), 1);
    EXPECT_TRUE(m.historyEvents().empty());
    EXPECT_FALSE(m.selected());
    EXPECT_EQ(m.presentation(), TimelinePresentation());
    EXPECT_EQ(m.navigation(), SidebarDestination::timeline());
    EXPECT_EQ(m.workspace(), WorkspaceDestination::timeline);
    EXPECT_EQ(m.observationNow(), testNow);
    EXPECT_EQ(m.recordingMode(), RecordingMode::recording);
}

TEST_F(ModelTest, MemoryCollectionFollowsRecordingAndStopsWithTheModel) {
    make();
    ASSERT_TRUE(services.memory->collectionAllowed);
    EXPECT_TRUE(services.memory->collectionAllowed());
    // The service may keep the test longer than the model lives: it then answers false.
    auto allowed = services.memory->collectionAllowed;
    model.reset();
    EXPECT_FALSE(allowed());
}

TEST_F(ModelTest, ReplacedArchiveClearsOnlyASelectedMemoryItemThatIsGone) {
    AppModel& m = make();
    const MemoryRecord kept = memoryRecord("kept", MemoryRecord::Kind::appLaunched, testNow);
    const MemoryRecord pruned = memoryRecord("pruned", MemoryRecord::Kind::appLaunched, testNow);
    // The second delivery after the one made at construction, hence revision 2.
    replaceSettled(*services.memory, m, {kept, pruned});
    EXPECT_EQ(m.historyRevision(), 2);

    m.setSelected(pruned.event());
    replaceSettled(*services.memory, m, {kept});
    EXPECT_FALSE(m.selected());

    // The record is delivered again with the same id, so the selection has to survive a
    // replacement that doesn't remove it.
    m.setSelected(kept.event());
    replaceSettled(*services.memory, m, {kept});
    EXPECT_TRUE(m.selected());

    // A journal event is in no memory archive. Even an empty archive must leave it selected, so a
    // missing id alone is not reason enough to clear the selection.
    Journal journal;
    journal.events.push_back(event("journal", testNow.addingSeconds(-60)));
    m.setJournal(journal);
    m.setSelected(journal.events[0]);
    replaceSettled(*services.memory, m, {});
    EXPECT_EQ(m.selected(), journal.events[0]);
}

// The memory events are built off the main thread, one archive at a time: archives that come
// while one is built end with the history of the newest.
TEST_F(ModelTest, ArchivesReplacedDuringABuildEndWithTheEventsOfTheNewest) {
    AppModel& m = make();
    const auto record = [](const char* id, double ago) {
        return memoryRecord(id, MemoryRecord::Kind::appLaunched, testNow.addingSeconds(-ago));
    };
    // Neither of these two calls waits, so the later archives can arrive while the first is still
    // being built.
    services.memory->replace({record("a", 30)});
    services.memory->replace({record("a", 30), record("b", 20)});
    replaceSettled(*services.memory, m, {record("b", 20), record("c", 10)});
    // The newest event comes first: "c" is 10 seconds old and "b" is 20. Record "a" was in the
    // first two archives but not in the last, so it must be gone.
    EXPECT_EQ(ids(m.historyEvents()), (std::vector<std::string>{"memory-c", "memory-b"}));
}

TEST_F(ModelTest, MemoryServiceChangesPassThroughAsTheModelsOwn) {
    AppModel& m = make();
    int notices = 0;
    QObject::connect(&m, &AppModel::memoryStateChanged, [&notices] { ++notices; });
    // The count is checked without turning the event loop, so the model has to pass the signal on
    // during the emit itself, and exactly once.
    emit services.memory->changed();
    EXPECT_EQ(notices, 1);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing

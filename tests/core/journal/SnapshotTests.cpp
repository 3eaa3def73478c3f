/*
 * Checks how a Snapshot is written to JSON, read back and compared. A helper fills in the optional
 * parts for the round trip, while a small set of required keys is the base from which the decoding
 * cases add, replace or drop keys. Each decoding case expects either success or one kind of error
 * for the whole document, so a fault deep inside a list must fail the snapshot rather than shorten
 * the list. The remaining cases pin the exact text written when optionals are absent and the
 * refusal to write numbers that JSON cannot hold.
 */
#include "core/journal/Snapshot.h"

#include "core/journal/RecordJson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using namespace recordjson;

// The parse result is dereferenced unchecked during static initialisation, so the literal has to
// stay a well-formed UUID.
const Uuid snapshotID = *Uuid::parse("0E6A2BB1-9D0C-4C4F-8F3B-7A5C5E2F1D00");

// Fills in parts that the shorter Snapshot::make call further down leaves absent, so the round
// trip has something to lose. An optional field that is not set here is not covered by that test.
// The times 725760000.123456 and 100.25 have fractions, so a loss of precision would show too.
Snapshot fullSnapshot() {
    Application app{"com.example.Editor",       "Editor",    "2.1", "210",
                    "/Applications/Editor.app", Date(100.25)};
    auto agent = BackgroundItem::make("com.example.agent", "/Library/LaunchAgents/a.plist",
                                      BackgroundItem::Kind::agent, "/bin/agent");
    agent.definitionFingerprints = std::map<std::string, std::string>{{"Program", "00ff"}};
    const auto downloads = FolderSize::make("/home/a/Downloads", "Downloads", 30, {{"x", 30}});

    Snapshot s =
        Snapshot::make(snapshotID, Date(725760000.123456), {app}, {agent}, {downloads}, 123456789,
                       "VOLUME-ID", Coverage::make({"/Applications"}, {}, {"issue"}), 1800);
    s.volumeContext = VolumeContext{"Data", 500'000'000'000, "ext4", true, true, false};

    StorageMeasurementRecord child;
    // The two measurement records complement each other: this directory item is given bytes and no
    // issue, the application item below an issue and no bytes.
    child.item = StorageMeasurementItem::directory("/home/a/Downloads/x", Date(3));
    child.bytes = 30;
    child.attempts = 0;
    FolderStorageReport report;
    report.path = "/home/a/Downloads";
    report.name = "Downloads";
    report.children = StorageMeasurementReport{{child}, Date(5)};
    report.sampledAt = Date(6);
    report.itemCount = 1;
    s.folderStorage = std::vector<FolderStorageReport>{report};

    StorageMeasurementRecord bundle;
    bundle.item = StorageMeasurementItem::application(app);
    bundle.attempts = 2;
    bundle.issue = "Some entries could not be read.";
    s.applicationStorage = StorageMeasurementReport{{bundle}, Date(7)};

    s.operatingSystem = OperatingSystemObservation{"6.1.0", "6.1.0-18-amd64"};
    s.captureDuration = 2.5;
    s.additionalReports = std::vector<MetadataReport>{
        {"/opt/homebrew/Cellar",
         {ObservedMetadata::make(ObservedMetadata::Kind::package, "/opt/homebrew/Cellar/git", "git",
                                 "2.44.0")},
         true,
         std::nullopt}};
    s.scanTimings = std::vector<ScanTiming>{{"Applications and Background Inventory", 0.5, true}};
    return s;
}

TEST(Snapshot, EveryFieldSurvivesARoundTrip) {
    const Snapshot snapshot = fullSnapshot();
    expectRoundTrip(snapshot);
    // Compares the identifier with the constant itself rather than with another snapshot.
    EXPECT_EQ(decodeJson<Snapshot>(encodeJson(snapshot)).id, snapshotID);
}

TEST(Snapshot, AbsentOptionalsAreNeverWritten) {
    const Snapshot s = Snapshot::make(snapshotID, Date(1), {}, {}, {});
    // Comparing the whole text also fixes the key order and the number format: Date(1) is written
    // as 1, empty lists stay as [], and an absent optional does not even appear as null.
    EXPECT_EQ(encodeJson(s),
              R"({"id":"0E6A2BB1-9D0C-4C4F-8F3B-7A5C5E2F1D00","timestamp":1,)"
              R"("applications":[],"backgroundItems":[],"folders":[],)"
              R"("coverage":{"applicationRoots":[],"backgroundRoots":[],"issues":[]}})");
    expectRoundTrip(s);
}

TEST(Snapshot, EqualityIncludesTheIdentifier) {
    const Snapshot a = fullSnapshot();
    Snapshot b = a;
    // The copy differs from its source in the identifier alone, so nothing else can cause the
    // inequality.
    b.id = Uuid::random();
    EXPECT_NE(a, b);
}

// Values are raw JSON text, hence the quotes inside the identifier's value. The identifier is in
// lower case, so the case with the required keys only also shows that reading accepts lower-case
// UUIDs.
const Members minimal = {
    {"id", R"("0e6a2bb1-9d0c-4c4f-8f3b-7a5c5e2f1d00")"},
    {"timestamp", "10"},
    {"applications", "[]"},
    {"backgroundItems", "[]"},
    {"folders", "[]"},
    {"coverage", R"({"applicationRoots":[],"backgroundRoots":[],"issues":[]})"}};

// Only the second entry is at fault: it lacks build and path. A decoder that skipped bad entries
// would return the first one instead of failing with keyNotFound.
const char* const badApplication = R"([{"bundleID":"a","name":"a","version":"1","build":"",)"
                                   R"("path":"/a"},{"bundleID":"b","name":"b","version":"1"}])";

// The last member of a case is the expected error, and nullopt means that decoding succeeds. An
// absent required key gives keyNotFound, inside nested objects too. Text where a number belongs
// gives typeMismatch. A value of the right JSON type that cannot be used, such as 1.5 for
// freeBytes or an unknown kind, gives dataCorrupted.
TEST(Snapshot, DecodingIsStrictAndWhole) {
    expectDecodeCases<Snapshot>({
        {"required keys only", object(minimal), std::nullopt},
        {"optionals null",
         with(with(with(minimal, "freeBytes", "null"), "operatingSystem", "null"), "scanTimings",
              "null"),
         std::nullopt},
        {"unknown key", with(minimal, "comment", R"({"deep":[1]})"), std::nullopt},
        {"coverage missing", without(minimal, "coverage"), keyNotFound},
        {"coverage without issues",
         with(minimal, "coverage", R"({"applicationRoots":[],"backgroundRoots":[]})"), keyNotFound},
        {"id not a UUID", with(minimal, "id", R"("snapshot-1")"), dataCorrupted},
        {"timestamp a text", with(minimal, "timestamp", R"("10")"), typeMismatch},
        {"one bad application", with(minimal, "applications", badApplication), keyNotFound},
        {"a background item of an unknown kind",
         with(minimal, "backgroundItems", R"([{"identifier":"x","path":"/x","kind":"Agent"}])"),
         dataCorrupted},
        {"freeBytes with a fraction", with(minimal, "freeBytes", "1.5"), dataCorrupted},
        {"volumeContext without name", with(minimal, "volumeContext", R"({"capacity":1})"),
         keyNotFound},
        {"scan timing without complete",
         with(minimal, "scanTimings", R"([{"name":"x","seconds":1}])"), keyNotFound},
        {"operating system without version", with(minimal, "operatingSystem", R"({"build":"x"})"),
         keyNotFound},
    });
}

TEST(Snapshot, UnknownKeysAreDroppedOnTheNextWrite) {
    const Snapshot s = decodeJson<Snapshot>(object(with(minimal, "comment", R"("x")")));
    // The extra key is accepted on reading but not kept, so reading a document and writing it
    // again loses it.
    EXPECT_EQ(encodeJson(s).find("comment"), std::string::npos);
    EXPECT_FALSE(s.operatingSystem);
    EXPECT_FALSE(s.scanTimings);
}

TEST(Snapshot, NumbersThatAreNotFiniteCannotBeSaved) {
    Snapshot s = Snapshot::make(snapshotID, Date(1), {}, {}, {});
    s.scanTimings =
        std::vector<ScanTiming>{{"stage", std::numeric_limits<double>::infinity(), true}};
    EXPECT_THROW(encodeJson(s), EncodingError);
    // The infinite value has to go first, or it could cause the second exception and the NaN would
    // go untested.
    s.scanTimings.reset();
    s.captureDuration = std::nan("");
    EXPECT_THROW(encodeJson(s), EncodingError);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

/*
 * Checks that equal records in consecutive captures are held once in memory, while the values and
 * the written JSON stay the same. Builders make two captures with fresh records; sharing then
 * happens through a direct call to shareRepeatedRecords, through Journal::append, or through
 * decoding a journal. Tests compare values with == and identity with sameAs or sharesNamesWith,
 * because equal values alone would not show that anything is shared. The last test checks the
 * other side of sharing: editing one capture must leave its neighbour alone.
 */
#include "core/journal/RepeatedRecords.h"

#include "core/journal/Journal.h"
#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// The name determines the identifier and the path, while the program is separate. Two calls with
// one name and different programs therefore give the same item changed, not two items.
BackgroundItem item(const std::string& name, const std::string& program) {
    return BackgroundItem::make("com.example." + name,
                                "/home/ada/.config/autostart/" + name + ".desktop",
                                BackgroundItem::Kind::agent, program);
}

StorageMeasurementRecord measured(const std::string& path, std::int64_t bytes) {
    StorageMeasurementRecord record;
    record.item = StorageMeasurementItem::directory(path);
    record.bytes = bytes;
    return record;
}

// The report's name is the last part of its path, so "/home/ada/Work" becomes "Work". The children
// and the files are moved into new shared holders, which means two reports built from equal
// arguments share nothing at first.
FolderStorageReport root(const std::string& path, FileSizes files,
                         std::vector<StorageMeasurementRecord> children) {
    FolderStorageReport report;
    report.path = path;
    report.name = path.substr(path.rfind('/') + 1);
    report.children.records = sharedEach(std::move(children));
    report.directFileSizes = std::move(files);
    return report;
}

Application viewer() {
    return Application{.bundleID = "org.example.viewer", .name = "Viewer", .path = "/opt/Viewer"};
}

Application editor(const std::string& version) {
    return Application{.bundleID = "org.example.editor",
                       .name = "Editor",
                       .version = version,
                       .path = "/opt/Editor"};
}

// A capture whose every record is made anew, as a capture or a decoder makes them.
Snapshot capture(double seconds, std::vector<BackgroundItem> items, FileSizes downloads,
                 std::int64_t projectsBytes, std::string editorVersion = "1.0") {
    // Items keep the order in which they are passed, and the editor comes before the viewer.
    // expectSharedRecords depends on these positions.
    Snapshot snapshot =
        Snapshot::make(Uuid::random(), Date(seconds),
                       sharedEach(std::vector{editor(std::move(editorVersion)), viewer()}),
                       sharedEach(std::move(items)), {});
    snapshot.folderStorage = std::vector{
        root("/home/ada/Downloads", std::move(downloads), {}),
        root("/home/ada/Work", {{"notes.txt", 10}},
             {measured("/home/ada/Work/projects", projectsBytes),
              measured("/home/ada/Work/archive", 500)}),
    };
    // Runs after folderStorage is filled, because each folder size is derived from its report.
    // Going through them in order makes folders[i] belong to report i, which the checks below rely
    // on. folderSize() must give a value here, as it is dereferenced at once.
    for (const FolderStorageReport& report : *snapshot.folderStorage) {
        snapshot.folders.push_back(*report.folderSize());
    }
    // The same 7 bytes and the same date in each capture make this record equal across captures,
    // so it is expected to be shared.
    snapshot.applicationStorage =
        StorageMeasurementReport{sharedEach(std::vector{measured("/opt/Editor", 7)}), Date(1)};
    return snapshot;
}

Snapshot first() {
    return capture(0, {item("sync", "/usr/bin/sync"), item("chat", "/usr/bin/chat")},
                   {{"a.iso", 1000}}, 100);
}

// The next capture: "chat" changed its program and moved to the front, "sync" is the same; the
// downloads are the same, a child folder of Work grew, and the editor was updated.
Snapshot second() {
    return capture(1800, {item("chat", "/opt/chat/bin/chat"), item("sync", "/usr/bin/sync")},
                   {{"a.iso", 1000}}, 200, "2.0");
}

// Index 0 is Downloads and index 1 is Work, as capture() lists them. The snapshot must have
// folderStorage and must outlive the reference returned.
const FolderStorageReport& report(const Snapshot& snapshot, std::size_t index) {
    return (*snapshot.folderStorage)[index];
}

// Every sharing expected between the first and the second capture, or its absence.
void expectSharedRecords(const Snapshot& earlier, const Snapshot& later) {
    EXPECT_FALSE(later.applications[0].sameAs(earlier.applications[0])) << "updated";
    EXPECT_TRUE(later.applications[1].sameAs(earlier.applications[1])) << "the same";
    // The indexes cross because the items swapped places: "sync" is 0 in the earlier capture and 1
    // in the later. Matching by position would miss it and compare it with "chat".
    EXPECT_TRUE(later.backgroundItems[1].sameAs(earlier.backgroundItems[0])) << "moved, equal";
    EXPECT_FALSE(later.backgroundItems[0].sameAs(earlier.backgroundItems[1])) << "changed";
    // Compares the holders of the two file lists, not their contents, which are equal anyway.
    EXPECT_TRUE(report(later, 0).directFileSizes->sameAs(*report(earlier, 0).directFileSizes));
    EXPECT_TRUE(report(later, 1).children.records[1].sameAs(report(earlier, 1).children.records[1]))
        << "equal child folder";
    EXPECT_FALSE(
        report(later, 1).children.records[0].sameAs(report(earlier, 1).children.records[0]))
        << "grown child folder";
    EXPECT_TRUE(
        later.applicationStorage->records[0].sameAs(earlier.applicationStorage->records[0]));
    // This looks within the later capture: a folder size and its report must hold one file list
    // between them, not two equal ones.
    for (std::size_t i = 0; i < later.folders.size(); ++i) {
        EXPECT_TRUE(later.folders[i].directFileSizes->sameAs(*report(later, i).directFileSizes))
            << "a root's size holds its report's file list";
    }
}

TEST(RepeatedRecords, ConsecutiveSnapshotsHoldEachEqualRecordOnceAndKeepTheirValues) {
    const Snapshot earlier = first();
    Snapshot later = second();
    // Taken before sharing, this copy keeps the values that later must still have afterwards.
    const Snapshot unshared = later;
    shareRepeatedRecords(earlier, later);
    EXPECT_EQ(later, unshared);
    // Equality could overlook a field, so the JSON text is compared as well.
    EXPECT_EQ(encodeJson(later), encodeJson(unshared));
    expectSharedRecords(earlier, later);
}

// Sharing has to come about in both ways a journal gets its snapshots. Since the file holds values
// and not identities, decoding must find the equal records again.
TEST(RepeatedRecords, AJournalSharesWhatItDecodesAndWhatItAppendsAndWritesTheSameFile) {
    Journal appended;
    appended.append(first(), false);
    appended.append(second(), true);
    expectSharedRecords(appended.snapshots[0], appended.snapshots[1]);

    const std::string file = encodeJson(appended);
    const Journal decoded = decodeJson<Journal>(file);
    EXPECT_EQ(decoded, appended);
    EXPECT_EQ(encodeJson(decoded), file);
    expectSharedRecords(decoded.snapshots[0], decoded.snapshots[1]);
}

// The journal of two captures as appended, and as decoded from its file, which it writes again
// byte for byte.
std::vector<Journal> appendedAndDecoded(Snapshot earlier, Snapshot later) {
    Journal appended;
    appended.append(std::move(earlier), false);
    appended.append(std::move(later), true);
    // Encoded before appended is moved into the result, since a moved-from journal would no longer
    // hold its snapshots.
    const std::string file = encodeJson(appended);
    Journal decoded = decodeJson<Journal>(file);
    EXPECT_EQ(encodeJson(decoded), file);
    return {std::move(appended), std::move(decoded)};
}

// Here a.iso goes from 1000 to 2000, so the two lists differ and cannot be one record. Their names
// are still equal, and that part alone is expected to be shared.
TEST(RepeatedRecords, FileListsWhoseSizesChangedKeepTheEarlierNamesAndTheirValues) {
    for (const Journal& read :
         appendedAndDecoded(first(), capture(1800, {}, {{"a.iso", 2000}}, 100))) {
        const Journal* journal = &read;
        const Snapshot& earlier = journal->snapshots[0];
        const Snapshot& later = journal->snapshots[1];
        // The first star opens the optional and the second the shared holder, which leaves the
        // list itself.
        const FileSizes& downloads = **report(later, 0).directFileSizes;
        EXPECT_EQ(downloads.at("a.iso"), 2000);
        EXPECT_EQ((**report(earlier, 0).directFileSizes).at("a.iso"), 1000);
        EXPECT_TRUE(downloads.sharesNamesWith(**report(earlier, 0).directFileSizes));
        EXPECT_TRUE(later.folders[0].directFileSizes->sameAs(*report(later, 0).directFileSizes));
    }
}

TEST(RepeatedRecords, BreakdownsWhoseSizesChangedKeepTheEarlierNamesAndTheirValues) {
    // The grown child folder lists the same folders inside it, each with another size.
    auto withInside = [](Snapshot snapshot, std::int64_t bytes) {
        // Index 1 is Work and child 0 is its projects folder. edit() gives write access to the
        // record behind the shared holder.
        StorageMeasurementRecord& projects =
            (*snapshot.folderStorage)[1].children.records[0].edit();
        // With 100 bytes the inner sizes are 50 and 25, with 200 they are 100 and 50. The names
        // stay the same, so just the sizes differ between the captures.
        projects.breakdown = SizesByName{{"kestrune", bytes / 2}, {"notes", bytes / 4}};
        return snapshot;
    };
    for (const Journal& read :
         appendedAndDecoded(withInside(first(), 100), withInside(second(), 200))) {
        const Journal* journal = &read;
        const Snapshot& earlier = journal->snapshots[0];
        const Snapshot& later = journal->snapshots[1];
        const StorageMeasurementRecord& grown = report(later, 1).children.records[0];
        const StorageMeasurementRecord& before = report(earlier, 1).children.records[0];
        EXPECT_EQ(grown.breakdown, (SizesByName{{"kestrune", 100}, {"notes", 50}}));
        EXPECT_EQ(before.breakdown, (SizesByName{{"kestrune", 50}, {"notes", 25}}));
        EXPECT_TRUE(grown.breakdown->sharesNamesWith(*before.breakdown));
        // The folder size of Work has a breakdown of its own, by child folder. There projects goes
        // from 100 to 200 under the same name, so these names must be shared too.
        const FolderSize& work = later.folders[1];
        EXPECT_EQ(work.breakdown.at("projects"), 200);
        EXPECT_EQ(earlier.folders[1].breakdown.at("projects"), 100);
        EXPECT_TRUE(work.breakdown.sharesNamesWith(earlier.folders[1].breakdown));
    }
}

// Capture `index` of a series in which every stored size and time is new at every capture:
// each record is measured again, of the same item, as it was measured.
Snapshot remeasured(int index) {
    // Takes the record by value and returns it changed, so the one passed in is untouched. For
    // index 2 and 300 bytes it gives 300 + 2 * 4096 = 8492, and "inside" gets half of that, 4246.
    const auto measuredAgain = [&](StorageMeasurementRecord record, std::int64_t bytes) {
        record.bytes = bytes + index * 4096;
        record.measuredAt = Date(index * 1800.0);
        // Stores the item a second time by value. The test then expects this copy and record.item
        // to end up as one holder.
        record.measuredItem = *record.item;
        record.breakdown = SizesByName{{"inside", *record.bytes / 2}};
        return record;
    };
    Snapshot snapshot = capture(index * 1800.0, {item("sync", "/usr/bin/sync")},
                                {{"a.iso", 1000 + index}}, 100 + index);
    for (FolderStorageReport& report : *snapshot.folderStorage) {
        for (Shared<StorageMeasurementRecord>& child : report.children.records) {
            child = measuredAgain(child, 300);
        }
    }
    snapshot.applicationStorage->records[0] =
        measuredAgain(snapshot.applicationStorage->records[0], 7'000'000);
    return snapshot;
}

TEST(RepeatedRecords, RecordsMeasuredAgainHoldTheirItemOnceAndTheJournalWritesTheSameFile) {
    Journal appended;
    for (int index = 0; index < 3; ++index) {
        appended.append(remeasured(index), index > 0);
    }
    const std::string file = encodeJson(appended);
    const Journal decoded = decodeJson<Journal>(file);
    EXPECT_EQ(decoded, appended);
    EXPECT_EQ(encodeJson(decoded), file);
    // Going through pointers applies the same checks to both journals without copying either.
    for (const Journal* journal : std::vector<const Journal*>{&appended, &decoded}) {
        // Collects the one application record and the two children of Work in a fixed order, so
        // that position i means the same item in each capture. Downloads adds none.
        const auto recordsOf = [](const Snapshot& snapshot) {
            std::vector<Shared<StorageMeasurementRecord>> records =
                snapshot.applicationStorage->records;
            for (const FolderStorageReport& report : *snapshot.folderStorage) {
                records.insert(records.end(), report.children.records.begin(),
                               report.children.records.end());
            }
            return records;
        };
        // Compares captures 0 and 2, not neighbours. The item must be handed on through capture 1,
        // although no record stays equal on the way.
        const auto first = recordsOf(journal->snapshots[0]);
        const auto last = recordsOf(journal->snapshots[2]);
        ASSERT_EQ(first.size(), last.size());
        for (std::size_t i = 0; i < last.size(); ++i) {
            // New sizes keep the records themselves apart, while the item inside each is still
            // expected to be the same holder.
            EXPECT_FALSE(last[i].sameAs(first[i])) << last[i]->item->path << " has new sizes";
            EXPECT_TRUE(last[i]->item.sameAs(first[i]->item)) << last[i]->item->path;
            EXPECT_TRUE(last[i]->measuredItem->sameAs(last[i]->item)) << last[i]->item->path;
        }
    }
}

TEST(RepeatedRecords, ChangingASharedRecordLeavesTheOtherSnapshotAsItWas) {
    Journal journal;
    journal.append(first(), false);
    // A second call of first() builds equal records anew, so any sharing between the two snapshots
    // comes from append.
    journal.append(first(), false);
    Snapshot& later = journal.snapshots[1];
    // The edits below would prove nothing if the records were separate already, so the test stops
    // unless they are shared.
    ASSERT_TRUE(later.backgroundItems[0].sameAs(journal.snapshots[0].backgroundItems[0]));
    // Writing through edit() must give the later snapshot a record of its own before the program
    // changes.
    later.backgroundItems[0].edit().program = "/usr/bin/other";
    (*later.folderStorage)[0].directFileSizes->edit()["b.iso"] = 5;
    // The earlier snapshot keeps its old program and its single file: neither the new program nor
    // "b.iso" may show through.
    EXPECT_EQ(journal.snapshots[0].backgroundItems[0]->program, "/usr/bin/sync");
    EXPECT_EQ(report(journal.snapshots[0], 0).directFileSizes->size(), 1u);
    EXPECT_EQ(later.backgroundItems[0]->program, "/usr/bin/other");
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

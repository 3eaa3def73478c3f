/*
 * Tests ComponentStorageScanner, which measures how much disk space apps and folders take and
 * keeps the results in a JSON cache file. The tests run at two levels: through collect(), which
 * loads the cache, picks items, measures them within a time budget and saves, and through single
 * slices of one walk, reached by a probe into private state. Scripted measurements, hand-driven
 * clocks and faulty file layers replace the real ones where a test needs exact times or failures.
 * The scanner has state that outlasts a call, namely the cache, the open walks and the sizes
 * shared during a capture, so the order of calls within a test matters.
 */
#include "core/capture/ComponentStorageScanner.h"

#include "core/capture/StorageCollector.h"
#include "core/platform/JsonReader.h"
#include "core/platform/Paths.h"
#include "core/platform/Text.h"
#include "support/FaultyFiles.h"
#include "support/FileChecks.h"
#include "support/FixtureTree.h"
#include "support/HeldFolderTree.h"
#include "support/ScriptedFileTree.h"
#include "support/TickingClock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <future>
#include <sys/stat.h>

namespace kestrune {

// Reaches the scanner's private slice measurement and state.
class ComponentStorageScannerProbe {
public:
    // The scanner's own measureSlice expects its mutex to be held already, so the probe takes it
    // first. The lock object goes along by reference, since a unique_lock cannot be copied, and
    // this lets the scanner give the mutex up and take it back while the slice runs.
    static StorageMeasurementResult measureSlice(ComponentStorageScanner& scanner,
                                                 const StorageMeasurementItem& item, double seconds,
                                                 std::stop_token stop = {}) {
        std::unique_lock lock(scanner.mutex_);
        return scanner.measureSlice(item, seconds, stop, lock);
    }
    // Reads without taking the mutex, so call it when no other thread is using the scanner. The
    // same holds for the accessors below, two of which hand out references to the live members.
    static std::int64_t lastVisited(const ComponentStorageScanner& scanner) {
        return scanner.lastVisited_;
    }
    static void setLastVisited(ComponentStorageScanner& scanner, std::int64_t value) {
        scanner.lastVisited_ = value;
    }
    static std::map<std::string, FolderSize>& captureSizes(ComponentStorageScanner& scanner) {
        return scanner.captureSizes_;
    }
    static std::optional<StorageMeasurementCache>& cache(ComponentStorageScanner& scanner) {
        return scanner.cache_;
    }
    static void save(ComponentStorageScanner& scanner) { scanner.save(); }
};

namespace {
namespace KESTRUNE_THIS_FILE {

namespace stdfs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using Failure = StorageMeasurementFailure;
using Probe = ComponentStorageScannerProbe;
using Item = StorageMeasurementItem;
using Record = StorageMeasurementRecord;

// In seconds, the unit in which collect() takes its time budget and the greatest age of a record
// it may reuse.
constexpr double hour = 3600;
constexpr double day = 86400;

// The identifier is built from the name, so two items with the same path but different names count
// as different apps. The fixed date makes repeated calls with equal arguments compare equal, which
// the expectations on whole records rely on.
Item app(const std::string& path, const std::string& name, const std::string& version = "1") {
    return Item{path, name, "com.example." + name, version, "100", Date(5)};
}

// The allocated size is set to twice the byte count, so a test can tell the two apart: 123 bytes
// come back as 246 allocated.
FolderSize sizeOf(const std::string& path, std::int64_t bytes,
                  std::map<std::string, std::int64_t> breakdown = {}) {
    return FolderSize::make(path, Paths::lastComponent(path), bytes, std::move(breakdown),
                            std::nullopt, false, std::nullopt, bytes * 2);
}

// Gives nullopt when the result holds a size, so comparing with a particular failure also rejects
// a success.
std::optional<Failure> failureOf(const StorageMeasurementResult& result) {
    if (const auto* failure = std::get_if<Failure>(&result)) {
        return *failure;
    }
    return std::nullopt;
}

// A substitute measurement that answers from a script and notes what it was asked.
struct ScriptedMeasure {
    std::function<StorageMeasurementResult(const std::string& path)> answer;
    std::vector<std::pair<std::string, double>> calls;

    // The returned function points back to this object, so the object must stay in place for as
    // long as a collection may call it. It notes the path and the seconds granted before it runs
    // the script, so an attempt is counted whatever the answer does.
    ComponentStorageScanner::Measure function() {
        return [this](const std::string& path, double seconds, std::stop_token) {
            calls.emplace_back(path, seconds);
            return answer(path);
        };
    }
    std::vector<std::string> paths() const {
        std::vector<std::string> paths;
        for (const auto& call : calls) {
            paths.push_back(call.first);
        }
        return paths;
    }
};

class ComponentStorageScannerTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = fixture_.path("data");
        cachePath_ = data_ + "/storage-measurements.json";
    }

    // Builds a new scanner over the same cache file at each call, so a second one in the same test
    // starts with empty memory and sees just what was saved. The default slice is far larger than
    // the fixture's folders, which leaves time as the usual limit.
    std::unique_ptr<ComponentStorageScanner> scanner(std::int64_t entriesPerSlice = 1'000'000,
                                                     FileSystem& fs = FileSystem::real()) {
        return std::make_unique<ComponentStorageScanner>(cachePath_, entriesPerSlice, clock_, fs);
    }

    StorageMeasurementCache storedCache() const {
        return decodeStorageMeasurementCache(contents(cachePath_));
    }

    // Writes the file directly rather than through a scanner, which lets a test set up records
    // that an earlier run would have left. Call it before the first collection, which is when the
    // scanner loads the file.
    void store(const StorageMeasurementCache& cache) {
        stdfs::create_directories(data_);
        std::ofstream(cachePath_) << encodeStorageMeasurementCache(cache);
    }

    // Returns a reference into the report, so the report must outlive its use. A missing path
    // marks the test as failed and yields an empty record, which lets the remaining expectations
    // run instead of dereferencing nothing.
    static const Record& recordOf(const StorageMeasurementReport& report, const std::string& path) {
        for (const Record& record : report.records) {
            if (record.item->path == path) {
                return record;
            }
        }
        ADD_FAILURE() << "no record for " << path;
        static const Record none;
        return none;
    }

    FixtureTree fixture_;
    std::string data_;
    std::string cachePath_;
    // Tests move this clock by hand, which is why the times in records can be checked for equality
    // rather than within a tolerance.
    ManualClock clock_{Date(1'000'000), 50};
};

// --- the scanner and its cache file ------------------------------------------------------------

TEST_F(ComponentStorageScannerTest, EntriesPerSliceIsAtLeastOne) {
    for (const auto& [given, kept] : std::vector<std::pair<std::int64_t, std::int64_t>>{
             {0, 1}, {-5, 1}, {1, 1}, {1'000'000, 1'000'000}}) {
        EXPECT_EQ(ComponentStorageScanner("/unused", given).entriesPerSlice(), kept) << given;
    }
}

TEST_F(ComponentStorageScannerTest, FirstCollectionCreatesThePrivateFolderAndFile) {
    // With the umask at 0 the process takes no permission bits away, so the 0700 and 0600 below
    // must come from the modes the scanner itself asks for.
    UmaskGuard umask(0);
    auto scanner = this->scanner();
    Probe::save(*scanner);
    EXPECT_FALSE(stdfs::exists(data_)) << "nothing is written before a collection";
    ScriptedMeasure measure{[&](const std::string& path) { return sizeOf(path, 10); }};

    scanner->collect({app("/Apps/A.app", "A")}, 60, day, measure.function());

    EXPECT_EQ(modeOf(data_), 0700u);
    EXPECT_EQ(modeOf(cachePath_), 0600u);
    const StorageMeasurementCache stored = storedCache();
    ASSERT_THAT(stored, SizeIs(1));
    EXPECT_EQ(stored.at("/Apps/A.app").bytes, 10);
    // The stored path holds no blank, so a space or line break found here could come from the JSON
    // layout alone. The file is written compactly.
    EXPECT_EQ(contents(cachePath_).find_first_of(" \n"), std::string::npos);
}

TEST_F(ComponentStorageScannerTest, SaveKeepsTheTenThousandMostRecentlyAttemptedRecords) {
    auto scanner = this->scanner();
    struct Case {
        std::string name;
        bool oneUntimed;
        std::string dropped;
    };
    for (const Case& c : {Case{"one never attempted", true, "/item/00000"},
                          Case{"all timed", false, "/item/00000"}}) {
        StorageMeasurementCache cache;
        // Runs to 10,000 inclusive, giving 10,001 records, one more than the save keeps. Exactly
        // one must therefore go, and the test can name it.
        for (int i = 0; i <= 10'000; ++i) {
            char path[32];
            std::snprintf(path, sizeof path, "/item/%05d", i);
            Record record;
            record.item = Item::directory(path);
            // In the first case record 0 has no attempt time and must rank as older than any timed
            // one. In the second its time is a million seconds before the reference date, so it is
            // the oldest by its time. The factor 7919 shares no divisor with 10,001, so the
            // remainders are all different and no tie can decide which record is dropped.
            if (!(c.oneUntimed && i == 0)) {
                // Stored in an order unrelated to the times.
                record.attemptedAt = Date(((i * 7919) % 10'001) + (i == 0 ? -1e6 : 0));
            }
            // Keys need not match the records' paths; the save files them under the paths.
            cache.emplace(i == 5 ? std::string("/elsewhere") : std::string(path), record);
        }
        // Puts the records straight into memory, which stands in for a load, as save() writes
        // nothing before there is a cache.
        Probe::cache(*scanner) = cache;
        Probe::save(*scanner);
        const StorageMeasurementCache& kept = *Probe::cache(*scanner);
        EXPECT_THAT(kept, SizeIs(10'000)) << c.name;
        EXPECT_FALSE(kept.contains(c.dropped)) << c.name;
        // This record was filed under "/elsewhere". Its time is 5 * 7919 % 10,001 = 9,592, among
        // the newest, so it survives, and finding it here shows that the save rebuilt the keys in
        // memory too, not just in the file.
        EXPECT_TRUE(kept.contains("/item/00005")) << c.name;
        EXPECT_EQ(storedCache(), kept) << c.name;
    }
}

TEST_F(ComponentStorageScannerTest, CacheThatDoesNotDecodeIsSetAsideAndMeasuringGoesOn) {
    // The texts fail at different depths: an array at the top level, JSON cut off inside an
    // object, a number where a record belongs, and well-formed JSON that the record decoder
    // refuses.
    for (const std::string damaged :
         {"[]", "{\"/a\": {\"item\": {\"path\": \"/a\"", "{\"/a\": 1}",
          "{\"/a\": {\"item\": {\"path\": \"/a\", \"name\": \"a\", "
          "\"identifier\": \"x\", \"version\": \"\", \"build\": \"\"}}}"}) {
        // Starts each round with an empty folder. The clock stands at the same time throughout, so
        // the set-aside file has the same name in each round and would otherwise meet the one from
        // the round before.
        stdfs::remove_all(data_);
        stdfs::create_directories(data_);
        std::ofstream(cachePath_) << damaged;
        auto scanner = this->scanner();
        ScriptedMeasure measure{[&](const std::string& path) { return sizeOf(path, 10); }};

        const auto report =
            scanner->collect({app("/Apps/A.app", "A")}, 60, day, measure.function());

        EXPECT_EQ(recordOf(report, "/Apps/A.app").bytes, 10) << damaged;
        // The result is a bare file name within the data folder, with the time of setting aside in
        // UTC. 1,000,000 s are 11 days and 49,600 s, which gives 12 January 2001, 13:46:40.
        const auto aside = scanner->keptUnreadableCache();
        ASSERT_TRUE(aside) << damaged;
        // The clock's wall time is 1,000,000 s after 2001.
        EXPECT_EQ(*aside, "storage-measurements.unreadable-20010112T134640Z.json");
        EXPECT_EQ(contents(data_ + "/" + *aside), damaged);
        EXPECT_THAT(storedCache(), SizeIs(1));
    }
}

TEST_F(ComponentStorageScannerTest, CacheLargerThanItsLimitIsSetAsideUnreadAndMeasuringGoesOn) {
    // Sparse: its size is over the limit without the bytes being written.
    stdfs::create_directories(data_);
    std::ofstream(cachePath_) << "{}";
    // One byte over the limit, the smallest size that must be refused. The content would decode as
    // an empty cache if it were read.
    stdfs::resize_file(cachePath_, StorageMeasurementCacheFile::maxFileBytes + 1);
    // Its size alone decides: nothing of it is read.
    FaultyFiles faulty;
    // A failed read makes a collection throw, as the next test shows. That this collection
    // succeeds therefore proves that the size was checked before the content was opened for
    // reading.
    faulty.failPath("read", "storage-measurements.json", EIO);
    auto scanner = this->scanner(1'000'000, faulty);
    ScriptedMeasure measure{[&](const std::string& path) { return sizeOf(path, 10); }};

    const auto report = scanner->collect({app("/Apps/A.app", "A")}, 60, day, measure.function());

    EXPECT_EQ(recordOf(report, "/Apps/A.app").bytes, 10);
    const auto aside = scanner->keptUnreadableCache();
    ASSERT_TRUE(aside);
    EXPECT_EQ(stdfs::file_size(data_ + "/" + *aside),
              StorageMeasurementCacheFile::maxFileBytes + 1);
    EXPECT_THAT(storedCache(), SizeIs(1));
}

// A read error differs from damaged content: the file may be intact and readable later, so it must
// be neither set aside nor overwritten with fresh results.
TEST_F(ComponentStorageScannerTest, CacheThatCannotBeReadFailsTheCollectionAndIsLeftAlone) {
    // Makes the data folder along with a cache file. The next line then replaces the content with
    // a known text, so that the check after the failure can compare it exactly.
    store({});
    std::ofstream(cachePath_) << "{}";
    FaultyFiles faulty;
    faulty.failPath("read", "storage-measurements.json", EIO);
    auto scanner = this->scanner(1'000'000, faulty);
    ScriptedMeasure measure{[&](const std::string& path) { return sizeOf(path, 10); }};

    EXPECT_THROW(scanner->collect({app("/Apps/A.app", "A")}, 60, day, measure.function()),
                 FileError);
    EXPECT_EQ(contents(cachePath_), "{}");
    // The load comes before any measuring, so a cache that cannot be read costs no measuring time
    // and no result is lost.
    EXPECT_THAT(measure.calls, IsEmpty());
    EXPECT_EQ(scanner->keptUnreadableCache(), std::nullopt);

    // Every collection tries again; once the file reads, it is used.
    faulty.clearFaults();
    // The same scanner is used again, which shows that a failed load is not remembered as an empty
    // cache.
    scanner->collect({app("/Apps/A.app", "A")}, 60, day, measure.function());
    EXPECT_THAT(storedCache(), SizeIs(1));
}

TEST_F(ComponentStorageScannerTest, LoadRemovesOnlyTheTemporaryFilesOfInterruptedSaves) {
    store({});
    const std::string ours = data_ + "/.storage-measurements.json.tmp-0A1B2C3D";
    // Each name misses the pattern in one respect: lower-case digits, seven digits instead of
    // eight, another file's name, or no leading dot. Widening the match would delete files that
    // belong to something else.
    const std::vector<std::string> notOurs = {
        data_ + "/.storage-measurements.json.tmp-0a1b2c3d",
        data_ + "/.storage-measurements.json.tmp-0A1B2C3",
        data_ + "/.journal.json.tmp-0A1B2C3D",
        data_ + "/storage-measurements.json.tmp-0A1B2C3D",
    };
    for (const std::string& path : notOurs) {
        std::ofstream(path) << "x";
    }
    std::ofstream(ours) << "partial";
    // These two names do match the pattern, but one is a folder and the other a link. Removal is
    // for regular files, so both must stay, and the link's target with them.
    stdfs::create_directory(data_ + "/.storage-measurements.json.tmp-11111111");
    stdfs::create_symlink(data_ + "/storage-measurements.json",
                          data_ + "/.storage-measurements.json.tmp-22222222");

    // Even with no items and no time a collection loads the cache, and the clean-up is part of
    // that load.
    scanner()->collect({}, 0, 0);

    EXPECT_FALSE(stdfs::exists(ours));
    for (const std::string& path : notOurs) {
        EXPECT_TRUE(stdfs::exists(path)) << path;
    }
    EXPECT_TRUE(stdfs::is_directory(data_ + "/.storage-measurements.json.tmp-11111111"));
    EXPECT_TRUE(stdfs::is_symlink(data_ + "/.storage-measurements.json.tmp-22222222"));
}

TEST_F(ComponentStorageScannerTest, FailedSaveIsThrownAndTheNextCollectionStillRuns) {
    FaultyFiles faulty;
    // Fails the first rename alone. The save depends on a rename to put the file in place, so
    // nothing appears under the cache path, and the second collection's rename goes through.
    faulty.failCall("rename", 1, ENOSPC);
    auto scanner = this->scanner(1'000'000, faulty);
    ScriptedMeasure measure{[&](const std::string& path) { return sizeOf(path, 10); }};

    EXPECT_THROW(scanner->collect({app("/Apps/A.app", "A")}, 60, 0, measure.function()), FileError);
    EXPECT_FALSE(stdfs::exists(cachePath_));

    scanner->collect({app("/Apps/A.app", "A")}, 60, 0, measure.function());
    EXPECT_THAT(storedCache(), SizeIs(1));
}

TEST_F(ComponentStorageScannerTest, CaptureBracketEmptiesTheCaptureSizes) {
    auto scanner = this->scanner();
    EXPECT_FALSE(scanner->isCaptureActive());
    scanner->beginCapture();
    Probe::captureSizes(*scanner)["/x"] = sizeOf("/x", 1);
    // A second begin without an end in between starts afresh: sizes from a capture that was never
    // closed must not leak into the next one.
    scanner->beginCapture();
    EXPECT_TRUE(scanner->isCaptureActive());
    EXPECT_THAT(scanner->captureSizes(), IsEmpty());
    Probe::captureSizes(*scanner)["/x"] = sizeOf("/x", 1);
    // One end closes the capture although begin was called twice, so the bracket does not count
    // nesting. A further end, below, changes nothing.
    scanner->endCapture();
    EXPECT_FALSE(scanner->isCaptureActive());
    EXPECT_THAT(scanner->captureSizes(), IsEmpty());
    scanner->endCapture();
    EXPECT_FALSE(scanner->isCaptureActive());
}

TEST_F(ComponentStorageScannerTest, RetainCursorsKeepsOnlyWalksUnderTheRoots) {
    // LibraryX shares the leading letters of Library but lies beside it, so it catches a
    // comparison of plain prefixes instead of whole path components.
    for (const std::string folder : {"Library", "Library/Caches", "LibraryX", "Tool.app"}) {
        fixture_.file(folder + "/file", "x");
    }
    fixture_.symlink("linked", fixture_.path("Library"));
    // One step per slice leaves a walk open after the call. Library/Caches takes three steps (its
    // root, the file, its end), so it is still open after the second openAll, where it has gone on
    // to step two while the dropped walks began again.
    auto scanner = this->scanner(1);
    const auto openAll = [&] {
        for (const std::string folder : {"Library", "Library/Caches", "LibraryX", "Tool.app"}) {
            Probe::measureSlice(*scanner, Item::directory(fixture_.path(folder)), 10);
        }
        ASSERT_THAT(scanner->cursorPaths(), SizeIs(4));
    };

    openAll();
    // The root is given through a link, while the walks are known by the real path. Both must be
    // resolved before they are compared, or the Library walks would be dropped here.
    scanner->retainCursors({fixture_.path("linked")});
    EXPECT_THAT(scanner->cursorPaths(),
                ElementsAre(fixture_.path("Library"), fixture_.path("Library/Caches")));

    openAll();
    scanner->retainCursors({});
    EXPECT_THAT(scanner->cursorPaths(), IsEmpty());

    // Everything lies inside "/".
    openAll();
    scanner->retainCursors({"/"});
    EXPECT_THAT(scanner->cursorPaths(), SizeIs(4));
}

// --- one item in slices ------------------------------------------------------------------------

class ScannerSliceTest : public ComponentStorageScannerTest {
protected:
    // The files hold 3, 4 and 2 bytes, so the bundle measures 9 and its folder sub 6. Later tests
    // rely on these numbers.
    void SetUp() override {
        ComponentStorageScannerTest::SetUp();
        fixture_.file("bundle/a.txt", "aaa");
        fixture_.file("bundle/sub/b.txt", "bbbb");
        fixture_.file("bundle/sub/deeper/c.txt", "cc");
        item_ = Item::directory(fixture_.path("bundle"));
    }
    // bundle's entries: a.txt, sub, sub/b.txt, sub/deeper, sub/deeper/c.txt.
    static constexpr std::int64_t entries = 5;
    Item item_;
};

TEST_F(ScannerSliceTest, SliceWithoutTimeOrAlreadyCancelledOpensAndKeepsTheWalk) {
    auto scanner = this->scanner();
    // The walk is opened before the time is checked, so a slice without time still leaves it in
    // place for the next one, with nothing visited yet.
    EXPECT_EQ(failureOf(Probe::measureSlice(*scanner, item_, 0)), Failure::timeLimit);
    EXPECT_EQ(Probe::lastVisited(*scanner), 0);
    EXPECT_THAT(scanner->cursorPaths(), ElementsAre(item_.path));

    std::stop_source stop;
    stop.request_stop();
    auto other = this->scanner();
    // This slice has ten seconds to spend, so the stop request is the one thing that can end it.
    // It is reported as cancelled and not as a time limit.
    EXPECT_EQ(failureOf(Probe::measureSlice(*other, item_, 10, stop.get_token())),
              Failure::cancelled);
    EXPECT_THAT(other->cursorPaths(), ElementsAre(item_.path));
}

TEST_F(ScannerSliceTest, SmallFolderFinishesInOneSliceAndLeavesNoWalk) {
    auto scanner = this->scanner();
    const auto result = Probe::measureSlice(*scanner, item_, 10);
    ASSERT_TRUE(std::holds_alternative<FolderSize>(result));
    EXPECT_EQ(std::get<FolderSize>(result).bytes, 9);
    EXPECT_EQ(Probe::lastVisited(*scanner), entries);
    EXPECT_THAT(scanner->cursorPaths(), IsEmpty());
    // Five entries fit in one batch, and the scanner sleeps between batches, not after the last.
    EXPECT_THAT(clock_.sleeps(), IsEmpty());
}

TEST_F(ScannerSliceTest, SlicesOfOneStepResumeToTheSameResultAsOneWalk) {
    ScriptedFileTree tree;
    auto scanner =
        std::make_unique<ComponentStorageScanner>(cachePath_, 1, clock_, FileSystem::real(), tree);
    // The reference comes from StorageCollector walking the folder without a break. The whole
    // result is compared with it later, so a size, breakdown or flag lost between slices would
    // show.
    const auto uninterrupted = StorageCollector::measureResult(item_.path, 10, 100);
    int calls = 0;
    std::int64_t visited = 0;
    StorageMeasurementResult result = Failure::paused;
    // Starting from paused makes the loop run at least once, and the bound of 100 turns a walk
    // that makes no progress into a failed test rather than an endless one.
    while (failureOf(result) == Failure::paused && calls < 100) {
        result = Probe::measureSlice(*scanner, item_, 10);
        ++calls;
        // A step can also be the root's visit or the end of a folder, neither of which counts as
        // an entry, so some slices report 0.
        EXPECT_LE(Probe::lastVisited(*scanner), 1) << calls;
        visited += Probe::lastVisited(*scanner);
        // A walk waiting for its next slice holds no descriptors.
        EXPECT_EQ(tree.openNow(), 0) << calls;
    }
    EXPECT_EQ(visited, entries);
    EXPECT_EQ(result, uninterrupted);
    // The root's visit, five entries, two folder ends and the root's end.
    EXPECT_EQ(calls, 9);
}

TEST_F(ScannerSliceTest, BatchesHoldAtMost1024StepsWithAPauseBetween) {
    for (int i = 0; i < 1500; ++i) {
        fixture_.file("many/file-" + std::to_string(i), "");
    }
    const Item many = Item::directory(fixture_.path("many"));
    // The root's visit, 1,500 files and the root's end: a batch of 1,024 steps, then the rest.
    auto scanner = this->scanner();
    EXPECT_TRUE(std::holds_alternative<FolderSize>(Probe::measureSlice(*scanner, many, 10)));
    // 1 + 1,500 + 1 = 1,502 steps make one batch of 1,024 and one of 478, hence a single pause of
    // a millisecond between them.
    EXPECT_THAT(clock_.sleeps(), ElementsAre(0.001));

    // A slice of exactly one batch pauses for work left, without sleeping.
    ManualClock clock;
    ComponentStorageScanner oneBatch(cachePath_, 1024, clock);
    EXPECT_EQ(failureOf(Probe::measureSlice(oneBatch, many, 10)), Failure::paused);
    // The root's visit takes one of the 1,024 steps and is not counted as an entry, which leaves
    // 1,023 files.
    EXPECT_EQ(Probe::lastVisited(oneBatch), 1023);
    EXPECT_THAT(clock.sleeps(), IsEmpty());
}

TEST_F(ScannerSliceTest, SliceEndsAtItsDeadlineAndTheNextOneGoesOn) {
    TickingClock ticking(0.01);
    ComponentStorageScanner scanner(cachePath_, 1'000'000, ticking);
    EXPECT_EQ(failureOf(Probe::measureSlice(scanner, item_, 0.05)), Failure::timeLimit);
    const std::int64_t first = Probe::lastVisited(scanner);
    // The slice must stop part of the way, so its count lies strictly between 0 and 5. The second
    // slice then has to supply exactly the rest: the sum of 5 shows that no entry was skipped or
    // visited twice.
    EXPECT_GT(first, 0);
    EXPECT_LT(first, entries);
    EXPECT_THAT(ticking.sleeps, ::testing::Each(0.001));
    EXPECT_TRUE(std::holds_alternative<FolderSize>(Probe::measureSlice(scanner, item_, 100)));
    EXPECT_EQ(first + Probe::lastVisited(scanner), entries);
}

TEST_F(ScannerSliceTest, ChangedItemStartsItsWalkAgain) {
    auto scanner = this->scanner(2);
    // Two slices of two steps bring the old walk to step four of nine. The item then changes its
    // date under the same path, and going on with the old walk would mix two states of the folder.
    Probe::measureSlice(*scanner, item_, 10);
    Probe::measureSlice(*scanner, item_, 10);
    Item changed = item_;
    changed.modified = Date(99);
    while (failureOf(Probe::measureSlice(*scanner, changed, 10)) == Failure::paused) {
    }
    // Counted from the start of the new walk: the last slice's share only.
    EXPECT_LE(Probe::lastVisited(*scanner), 2);
    // Walks are listed by path. An empty list shows that the new walk replaced the old one instead
    // of running beside it.
    EXPECT_THAT(scanner->cursorPaths(), IsEmpty());
}

TEST_F(ScannerSliceTest, PathThatIsNoFolderIsUnavailableAndLeavesTheCountAlone) {
    auto scanner = this->scanner();
    // Sets a mark that a slice must leave untouched when it cannot open the folder. After an
    // unavailable result the count still belongs to earlier work, so do not take it for the number
    // of entries seen in this item.
    Probe::setLastVisited(*scanner, 42);
    for (const std::string& path : {fixture_.path("bundle/a.txt"), fixture_.path("missing")}) {
        EXPECT_EQ(failureOf(Probe::measureSlice(*scanner, Item::directory(path), 10)),
                  Failure::unavailable);
        EXPECT_EQ(Probe::lastVisited(*scanner), 42);
    }
    EXPECT_THAT(scanner->cursorPaths(), IsEmpty());
}

TEST_F(ScannerSliceTest, WalkThatFailsIsDroppedAndTheNextSliceStartsOver) {
    ScriptedFileTree tree;
    tree.failStatus(fixture_.path("bundle/sub/b.txt"), EACCES);
    ComponentStorageScanner scanner(cachePath_, 1'000'000, clock_, FileSystem::real(), tree);
    // A capture is active, so sharing would be possible here. The empty map at the end is thus due
    // to the failure and not to a missing capture.
    scanner.beginCapture();

    EXPECT_EQ(failureOf(Probe::measureSlice(scanner, item_, 10)), Failure::unreadable);
    // One unreadable file does not stop the walk. It goes on through the five entries and reports
    // the failure at the end.
    EXPECT_EQ(Probe::lastVisited(scanner), entries);
    EXPECT_THAT(scanner.cursorPaths(), IsEmpty());
    // Only a success shares its subfolders.
    EXPECT_THAT(scanner.captureSizes(), IsEmpty());
}

TEST_F(ScannerSliceTest, SuccessfulWalkDuringACaptureSharesItsSubfolders) {
    auto scanner = this->scanner();
    Probe::measureSlice(*scanner, item_, 10);
    EXPECT_THAT(scanner->captureSizes(), IsEmpty());

    scanner->beginCapture();
    Probe::measureSlice(*scanner, item_, 10);
    const auto sizes = scanner->captureSizes();
    // These are sub with 6 bytes and sub/deeper with 2. The bundle itself is missing because a
    // slice shares just the folders below its root; the root's size is shared by collect().
    ASSERT_THAT(sizes, SizeIs(2));
    EXPECT_EQ(sizes.at(fixture_.path("bundle/sub")).bytes, 6);

    scanner->beginCapture();
    // Fills the map with 50,000 sizes. The walk that follows has two subfolders to share, and the
    // unchanged count shows that it adds none once the map has reached this size, which bounds the
    // memory a capture can take.
    for (int i = 0; i < 50'000; ++i) {
        Probe::captureSizes(*scanner)["/filler/" + std::to_string(i)] = FolderSize{};
    }
    Probe::measureSlice(*scanner, item_, 10);
    EXPECT_THAT(scanner->captureSizes(), SizeIs(50'000));
}

// --- collecting within a budget ----------------------------------------------------------------

TEST_F(ComponentStorageScannerTest, NoItemsOrNoTimeMeasureNothing) {
    auto scanner = this->scanner();
    ScriptedMeasure measure{[&](const std::string& path) { return sizeOf(path, 10); }};

    const auto empty = scanner->collect({}, 60, 0, measure.function());
    EXPECT_THAT(empty.records, IsEmpty());
    EXPECT_EQ(empty.observedAt, clock_.now());
    EXPECT_FALSE(stdfs::exists(cachePath_));

    const auto none = scanner->collect({app("/Apps/A.app", "A")}, 0, 0, measure.function());
    // The item still gets a record, with nothing but the item filled in, so a report covers what
    // was asked for even when there was no time to measure it.
    EXPECT_THAT(none.records, ElementsAre(Record{.item = app("/Apps/A.app", "A")}));
    EXPECT_THAT(measure.calls, IsEmpty());
}

TEST_F(ComponentStorageScannerTest, FreshMatchingRecordsAreReusedAndOthersMeasured) {
    const Item a = app("/Apps/A.app", "A");
    Record measured{.item = a,
                    .bytes = 5,
                    .measuredAt = clock_.now().addingSeconds(-hour),
                    .measuredItem = a,
                    .attemptedAt = clock_.now().addingSeconds(-hour)};
    // Differs from the first record in its issue alone. Although its size is just as recent, a
    // noted failure makes it due for another attempt.
    Record withIssue = measured;
    withIssue.item = app("/Apps/B.app", "B");
    withIssue.measuredItem = withIssue.item;
    withIssue.issue = std::string(toRaw(Failure::timeLimit));
    Record otherIdentity = measured;
    otherIdentity.item = app("/Apps/C.app", "Old");
    otherIdentity.measuredItem = otherIdentity.item;
    store({{a.path, measured}, {"/Apps/B.app", withIssue}, {"/Apps/C.app", otherIdentity}});
    auto scanner = this->scanner();
    ScriptedMeasure measure{[&](const std::string&) { return Failure::unreadable; }};

    // A budget of 0 measures nothing, so this report shows how the stored records are matched to
    // the items before any attempt changes them.
    const auto report = scanner->collect({a, app("/Apps/B.app", "B"), app("/Apps/C.app", "C")}, 0,
                                         day, measure.function());
    EXPECT_EQ(recordOf(report, a.path), measured);
    // Another identifier starts a new record.
    EXPECT_EQ(recordOf(report, "/Apps/C.app"), Record{.item = app("/Apps/C.app", "C")});

    scanner->collect({a, app("/Apps/B.app", "B")}, 60, day, measure.function());
    EXPECT_THAT(measure.paths(), ElementsAre("/Apps/B.app"));

    measure.calls.clear();
    // The record has not changed since the last call, but a greatest age of 0 makes an hour-old
    // size too old to reuse.
    scanner->collect({a}, 60, 0, measure.function());
    EXPECT_THAT(measure.paths(), ElementsAre(a.path));
}

TEST_F(ComponentStorageScannerTest, FailuresLengthenTheNextSliceAndKeepTheLastSize) {
    const Item a = app("/Apps/A.app", "A");
    auto scanner = this->scanner();
    bool fail = false;
    ScriptedMeasure measure{[&](const std::string& path) -> StorageMeasurementResult {
        if (fail) {
            return Failure::timeLimit;
        }
        return sizeOf(path, 77, {{"Contents", 70}, {"Files in folder", 7}});
    }};
    scanner->collect({a}, 1000, 0, measure.function());
    fail = true;
    for (int i = 0; i < 5; ++i) {
        clock_.advance(10);
        scanner->collect({a}, 1000, 0, measure.function());
    }
    fail = false;
    scanner->collect({a}, 1000, 0, measure.function());
    scanner->collect({a}, 1000, 0, measure.function());

    std::vector<double> slices;
    for (const auto& call : measure.calls) {
        slices.push_back(call.second);
    }
    // The slice is 15 s doubled for each failure in a row, up to 120. The first success and the
    // failure after it get 15, the next four failures 30, 60, 120 and 120. The success that
    // follows still runs with 120, as the length is set before the outcome is known, and resets
    // the count, so the last call is back at 15.
    EXPECT_THAT(slices, ElementsAre(15, 15, 30, 60, 120, 120, 120, 15));

    fail = true;
    clock_.advance(10);
    const auto report = scanner->collect({a}, 1000, 0, measure.function());
    const Record& record = recordOf(report, a.path);
    // A failed attempt updates the issue, the count and the attempt time, but leaves the size, the
    // breakdown and their measuring time from the last success, 10 s earlier. A reader can thus
    // show an old size and say how old it is.
    EXPECT_EQ(record.bytes, 77);
    EXPECT_EQ(record.breakdown,
              (std::map<std::string, std::int64_t>{{"Contents", 70}, {"Files in folder", 7}}));
    EXPECT_EQ(record.measuredAt, clock_.now().addingSeconds(-10));
    EXPECT_EQ(record.issue, toRaw(Failure::timeLimit));
    EXPECT_EQ(record.attempts, 1);
    EXPECT_EQ(record.attemptedAt, clock_.now());
    EXPECT_EQ(storedCache().at(a.path), record);
}

TEST_F(ComponentStorageScannerTest, StoredAttemptCountsOutOfRangeAreClamped) {
    const Item a = app("/Apps/A.app", "A");
    const Item b = app("/Apps/B.app", "B");
    // A cache file can hold any number here. Taken as it stands, a negative count would shorten
    // the slice below 15 s, and adding one to the largest value would overflow. Counts are held
    // between 0 and 3, and 15 s doubled three times is the 120 s limit.
    store({{a.path, Record{.item = a, .attempts = -5}},
           {b.path, Record{.item = b, .attempts = std::numeric_limits<std::int64_t>::max()}}});
    auto scanner = this->scanner();
    ScriptedMeasure measure{[&](const std::string&) { return Failure::unreadable; }};

    const auto report = scanner->collect({a, b}, 1000, 0, measure.function());

    EXPECT_EQ(measure.calls.at(0).second, 15);
    EXPECT_EQ(measure.calls.at(1).second, 120);
    EXPECT_EQ(recordOf(report, a.path).attempts, 1);
    EXPECT_EQ(recordOf(report, b.path).attempts, 3);
}

TEST_F(ComponentStorageScannerTest, ItemsTakeTurnsOldestAttemptFirstThenByPath) {
    const Item tried = app("/Apps/A.app", "A");
    store({{tried.path, Record{.item = tried, .attemptedAt = Date(10)}}});
    const std::vector<Item> items{app("/Apps/Z.app", "Z"), tried, app("/Apps/M.app", "M")};
    auto scanner = this->scanner();
    // Each attempt takes a second.
    ScriptedMeasure measure{[&](const std::string&) {
        // The step gives each attempt a different time, which settles the order of the next round,
        // and it also uses up the half-second budget below after a single attempt.
        clock_.advance(1);
        return Failure::paused;
    }};

    scanner->collect(items, 1000, 0, measure.function());
    // M and Z were never attempted and so come before A, sorted by path between themselves. The
    // paused answers leave plenty of the 1,000 s unused, yet no item gets a second attempt in the
    // same collection.
    EXPECT_THAT(measure.paths(), ElementsAre("/Apps/M.app", "/Apps/Z.app", "/Apps/A.app"));

    // With time for one attempt per call, each goes in turn.
    for (const std::string expected : {"/Apps/M.app", "/Apps/Z.app", "/Apps/A.app"}) {
        measure.calls.clear();
        scanner->collect(items, 0.5, 0, measure.function());
        EXPECT_THAT(measure.paths(), ElementsAre(expected));
    }
}

TEST_F(ComponentStorageScannerTest, BreakdownKeepsTheLargestEntriesWithNamesBreakingTies) {
    struct Case {
        int children;
        bool complete;
    };
    // 256 entries are kept. The second case sits exactly on that limit and must still count as
    // complete.
    for (const Case c : {Case{300, false}, Case{256, true}}) {
        std::map<std::string, std::int64_t> breakdown;
        for (int i = 0; i < c.children; ++i) {
            char name[24];
            std::snprintf(name, sizeof name, "child-%03d", i);
            // Pairs of equal sizes, larger for later names.
            breakdown[name] = 1000 + i / 2;
        }
        auto scanner = this->scanner();
        ScriptedMeasure measure{
            [&](const std::string& path) { return sizeOf(path, 1, breakdown); }};
        const auto report = scanner->collect({app("/Apps/A.app", "A")}, 60, 0, measure.function());
        const Record& record = recordOf(report, "/Apps/A.app");
        EXPECT_EQ(record.breakdownComplete, c.complete);
        ASSERT_THAT(*record.breakdown, SizeIs(std::min(c.children, 256)));
        // Entries 42 and 43 both have 1,021 bytes and 44 has 1,022, so the cut between 43 and 44
        // falls between two sizes and does not depend on the names.
        if (!c.complete) {
            // The 44 smallest go.
            EXPECT_FALSE(record.breakdown->contains("child-043"));
            EXPECT_TRUE(record.breakdown->contains("child-044"));
        }
    }
}

TEST_F(ComponentStorageScannerTest, EqualSizesAtTheCutKeepTheFirstNames) {
    std::map<std::string, std::int64_t> breakdown;
    for (int i = 0; i < 257; ++i) {
        // Starting at 1000 gives the numbers equal length, so the order of the names is the order
        // of the numbers. With 257 equal sizes one must go, and it is the last name, n1256.
        breakdown["n" + std::to_string(1000 + i)] = 5;
    }
    auto scanner = this->scanner();
    ScriptedMeasure measure{[&](const std::string& path) { return sizeOf(path, 1, breakdown); }};
    const auto report = scanner->collect({app("/Apps/A.app", "A")}, 60, 0, measure.function());
    const Record& record = recordOf(report, "/Apps/A.app");
    EXPECT_TRUE(record.breakdown->contains("n1000"));
    EXPECT_FALSE(record.breakdown->contains("n1256"));
}

TEST_F(ComponentStorageScannerTest, SizeCompletedEarlierInTheCaptureIsReusedWithoutMeasuring) {
    auto scanner = this->scanner();
    scanner->beginCapture();
    // Stands in for a folder that another walk of the same capture has already finished.
    Probe::captureSizes(*scanner)["/Apps/A.app"] = sizeOf("/Apps/A.app", 123);
    ScriptedMeasure measure{[&](const std::string& path) { return sizeOf(path, 1); }};

    const auto report = scanner->collect({app("/Apps/A.app", "A")}, 60, 0, measure.function());

    const Record& record = recordOf(report, "/Apps/A.app");
    EXPECT_EQ(record.bytes, 123);
    EXPECT_EQ(record.allocatedBytes, 246);
    // The reused size is recorded as a success that took no work: no entries visited, no time
    // spent and no failed attempt counted.
    EXPECT_EQ(record.attempts, 0);
    EXPECT_EQ(record.visitedEntries, 0);
    EXPECT_EQ(record.lastAttemptDuration, 0);
    EXPECT_THAT(measure.calls, IsEmpty());

    // The end of the capture discards the shared sizes, so the same item has to be measured again.
    // Sizes are thus reused within one capture and not across two.
    scanner->endCapture();
    scanner->collect({app("/Apps/A.app", "A")}, 60, 0, measure.function());
    EXPECT_THAT(measure.calls, SizeIs(1));
}

TEST_F(ComponentStorageScannerTest, SuccessDuringACaptureIsSharedWithLaterItems) {
    auto scanner = this->scanner();
    scanner->beginCapture();
    ScriptedMeasure measure{[&](const std::string& path) { return sizeOf(path, 8); }};
    scanner->collect({app("/Apps/A.app", "A")}, 60, 0, measure.function());
    // Here collect() itself shares the size of the item, which a slice alone does not do for its
    // root.
    EXPECT_EQ(scanner->captureSizes().at("/Apps/A.app").bytes, 8);
}

TEST_F(ComponentStorageScannerTest, CancelledMeasurementLeavesTheRecordAsItWas) {
    const Item a = app("/Apps/A.app", "A");
    const Record before{.item = a, .attemptedAt = Date(3), .attempts = 2};
    store({{a.path, before}});
    auto scanner = this->scanner();
    std::stop_source stop;
    ScriptedMeasure measure{[&](const std::string& path) {
        // The stop arrives while a measurement is running that then returns a size. The second
        // item has no earlier attempt and is therefore taken first, so this is its measurement.
        // The collection starts no other afterwards, and the first item's record stays as stored,
        // with its old attempt time and count.
        stop.request_stop();
        return sizeOf(path, 1);
    }};

    const auto report =
        scanner->collect({a, app("/Apps/B.app", "B")}, 60, 0, measure.function(), stop.get_token());

    EXPECT_EQ(recordOf(report, a.path), before);
    EXPECT_THAT(measure.calls, SizeIs(1));
    EXPECT_EQ(storedCache().at(a.path), before);
}

TEST_F(ComponentStorageScannerTest, SecondCollectionDuringAPauseLeavesTheItemBeingMeasuredAlone) {
    fixture_.file("folder/a", "a");
    fixture_.file("folder/b", "b");
    fixture_.file("other/c", "c");
    // Batches end after two steps, so the walk pauses.
    TickingClock ticking(0.01);
    ComponentStorageScanner scanner(cachePath_, 1'000'000, ticking);
    std::vector<StorageMeasurementReport> meanwhile;
    int retained = 0;
    // Calls back into the same scanner from inside its own pause. This can work only because the
    // scanner does not hold its mutex while it sleeps; with the mutex held, these calls could not
    // get in.
    ticking.onSleep = [&] {
        if (meanwhile.empty()) {
            meanwhile.push_back(scanner.collect(
                {Item::directory(fixture_.path("folder")), Item::directory(fixture_.path("other"))},
                1, 0));
        }
        // Other operations run meanwhile.
        scanner.retainCursors({fixture_.root()});
        ++retained;
    };

    // Without a measure function the scanner walks the folder itself, in slices with pauses
    // between batches.
    const auto report = scanner.collect({Item::directory(fixture_.path("folder"))}, 60, 0);

    EXPECT_EQ(recordOf(report, fixture_.path("folder")).bytes, 2);
    ASSERT_THAT(meanwhile, SizeIs(1));
    EXPECT_FALSE(recordOf(meanwhile.front(), fixture_.path("folder")).attemptedAt)
        << "the item the first collection measures is not stepped by a second one";
    EXPECT_EQ(recordOf(meanwhile.front(), fixture_.path("other")).bytes, 1);
    EXPECT_GT(retained, 0);
}

TEST_F(ComponentStorageScannerTest, AWalkWaitingOnAFolderThatNeverAnswersLeavesTheScannerToOthers) {
    fixture_.file("slow/deep/f", "1");
    fixture_.file("quick/f", "12");
    // Blocks the walk inside the folder "deep" until release(), as a file system that does not
    // answer would. The real clock is used here because two threads really run side by side.
    HeldFolderTree held(fixture_.path("slow/deep"));
    ComponentStorageScanner scanner(cachePath_, 1'000'000, systemClock(), FileSystem::real(), held);
    const std::string slow = fixture_.path("slow");
    const std::string quick = fixture_.path("quick");
    auto waiting = std::async(std::launch::async,
                              [&] { return scanner.collect({Item::directory(slow)}, 60, 0); });
    // Waits until the background walk is inside the held folder. Without this the calls below
    // might run before the slow item has been taken up, and the second collection could start it
    // itself.
    held.waitForArrivals(1);

    // The capture bracket, the pruning and a collection of other items go on meanwhile.
    scanner.beginCapture();
    scanner.retainCursors({fixture_.root()});
    // Asks for the slow item as well. The scanner has to see that another collection is measuring
    // it and pass it over, or this call would be held up at the same folder.
    const auto other = scanner.collect({Item::directory(quick), Item::directory(slow)}, 60, 0);
    scanner.endCapture();
    EXPECT_EQ(recordOf(other, quick).bytes, 2);
    EXPECT_FALSE(recordOf(other, slow).attemptedAt) << "the waiting item is left as it stands";

    // Must come before get(), which waits for the background collection. The future's destructor
    // waits too, so do not leave the test early above this line: use EXPECT there rather than
    // ASSERT.
    held.release();
    EXPECT_EQ(recordOf(waiting.get(), slow).bytes, 1);
    // Both collections save the same cache, the slow one last. The quick folder's record must
    // still be there after that later save.
    EXPECT_EQ(storedCache().at(quick).bytes, 2);
    EXPECT_EQ(storedCache().at(slow).bytes, 1);
}

TEST_F(ComponentStorageScannerTest, WalkDroppedDuringAPauseStillEndsItsSlice) {
    fixture_.file("folder/a", "a");
    fixture_.file("folder/b", "b");
    TickingClock ticking(0.01);
    ComponentStorageScanner scanner(cachePath_, 1'000'000, ticking);
    // An empty list of roots drops every open walk, including the one whose slice is pausing at
    // that moment. The slice must keep its own hold on the walk to reach the end, and must not put
    // it back in the list afterwards.
    ticking.onSleep = [&] { scanner.retainCursors({}); };

    const auto report = scanner.collect({Item::directory(fixture_.path("folder"))}, 60, 0);

    EXPECT_EQ(recordOf(report, fixture_.path("folder")).bytes, 2);
    EXPECT_THAT(scanner.cursorPaths(), IsEmpty());
}

TEST_F(ComponentStorageScannerTest, ReportHoldsOneRecordPerPathInFileBrowserOrder) {
    auto scanner = this->scanner();
    const auto report =
        scanner->collect({app("/Apps/10.app", "file10"), app("/Apps/2.app", "file2"),
                          app("/Apps/x.app", "Alpha"), app("/Apps/2.app", "beta")},
                         0, 0);
    std::vector<std::string> names;
    for (const Record& record : report.records) {
        names.push_back(record.item->name);
    }
    EXPECT_THAT(names, ElementsAre("Alpha", "beta", "file10"));
}

TEST_F(ComponentStorageScannerTest, WalkedFoldersAreMeasuredRecordedAndSaved) {
    fixture_.file("roots/one/a.txt", "aaaa");
    fixture_.file("roots/one/sub/b.txt", "bb");
    fixture_.file("roots/two/c.txt", "c");
    auto scanner = this->scanner();
    const Item one = Item::directory(fixture_.path("roots/one"));
    const Item missing = Item::directory(fixture_.path("roots/missing"));

    const auto report = scanner->collect({one, missing}, 60, 0);

    const Record& measured = recordOf(report, one.path);
    EXPECT_EQ(measured.bytes, 6);
    // The entries are a.txt, sub and sub/b.txt; the folder asked for is not counted. In the
    // breakdown the 4 bytes lying directly in it appear under "Files in folder", beside the 2
    // bytes of sub.
    EXPECT_EQ(measured.visitedEntries, 3);
    EXPECT_EQ(measured.breakdown,
              (std::map<std::string, std::int64_t>{{"Files in folder", 4}, {"sub", 2}}));
    EXPECT_EQ(measured.breakdownComplete, true);
    EXPECT_EQ(measured.measuredItem, one);
    EXPECT_EQ(recordOf(report, missing.path).issue, toRaw(Failure::unavailable));
    EXPECT_EQ(recordOf(report, missing.path).visitedEntries, 0);
    // The missing folder gets a saved record as well, so its failure is remembered in the next
    // run. The folder "two" was not asked for and must not appear. In the counts below, the
    // missing folder adds nothing.
    EXPECT_EQ(storedCache(),
              (StorageMeasurementCache{{one.path, measured},
                                       {missing.path, recordOf(report, missing.path)}}));
    EXPECT_EQ(report.matchingCount(), 1);
    EXPECT_EQ(report.measuredCount(), 1);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

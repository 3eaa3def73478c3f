/*
 * Tests the service that fills a storage history from the journal's snapshots and saves it as
 * JSON. A test hands journals over, waits for a publication, a notice or the end of the work, then
 * compares the history in memory with what the file holds. The fixture supplies a clock that no
 * test moves and a file layer that counts renames and can be told to fail, so a save shows as one
 * more rename. The cases cover new captures, a restart, damaged files, files that can't be opened,
 * a later format and work still waiting.
 */
#include "app/storage/StorageHistoryService.h"

#include "core/journal/Journal.h"
#include "core/platform/Clock.h"
#include "core/storage/StorageHistory.h"
#include "core/storage/StorageHistoryFile.h"
#include "support/FaultyFiles.h"
#include "support/FileChecks.h"
#include "support/FixtureTree.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QFuture>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// The clock stands 7200 seconds after this moment and the kept file's name further down reads
// 020000Z, so this is midnight UTC of the day in that name.
constexpr Date base(817776000);

// The seconds count from base. The id is random, so two calls make two different captures even
// from equal arguments, while the folder's path and the volume's id stay the same.
Snapshot capture(double seconds, std::int64_t downloads, std::int64_t free) {
    Snapshot taken =
        Snapshot::make(Uuid::random(), base.addingSeconds(seconds), {}, {},
                       {FolderSize::make("/home/a/Downloads", "Downloads", downloads, {})}, free,
                       std::string("UUID-1"));
    taken.volumeContext = VolumeContext{.name = "Home", .capacity = 5000};
    return taken;
}

using Points = std::vector<StorageHistory::FolderPoint>;

// The Downloads folder's points: each a capture's index and the size then.
Points downloads(const StorageHistory& history) {
    const auto* series = history.folder("/home/a/Downloads");
    return series != nullptr ? series->points : Points{};
}

class StorageHistoryServiceTest : public ::testing::Test {
protected:
    std::string path() const { return tree.path("data/storage-history.json"); }

    std::unique_ptr<StorageHistoryService> make() {
        auto service = std::make_unique<StorageHistoryService>(path(), clock, files);
        // Connected before the first update, so no publication is missed. The lambda holds the
        // fixture, which outlives the service because each test keeps the service in a local.
        QObject::connect(service.get(), &StorageHistoryService::historyChanged,
                         [this] { ++published; });
        return service;
    }

    // Hands the journal over, as the model does once it holds a new capture.
    static void handOver(StorageHistoryService& service, const Journal& journal) {
        // Copies the journal, so a test can go on adding captures to its own while the service
        // still works on what it was given.
        service.update(std::make_shared<const Journal>(journal));
    }

    // Records on which thread the next save puts its file in place.
    void watchNextSave() {
        // Cleared first, so that an empty value afterwards means no file was put in place at all,
        // which is different from a save on the main thread.
        savedOnMainThread.reset();
        files.beforeNext("rename", [this] {
            savedOnMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        });
    }

    FixtureTree tree;
    ManualClock clock{base.addingSeconds(7200)};
    FaultyFiles files;
    int published = 0;
    std::optional<bool> savedOnMainThread;
};

TEST_F(StorageHistoryServiceTest,
       AddsEachCaptureOffTheMainThreadAndShowsTheSavedHistoryAfterARestart) {
    Journal journal;
    journal.snapshots = {capture(0, 100, 900)};
    auto service = make();
    watchNextSave();
    handOver(*service, journal);
    ASSERT_TRUE(waitUntil([&] { return published == 1; }));
    ASSERT_TRUE(savedOnMainThread.has_value()) << "the first start writes the filled history";
    EXPECT_FALSE(*savedOnMainThread);
    EXPECT_EQ(modeOf(path()), 0600u);
    EXPECT_EQ(downloads(*service->history()), (Points{{0, 100}}));

    // The next capture is added, and the file holds it.
    journal.snapshots.push_back(capture(3600, 150, 850));
    watchNextSave();
    handOver(*service, journal);
    ASSERT_TRUE(waitUntil([&] { return published == 2; }));
    ASSERT_TRUE(savedOnMainThread.has_value());
    EXPECT_FALSE(*savedOnMainThread);
    EXPECT_EQ(downloads(*service->history()), (Points{{0, 100}, {1, 150}}));
    const StorageHistory saved = decodeStorageHistory(contents(path()));
    EXPECT_EQ(saved, *service->history());
    ASSERT_EQ(saved.volumes.size(), 1u);
    EXPECT_EQ(saved.volumes[0].points.back().freeBytes, 850);

    // A journal that brings nothing new publishes and writes nothing: the next capture is the
    // next publication and the next save.
    const int renames = files.calls("rename");
    // The same journal again: were it published and saved, the counts below would come to 4 and
    // renames + 2.
    handOver(*service, journal);
    journal.snapshots.push_back(capture(7200, 170, 830));
    handOver(*service, journal);
    // Waits on the captures and not on the count of publications, so that a needless publication
    // still shows up as a wrong count afterwards.
    ASSERT_TRUE(waitUntil([&] { return service->history()->captures.size() == 3; }));
    EXPECT_EQ(published, 3);
    EXPECT_EQ(files.calls("rename"), renames + 1);

    // After a restart the saved history is shown at once, though the journal brings nothing new,
    // and nothing is written.
    const StorageHistory last = *service->history();
    // The first service is gone before the second opens the same file, and the count starts again
    // from zero, so the one publication awaited below is the restarted service's.
    service.reset();
    published = 0;
    auto restarted = make();
    handOver(*restarted, journal);
    ASSERT_TRUE(waitUntil([&] { return published == 1; }));
    EXPECT_EQ(*restarted->history(), last);
    EXPECT_EQ(decodeStorageHistory(contents(path())), last);
    EXPECT_EQ(files.calls("rename"), renames + 1);
    EXPECT_FALSE(restarted->notice());
}

TEST_F(StorageHistoryServiceTest, ADamagedFileIsKeptAsideWithANoticeAndANewHistoryIsFilled) {
    // The first two break off inside the JSON, and the third holds no bytes at all. The last is
    // well-formed JSON whose folder has a point for capture 0 while the list of captures is empty,
    // so it takes a check of the indexes, not just parsing, to catch it.
    const std::vector<std::pair<const char*, std::string>> damages = {
        {"garbled", R"({"version":1,"captures":[})"},
        {"truncated", R"({"version":1,"captures":[[1,0]],"fol)"},
        {"empty", ""},
        {"a point of no capture",
         R"({"version":1,"captures":[],"folders":[{"path":"/a","points":[[0,1]]}],"volumes":[]})"},
    };
    Journal journal;
    journal.snapshots = {capture(0, 100, 900), capture(3600, 120, 880)};
    const std::string kept = tree.path("data/storage-history.unreadable-20261201T020000Z.json");
    for (const auto& [name, bytes] : damages) {
        SCOPED_TRACE(name);
        // Each round starts from an empty tree. The clock doesn't move, so the kept file has the
        // same name in each round, and one left behind could be taken for the next round's.
        std::filesystem::remove_all(tree.path("data"));
        tree.file("data/storage-history.json", bytes);
        published = 0;
        auto service = make();
        handOver(*service, journal);
        ASSERT_TRUE(waitUntil([&] { return published == 1; }));
        ASSERT_TRUE(service->notice());
        EXPECT_EQ(*service->notice(), "Storage history couldn’t be read from “" + path() +
                                          "”. It was kept as “" + kept +
                                          "” and a new history was started.");
        EXPECT_EQ(contents(kept), bytes);
        // Filled from the journal, and written in its place.
        EXPECT_EQ(downloads(*service->history()), (Points{{0, 100}, {1, 120}}));
        EXPECT_EQ(decodeStorageHistory(contents(path())), *service->history());
    }
}

TEST_F(StorageHistoryServiceTest, AFileThatCannotBeOpenedIsNeverWrittenOver) {
    struct Damage {
        const char* name;
        std::function<void()> apply;
    };
    // Each entry puts something at the history's path that an ordinary read can't get through.
    // Opening a FIFO to read would, without O_NONBLOCK, wait until a writer comes, so that case
    // also shows that the service doesn't hang.
    const std::vector<Damage> damages = {
        {"a folder", [&] { tree.folder("data/storage-history.json"); }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path().c_str(), 0600), 0); }},
        {"not readable",
         [&] {
             tree.file("data/storage-history.json", "{}");
             files.failPath("open", "storage-history.json", EACCES);
         }},
    };
    Journal journal;
    journal.snapshots = {capture(0, 100, 900)};
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        std::filesystem::remove_all(tree.path("data"));
        // mkfifo makes no parent folders, so the folder must be there before the damage is
        // applied.
        tree.folder("data");
        damage.apply();
        const int renames = files.calls("rename");
        auto service = make();
        handOver(*service, journal);
        ASSERT_TRUE(waitUntil([&] { return service->notice().has_value(); }));
        EXPECT_TRUE(service->notice()->starts_with("Storage history couldn’t be opened from “" +
                                                   path() +
                                                   "”. The existing file has not been "
                                                   "replaced."))
            << *service->notice();
        // The next capture is taken in by nothing; the work ends without a write.
        journal.snapshots.push_back(capture(3600, 150, 850));
        handOver(*service, journal);
        // Waiting for the work to end matters here: a write that came late would otherwise be
        // missed by the count below.
        const QFuture<void> writes = service->finishWrites();
        ASSERT_TRUE(waitUntil([&] { return writes.isFinished(); }));
        // Back to one capture for the next round, as the rounds share the journal.
        journal.snapshots.pop_back();
        EXPECT_EQ(files.calls("rename"), renames);
        EXPECT_TRUE(service->history()->captures.empty());
        files.clearFaults();
    }
}

// As the memory history does with its later version's file: the history stays off, and neither
// the file nor the journal's captures make a new one.
TEST_F(StorageHistoryServiceTest, AFileOfALaterVersionIsLeftAloneAndTheHistoryStaysOff) {
    const std::string later = R"({"version":2,"captures":[[1,0]],"folders":[],"volumes":[]})";
    tree.file("data/storage-history.json", later);
    Journal journal;
    journal.snapshots = {capture(0, 100, 900)};
    auto service = make();
    handOver(*service, journal);
    ASSERT_TRUE(waitUntil([&] { return service->notice().has_value(); }));
    EXPECT_EQ(*service->notice(),
              "The storage history couldn’t be read from “" + path() +
                  "”, so it is off. The file has not been overwritten: make it readable, or move "
                  "it away to start a new history, and start Kestrune again. The storage history "
                  "was saved in a format this version of Kestrune can’t read. The file has not "
                  "been modified.");
    journal.snapshots.push_back(capture(3600, 150, 850));
    handOver(*service, journal);
    const QFuture<void> writes = service->finishWrites();
    ASSERT_TRUE(waitUntil([&] { return writes.isFinished(); }));
    EXPECT_EQ(contents(path()), later);
    // One entry in the folder means that no copy was set aside and no temporary file left behind,
    // unlike the handling of a damaged file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tree.path("data")),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_TRUE(service->history()->captures.empty());
}

TEST_F(StorageHistoryServiceTest, FinishingWritesWaitsForAJournalHandedOverWhileAnUpdateRuns) {
    Journal journal;
    journal.snapshots = {capture(0, 100, 900)};
    auto service = make();
    handOver(*service, journal);
    // Handed over while the first update runs: it waits for that one to end.
    journal.snapshots.push_back(capture(3600, 150, 850));
    handOver(*service, journal);

    // Asked for before either result has been waited for, so the future must cover the waiting
    // journal as well as the running update; were it to cover the first alone, the point {1, 150}
    // could be absent.
    const QFuture<void> writes = service->finishWrites();
    ASSERT_TRUE(waitUntil([&] { return writes.isFinished(); }));
    EXPECT_EQ(downloads(*service->history()), (Points{{0, 100}, {1, 150}}));
    EXPECT_EQ(decodeStorageHistory(contents(path())), *service->history());

    // With nothing to do, it is finished at once.
    EXPECT_TRUE(service->finishWrites().isFinished());
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

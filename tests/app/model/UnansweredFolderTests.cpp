#include "AppModelTesting.h"

#include "app/access/FolderAccessTesting.h"
#include "app/memory/MemoryHistoryService.h"
#include "app/platform/BackgroundWork.h"
#include "app/program/StandardModelServices.h"
#include "app/ui/inspector/FolderInspectorView.h"
#include "core/capture/FolderWalks.h"
#include "core/capture/SystemObserver.h"
#include "core/journal/JournalStore.h"
#include "support/FixtureTree.h"
#include "support/HeldFolderTree.h"
#include "support/ScriptedFolderProbe.h"
#include "support/ScriptedRecentFiles.h"
#include "support/SteppedClock.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <gmock/gmock.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRUNE_HEAP_FROM_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KESTRUNE_HEAP_FROM_SANITIZER 1
#endif
#ifdef KESTRUNE_HEAP_FROM_SANITIZER
// The sanitizer's own count of the bytes allocated and not freed.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

using ::testing::Contains;

// Threads of this process now.
int processThreads() {
    return static_cast<int>(QDir(QStringLiteral("/proc/self/task"))
                                .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                                .size());
}

// Bytes of the heap in use now.
std::size_t heapInUse() {
#ifdef KESTRUNE_HEAP_FROM_SANITIZER
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// The program's own capture (the progressive one, on the captures' pool, with the storage
// scanner) of two granted folders, "answering" and "held"; every look at "held" waits until the
// test releases it, as on a mount that never answers. A root's wait is counted on a clock the
// test moves.
class UnansweredFolderTest : public ::testing::Test {
protected:
    UnansweredFolderTest() {
        tree.file("home/answering/f", "12");
        tree.file("home/held/f", "1234");
        preferences.setData(FolderAccess::grantsKey,
                            grantsData({grantOf(answering(), {FolderPurpose::storage}, 1),
                                        grantOf(heldPath(), {FolderPurpose::storage}, 2)}));
        // As few threads as the captures below: before captures had threads of their own, each
        // one that waited in the folder kept one of these for good.
        BackgroundWork::utilityPool().setMaxThreadCount(3);

        access = std::make_unique<FolderAccess>(preferences, BookmarkOperations::direct(probe),
                                                false, probe);
        scanner = standard.storageScanner(tree.path("data/storage-measurements.json"),
                                          AppModel::storageEntriesPerSlice);
        AppModelArguments arguments;
        arguments.store = std::make_shared<JournalStore>(tree.path("data/journal.json"));
        arguments.observe = standard.defaultCapture(scanner, {});
        arguments.folderAccess = access.get();
        arguments.dataHome = testDataHome;
        arguments.clock = &clock;
        model = std::make_unique<AppModel>(preferences, services, std::move(arguments));
        model->setLoaded(true);
    }

    ~UnansweredFolderTest() override {
        model.reset();
        access.reset();
        held.release();
        scanner->waitForWalks();
        waitForBackgroundWork();
        BackgroundWork::utilityPool().setMaxThreadCount(utilityThreads);
    }

    std::string answering() const { return tree.path("home/answering"); }
    std::string heldPath() const { return tree.path("home/held"); }
    std::string named() const {
        return "Storage · held: " + FolderWalks::notAnswering(testNow) +
               ". Earlier sizes are preserved; no partial total is compared.";
    }

    // One capture to its end; the first that meets the held folder waits for it until the test
    // has moved the clock past the root's budget and grace.
    void captureOnce() {
        const int arrivals = held.arrivals();
        auto scanning = model->scan();
        if (arrivals == 0) {
            ASSERT_TRUE(waitUntil([&] { return held.arrivals() == 1 && waits.sleeping() == 1; }));
            waits.advance(SystemObserver::perRootSeconds + SystemObserver::walkGraceSeconds);
        }
        QCoro::waitFor(std::move(scanning));
        ASSERT_FALSE(model->isScanning());
    }

    const int utilityThreads = BackgroundWork::utilityPool().maxThreadCount();
    FixtureTree tree;
    HeldFolderTree held{tree.path("home/held")};
    SteppedClock waits{testNow};
    MemoryPreferences preferences;
    ScriptedFolderProbe probe;
    std::unique_ptr<FolderAccess> access;
    FakeModelServices services;
    StandardModelServices standard{nullptr, std::nullopt, held, waits};
    std::shared_ptr<StorageScanner> scanner;
    ManualClock clock{testNow};
    std::unique_ptr<AppModel> model;
};

TEST_F(UnansweredFolderTest, CapturesNameTheFolderSaveTheRestAndLeaveOtherWorkServed) {
    for (int capture = 0; capture < 3; ++capture) {
        captureOnce();
    }
    ASSERT_EQ(model->journal().snapshots.size(), 3u) << "every capture is saved";
    for (const Snapshot& saved : model->journal().snapshots) {
        EXPECT_THAT(saved.coverage.issues, Contains(named()));
        ASSERT_EQ(saved.folders.size(), 1u);
        EXPECT_EQ(saved.folders[0].path, answering());
    }
    EXPECT_FALSE(model->error());
    EXPECT_EQ(held.arrivals(), 1) << "the folder is not walked again while its walk is in flight";
    EXPECT_EQ(scanner->walksInFlight(), 1u);

    // A download is recorded while the walk waits.
    ScriptedRecentFiles recentFiles;
    MemoryHistoryService::Facilities facilities;
    facilities.recentFiles = &recentFiles;
    MemoryPreferences memoryPreferences;
    MemoryHistoryService memory(tree.path("data/memory-history.json"), memoryPreferences, true,
                                std::move(facilities), clock);
    QCoro::waitFor(memory.load());
    memory.start();
    recentFiles.setObservations({IndexedFileObservation{.path = "/home/a/Downloads/r.pdf",
                                                        .added = testNow,
                                                        .origins = {"https://example.org/r.pdf"},
                                                        .bytes = 5}});
    recentFiles.announce();
    EXPECT_TRUE(waitUntil([&] {
        return std::ranges::any_of(memory.records(), [](const MemoryRecord& record) {
            return record.kind == MemoryRecord::Kind::downloaded;
        });
    }));
    memory.stop();
    QCoro::waitFor(memory.finishWrites());

    // Folder Sizes builds its trees of the saved captures meanwhile.
    FolderInspectorView sizes(
        *model, nullptr, [] {}, [] {});
    EXPECT_TRUE(waitUntil([&] { return !sizes.listPending(); }));
    EXPECT_THAT(sizes.listedPaths(), Contains(answering()));

    // Once the folder answers, its walk returns and the next capture measures it again.
    held.release();
    scanner->waitForWalks();
    captureOnce();
    const Snapshot& answered = model->journal().snapshots.back();
    EXPECT_THAT(answered.coverage.issues, ::testing::Not(Contains(named())));
    EXPECT_EQ(answered.folders.size(), 2u);
}

TEST_F(UnansweredFolderTest, FortyEightCapturesWithTheFolderHungKeepThreadsAndMemorySteady) {
    int threadsAfterWarmUp = 0;
    std::size_t heapAfterWarmUp = 0;
    int mostThreads = 0;
    for (int capture = 1; capture <= 48; ++capture) {
        captureOnce();
        EXPECT_EQ(scanner->walksInFlight(), 1u);
        if (capture == 8) {
            threadsAfterWarmUp = processThreads();
            heapAfterWarmUp = heapInUse();
        }
        mostThreads = std::max(mostThreads, processThreads());
    }
    ASSERT_EQ(model->journal().snapshots.size(), 48u);
    EXPECT_EQ(held.arrivals(), 1);
    // The pools may still grow to their bounds, and a walk or two may be ending; a thread left
    // behind by each capture would add forty.
    EXPECT_LT(mostThreads - threadsAfterWarmUp, 12)
        << "a capture that meets the folder leaves no thread behind";
    // The journal grows by one small snapshot per capture; what a capture leaves beyond it is
    // far below this.
    const std::size_t grown = heapInUse() - std::min(heapInUse(), heapAfterWarmUp);
    EXPECT_LT(grown, std::size_t(40) * 256 * 1024) << "heap grew by " << grown << " bytes";
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing

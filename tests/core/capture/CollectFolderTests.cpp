/*
 * Checks how one folder is listed and sized, using real files in a fixture tree with scripted
 * errors laid over chosen paths. Most tests build a tree, script any failures, then ask a new
 * scanner for a report and compare its direct files, child records and folder size. The fixture's
 * clock and scripted tree are shared by the scanners of a test, so a failure has to be scripted
 * before the call that should meet it. Some tests call the listing or the file metadata directly,
 * where the scanner would add nothing to the case.
 */
#include "core/capture/ComponentStorageScanner.h"
#include "core/capture/FolderListing.h"
#include "core/capture/StorageFileMetadata.h"
#include "core/journal/DiffEngine.h"
#include "core/platform/Paths.h"
#include "support/EnvironmentGuard.h"
#include "support/FixtureTree.h"
#include "support/ScriptedFileTree.h"
#include "support/TickingClock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

namespace stdfs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Failure = StorageMeasurementFailure;
using Sizes = std::map<std::string, std::int64_t>;

// Returns nullopt when the call finishes normally, so an expected failure that never happens shows
// up as a mismatch. Exceptions of other types are not caught here and fail the test by themselves.
std::optional<Failure> failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const StorageMeasurementError& error) {
        return error.code;
    }
    return std::nullopt;
}

// Keeps the records' order, so ElementsAre on the result checks the order of the children as well
// as their names. Each record must carry an item, since it is dereferenced unchecked.
std::vector<std::string> childNames(const FolderStorageReport& report) {
    std::vector<std::string> names;
    for (const StorageMeasurementRecord& record : report.children.records) {
        names.push_back(record.item->name);
    }
    return names;
}

class CollectFolderTest : public ::testing::Test {
protected:
    // Each call replaces the previous scanner, so a reference from an earlier call must not be
    // used afterwards. A test that needs one scanner for several roots keeps the reference instead
    // of calling again. The data path is the same each time, whichever clock is passed.
    ComponentStorageScanner& scanner(Clock& clock) {
        scanner_ = std::make_unique<ComponentStorageScanner>(
            fixture_.path("data/storage-measurements.json"), 1'000'000, clock, FileSystem::real(),
            tree_);
        return *scanner_;
    }
    ComponentStorageScanner& scanner() { return scanner(clock_); }

    FixtureTree fixture_;
    ManualClock clock_{Date(1'000'000), 50};
    ScriptedFileTree tree_;
    // Declared last so that it is destroyed before the clock and the tree it was built with.
    std::unique_ptr<ComponentStorageScanner> scanner_;
};

TEST_F(CollectFolderTest, EmptyRootIsAnEmptyReportWithAZeroSize) {
    const std::string root = fixture_.folder("root");
    const FolderStorageReport report = scanner().collectFolder(root, 30);
    EXPECT_EQ(report.path, root);
    EXPECT_EQ(report.name, "root");
    EXPECT_EQ(report.directFileBytes, 0);
    EXPECT_EQ(report.itemCount, 0);
    EXPECT_EQ(report.directAllocatedBytes, 0);
    EXPECT_EQ(report.directFileSizes, Sizes{});
    EXPECT_THAT(report.children.records, IsEmpty());
    EXPECT_EQ(report.sampledAt, clock_.now());
    const auto size = report.folderSize();
    // An empty folder has a known size of zero, which differs from having no size, as when a child
    // is unmeasured.
    ASSERT_TRUE(size);
    EXPECT_EQ(size->bytes, 0);
    EXPECT_THAT(size->breakdown, IsEmpty());
    EXPECT_EQ(size->rollingMeasurement, true);
}

TEST_F(CollectFolderTest, DirectFilesChildFoldersAndLinks) {
    fixture_.file("root/a.txt", "12345");
    fixture_.file("root/.hidden", "123");
    fixture_.file("root/.DS_Store", "12");
    fixture_.file("root/sub/inner.bin", std::string(100, 'x'));
    fixture_.file("root/Files in folder/x", std::string(7, 'x'));
    fixture_.symlink("root/link-to-sub", fixture_.path("root/sub"));
    fixture_.symlink("root/link-to-file", fixture_.path("root/a.txt"));
    fixture_.fifo("root/pipe");
    // Set after inner.bin is written, because adding an entry to a directory updates its
    // modification time. The half second shows that fractions survive.
    fixture_.touch("root/sub", 1'700'000'000.5);

    const FolderStorageReport report = scanner().collectFolder(fixture_.path("root"), 30);
    // A ".DS_Store" outside the Trash is an ordinary file; links and the pipe are counted only.
    EXPECT_EQ(report.directFileSizes, (Sizes{{"a.txt", 5}, {".hidden", 3}, {".DS_Store", 2}}));
    EXPECT_EQ(report.directFileBytes, 10);
    // Three files, two folders, two links and the pipe make 8, while the sizes above cover only
    // the three files: 5 + 3 + 2 = 10.
    EXPECT_EQ(report.itemCount, 8);
    EXPECT_GT(*report.directAllocatedBytes, 0);
    // Allocation is counted in 512-byte blocks, so the exact figure depends on the file system but
    // the remainder does not.
    EXPECT_EQ(*report.directAllocatedBytes % 512, 0);
    EXPECT_THAT(childNames(report), ElementsAre("Files in folder", "sub"));

    const StorageMeasurementRecord& sub = report.children.records[1];
    EXPECT_EQ(sub.item->identifier, "directory:" + fixture_.path("root/sub"));
    EXPECT_EQ(sub.item->modified, Date::fromUnix(1'700'000'000.5));
    EXPECT_EQ(sub.bytes, 100);

    // The child named like the direct-files group adds to it rather than replacing it.
    const auto size = report.folderSize();
    ASSERT_TRUE(size);
    // The 10 bytes of direct files and the 7 in the child of the same name share one key, giving
    // 17; with the 100 in sub the total is 117.
    EXPECT_EQ(size->breakdown, (Sizes{{"Files in folder", 17}, {"sub", 100}}));
    EXPECT_EQ(size->bytes, 117);
}

TEST_F(CollectFolderTest, TrashIsNamedTrashAndItsDSStoreIsLeftOut) {
    fixture_.file("home/.Trash/.DS_Store", "123456");
    fixture_.file("home/.Trash/old.txt", "1234");
    const FolderStorageReport report = scanner().collectFolder(fixture_.path("home/.Trash"), 30);
    EXPECT_EQ(report.name, "Trash");
    // The listing leaves .DS_Store out of the count as well as the sizes: two entries on disk, one
    // item.
    EXPECT_EQ(report.itemCount, 1);
    EXPECT_EQ(report.directFileSizes, (Sizes{{"old.txt", 4}}));
}

TEST_F(CollectFolderTest, XdgTrashCountsWhatLiesInItsFilesFolder) {
    // Must be in place before the scan, since it is what makes share/Trash the user's Trash.
    const EnvironmentGuard dataHome("XDG_DATA_HOME", fixture_.folder("share"));
    const std::string trash = fixture_.folder("share/Trash");
    fixture_.file("share/Trash/files/report.pdf", "1234");
    fixture_.file("share/Trash/files/album/one.jpg", "12345678");
    fixture_.symlink("share/Trash/files/link", "/nowhere");
    fixture_.file("share/Trash/info/report.pdf.trashinfo", "[Trash Info]\n");
    fixture_.file("share/Trash/info/album.trashinfo", "[Trash Info]\n");
    fixture_.file("share/Trash/info/link.trashinfo", "[Trash Info]\n");
    fixture_.file("share/Trash/directorysizes", "");

    const FolderStorageReport full = scanner().collectFolder(trash, 30);
    EXPECT_EQ(full.name, "Trash");
    // The three are report.pdf, album and link. The album counts once, whatever it holds, and the
    // info files and directorysizes add nothing.
    EXPECT_EQ(full.itemCount, 3) << "the three trashed items, not the Trash's own folders";
    EXPECT_THAT(childNames(full), ElementsAre("files", "info"));

    // Both folders are recreated empty, so the second report describes an emptied Trash that still
    // has its usual layout.
    stdfs::remove_all(trash + "/files");
    stdfs::create_directory(trash + "/files");
    stdfs::remove_all(trash + "/info");
    stdfs::create_directory(trash + "/info");
    const FolderStorageReport empty = scanner().collectFolder(trash, 30);
    EXPECT_EQ(empty.itemCount, 0);

    Snapshot before;
    before.folders = {*full.folderSize()};
    Snapshot after;
    after.folders = {*empty.folderSize()};
    const std::vector<Change> changes = DiffEngine::compare(before, after);
    ASSERT_EQ(changes.size(), 1u) << "an emptied Trash is a change however little it held";
    const auto* emptied = std::get_if<Change::FolderSizeChanged>(&changes[0].payload);
    ASSERT_NE(emptied, nullptr);
    EXPECT_EQ(emptied->before.itemCount, 3);
    EXPECT_EQ(emptied->after.itemCount, 0);

    stdfs::remove_all(trash + "/files");
    EXPECT_EQ(scanner().collectFolder(trash, 30).itemCount, 0) << "no files folder: nothing in it";
    // A plain file in place of the folder also counts as nothing held, rather than failing the
    // scan.
    fixture_.file("share/Trash/files", "");
    EXPECT_EQ(scanner().collectFolder(trash, 30).itemCount, 0);
}

TEST_F(CollectFolderTest, XdgTrashWhoseFilesCannotBeListedIsUnreadable) {
    const EnvironmentGuard dataHome("XDG_DATA_HOME", fixture_.folder("share"));
    const std::string trash = fixture_.folder("share/Trash");
    fixture_.file("share/Trash/files/report.pdf", "1234");
    // An error other than absence must not pass for an empty Trash, so the whole listing fails
    // instead of reporting a count of 0.
    tree_.failOpen(trash + "/files", EACCES);
    EXPECT_EQ(failureOf([&] { FolderListing::read(trash, {}, clock_, tree_); }),
              Failure::unreadable);
    // Another folder named "files" is not entered.
    const std::string other = fixture_.folder("other");
    fixture_.file("other/files/a", "1");
    tree_.failOpen(other + "/files", EACCES);
    EXPECT_EQ(FolderListing::read(other, {}, clock_, tree_).itemCount, 1);
}

TEST_F(CollectFolderTest, RootThroughALinkReportsTheTargetPath) {
    const std::string target = fixture_.folder("real/target");
    fixture_.symlink("alias", target);
    EXPECT_EQ(scanner().collectFolder(fixture_.path("alias/./"), 30).path, target);
    // The folder real/x doesn't exist, so opening this path as written would fail; the target is
    // found only if "x/.." is removed first.
    EXPECT_EQ(scanner().collectFolder(fixture_.path("real/x/../target"), 30).path, target);
}

TEST_F(CollectFolderTest, RootsThatCannotBeListedFailWithoutTouchingTheScanner) {
    fixture_.file("file", "x");
    fixture_.file("cloud/child/x", "x");
    tree_.setCloudOnly(fixture_.path("cloud"));
    fixture_.file("locked/child/x", "x");
    tree_.failOpen(fixture_.path("locked"), EACCES);
    fixture_.file("broken/a", "x");
    // Here the folder opens and the error comes while its entries are read, unlike the locked
    // folder above.
    tree_.failRead(fixture_.path("broken"), EIO);
    fixture_.file("bad-entry/a", "x");
    // One entry whose status fails with EIO fails the whole root, since leaving it out would
    // understate the folder. ENOENT is treated differently, as the next test shows.
    tree_.failStatus(fixture_.path("bad-entry/a"), EIO);

    const struct {
        std::string path;
        Failure failure;
    } cases[] = {
        {fixture_.path("missing"), Failure::unreadable},
        {fixture_.path("file"), Failure::unavailable},
        {fixture_.path("cloud"), Failure::cloudBacked},
        {fixture_.path("locked"), Failure::unreadable},
        {fixture_.path("broken"), Failure::unreadable},
        {fixture_.path("bad-entry"), Failure::unreadable},
    };
    auto& s = scanner();
    for (const auto& c : cases) {
        EXPECT_EQ(failureOf([&] { s.collectFolder(c.path, 30); }), c.failure) << c.path;
    }
    // The failures come before anything is saved: after six failed roots on one scanner, the
    // measurements file has not been created.
    EXPECT_FALSE(stdfs::exists(fixture_.path("data/storage-measurements.json")));
}

TEST_F(CollectFolderTest, EntryThatVanishedBeforeItsStatusIsSkipped) {
    fixture_.file("root/kept", "123");
    fixture_.file("root/gone", "12345");
    // The name is still listed but its status says it no longer exists, as when a file is deleted
    // during the scan. It drops out of both the count and the sizes.
    tree_.failStatus(fixture_.path("root/gone"), ENOENT);
    const FolderStorageReport report = scanner().collectFolder(fixture_.path("root"), 30);
    EXPECT_EQ(report.directFileSizes, (Sizes{{"kept", 3}}));
    EXPECT_EQ(report.itemCount, 1);
}

TEST_F(CollectFolderTest, NamesThatAreNotUtf8StayBytes) {
    // A lone 0xE9 byte is not valid UTF-8, so any conversion on the way would alter the name or
    // lose it.
    const std::string name = "caf\xE9";
    fixture_.file("root/" + name + ".txt", "12");
    fixture_.folder("root/" + name);
    const FolderStorageReport report = scanner().collectFolder(fixture_.path("root"), 30);
    EXPECT_EQ(report.directFileSizes, (Sizes{{name + ".txt", 2}}));
    EXPECT_THAT(childNames(report), ElementsAre(name));
    EXPECT_EQ(report.children.records[0]->item->path, fixture_.path("root/" + name));
}

TEST_F(CollectFolderTest, ListingLimitsAreItsOwn) {
    fixture_.file("root/a", "1");
    fixture_.file("root/b", "1");
    fixture_.file("root/c", "1");
    fixture_.folder("root/sub");
    // Each reading moves the clock one second: the fourth entry arrives after more than 3 s.
    TickingClock slow(1.0);
    // The budget of 100 does not help, because the listing's own time limit runs out first. The
    // clock is local to this test, and the later scanner() calls replace the scanner that was
    // given it.
    EXPECT_EQ(failureOf([&] { scanner(slow).collectFolder(fixture_.path("root"), 100); }),
              Failure::timeLimit);

    std::stop_source stop;
    // Requested before the call, so the result doesn't depend on timing.
    stop.request_stop();
    EXPECT_EQ(
        failureOf([&] { scanner().collectFolder(fixture_.path("root"), 30, stop.get_token()); }),
        Failure::cancelled);

    // A budget of 0 still lists the root; the child is reported from the cache, unmeasured.
    const FolderStorageReport report = scanner().collectFolder(fixture_.path("root"), 0);
    EXPECT_EQ(report.itemCount, 4);
    ASSERT_EQ(report.children.records.size(), 1u);
    EXPECT_FALSE(report.children.records[0]->bytes);
    // With one child unmeasured there is no total at all, rather than one that covers only the
    // direct files.
    EXPECT_FALSE(report.folderSize());
}

TEST_F(CollectFolderTest, EntryLimitCountsTheTrashDSStore) {
    const std::string trash = fixture_.folder(".Trash");
    // With .DS_Store added, the folder holds exactly entryLimit entries, which is still accepted,
    // though only entryLimit - 1 are counted as items.
    for (int i = 0; i < FolderListing::entryLimit - 1; ++i) {
        const std::string path = trash + "/" + std::to_string(i);
        ::close(::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    }
    fixture_.file(".Trash/.DS_Store", "x");
    const FolderListing listing = FolderListing::read(trash, {}, clock_, tree_);
    EXPECT_EQ(listing.itemCount, FolderListing::entryLimit - 1);

    // Now entryLimit + 1 entries are read. The items alone would just fit, so the failure proves
    // that the skipped .DS_Store uses up the limit too.
    fixture_.file(".Trash/one-more", "");
    EXPECT_EQ(failureOf([&] { FolderListing::read(trash, {}, clock_, tree_); }),
              Failure::entryLimit);
}

TEST(StorageFileMetadata, ReadsTheLinkItselfAndFailsAsUnreadable) {
    FixtureTree fixture;
    const std::string file = fixture.file("f", "12345");
    const std::string link = fixture.symlink("l", file);
    fixture.touch("f", 1'600'000'000.25);
    const auto metadata = StorageFileMetadata::read(file);
    EXPECT_TRUE(metadata.isRegular());
    EXPECT_EQ(metadata.size(), 5);
    EXPECT_EQ(metadata.modified(), Date::fromUnix(1'600'000'000.25));
    // The link points to a regular file, so following it would make this false.
    EXPECT_TRUE(StorageFileMetadata::read(link).isSymlink());
    EXPECT_TRUE(StorageFileMetadata::read(fixture.root()).isDirectory());
    // The length of 3 keeps the NUL inside the last path; without it the string would end at "a".
    for (const std::string& path :
         {std::string(), fixture.path("missing"), std::string("a\0b", 3)}) {
        EXPECT_EQ(failureOf([&] { StorageFileMetadata::read(path); }), Failure::unreadable);
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

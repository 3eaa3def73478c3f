/*
 * Follows recent files from the scripted list through reading and conversion into the memory
 * archive, its status texts and its saved state. A test sets the matches, announces a change and
 * waits until the service has stopped converting and has settled. A gate can hold a reading
 * halfway, so that sleep, a newer change or an edit of the archive falls in the middle of it. The
 * clock is moved by hand, which makes cutoffs and last uses exact. Other tests cover the account
 * of each channel and the chosen folders with their bookmarks.
 */
#include "MemoryServiceFixture.h"

#include "support/WaitUntil.h"

#include "app/platform/Bookmarks.h"
#include "core/platform/Paths.h"

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

using Kind = MemoryRecord::Kind;

constexpr double day = 86'400;

class MemoryFileCollectionTest : public MemoryServiceTest {
protected:
    // Loads before starting, so that the saved archive is in place when collecting begins, then
    // settles so that a test starts from a quiet service. Preferences that matter for the start
    // have to be set before this call.
    std::unique_ptr<MemoryHistoryService> running() {
        auto service = make();
        QCoro::waitFor(service->load());
        service->start();
        settle(*service);
        return service;
    }

    // Announces a change and waits until its conversion has been taken in. A quick conversion
    // may be taken in before the announcement returns.
    void convert(MemoryHistoryService& service) {
        // The announcement begins the reading. A failed wait leaves this helper alone, not the
        // calling test, because ASSERT returns from the function it stands in.
        recentFiles.announce();
        ASSERT_TRUE(waitUntil([&] { return !service.convertingFiles(); }));
        settle(service);
    }

    static std::size_t count(const MemoryHistoryService& service, Kind kind) {
        const auto& records = service.records();
        return static_cast<std::size_t>(
            std::count_if(records.begin(), records.end(),
                          [kind](const MemoryRecord& r) { return r.kind == kind; }));
    }
};

// Has a use but no date added, so it becomes an opened file and not a download.
IndexedFileObservation opened(std::string path, Date used) {
    return IndexedFileObservation{.path = std::move(path), .used = used, .bytes = 10};
}

TEST_F(MemoryFileCollectionTest, TheFirstLookBackHoldsUntilAReadingSucceeds) {
    // A first start without folders reads nothing and keeps the 30-day look-back.
    preferences.setBool(MemoryHistoryService::allIndexedFilesKey, false);
    // No folders and no permission to read all files leaves no source, so the watcher must not
    // start.
    preferences.setTextList(MemoryHistoryService::foldersKey, {});
    auto service = running();
    EXPECT_EQ(service->fileStatus(), MemoryHistoryService::chooseAFolder);
    EXPECT_FALSE(recentFiles.started);
    EXPECT_FALSE(service->archive().fileHistoryStarted);

    // An unreadable list keeps it too.
    RecentFileMatches unreadable;
    unreadable.listUnavailable = true;
    recentFiles.setMatches(unreadable);
    // This folder was never chosen. Removing it must not use up the first look-back.
    service->removeFolder("/nowhere");
    clock.advance(3600);
    MemorySettings settings = service->settings();
    settings.allIndexedFiles = true;
    service->setSettings(settings);
    // The cutoff is read through this value, so the test has to stop if there is none.
    ASSERT_TRUE(recentFiles.started);
    // Counted from the present time, an hour after the first start: the 30 days move along until a
    // reading succeeds.
    EXPECT_EQ(recentFiles.started->cutoff, clock.now().addingSeconds(-30 * day));
    convert(*service);
    EXPECT_EQ(service->fileStatus(), MemoryHistoryService::filesUnavailable);
    EXPECT_FALSE(service->archive().fileHistoryStarted);

    // A reading that converts starts the history, and later starts look back no further.
    recentFiles.setObservations({opened("/home/a/old.txt", clock.now().addingSeconds(-20 * day))});
    // The file was used 20 days ago, inside the 30-day look-back, so it is recorded.
    convert(*service);
    EXPECT_TRUE(service->archive().fileHistoryStarted);
    EXPECT_EQ(count(*service, Kind::fileOpened), 1u);
    EXPECT_EQ(service->fileStatus(), std::string(MemoryHistoryService::allFilesStatus) +
                                         MemoryHistoryService::matchesPerUpdate);
    service->stop();
    EXPECT_EQ(service->fileStatus(), MemoryHistoryService::filesPaused);
    service->start();
    // With the history begun, a new start looks back to the present moment and no longer 30 days.
    EXPECT_EQ(recentFiles.started->cutoff, clock.now());

    // The flag was saved.
    settle(*service);
    // The first service settles and is destroyed before the second one loads, so the flag can only
    // come from what was saved.
    service.reset();
    auto again = make();
    QCoro::waitFor(again->load());
    EXPECT_TRUE(again->archive().fileHistoryStarted);
}

TEST_F(MemoryFileCollectionTest, TheChannelsSayWhatThisSessionRecordsAndWhyNot) {
    // Both a Wayland and an X display are given, which is why the title speaks of Wayland with
    // XWayland.
    clipboard.knownSession = DesktopSession::fromEnvironment("wayland-0", "wayland", ":0");
    clipboard.unavailableText = "This desktop gives background programs no access to the clipboard";
    preferences.setBool(MemoryHistoryService::allIndexedFilesKey, false);
    preferences.setTextList(MemoryHistoryService::foldersKey, {});
    auto service = running();
    ASSERT_TRUE(service->session());
    EXPECT_EQ(service->session()->title(), "This session: Wayland with XWayland");
    const std::string chooseAFolder = MemoryHistoryService::chooseAFolder;
    const std::string unreadableList = MemoryHistoryService::filesUnavailable;
    // The order is part of the expectation, and the checks below pick out recent files as 1 and
    // downloads as 2. A channel that records has no reason; one that does not gives the text that
    // explains it.
    EXPECT_EQ(service->channels(), (std::vector<MemoryChannelAccount>{
                                       {"Application launches", true, std::nullopt},
                                       {"Recent files", false, chooseAFolder},
                                       {"Downloads", false, chooseAFolder},
                                       {"Clipboard", false, *clipboard.unavailableText}}));

    // An unreadable list: the download folder is still read.
    RecentFileMatches unreadable;
    unreadable.listUnavailable = true;
    recentFiles.setMatches(unreadable);
    MemorySettings settings = service->settings();
    settings.allIndexedFiles = true;
    service->setSettings(settings);
    convert(*service);
    EXPECT_EQ(service->channels()[1],
              (MemoryChannelAccount{"Recent files", false, unreadableList}));
    EXPECT_EQ(service->channels()[2], (MemoryChannelAccount{"Downloads", true, std::nullopt}));

    recentFiles.setObservations({opened("/home/a/notes.txt", clock.now())});
    // A readable list brings recent files back without a new start.
    convert(*service);
    EXPECT_TRUE(service->channels()[1].recorded);
    EXPECT_TRUE(service->channels()[2].recorded);
}

TEST_F(MemoryFileCollectionTest, ConvertsMatchesAndKeepsADownloadsLastUseCurrent) {
    auto service = running();
    const Date added = clock.now().addingSeconds(-2 * day);
    // Has a date added but no use, so the first reading makes a download and no opened file from
    // it.
    IndexedFileObservation download{.path = "/home/a/Downloads/r.pdf",
                                    .added = added,
                                    .origins = {"https://example.org/r.pdf"},
                                    .bytes = 5};
    recentFiles.setObservations({download, opened("/home/a/notes.txt", added)});
    convert(*service);
    ASSERT_EQ(count(*service, Kind::downloaded), 1u);
    EXPECT_EQ(count(*service, Kind::fileOpened), 1u);

    // Opened later: a new use record, and the stored download takes the new last use.
    clock.advance(60);
    // The date added stays the same, so the stored download is updated and not stored twice.
    download.used = clock.now();
    recentFiles.setObservations({download});
    convert(*service);
    const auto& records = service->records();
    const auto stored = std::find_if(records.begin(), records.end(), [](const MemoryRecord& r) {
        return r.kind == Kind::downloaded;
    });
    ASSERT_NE(stored, records.end());
    EXPECT_EQ(stored->lastOpened, clock.now());
    EXPECT_EQ(stored->sourceURL, "https://example.org/r.pdf");
    // One use of notes.txt from the first reading and one of r.pdf from the second.
    EXPECT_EQ(count(*service, Kind::fileOpened), 2u);
}

TEST_F(MemoryFileCollectionTest, TheStatusSaysNoFilesOnlyWhileNoneAreStored) {
    auto service = running();
    // An empty list is a successful reading, unlike an unavailable one, and has a status of its
    // own.
    recentFiles.setObservations({});
    convert(*service);
    EXPECT_EQ(service->fileStatus(), MemoryHistoryService::noFileMatches);

    recentFiles.setObservations({opened("/home/a/notes.txt", clock.now())});
    convert(*service);
    const std::string reading =
        std::string(MemoryHistoryService::allFilesStatus) + MemoryHistoryService::matchesPerUpdate;
    EXPECT_EQ(service->fileStatus(), reading);

    // A later reading with nothing new leaves the stored file listed: the status stays.
    recentFiles.setObservations({});
    convert(*service);
    EXPECT_EQ(count(*service, Kind::fileOpened), 1u);
    EXPECT_EQ(service->fileStatus(), reading);

    // With the file deleted, nothing is stored again.
    service->remove(service->records().front().id);
    // The scripted list is still empty, so the deleted file is not found again.
    convert(*service);
    EXPECT_EQ(service->fileStatus(), MemoryHistoryService::noFileMatches);
}

TEST_F(MemoryFileCollectionTest, AReadingStoppedHalfWaySavesNothing) {
    auto service = running();
    recentFiles.setObservations({opened("/home/a/a.txt", clock.now())});
    // The reading stops at the gate, and waiting for its arrival makes sure that it has begun
    // before the sleep comes.
    recentFiles.gate().hold();
    recentFiles.announce();
    recentFiles.gate().waitForArrivals(1);
    // Suspended while the list is read.
    events.postWillSleep();
    // Released after the sleep, the reading has to notice that it was stopped and give up its
    // result.
    recentFiles.gate().release();
    ASSERT_TRUE(waitUntil([&] { return recentFiles.readings() == 1; }));
    settle(*service);
    EXPECT_EQ(recentFiles.stoppedReadings(), 1);
    EXPECT_EQ(count(*service, Kind::fileOpened), 0u);
    EXPECT_EQ(service->fileStatus(), MemoryHistoryService::filesPaused);

    // After the wake, a newer change overtakes a reading in progress: only the newer one saves.
    events.postDidWake();
    recentFiles.gate().hold();
    recentFiles.announce();
    // Arrivals are counted over the whole test: one before the sleep and one now.
    recentFiles.gate().waitForArrivals(2);
    recentFiles.setObservations({opened("/home/a/b.txt", clock.now())});
    // The third reading sees b.txt and replaces the second, which is still held at the gate.
    recentFiles.announce();
    recentFiles.gate().release();
    ASSERT_TRUE(waitUntil([&] { return !service->convertingFiles(); }));
    // Waits for all three readings, the overtaken one included, before the stopped ones are
    // counted: one by the sleep and one by the newer change.
    ASSERT_TRUE(waitUntil([&] { return recentFiles.readings() == 3; }));
    settle(*service);
    EXPECT_EQ(recentFiles.stoppedReadings(), 2);
    ASSERT_EQ(count(*service, Kind::fileOpened), 1u);
    EXPECT_EQ(service->records()[0].path, "/home/a/b.txt");
}

TEST_F(MemoryFileCollectionTest, AReadingMergedAsideKeepsWhatChangedMeanwhile) {
    auto service = running();
    recentFiles.setObservations({opened("/home/a/a.txt", clock.now())});
    recentFiles.gate().hold();
    recentFiles.announce();
    recentFiles.gate().waitForArrivals(1);
    // The archive changes while the reading merges into the one it started from.
    MemoryRecord launched = MemoryRecord::make(Kind::appLaunched, clock.now(), "Editor",
                                               std::nullopt, "Editor", "org.example.Editor", clock);
    // The reading began from an archive without this launch. Storing its merged result unchanged
    // would lose the launch, so both records have to be there in the end.
    service->update({launched}, true);
    recentFiles.gate().release();
    ASSERT_TRUE(waitUntil([&] { return !service->convertingFiles(); }));
    settle(*service);
    EXPECT_EQ(count(*service, Kind::fileOpened), 1u);
    EXPECT_EQ(count(*service, Kind::appLaunched), 1u);

    // Nothing changed meanwhile: the merged archive is taken as it is, and saved.
    clock.advance(60);
    // The clock moved by 60 seconds, so a.txt has the same time of use as in the first reading and
    // is not recorded again. Together with b.txt that makes two opened files, not three.
    recentFiles.setObservations({opened("/home/a/a.txt", clock.now().addingSeconds(-60)),
                                 opened("/home/a/b.txt", clock.now())});
    convert(*service);
    EXPECT_EQ(count(*service, Kind::fileOpened), 2u);
    EXPECT_EQ(count(*service, Kind::appLaunched), 1u);
    // A new service loads the archive, which shows that the merged result was saved and not just
    // held in memory.
    service.reset();
    auto again = make();
    QCoro::waitFor(again->load());
    EXPECT_EQ(count(*again, Kind::fileOpened), 2u);
}

TEST_F(MemoryFileCollectionTest, ADownloadRemovedWhileAReadingRunsStaysRemoved) {
    auto service = running();
    const std::string path = "/home/a/Downloads/r.pdf";
    const Date added = clock.now().addingSeconds(-2 * day);
    // The identifier comes from the kind, the path and the date added, and the same one is used
    // below to remove the record.
    const MemoryRecord download{.id = MemoryRecord::fileID(Kind::downloaded, path, added),
                                .kind = Kind::downloaded,
                                .timestamp = added,
                                .title = "r.pdf",
                                .path = path,
                                .sourceURL = "https://example.org/r.pdf",
                                .lastOpened = added,
                                .observedAt = added};
    clock.advance(60);
    // The download has to be stored before the reading begins, so that the reading starts from an
    // archive that contains it.
    service->update({download}, true);
    ASSERT_EQ(count(*service, Kind::downloaded), 1u);

    // The reading shows the file opened, which would bring the download's last use forward; the
    // person removes the download meanwhile.
    recentFiles.setObservations({opened(path, clock.now())});
    recentFiles.gate().hold();
    recentFiles.announce();
    recentFiles.gate().waitForArrivals(1);
    // The reading still works with the download it started from. Its result must not bring the
    // record back.
    service->remove(download.id);
    recentFiles.gate().release();
    ASSERT_TRUE(waitUntil([&] { return !service->convertingFiles(); }));
    settle(*service);
    EXPECT_EQ(count(*service, Kind::downloaded), 0u);
    // Opening the same file is a record of its own, so removing the download does not suppress it.
    EXPECT_EQ(count(*service, Kind::fileOpened), 1u);
}

TEST_F(MemoryFileCollectionTest, FoldersAreChosenSortedAndRemovedWithTheirBookmarks) {
    const std::string home = Paths::home();
    // The folders are left at their defaults, which is why Documents and Downloads are expected
    // below without being chosen.
    preferences.setBool(MemoryHistoryService::allIndexedFilesKey, false);
    auto service = running();
    // The answers are used in the order given: Projects, then Desktop. The third request finds
    // none left and counts as cancelled.
    panels->answer({Paths::appending(home, "Projects")});
    panels->answer({Paths::appending(home, "Desktop")});
    QCoro::waitFor(service->chooseFolder());
    QCoro::waitFor(service->chooseFolder());
    // Cancelled: nothing changes.
    QCoro::waitFor(service->chooseFolder());
    ASSERT_EQ(panels->requests.size(), 3u);
    EXPECT_EQ(panels->requests[0].prompt, "Include Folder");
    // Sorted by path, so Desktop comes first although it was chosen last.
    const std::vector<std::string> expected{
        Paths::appending(home, "Desktop"), Paths::appending(home, "Documents"),
        Paths::appending(home, "Downloads"), Paths::appending(home, "Projects")};
    EXPECT_EQ(service->settings().folders, expected);
    EXPECT_EQ(preferences.textList(MemoryHistoryService::foldersKey), expected);
    ASSERT_TRUE(recentFiles.started);
    EXPECT_EQ(recentFiles.started->folders, expected);
    EXPECT_FALSE(recentFiles.started->allFiles);

    // Returns the folders that have a bookmark and checks that each bookmark resolves to the path
    // it is stored under. Call it only while the preference exists, since the value is read
    // without a check.
    const auto bookmarks = [&] {
        std::vector<std::string> paths;
        const PreferenceValue* stored = preferences.value(MemoryHistoryService::folderBookmarksKey);
        for (const auto& [path, data] : std::get<PreferenceValue::Dictionary>(stored->value)) {
            EXPECT_EQ(Bookmarks::resolve(std::get<Bytes>(data.value)), path);
            paths.push_back(path);
        }
        return paths;
    };
    // The two default folders have no bookmark; the two chosen through the panel do.
    EXPECT_EQ(bookmarks(), (std::vector<std::string>{Paths::appending(home, "Desktop"),
                                                     Paths::appending(home, "Projects")}));

    service->removeFolder(Paths::appending(home, "Projects"));
    EXPECT_EQ(bookmarks(), (std::vector<std::string>{Paths::appending(home, "Desktop")}));
    // Four folders less the removed one. The watcher was given the new list straight away.
    EXPECT_EQ(recentFiles.started->folders.size(), 3u);
    // Projects is still in this list, so removing a folder that is already gone is covered as
    // well. Once the last one goes there is no source left and the watcher stops.
    for (const std::string& folder : expected) {
        service->removeFolder(folder);
    }
    EXPECT_EQ(service->fileStatus(), MemoryHistoryService::chooseAFolder);
    EXPECT_FALSE(recentFiles.started);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing

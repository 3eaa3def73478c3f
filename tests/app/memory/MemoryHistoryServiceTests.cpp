/*
 * Drives the memory history service through a fixture whose clipboard, application launches,
 * system events, clock, preferences and file calls are under the test's control. A typical test
 * builds a service, feeds it copies, launches or ready-made records, lets pending work settle, and
 * then looks at the records held, the number of saves and the failure state. What reached the disk
 * is checked by loading a second service over the same data folder. Saves are a running count, so
 * tests that start from a loaded service compare with a value taken beforehand. Time moves when a
 * test advances the clock, which decides record order, ageing and whether a save may start at
 * once.
 */
#include "MemoryServiceFixture.h"

#include "support/FileChecks.h"
#include "support/WaitUntil.h"

#include "core/memory/MemoryHistoryStore.h"
#include "core/platform/Paths.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <semaphore>
#include <sys/stat.h>

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

MemoryRecord clip(std::string text, Date at, bool pinned = false) {
    // The text is handed to make before it is moved into the record below. Swapping the two steps
    // would pass a moved-from string here.
    MemoryRecord record = MemoryRecord::make(MemoryRecord::Kind::clipboard, at, text, std::nullopt,
                                             std::nullopt, std::nullopt);
    record.contentType = "Text";
    record.text = std::move(text);
    record.pinned = pinned;
    return record;
}

TEST_F(MemoryServiceTest, FirstStartReadsDefaultSettings) {
    // The default folders are derived from the home folder, so it is pinned; otherwise the
    // expected paths would depend on who runs the test.
    const Paths::ScopedHome home("/home/ada");
    const MemorySettings settings = MemoryHistoryService::readSettings(preferences);
    EXPECT_TRUE(settings.filesEnabled);
    EXPECT_TRUE(settings.appsEnabled);
    // Clipboard recording has to be chosen. That is why later tests that build a service with
    // make() and then expect copies to count set clipboardKey first.
    EXPECT_FALSE(settings.clipboardEnabled);
    EXPECT_FALSE(settings.recordUnidentified);
    EXPECT_EQ(settings.clipboardDays, 7);
    EXPECT_TRUE(settings.allIndexedFiles);
    EXPECT_EQ(settings.folders,
              (std::vector<std::string>{"/home/ada/Documents", "/home/ada/Desktop",
                                        "/home/ada/Downloads"}));
    // Comparing the start alone lets the list grow at its end. The check after it looks up an
    // identifier that lies beyond this prefix.
    EXPECT_TRUE(settings.excludedApps.starts_with(
        "com.1password.1password, com.agilebits.onepassword7, com.bitwarden.desktop, "
        "com.apple.Passwords, "));
    EXPECT_TRUE(MemoryHistoryService::excludes(settings.excludedApps,
                                               std::string("org.keepassxc.KeePassXC")));
    // The desktop's own folders, in their language, where it names them.
    const std::vector<std::string> desktops = {"/home/ada/Dokumente", "/home/ada/Schreibtisch",
                                               "/home/ada/Downloads"};
    // Folders passed in replace the home-based defaults as a whole and keep their order.
    EXPECT_EQ(MemoryHistoryService::readSettings(preferences, desktops).folders, desktops);
}

TEST_F(MemoryServiceTest, ClipboardDaysAreReadAsAtLeastOne) {
    // Zero and -5 are raised to 1, while 400 passes unchanged, so this range has no cap at a year.
    // A value of the wrong type is not converted: the text "9" gives the default of 7.
    const std::vector<std::pair<PreferenceValue, std::int64_t>> cases = {{{std::int64_t(0)}, 1},
                                                                         {{std::int64_t(-5)}, 1},
                                                                         {{std::int64_t(400)}, 400},
                                                                         {{std::string("9")}, 7}};
    for (const auto& [stored, expected] : cases) {
        // Fresh preferences for each case, so that a value stored by one cannot answer for the
        // next.
        MemoryPreferences stored_preferences;
        stored_preferences.set(MemoryHistoryService::clipboardDaysKey, stored);
        EXPECT_EQ(MemoryHistoryService::readSettings(stored_preferences).clipboardDays, expected);
    }
}

TEST_F(MemoryServiceTest, ExclusionListMatchesWholeTrimmedIdentifiersIgnoringCase) {
    // The spacing is uneven on purpose: a leading blank, two commas in a row, a line break and a
    // trailing comma must not keep the three identifiers from matching.
    const std::string list = " org.a.App ,,org.b.App,\n org.c.App ,";
    // Matching is on the whole identifier, so "org.a.App.Extra" is let through although it begins
    // with a listed one. A path is reduced first: "/usr/share/applications/org.c.App.desktop"
    // loses its folders and its ending and is compared as "org.c.App".
    const std::vector<std::pair<std::optional<std::string>, bool>> cases = {
        {std::string("org.a.App"), true},
        {std::string("org.b.App"), true},
        {std::string("org.c.App"), true},
        // Window classes and desktop entries spell the same application in other cases.
        {std::string("ORG.A.APP"), true},
        {std::string("org.a.App.Extra"), false},
        {std::string(""), false},
        {std::nullopt, false},
        // Desktop files name the same IDs with ".desktop" and in folders.
        {std::string("org.b.App.desktop"), true},
        {std::string("/usr/share/applications/org.c.App.desktop"), true}};
    for (const auto& [id, excluded] : cases) {
        EXPECT_EQ(MemoryHistoryService::excludes(list, id), excluded) << id.value_or("(none)");
    }
    EXPECT_FALSE(MemoryHistoryService::excludes("", std::string("org.a.App")));
}

TEST_F(MemoryServiceTest, UpdateBeforeLoadChangesAndSavesNothing) {
    // make() does not load. If an update were accepted at this point, its save could replace a
    // stored history that had not been read yet.
    auto service = make();
    service->update({clip("early", memoryNow)}, true);
    settle(*service);
    EXPECT_TRUE(service->records().empty());
    EXPECT_EQ(saves(), 0);
}

TEST_F(MemoryServiceTest, RecordsSurviveARestart) {
    {
        auto service = started();
        clipboard.copyText("kept across starts");
        // The launch gets a later date than the copy. Records are held newest first, so after the
        // restart the launch is at index 0 and the clip at index 1.
        clock.advance(1);
        launches.launch(editor());
        settle(*service);
        ASSERT_EQ(service->records().size(), 2U);
    }
    // The first service has settled and gone out of scope by now, so what this one shows can only
    // have come from disk.
    auto again = make();
    QCoro::waitFor(again->load());
    ASSERT_EQ(again->records().size(), 2U);
    EXPECT_EQ(again->records()[1].text, "kept across starts");
    EXPECT_EQ(again->records()[0].title, "Text Editor Launched");
}

TEST_F(MemoryServiceTest, AHistoryThatCannotBeReadStaysOffNamesItsFileAndIsNeverWritten) {
    struct Damage {
        const char* name;
        std::function<void()> apply;
    };
    const auto write = [&](const std::string& text) {
        tree.file("data/memory-history.json", text);
    };
    // Files that cannot be read at all, or that a newer version wrote: moving them would not help
    // or would lose that version's history.
    const std::vector<Damage> damages = {
        {"another version", [&] { write("{\"version\": 2, \"records\": []}"); }},
        {"a folder", [&] { tree.folder("data/memory-history.json"); }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(url().c_str(), 0600), 0); }},
        {"unreadable",
         [&] {
             // The content is valid, so the injected open error is the one thing wrong. Taking
             // away the file's permissions would not do the same when the tests run as root.
             write("{\"version\": 1, \"records\": []}");
             files.failPath("open", "memory-history.json", EACCES);
         }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        // An earlier case may have left a folder or a FIFO under the history's name, which would
        // get in the way of the next one.
        std::filesystem::remove_all(tree.path("data"));
        tree.folder("data");
        damage.apply();
        // With the clipboard switched on, the lack of records further down is due to the failed
        // load and not to the default setting.
        preferences.setBool(MemoryHistoryService::clipboardKey, true);
        auto service = make();
        // The failure is caught inside a coroutine, as start-up catches it.
        const auto failureOf = [](MemoryHistoryService& loaded) -> QCoro::Task<std::string> {
            try {
                QCoro::Task<> loading = loaded.load();
                co_await loading;
            } catch (const Error& error) {
                co_return error.what();
            }
            co_return "";
        };
        const std::string failure = QCoro::waitFor(failureOf(*service));
        EXPECT_NE(failure.find("memory-history.json"), std::string::npos) << failure;
        // It says what to do, not that the next start mends it.
        EXPECT_NE(failure.find("move it away to start a new history"), std::string::npos)
            << failure;
        EXPECT_EQ(failure.find("until Kestrune starts again"), std::string::npos) << failure;
        // The same fault is reported twice: thrown to whoever awaits the load, and remembered in
        // failure() for later callers.
        ASSERT_TRUE(service->failure().has_value());
        EXPECT_NE(service->failure()->find("memory-history.json"), std::string::npos);
        EXPECT_FALSE(service->isOff()) << "a damaged history is a fault";

        // Starting after a failed load must not begin recording, or the next save would replace
        // the file that could not be read.
        service->start();
        clipboard.copyText("not recorded");
        settle(*service);
        EXPECT_TRUE(service->records().empty());
        EXPECT_EQ(saves(), 0) << "the damaged file is never written over";
        // An injected fault lasts until it is cleared, so it must not outlive its case.
        files.clearFaults();
    }
}

TEST_F(MemoryServiceTest, ADamagedHistoryIsKeptAsideAndANewOneRecords) {
    const std::vector<std::pair<const char*, std::string>> damages = {
        {"garbled", "{\"version\": 1, \"records\": [}"},
        {"truncated", "{\"version\": 1, \"records\": ["},
        {"empty", ""},
    };
    // Both names carry the same UTC stamp, which ties the payload folder to its history file. The
    // expected text is fixed, so the stamp has to come from the controlled clock.
    const std::string keptFile = tree.path("data/memory-history.unreadable-20260509T061320Z.json");
    const std::string keptPayloads = tree.path("data/memory-payloads.unreadable-20260509T061320Z");
    for (const auto& [name, bytes] : damages) {
        SCOPED_TRACE(name);
        // The clock does not move between cases, so each one sets its files aside under the same
        // names. Those must be free again.
        std::filesystem::remove_all(tree.path("data"));
        tree.file("data/memory-history.json", bytes);
        // The payloads have to move together with the history that refers to them. This file's
        // name and bytes are looked for again under the kept folder below.
        tree.file("data/memory-payloads/" + std::string(64, 'a') + ".data", "old clip");
        preferences.setBool(MemoryHistoryService::clipboardKey, true);
        auto service = make();
        QCoro::waitFor(service->load());

        // The message is evaluated only when the expectation fails, which is when there is a
        // failure to dereference.
        EXPECT_FALSE(service->failure()) << *service->failure();
        // Contents that cannot be parsed are a load issue, not a failure: the service tells what
        // it did and goes on recording, unlike the cases in the test before.
        ASSERT_TRUE(service->loadIssue());
        EXPECT_EQ(*service->loadIssue(), "The memory history in “" + url() +
                                             "” couldn’t be read, so a new one was started. The "
                                             "old one was kept as “" +
                                             keptFile + "”, its copied items as “" + keptPayloads +
                                             "”.");
        service->start();
        clipboard.copyText("recorded again");
        settle(*service);
        EXPECT_EQ(clipCount(*service), 1u) << "the new history records";

        // The old history is whole where the notice says, and the new one is saved apart from it.
        EXPECT_EQ(contents(keptFile), bytes);
        EXPECT_EQ(contents(keptPayloads + "/" + std::string(64, 'a') + ".data"), "old clip");
        auto reloaded = make();
        QCoro::waitFor(reloaded->load());
        EXPECT_EQ(clipCount(*reloaded), 1u);
        EXPECT_FALSE(reloaded->loadIssue()) << "the next start finds the new history";
    }
}

TEST_F(MemoryServiceTest, EqualResultsQueueOneSave) {
    auto service = started();
    const int before = saves();
    service->update({clip("one", memoryNow)}, true);
    // An update that leaves the records as they are queues nothing, so three calls add one save.
    service->update({}, true);
    service->update({}, true);
    settle(*service);
    EXPECT_EQ(saves(), before + 1);
}

TEST_F(MemoryServiceTest, ChangesWhileASaveRunsAreWrittenTogetherByTheNextOne) {
    auto service = started();
    const int before = saves();
    // Both semaphores start at zero. The first reports that the save has reached its open, and the
    // second holds it there. The hook has to run on another thread than the test, or the two would
    // wait for each other.
    std::binary_semaphore writing{0};
    std::binary_semaphore released{0};
    files.beforeNext("open", [&] {
        writing.release();
        released.acquire();
    });
    // A second after the load's save: this one starts at once.
    clock.advance(1);
    service->update({clip("first", clock.now())}, true);
    // Waiting here makes sure the save is already under way. Without it the burst could be taken
    // into the first save, and the count would be one lower.
    writing.acquire();
    // Five updates during a running save lead to one more save, not five. The reload below finds 1
    // + 5 = 6 records, so that second save holds the complete state.
    for (int i = 0; i < 5; ++i) {
        service->update({clip("burst " + std::to_string(i), clock.now())}, true);
    }
    released.release();
    settle(*service);
    EXPECT_EQ(saves(), before + 2) << "the save that was running, then one for the burst";

    auto again = make();
    QCoro::waitFor(again->load());
    EXPECT_EQ(again->records().size(), 6U) << "the newest archive is the one on disk";
}

// The quit ends the process once the last wait ends: a save queued during it must be in it.
TEST_F(MemoryServiceTest, TheLastWaitTakesInTheSaveOfALoadThatWasStillReading) {
    auto service = make();
    // This semaphore is polled below instead of acquired, because the load's coroutine still has
    // to be resumed before it can queue the save. Blocking this thread could keep that from
    // happening.
    std::binary_semaphore writing{0};
    std::binary_semaphore released{0};
    files.beforeNext("open", [&] {
        writing.release();
        released.acquire();
    });
    // Started but not awaited, so that the wait below begins while the load is still under way and
    // its save does not exist yet.
    QCoro::Task<> loading = service->load();
    bool finished = false;
    // The flag is set after finishWrites returns, which lets the test see whether the wait ended
    // early. Service and flag are passed as parameters for the coroutine to refer to, and both
    // outlive it.
    QCoro::Task<> last = [](MemoryHistoryService& memory, bool& done) -> QCoro::Task<> {
        co_await memory.finishWrites();
        done = true;
    }(*service, finished);
    // The load's end queues its save, which then waits in its first open.
    ASSERT_TRUE(waitUntil([&] { return writing.try_acquire(); }));
    // Whatever the store's thread finished before that save is taken in.
    QCoreApplication::processEvents();
    EXPECT_FALSE(finished) << "the wait ended while the load's save was being written";
    EXPECT_TRUE(service->saving());
    released.release();
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_TRUE(waitUntil([&] { return !service->saving(); }));
    EXPECT_EQ(saves(), 1);
    // A save first writes to a temporary name beside the history. Had the load's read been the
    // first open, the hook would have held that instead, and the checks above would say nothing
    // about the save.
    ASSERT_FALSE(files.openedPaths().empty());
    EXPECT_NE(files.openedPaths().front().find("/.memory-history.json.tmp-"), std::string::npos)
        << "the held open was the save's";
}

TEST_F(MemoryServiceTest, ASaveWithinASecondOfTheLastWaitsForItThenRunsByItself) {
    auto service = started();
    const int before = saves();
    // The clock has not moved since the load's save, so this one falls within the same second. The
    // burst test advances by one second first to avoid just this delay.
    service->update({clip("soon after the load", clock.now())}, true);
    EXPECT_EQ(saves(), before) << "held back";
    EXPECT_TRUE(service->saving()) << "a held-back save is still a write to wait for";
    // Nothing advances the clock or asks for the write here: the held-back save has to come from
    // the service's own timer.
    EXPECT_TRUE(waitUntil([&] { return saves() == before + 1; }));
    settle(*service);
    EXPECT_TRUE(waitUntil([&] { return !service->saving(); }));
    auto again = make();
    QCoro::waitFor(again->load());
    EXPECT_EQ(again->records().size(), 1U);
}

TEST_F(MemoryServiceTest, PausedRecordingDropsNewRecordsButStillPrunesAndSaves) {
    auto service = started();
    service->update({clip("old", memoryNow.addingSeconds(-8 * 86'400))}, false);
    service->update({clip("old", memoryNow)}, true);
    settle(*service);
    bool allowed = false;
    service->setCollectionAllowed([&] { return allowed; });
    // The clip dated memoryNow is now eight days old, one more than the default limit of seven.
    clock.advance(8 * 86'400);
    const int before = saves();
    // The new record is dropped because collection is not allowed, but the call still prunes. The
    // single save that follows writes the removal.
    service->update({clip("new", clock.now())}, true);
    settle(*service);
    EXPECT_TRUE(service->records().empty());
    EXPECT_EQ(saves(), before + 1);
}

TEST_F(MemoryServiceTest, RetentionRunsOnItsOwnTimerWhileLoaded) {
    auto service = make();
    EXPECT_FALSE(service->retentionScheduled());
    QCoro::waitFor(service->load());
    EXPECT_TRUE(service->retentionScheduled());
    // Clipboard recording is off: the pass still ages clips out.
    service->update({clip("aging", memoryNow)}, true);
    // One second past the seven-day limit. The pass is then called directly, so the test need not
    // wait for the timer that loading has set.
    clock.advance(7 * 86'400 + 1);
    service->applyRetention();
    EXPECT_TRUE(service->records().empty());
}

TEST_F(MemoryServiceTest, SuspensionSequencesKeepCollectionOffUntilEveryReasonEnds) {
    auto service = started();
    // Sleep and lock are separate reasons to suspend. Waking ends the first while the lock still
    // holds, so collection stays off until the unlock.
    events.postWillSleep();
    events.postScreenLocked();
    events.postDidWake();
    EXPECT_FALSE(service->active());
    EXPECT_FALSE(clipboard.watching);
    // A copy made during suspension is not picked up afterwards: the count after the unlock is 1,
    // from the later copy.
    clipboard.copyText("while locked");
    events.postScreenUnlocked();
    EXPECT_TRUE(service->active());
    EXPECT_TRUE(clipboard.watching);
    clipboard.copyText("after unlock");
    ASSERT_EQ(clipCount(*service), 1U);
    EXPECT_EQ(service->records()[0].text, "after unlock");

    events.postSessionResignedActive();
    EXPECT_FALSE(launches.watching);
    events.postSessionBecameActive();
    EXPECT_TRUE(launches.watching);
    // A resume that matches no reason still restarts the collectors.
    events.postDidWake();
    EXPECT_TRUE(service->active());
}

TEST_F(MemoryServiceTest, PauseThenResumeRecordsANewClip) {
    auto service = started();
    service->stop();
    EXPECT_FALSE(clipboard.watching);
    // Stopping also gives up the event observers. A wake event restarts the collectors even when
    // no sleep came before it, so an observer left behind could undo the pause.
    EXPECT_EQ(events.willSleepObservers(), 0);
    clipboard.copyText("while paused");
    service->start();
    clipboard.copyText("after resume");
    ASSERT_EQ(clipCount(*service), 1U);
    EXPECT_EQ(service->records()[0].text, "after resume");
}

TEST_F(MemoryServiceTest, FailedSaveStopsCollectingUntilASaveSucceeds) {
    auto service = started();
    // A file where the data folder must be makes every save fail.
    std::filesystem::rename(tree.path("data"), tree.path("data-moved"));
    tree.file("data", "in the way");
    // The clip enters the records in memory although its save fails. From then on collection is
    // off, so the next copy leaves the count at 1.
    clipboard.copyText("unsaved");
    settle(*service);
    EXPECT_EQ(service->failure(), MemoryHistoryService::saveFailure);
    EXPECT_FALSE(service->active());
    clipboard.copyText("ignored");
    EXPECT_EQ(clipCount(*service), 1U);

    // Deleting while failed still tries to save: the removal must not come back.
    std::filesystem::remove(tree.path("data"));
    std::filesystem::rename(tree.path("data-moved"), tree.path("data"));
    // The removal brings about a new save, and its success clears the failure and starts
    // collection again. The reload below finds just the later clip, so the removal reached the
    // disk too.
    service->remove(service->records()[0].id);
    settle(*service);
    EXPECT_FALSE(service->failure());
    EXPECT_TRUE(service->active());
    clipboard.copyText("recorded again");
    settle(*service);
    auto reloaded = make();
    QCoro::waitFor(reloaded->load());
    ASSERT_EQ(reloaded->records().size(), 1U);
    EXPECT_EQ(reloaded->records()[0].text, "recorded again");
}

TEST_F(MemoryServiceTest, ResumeTriesAFailedSaveAgain) {
    auto service = started();
    files.failPath("", "memory-history.json", EACCES);
    clipboard.copyText("first");
    settle(*service);
    ASSERT_TRUE(service->failure());
    files.clearFaults();
    // Clearing the fault tells the service nothing. The lock and unlock supply the resume that
    // sets off the second attempt.
    events.postScreenLocked();
    events.postScreenUnlocked();
    settle(*service);
    EXPECT_FALSE(service->failure());
    EXPECT_TRUE(clipboard.watching);
}

TEST_F(MemoryServiceTest, ClipboardDaysChangePrunesAndSavesAtOnce) {
    auto service = started();
    MemorySettings settings = service->settings();
    settings.clipboardDays = 30;
    service->setSettings(settings);
    service->update({clip("two days old", memoryNow.addingSeconds(-2 * 86'400))}, true);
    settle(*service);
    ASSERT_EQ(clipCount(*service), 1U);
    const int before = saves();
    // A clip two days old is within 30 days but outside 1, so lowering the limit removes it
    // without waiting for a retention pass.
    settings.clipboardDays = 1;
    service->setSettings(settings);
    settle(*service);
    EXPECT_EQ(clipCount(*service), 0U);
    EXPECT_EQ(saves(), before + 1);
    EXPECT_EQ(preferences.integer(MemoryHistoryService::clipboardDaysKey), 1);
}

TEST_F(MemoryServiceTest, EditingExcludedAppsOnlyStoresThem) {
    auto service = started();
    // This counts how often watching began. Changing the exclusion list must leave it alone, yet
    // the new list applies to the very next copy.
    const int starts = clipboard.starts;
    MemorySettings settings = service->settings();
    settings.excludedApps = "org.example.Vault";
    service->setSettings(settings);
    EXPECT_EQ(clipboard.starts, starts);
    EXPECT_EQ(preferences.text(MemoryHistoryService::excludedAppsKey), "org.example.Vault");
    ClipboardOffer offer;
    offer.types = {std::string(ClipboardOffer::textType)};
    offer.contents.emplace(std::string(ClipboardOffer::textType), bytesOf("secret"));
    // The excluded identifier is given as the active application, and no owner is set on the
    // offer.
    offer.active.id = "org.example.Vault";
    clipboard.copy(offer);
    EXPECT_EQ(clipCount(*service), 0U);
}

// A password manager's copy is refused; then another owner offers the same bytes: a clipboard
// manager that takes the clipboard over, or a clipboard kept alive after its application quit.
TEST_F(MemoryServiceTest, RefusedContentsStayRefusedWhoeverOffersThemAgainForTenMinutes) {
    auto service = started();
    MemorySettings settings = service->settings();
    settings.excludedApps = "org.keepassxc.KeePassXC";
    service->setSettings(settings);
    settle(*service);
    ApplicationNames vault;
    vault.id = "org.keepassxc.KeePassXC";
    ApplicationNames manager;
    manager.id = "com.github.hluk.copyq";
    // Each case makes one copy that must be refused, for a different reason, and the loop then
    // offers the same text under other owners.
    struct Case {
        const char* name;
        std::function<void(const std::string&)> refused;
    };
    const Case cases[] = {
        {"an excluded owner", [&](const std::string& text) { clipboard.copyText(text, vault); }},
        {"a password hint",
         [&](const std::string& text) {
             ClipboardOffer offer;
             offer.types = {std::string(ClipboardOffer::textType),
                            std::string(ClipboardOffer::passwordHintType)};
             offer.contents.emplace(std::string(ClipboardOffer::textType), bytesOf(text));
             offer.contents.emplace(std::string(ClipboardOffer::passwordHintType),
                                    bytesOf("secret"));
             // The owner is an ordinary editor whose copies are otherwise recorded, so the hint is
             // the reason for the refusal.
             offer.owner = FakeClipboard::editor();
             clipboard.copy(offer);
         }},
        // As keepassxc-cli and pass copy, through xclip or wl-copy.
        {"a command-line tool", [&](const std::string& text) { clipboard.copyText(text, {}); }},
    };
    // The counter gives each case its own password and also tells how many clips to expect: n - 1
    // while the text is refused, n once it is accepted.
    int n = 0;
    for (const Case& c : cases) {
        const std::string password = "hunter" + std::to_string(++n);
        const int savesBefore = saves();
        c.refused(password);
        // Nine minutes is 540 seconds, still inside the window. The 60 seconds added later make
        // exactly 600, when the text is accepted. The offers made at 540 therefore do not start
        // the ten minutes anew.
        clock.advance(9 * 60);
        clipboard.copyText(password, manager);
        clipboard.copyText(password);
        settle(*service);
        EXPECT_EQ(clipCount(*service), static_cast<std::size_t>(n - 1)) << c.name;
        // Nothing of the refused copy reached the disk.
        EXPECT_EQ(saves(), savesBefore) << c.name;
        clock.advance(60);
        clipboard.copyText(password, manager);
        settle(*service);
        EXPECT_EQ(clipCount(*service), static_cast<std::size_t>(n)) << c.name;
    }
}

TEST_F(MemoryServiceTest, TwoHundredPinnedClipsSayNewOnesAreNotKept) {
    auto service = started();
    std::vector<MemoryRecord> pinned;
    for (int i = 0; i < 200; ++i) {
        // Each clip is a second older than the one before, which gives the records distinct dates.
        pinned.push_back(clip("pinned " + std::to_string(i), memoryNow.addingSeconds(-i), true));
    }
    service->update(std::move(pinned), false);
    // The note is there as soon as the pinned clips fill the history, before a copy has been
    // turned away. Unpinning one, which leaves 199, takes it back.
    EXPECT_EQ(service->clipboardNote(), MemoryHistoryService::pinnedFullNote);
    clipboard.copyText("no room");
    EXPECT_EQ(clipCount(*service), 200U);
    service->togglePin(service->records()[0].id);
    EXPECT_FALSE(service->clipboardNote());
}

TEST_F(MemoryServiceTest, ApplicationsAreRecordedWhenEligible) {
    auto service = started();
    LaunchedApplication unnamed{std::string("org.example.Tool"), std::nullopt, std::nullopt, true};
    LaunchedApplication agent{std::string("org.example.Agent"), std::string("Agent"), {}, false};
    LaunchedApplication self{
        std::string("io.kestrune.Kestrune"), std::string("Kestrune"), {}, true};
    LaunchedApplication vault{
        std::string("org.keepassxc.KeePassXC"), std::string("KeePassXC"), {}, true};
    // Of these four, just the unnamed one is recorded, under a general title. With the two quits
    // below that makes three records, the launch being the oldest at index 2.
    for (const LaunchedApplication& application : {unnamed, agent, self, vault}) {
        launches.launch(application);
        clock.advance(1);
    }
    launches.quitApplication(editor());
    clock.advance(1);
    launches.quitApplication(editor());
    ASSERT_EQ(service->records().size(), 3U);
    EXPECT_EQ(service->records()[2].title, "Application Launched");
    EXPECT_FALSE(service->records()[2].appName);
    EXPECT_EQ(service->records()[0].kind, MemoryRecord::Kind::appClosed);
    // Closing the same application twice gives two records, which must not share an identifier.
    EXPECT_NE(service->records()[0].id, service->records()[1].id);

    MemorySettings settings = service->settings();
    settings.appsEnabled = false;
    service->setSettings(settings);
    // Watching is forced back on, so the unchanged count cannot be put down to the collector being
    // stopped: the service itself must turn the launch away.
    launches.watching = true;
    launches.launch(editor());
    EXPECT_EQ(service->records().size(), 3U);
}

TEST_F(MemoryServiceTest, PasswordManagersAreNotRecordedByAnyNameTheyGoBy) {
    auto service = started();
    // The entries vary what gives the application away: a full identifier, a short one, a display
    // name beside an unrelated identifier, and different letter case.
    const std::vector<LaunchedApplication> excluded = {
        {std::string("com.bitwarden.desktop"), std::string("Bitwarden"), {}, true},
        {std::string("bitwarden"), std::nullopt, {}, true},
        {std::string("org.example.Vault"), std::string("KeePassXC"), {}, true},
        {std::string("1password"), std::string("1Password"), {}, true},
        {std::string("ORG.GNOME.WORLD.SECRETS"), std::nullopt, {}, true},
    };
    for (const LaunchedApplication& application : excluded) {
        launches.launch(application);
        EXPECT_TRUE(service->records().empty()) << *application.id;
    }
    // An ordinary launch is recorded, which shows that the empty results above came from the
    // exclusions and not from recording being off.
    launches.launch(editor());
    EXPECT_EQ(service->records().size(), 1U);
}

TEST_F(MemoryServiceTest, ClipboardActions) {
    auto service = started();
    ClipboardOffer rich;
    rich.types = {std::string(ClipboardOffer::textType), std::string(ClipboardOffer::rtfType)};
    rich.contents.emplace(std::string(ClipboardOffer::textType), bytesOf("bold"));
    rich.contents.emplace(std::string(ClipboardOffer::rtfType), bytesOf("{\\rtf1 \\b bold}"));
    rich.owner = FakeClipboard::editor();
    clipboard.copy(rich);
    ASSERT_EQ(clipCount(*service), 1U);
    // A copy, not a reference, because the test goes on using it after the history has been
    // changed and cleared.
    const MemoryRecord stored = service->records()[0];

    // Copy Again writes both contents and records nothing new.
    service->copyAgain(stored);
    ASSERT_EQ(clipboard.written.size(), 2U);
    // The formatted content is written before the plain text, although the offer listed them the
    // other way round.
    EXPECT_EQ(clipboard.written[0].first, ClipboardOffer::rtfType);
    EXPECT_EQ(clipboard.written[1].first, ClipboardOffer::textType);
    EXPECT_EQ(clipCount(*service), 1U);

    // An older record's type names map to this desktop's.
    MemoryRecord older = clip("file:///tmp/a.txt", memoryNow);
    older.pasteboardType = "public.file-url";
    // The record has to be in the history first: copying again does nothing for one that is not
    // there, as the end of this test shows.
    service->update({older}, true);
    service->copyAgain(older);
    ASSERT_FALSE(clipboard.written.empty());
    EXPECT_EQ(clipboard.written[0].first, ClipboardOffer::uriListType);

    service->togglePin(stored.id);
    // Thirty days is far past the seven-day limit. The unpinned older clip goes, and the pinned
    // one stays.
    clock.advance(30 * 86'400);
    service->applyRetention();
    ASSERT_EQ(clipCount(*service), 1U);
    EXPECT_TRUE(service->records()[0].pinned);

    // Gone: copying again leaves the clipboard alone.
    clipboard.written.clear();
    // Pinning protects against ageing, not against clearing: the remaining clip is pinned and is
    // removed all the same.
    service->clearClipboard();
    EXPECT_EQ(clipCount(*service), 0U);
    service->copyAgain(stored);
    EXPECT_TRUE(clipboard.written.empty());
}

TEST_F(MemoryServiceTest, OfferOvertakenByANewerChangeIsNotRecorded) {
    auto service = started();
    ClipboardOffer offer;
    offer.types = {std::string(ClipboardOffer::textType)};
    offer.contents.emplace(std::string(ClipboardOffer::textType), bytesOf("stale"));
    offer.owner = FakeClipboard::editor();
    // The offer carries the number of the next change, and the two unseen changes then take the
    // clipboard past it. By the time it is delivered it describes contents that have been
    // replaced.
    offer.change = clipboard.change() + 1;
    clipboard.changeUnseen();
    clipboard.changeUnseen();
    emit clipboard.offered(offer);
    EXPECT_EQ(clipCount(*service), 0U);
    clipboard.copyText("same");
    // The same text copied twice in a row gives one record.
    clipboard.copyText("same");
    EXPECT_EQ(clipCount(*service), 1U);
}

TEST_F(MemoryServiceTest, CopiesNothingNamesAreRecordedOnlyWhenTheUserChoseSo) {
    auto service = started();
    // The empty names are passed explicitly, because leaving the argument out gives the copy an
    // owner that is recorded.
    clipboard.copyText("from nowhere", ApplicationNames{});
    EXPECT_EQ(clipCount(*service), 0U);

    MemorySettings settings = service->settings();
    settings.recordUnidentified = true;
    const int starts = clipboard.starts;
    service->setSettings(settings);
    EXPECT_EQ(clipboard.starts, starts);
    EXPECT_EQ(preferences.boolValue(MemoryHistoryService::unidentifiedKey), true);
    EXPECT_TRUE(MemoryHistoryService::readSettings(preferences).recordUnidentified);
    // The text differs from the first copy on purpose. That one was refused, and the clock has not
    // moved, so the same contents would still be turned away whatever the setting says.
    clipboard.copyText("from nowhere again", ApplicationNames{});
    ASSERT_EQ(clipCount(*service), 1U);
    // The record keeps the missing name as missing. The wording for the reader is made up when the
    // source is shown.
    EXPECT_FALSE(service->records()[0].appName);
    EXPECT_EQ(ClipboardRecording::shownSource(service->records()[0]), "Unknown application");

    // The choice never lets an excluded application in.
    ApplicationNames vault;
    vault.id = "com.bitwarden.desktop";
    clipboard.copyText("hunter2", vault);
    EXPECT_EQ(clipCount(*service), 1U);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing

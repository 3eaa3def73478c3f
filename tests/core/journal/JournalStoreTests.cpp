/*
 * Checks how JournalStore loads, saves and backs up the journal on a real temporary folder, with
 * FaultyFiles making chosen file operations fail. A load reads and checks the journal first, then
 * makes the backup once, and takes over a legacy journal last. A load that fails makes the same
 * store refuse to save until a later load succeeds. Many tests take a tree() before and after to
 * show that nothing on disk changed.
 */
#include "core/journal/JournalStore.h"

#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"
#include "support/FaultyFiles.h"
#include "support/FileChecks.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <typeinfo>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

namespace stdfs = std::filesystem;

// Everything under a folder: relative path → mode and contents (empty for folders).
using Tree = std::map<std::string, std::pair<unsigned, std::string>>;

// A journal file with unusual spacing and an unknown key, so that a re-encoding would differ.
const std::string storedJournal =
    "{ \"schemaVersion\": 1, \"snapshots\": [], \"events\": [],\n"
    "  \"baselines\": [], \"lastChecked\": 12.5, \"note\": \"kept only in the file\" }\n";

class JournalStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp() writes the generated name into its argument, so this must be a writable array
        // and not a string literal.
        char pattern[] = "/tmp/kestrune-journal-store-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        data_ = root_ + "/data";
        journal_ = data_ + "/journal.json";
        legacyFolder_ = root_ + "/Wendle";
        legacy_ = legacyFolder_ + "/journal.json";
        backups_ = data_ + "/Backups";
        backup_ = backups_ + "/pre-v2";
    }
    void TearDown() override { stdfs::remove_all(root_); }

    // Every call gives a new store, as a new run of the application would have. The refusal to
    // save after a failed load lives in the store object, so tests of it keep one store in a
    // variable.
    std::unique_ptr<JournalStore> store(FileSystem& fs = FileSystem::real()) const {
        return std::make_unique<JournalStore>(journal_, legacy_, backup_, fs);
    }

    // Writes directly and not through a FileSystem, so injected failures never touch the
    // preparation of a test. An existing file is replaced.
    static void put(const std::string& path, const std::string& contents) {
        stdfs::create_directories(stdfs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << contents;
    }
    // Keys start with a slash after the root, for example "/data/journal.json". Modes are part of
    // the comparison, so a mere change of permissions counts as a change too. Only regular files
    // are opened, because reading a FIFO would block.
    Tree tree() const {
        Tree entries;
        for (const auto& entry : stdfs::recursive_directory_iterator(root_)) {
            const std::string path = entry.path();
            entries[path.substr(root_.size())] = {
                modeOf(path), entry.is_regular_file() ? contents(path) : std::string()};
        }
        return entries;
    }
    bool temporaryFoldersLeft() const {
        // Iterating over a folder that does not exist would throw.
        if (!stdfs::exists(backups_)) {
            return false;
        }
        for (const auto& entry : stdfs::directory_iterator(backups_)) {
            // rfind() with position 0 can match only at the start, which makes this a test for the
            // prefix.
            if (entry.path().filename().string().rfind(".pre-v2-", 0) == 0) {
                return true;
            }
        }
        return false;
    }

    // The snapshot id is random, so a test must keep the journal it saved and not call this again
    // for the comparison. The baseline holds the same snapshot as the list.
    static Journal sampleJournal() {
        Journal journal;
        Snapshot snapshot = Snapshot::make(Uuid::random(), Date(100), {}, {}, {}, 1000, "volume",
                                           Coverage::make({"/Applications"}), 1800);
        journal.snapshots = {snapshot};
        Event event;
        event.id = "e1";
        event.timestamp = Date(100);
        event.intervalStart = Date(50);
        event.title = "Tool Installed";
        event.symbol = "app";
        journal.events = {event};
        journal.baselines = {Baseline::make("A fresh start", snapshot)};
        journal.eventsPrunedThrough = Date(7);
        return journal;
    }

    // SetUp() derives all paths from root_. The legacy folder lies beside data_, so removing data_
    // leaves the legacy files in place.
    std::string root_, data_, journal_, legacyFolder_, legacy_, backups_, backup_;
};

TEST_F(JournalStoreTest, WithoutAnyJournalLoadsAnEmptyOneAndWritesNothing) {
    const Tree before = tree();
    EXPECT_EQ(store()->load(), Journal{});
    // Not even the data folder is created by a load that finds nothing.
    EXPECT_EQ(tree(), before);
}

TEST_F(JournalStoreTest, SavedJournalLoadsBackEqual) {
    const Journal journal = sampleJournal();
    store()->save(journal);
    EXPECT_EQ(store()->load(), journal);
}

TEST_F(JournalStoreTest, FirstLoadBacksUpTheHistoryFilesExactlyAsRead) {
    put(journal_, storedJournal);
    put(data_ + "/system-activity.json", "[]");

    const Journal loaded = store()->load();
    EXPECT_EQ(loaded.lastChecked, Date(12.5));

    // The odd spacing and the unknown key survive only if the bytes are copied; encoding the
    // loaded journal again would lose both.
    EXPECT_EQ(contents(backup_ + "/journal.json"), storedJournal);
    EXPECT_EQ(contents(backup_ + "/system-activity.json"), "[]");
    // A history file that does not exist is no error. It is neither copied nor listed in
    // complete.json.
    EXPECT_FALSE(stdfs::exists(backup_ + "/storage-measurements.json"));
    EXPECT_EQ(contents(backup_ + "/complete.json"), R"(["journal.json","system-activity.json"])");
    EXPECT_FALSE(temporaryFoldersLeft());
    EXPECT_EQ(contents(journal_), storedJournal) << "loading never rewrites the journal";

    // Later loads leave the complete backup as it is.
    put(data_ + "/system-activity.json", "[1]");
    put(data_ + "/storage-measurements.json", "{}");
    const Tree backupBefore = tree();
    // The activity file now differs from its copy and a measurements file has appeared, yet a
    // complete backup is never updated.
    store()->load();
    EXPECT_EQ(tree(), backupBefore);
}

TEST_F(JournalStoreTest, BackupHoldsTheBytesThatWereReadEvenIfTheFileChangesMeanwhile) {
    put(journal_, storedJournal);
    FaultyFiles files;
    // The first sync of the load is the backup's copy of the journal, after the reading.
    files.beforeNext("fsync", [&] { put(journal_, "{\"schemaVersion\":2}"); });
    JournalStore journalStore(journal_, legacy_, backup_, files);
    EXPECT_EQ(journalStore.load().lastChecked, Date(12.5));
    // By now the file on disk has version 2. A backup that read the file a second time would hold
    // that text and not the one that was loaded.
    EXPECT_EQ(contents(backup_ + "/journal.json"), storedJournal);
}

TEST_F(JournalStoreTest, BackupListsEveryCopiedFileInOrder) {
    put(journal_, storedJournal);
    put(data_ + "/system-activity.json", "[]");
    put(data_ + "/storage-measurements.json", R"({"records":[]})");
    store()->load();
    // The order is fixed and not alphabetical, which would put storage-measurements.json before
    // system-activity.json.
    EXPECT_EQ(contents(backup_ + "/complete.json"),
              R"(["journal.json","system-activity.json","storage-measurements.json"])");
    EXPECT_EQ(contents(backup_ + "/storage-measurements.json"), R"({"records":[]})");
}

TEST_F(JournalStoreTest, BackupLeavesOutWhatIsNoFileInPlaceOfAnotherHistoryFile) {
    // A FIFO would block a copy that opened it, and holds nothing to keep; nor does a folder.
    put(journal_, storedJournal);
    ASSERT_EQ(::mkfifo((data_ + "/system-activity.json").c_str(), 0600), 0);
    stdfs::create_directories(data_ + "/storage-measurements.json");

    // Neither the FIFO nor the folder makes the load fail; they are just left out of the list.
    EXPECT_EQ(store()->load().lastChecked, Date(12.5));

    EXPECT_EQ(contents(backup_ + "/complete.json"), R"(["journal.json"])");
    EXPECT_FALSE(stdfs::exists(backup_ + "/system-activity.json"));
    EXPECT_TRUE(stdfs::is_fifo(data_ + "/system-activity.json"));
    EXPECT_TRUE(stdfs::is_directory(data_ + "/storage-measurements.json"));
}

TEST_F(JournalStoreTest, LegacyJournalIsBackedUpFromItsFolderThenTakenOver) {
    put(legacy_, storedJournal);
    put(legacyFolder_ + "/system-activity.json", "[\"legacy\"]");
    // A different text in the data folder shows which of the two activity files reaches the
    // backup: the one beside the journal that was read.
    put(data_ + "/system-activity.json", "[\"current\"]");

    const Journal loaded = store()->load();
    EXPECT_EQ(loaded.lastChecked, Date(12.5));
    EXPECT_EQ(contents(backup_ + "/journal.json"), storedJournal);
    EXPECT_EQ(contents(backup_ + "/system-activity.json"), "[\"legacy\"]");
    // Compared after decoding, as the take-over has to preserve the journal's content and not its
    // spacing. The legacy file itself stays where it is.
    EXPECT_EQ(decodeJson<Journal>(contents(journal_)), loaded);
    EXPECT_EQ(contents(legacy_), storedJournal);

    // From now on the data folder's journal is the one read.
    put(legacy_, "not a journal");
    EXPECT_EQ(store()->load(), loaded);
}

TEST_F(JournalStoreTest, LegacyJournalIsIgnoredWhenTheJournalExists) {
    put(journal_, storedJournal);
    // The legacy text would fail to decode, so a successful load proves that it was not used.
    put(legacy_, "not a journal");
    EXPECT_EQ(store()->load().lastChecked, Date(12.5));
}

TEST_F(JournalStoreTest, WithoutBackupFolderNoBackupIsMade) {
    put(journal_, storedJournal);
    JournalStore plain(journal_);
    EXPECT_EQ(plain.load().lastChecked, Date(12.5));
    EXPECT_FALSE(stdfs::exists(backups_));
}

// A backup folder without its completion file (a deleted one) never blocks an intact history: it
// is kept aside and the backup is made again.
TEST_F(JournalStoreTest, AnIncompleteBackupIsKeptAsideAndMadeAgain) {
    put(journal_, storedJournal);
    // There is no complete.json beside this file, and that alone marks the backup as unfinished.
    put(backup_ + "/journal.json", "partial");
    put(backups_ + "/pre-v2.incomplete/journal.json", "an earlier one");
    EXPECT_EQ(store()->load().lastChecked, Date(12.5));
    EXPECT_EQ(contents(backup_ + "/journal.json"), storedJournal);
    EXPECT_TRUE(stdfs::exists(backup_ + "/complete.json"));
    EXPECT_EQ(contents(backups_ + "/pre-v2.incomplete/journal.json"), "an earlier one");
    // The name "pre-v2.incomplete" is already taken by an earlier folder, so the next free one,
    // with the suffix -2, is used and neither is overwritten.
    EXPECT_EQ(contents(backups_ + "/pre-v2.incomplete-2/journal.json"), "partial");
    EXPECT_FALSE(temporaryFoldersLeft());
    // The next load finds the backup complete and changes nothing.
    const Tree after = tree();
    EXPECT_EQ(store()->load().lastChecked, Date(12.5));
    EXPECT_EQ(tree(), after);
}

TEST_F(JournalStoreTest, AnIncompleteBackupStaysWhenTheJournalDoesNotRead) {
    put(journal_, "{ not a journal");
    put(backup_ + "/journal.json", "partial");
    const Tree before = tree();
    auto journalStore = store();
    EXPECT_ANY_THROW(journalStore->load());
    // This must be the same store, since it is the one that remembers the failed load.
    EXPECT_THROW(journalStore->save(Journal{}), JournalStore::StoreError);
    // The unfinished backup is set aside only after the journal has been read successfully, so
    // here it keeps its name.
    EXPECT_EQ(tree(), before);
}

TEST_F(JournalStoreTest, UnsupportedVersionsAreRefusedBeforeAnyBackup) {
    // These are the neighbours of the supported version 1. The rest of the text is complete, so
    // the version is the only reason to refuse it.
    for (const char* version : {"0", "2"}) {
        SCOPED_TRACE(version);
        const std::string text = std::string("{\"schemaVersion\":") + version +
                                 ",\"snapshots\":[],\"events\":[],\"baselines\":[]}";
        put(journal_, text);
        const Tree before = tree();
        try {
            store()->load();
            FAIL() << "loaded an unsupported version";
        } catch (const JournalStore::StoreError& error) {
            EXPECT_EQ(error.code, JournalStore::StoreError::Code::unsupportedVersion);
            EXPECT_NE(std::string(error.what()), "");
        }
        // Neither a Backups folder nor a temporary one may appear for a journal that is refused.
        EXPECT_EQ(tree(), before);
    }
}

TEST_F(JournalStoreTest, TheJournalsOwnErrorsComeBeforeThoseOfTheBackup) {
    // A regular file where the backup folder belongs.
    put(backups_, "in the way");
    // Catching by reference keeps the actual type of the exception, so typeid tells the three
    // kinds of error apart.
    const auto errorOfLoad = [&](const std::string& text) -> std::string {
        put(journal_, text);
        try {
            store()->load();
        } catch (const std::exception& error) {
            return typeid(error).name();
        }
        return "loaded";
    };
    EXPECT_EQ(errorOfLoad(R"({"schemaVersion":2,"snapshots":[],"events":[],"baselines":[]})"),
              typeid(JournalStore::StoreError).name());
    EXPECT_EQ(errorOfLoad(R"({"schemaVersion":1,"snapshots":[],"events":[]})"),
              typeid(DecodingError).name());
    EXPECT_EQ(errorOfLoad("{"), typeid(DecodingError).name());
    // Only with a journal that reads well does the file blocking the backup folder become the
    // reported error.
    EXPECT_EQ(errorOfLoad(storedJournal), typeid(FileError).name());
    EXPECT_EQ(contents(backups_), "in the way");

    // A copy that cannot be written waits for the journal's errors too.
    stdfs::remove(backups_);
    put(journal_, R"({"schemaVersion":2,"snapshots":[],"events":[],"baselines":[]})");
    FaultyFiles faulty;
    // Every write inside the temporary backup folder fails as on a full disk. The wrong version
    // must still be what the caller hears about, and the unfinished folder must be gone
    // afterwards.
    faulty.failPath("write", ".pre-v2-", ENOSPC);
    EXPECT_THROW(store(faulty)->load(), JournalStore::StoreError);
    EXPECT_FALSE(temporaryFoldersLeft());
}

TEST_F(JournalStoreTest, UnreadableJournalIsNeverOverwritten) {
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"not JSON", "{\"schemaVersion\":1,\"snapshots\":["},
        {"missing key", R"({"schemaVersion":1,"snapshots":[],"events":[]})"},
        {"bad element", R"({"schemaVersion":1,"snapshots":[{}],"events":[],"baselines":[]})"},
        {"empty file", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(journal_, c.text);
        const Tree before = tree();
        auto journalStore = store();
        EXPECT_THROW(journalStore->load(), DecodingError);
        try {
            journalStore->save(sampleJournal());
            FAIL() << "saved over a journal that failed to load";
        } catch (const JournalStore::StoreError& error) {
            // The refusal has its own code, which separates it from the unsupported version
            // reported by the same error type.
            EXPECT_EQ(error.code, JournalStore::StoreError::Code::refusedAfterFailedLoad);
            EXPECT_NE(std::string(error.what()).find("has not been overwritten"),
                      std::string::npos);
        }
        EXPECT_EQ(tree(), before);

        // Once the file reads again, saving is allowed.
        put(journal_, storedJournal);
        // A successful load on the same store lifts the refusal. Without this call the save below
        // would still be rejected.
        journalStore->load();
        const Journal saved = sampleJournal();
        journalStore->save(saved);
        EXPECT_EQ(journalStore->load(), saved);
        // Removes the saved journal and its backup, so that the next text starts from an empty
        // data folder.
        stdfs::remove_all(data_);
    }
}

TEST_F(JournalStoreTest, JournalThatCannotBeExaminedOrReadIsAnErrorNotAnEmptyHistory) {
    put(journal_, storedJournal);
    const Tree before = tree();
    // These are the steps by which a journal is found and read. If a failure in any of them passed
    // for a missing file, the user would see an empty history, and the next save would replace the
    // real one.
    for (const char* operation : {"status", "open", "read"}) {
        SCOPED_TRACE(operation);
        FaultyFiles faulty;
        faulty.failPath(operation, "data/journal.json", EACCES);
        JournalStore journalStore(journal_, legacy_, backup_, faulty);
        try {
            journalStore.load();
            FAIL() << "loaded an unreadable journal";
        } catch (const FileError& error) {
            EXPECT_EQ(error.code, EACCES);
        }
        EXPECT_THROW(journalStore.save(Journal{}), JournalStore::StoreError);
        // The refused save has left the file as it was, permissions included.
        EXPECT_EQ(tree(), before);
    }
}

TEST_F(JournalStoreTest, InterruptedBackupLeavesNoTraceAndTheNextLoadRetries) {
    struct Step {
        const char* name;
        const char* operation;
        const char* pathPart;
    };
    // Ordered by the stages of a backup. The path part picks the file: "data/system-activity.json"
    // matches the source being read, while "/system-activity.json" with a write matches the copy,
    // as loading writes nothing to the original.
    const Step steps[] = {
        {"creating the backups folder", "mkdir", "/Backups"},
        {"creating the temporary folder", "mkdir", ".pre-v2-"},
        {"setting the temporary folder's mode", "chmod", ".pre-v2-"},
        {"writing the journal copy", "write", "/journal.json"},
        {"syncing the journal copy", "fsync", "/journal.json"},
        {"reading the activity file", "read", "data/system-activity.json"},
        {"writing the activity copy", "write", "/system-activity.json"},
        {"writing the measurements copy", "write", "/storage-measurements.json"},
        {"writing complete.json", "write", "complete.json"},
        {"placing complete.json", "rename", "complete.json"},
        {"moving the backup into place", "renameNoReplace", ".pre-v2-"},
    };
    put(journal_, storedJournal);
    put(data_ + "/system-activity.json", "[]");
    put(data_ + "/storage-measurements.json", "{}");
    const Tree before = tree();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        FaultyFiles faulty;
        faulty.failPath(step.operation, step.pathPart, EIO);
        JournalStore journalStore(journal_, legacy_, backup_, faulty);
        try {
            journalStore.load();
            ADD_FAILURE() << "loaded despite the fault";
        } catch (const FileError& error) {
            EXPECT_EQ(error.code, EIO) << error.what();
        }
        EXPECT_FALSE(temporaryFoldersLeft());
        // The final name is given only by the last move, so no failure before or during it may
        // leave a folder there.
        EXPECT_FALSE(stdfs::exists(backup_));
        Tree after = tree();
        after.erase("/data/Backups"); // the parent folder may remain
        EXPECT_EQ(after, before);
        // A backup that fails counts as a failed load, although the journal itself was readable.
        // Otherwise a save could replace the history before a copy of it exists.
        EXPECT_THROW(journalStore.save(Journal{}), JournalStore::StoreError);

        faulty.clearFaults();
        // The same store can try again, and no trace of the first attempt gets in its way.
        EXPECT_EQ(journalStore.load().lastChecked, Date(12.5));
        EXPECT_EQ(contents(backup_ + "/complete.json"),
                  R"(["journal.json","system-activity.json","storage-measurements.json"])");
        // Without this the next step would find a complete backup, skip all the work and never
        // reach its failure.
        stdfs::remove_all(backups_);
    }
}

TEST_F(JournalStoreTest, FailedSyncAfterTheMoveLeavesACompleteBackup) {
    put(journal_, storedJournal);
    FaultyFiles faulty;
    // Folder syncs: the data folder once Backups is in it, complete.json, then the backups
    // folder after the move.
    faulty.failCall("syncFolder", 3, EIO);
    JournalStore journalStore(journal_, legacy_, backup_, faulty);
    EXPECT_THROW(journalStore.load(), FileError);
    // The load reports the error, but the backup already stands under its final name with its
    // list.
    EXPECT_EQ(contents(backup_ + "/complete.json"), R"(["journal.json"])");
    EXPECT_FALSE(temporaryFoldersLeft());

    const Tree before = tree();
    // The second load accepts that backup and does not build it again, so the tree stays the same.
    EXPECT_EQ(journalStore.load().lastChecked, Date(12.5));
    EXPECT_EQ(tree(), before);
}

TEST_F(JournalStoreTest, FailedLegacyTakeOverKeepsTheBackupAndRetriesNextTime) {
    put(legacy_, storedJournal);
    FaultyFiles faulty;
    // Fails the temporary file through which the journal enters the data folder. The backup is
    // finished by then, so only the take-over is affected.
    faulty.failPath("open", "data/.journal.json.tmp", ENOSPC);
    JournalStore journalStore(journal_, legacy_, backup_, faulty);
    EXPECT_THROW(journalStore.load(), FileError);
    // As no journal has appeared in the data folder, the next load turns to the legacy file again.
    EXPECT_FALSE(stdfs::exists(journal_));
    EXPECT_EQ(contents(backup_ + "/complete.json"), R"(["journal.json"])");
    EXPECT_EQ(contents(legacy_), storedJournal);

    faulty.clearFaults();
    const Journal loaded = journalStore.load();
    EXPECT_EQ(decodeJson<Journal>(contents(journal_)), loaded);
    // The second load keeps the backup that the first one completed.
    EXPECT_EQ(contents(backup_ + "/journal.json"), storedJournal);
}

TEST_F(JournalStoreTest, FailedSaveKeepsThePreviousJournal) {
    const Journal first = sampleJournal();
    store()->save(first);
    const Tree before = tree();
    // The stages of replacing the journal: open a temporary file, write it, sync it and rename it
    // over the old one. The old file is untouched until the rename succeeds.
    for (const char* operation : {"open", "write", "fsync", "rename"}) {
        SCOPED_TRACE(operation);
        FaultyFiles faulty;
        faulty.failPath(operation, "journal.json", EIO);
        EXPECT_THROW(store(faulty)->save(Journal{}), FileError);
        // Equality of the whole tree also rules out a temporary file left beside the journal.
        EXPECT_EQ(tree(), before);
    }
}

TEST_F(JournalStoreTest, FoldersAre0700AndFiles0600WhateverTheUmask) {
    // The first mask removes nothing and the second removes the owner's write permission as well.
    // Exact modes under both show that the store sets them itself, neither too open nor too
    // narrow.
    for (mode_t mask : {0000, 0277}) {
        SCOPED_TRACE(mask);
        stdfs::remove_all(data_);
        {
            // The guard lives only within these braces, so the mask covers the store's work and
            // not the files that put() creates below.
            UmaskGuard umask(mask);
            store()->save(sampleJournal());
        }
        EXPECT_EQ(modeOf(data_), 0700u);
        EXPECT_EQ(modeOf(journal_), 0600u);

        // With the data folder gone, the next load has to use the legacy journal and passes
        // through both the backup and the take-over.
        stdfs::remove_all(data_);
        put(legacy_, storedJournal);
        put(legacyFolder_ + "/system-activity.json", "[]");
        {
            UmaskGuard umask(mask);
            store()->load();
            // A new store may save without loading first, as only a failed load forbids it. This
            // replaces the journal just taken over, whose mode must hold as well.
            store()->save(sampleJournal());
        }
        EXPECT_EQ(modeOf(data_), 0700u);
        EXPECT_EQ(modeOf(journal_), 0600u);
        EXPECT_EQ(modeOf(backups_), 0700u);
        EXPECT_EQ(modeOf(backup_), 0700u);
        for (const char* name : {"journal.json", "system-activity.json", "complete.json"}) {
            EXPECT_EQ(modeOf(backup_ + "/" + name), 0600u) << name;
        }
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

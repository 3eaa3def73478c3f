/*
 * Runs the history store against a real folder in a fixture tree, partly through a file system
 * that can be told to fail or that counts calls. The usual path is load, save, then a load by a
 * fresh store, so that what is compared comes from disk. Clip content travels out of the records
 * into payload files named by a hash of the record's ID, while the JSON keeps flags saying that a
 * file holds it. The tests pin down the order of a save (payload files, JSON, removal of dropped
 * files), the refusal to save before a successful load, and how damaged histories or payloads are
 * kept rather than overwritten.
 */
#include "core/memory/MemoryHistoryStore.h"

#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"
#include "core/platform/Paths.h"
#include "core/platform/Sha256.h"
#include "support/FaultyFiles.h"
#include "support/FileChecks.h"
#include "support/FixtureTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <sys/stat.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

namespace stdfs = std::filesystem;
using Kind = MemoryRecord::Kind;
using Code = MemoryHistoryStore::StoreError::Code;

// Passing {} for either optional means the clip has no such content, so no file is expected for
// it.
MemoryRecord clip(std::string id, std::optional<Bytes> payload, std::optional<std::string> text) {
    return MemoryRecord{.id = std::move(id),
                        .kind = Kind::clipboard,
                        .timestamp = Date(100),
                        .title = "Copied",
                        .contentType = "Text",
                        .text = std::move(text),
                        .payload = std::move(payload),
                        .pasteboardType = "public.png",
                        .observedAt = Date(100)};
}

// The records cover the storage cases: BOTH needs two payload files, EMPTY none, TEXT one, and the
// launch keeps its text and bytes in the JSON. That makes three files in all. Tests address BOTH
// as index 0 and TEXT as index 2, so the order must stay.
MemoryArchive sampleArchive() {
    MemoryArchive archive;
    archive.fileHistoryStarted = true;
    MemoryRecord app{.id = "APP",
                     .kind = Kind::appLaunched,
                     .timestamp = Date(90),
                     .title = "Notes",
                     .text = "kept inline",
                     .payload = Bytes{9, 9},
                     .observedAt = Date(90)};
    // The bytes include 0 and 255, and the text is not plain ASCII, so a round trip that stops at
    // a zero or mangles high bytes would show.
    archive.records = {clip("BOTH", Bytes{0, 1, 2, 255}, "grüße"), clip("EMPTY", {}, {}),
                       clip("TEXT", {}, "only text"), app};
    return archive;
}

class MemoryHistoryStoreTest : public ::testing::Test {
protected:
    // Rebuilds the path a payload must have: the SHA-256 of the ID in hex, then ".data" for bytes
    // or ".text" for text.
    std::string blob(const std::string& id, const std::string& suffix) const {
        return payloads_ + "/" + sha256Hex(id) + suffix;
    }
    // Names in the payload folder.
    std::vector<std::string> payloadNames() const {
        std::vector<std::string> names;
        for (const auto& entry : stdfs::directory_iterator(payloads_)) {
            names.push_back(entry.path().filename());
        }
        // Directory iteration has no fixed order; sorting here and in blobNames lets the two lists
        // be compared directly.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Expected names for pairs of record ID and suffix, sorted like payloadNames.
    std::vector<std::string>
    blobNames(std::initializer_list<std::pair<const char*, const char*>> blobs) const {
        std::vector<std::string> names;
        for (const auto& [id, suffix] : blobs) {
            names.push_back(sha256Hex(std::string(id)) + suffix);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // A file at an absolute path inside the fixture.
    void put(const std::string& path, const std::string& contents) {
        // The fixture takes paths relative to its root, so the root and the slash after it are cut
        // off. The path must therefore lie under root_.
        tree_.file(path.substr(root_.size() + 1), contents);
    }
    // A store that has loaded what is on disk.
    std::unique_ptr<MemoryHistoryStore> loaded(FileSystem& fs = FileSystem::real()) const {
        // Most saves start from here because a store refuses to save until a load has succeeded.
        auto store = std::make_unique<MemoryHistoryStore>(url_, fs);
        store->load();
        return store;
    }
    // A fresh store on the real file system sees what is on disk, not what another store
    // remembers, and is untouched by injected faults.
    MemoryArchive reloaded() const { return MemoryHistoryStore(url_).load(); }
    // Counts opens for reading and writing alike, by a part of the path. A temporary file counts
    // too when its name contains that part.
    int opensOf(const FaultyFiles& files, const std::string& part) const {
        const std::vector<std::string> opened = files.openedPaths();
        return static_cast<int>(std::count_if(opened.begin(), opened.end(), [&](const auto& p) {
            return p.find(part) != std::string::npos;
        }));
    }

    FixtureTree tree_;
    // These paths build on one another and on tree_, and members are initialised in the order of
    // declaration, so that order must be kept.
    const std::string root_ = tree_.root();
    const std::string data_ = root_ + "/data";
    const std::string url_ = data_ + "/memory-history.json";
    const std::string payloads_ = data_ + "/memory-payloads";
};

TEST_F(MemoryHistoryStoreTest, FreshFolderLoadsEmptyAndFirstSaveCreatesPrivateFilesUnderAnyUmask) {
    // Under 022, modes left to the usual defaults would come out as 0755 and 0644, so this turn
    // shows that the store sets them itself; 077 checks that a strict mask does no harm.
    for (const mode_t mask : {022, 077}) {
        SCOPED_TRACE(mask);
        // Each turn must create the folders anew, or the second would only see modes set in the
        // first.
        stdfs::remove_all(data_);
        const UmaskGuard umask(mask);
        MemoryHistoryStore store(url_);
        EXPECT_EQ(store.load(), MemoryArchive{});
        EXPECT_FALSE(stdfs::exists(data_)) << "loading creates nothing";

        store.save(sampleArchive());
        EXPECT_EQ(modeOf(data_), 0700u);
        EXPECT_EQ(modeOf(payloads_), 0700u);
        EXPECT_EQ(modeOf(url_), 0600u);
        for (const std::string& name : payloadNames()) {
            EXPECT_EQ(modeOf(payloads_ + "/" + name), 0600u) << name;
        }
    }
}

TEST_F(MemoryHistoryStoreTest, ClipContentGoesToTwoFilesAndComesBackOnLoad) {
    loaded()->save(sampleArchive());

    EXPECT_EQ(payloadNames(), blobNames({{"BOTH", ".data"}, {"BOTH", ".text"}, {"TEXT", ".text"}}));
    // The length is given because the first byte is zero and would otherwise end the string at
    // once.
    EXPECT_EQ(contents(blob("BOTH", ".data")), std::string("\0\1\2\xff", 4));
    EXPECT_EQ(contents(blob("BOTH", ".text")), "grüße");
    EXPECT_EQ(contents(blob("TEXT", ".text")), "only text");

    // Decodes the JSON without the store, to see the flags that a load by the store would replace
    // with content.
    MemoryArchive stored = decodeJson<MemoryArchive>(contents(url_));
    MemoryArchive expected = sampleArchive();
    // Index 1, EMPTY, gets no flags because it had no content, and the launch at index 3 stays as
    // it was.
    expected.records[0].payload.reset();
    expected.records[0].text.reset();
    expected.records[0].payloadStored = true;
    expected.records[0].textStored = true;
    expected.records[2].text.reset();
    expected.records[2].textStored = true;
    EXPECT_EQ(stored, expected) << "other kinds keep their content inline";

    EXPECT_EQ(reloaded(), sampleArchive());
}

TEST_F(MemoryHistoryStoreTest, SavingBeforeALoadIsRefusedAndWritesNothing) {
    MemoryHistoryStore store(url_);
    try {
        store.save(sampleArchive());
        FAIL() << "saved without a load";
    } catch (const MemoryHistoryStore::StoreError& error) {
        // The code tells this refusal apart from the store's other errors.
        EXPECT_EQ(error.code, Code::notLoaded);
        EXPECT_STRNE(error.what(), "");
    }
    // The refusal must come before any folder is made.
    EXPECT_FALSE(stdfs::exists(data_));
}

TEST_F(MemoryHistoryStoreTest, UnsupportedVersionIsRefusedAndNeverOverwritten) {
    // Valid JSON with a version the store does not support. Unlike undecodable bytes, it is
    // neither replaced nor moved aside.
    const std::string version2 = R"({"version":2,"records":[],"fileHistoryStarted":false})";
    put(url_, version2);
    MemoryHistoryStore store(url_);
    try {
        store.load();
        FAIL() << "loaded version 2";
    } catch (const MemoryHistoryStore::StoreError& error) {
        EXPECT_EQ(error.code, Code::unsupportedVersion);
    }
    // The failed load leaves this new store closed, which is what protects the file from being
    // written over.
    EXPECT_THROW(store.save(MemoryArchive{}), MemoryHistoryStore::StoreError);
    EXPECT_EQ(contents(url_), version2);
    EXPECT_FALSE(stdfs::exists(payloads_));
}

TEST_F(MemoryHistoryStoreTest, ArchiveThatCannotBeExaminedOrReadIsAnErrorNotAnEmptyHistory) {
    put(url_, encodeJson(MemoryArchive{}));
    for (const char* operation : {"status", "open", "read"}) {
        SCOPED_TRACE(operation);
        // A new object each turn keeps the fault of the previous operation from firing first.
        FaultyFiles files;
        files.failPath(operation, "memory-history.json", EACCES);
        MemoryHistoryStore store(url_, files);
        try {
            store.load();
            FAIL() << "loaded an unreadable archive";
        } catch (const FileError& error) {
            // The system's error code comes through, so a denied file cannot be mistaken for an
            // absent one, which loads as an empty history.
            EXPECT_EQ(error.code, EACCES);
        }
        // The refusal is a StoreError, not the injected FileError: the store stops because it was
        // not loaded, before the file system matters.
        EXPECT_THROW(store.save(MemoryArchive{}), MemoryHistoryStore::StoreError);
    }
    EXPECT_EQ(contents(url_), encodeJson(MemoryArchive{}));
}

TEST_F(MemoryHistoryStoreTest, FailedLoadLeavesTheStoreAsOpenAsItWas) {
    put(url_, encodeJson(MemoryArchive{}));
    MemoryHistoryStore store(url_);
    // This success opens the store. The failing load below does not take that back, in contrast to
    // a store whose first load fails.
    store.load();
    put(url_, R"({"version":2,"records":[],"fileHistoryStarted":false})");
    EXPECT_THROW(store.load(), MemoryHistoryStore::StoreError);
    EXPECT_NO_THROW(store.save(sampleArchive()));
}

TEST_F(MemoryHistoryStoreTest, AnUndecodableHistoryIsKeptAsideWithItsPayloadsAndANewOneStarts) {
    ManualClock clock(*parseIso8601("2026-12-14T09:00:05Z"));
    // The mark is the clock's time without dashes and colons. It goes before ".json" in the file's
    // name but at the end of the folder's name.
    const std::string keptFile = data_ + "/memory-history.unreadable-20261214T090005Z.json";
    const std::string keptPayloads = payloads_ + ".unreadable-20261214T090005Z";
    // None of these decodes. An empty file belongs here too: it exists, so it is kept aside and
    // not treated as a missing history.
    const std::vector<std::pair<const char*, std::string>> damages = {
        {"garbled", "{\"version\":1,\"records\":[}"},
        {"cut short", "{\"version\":1,\"records\":[{\"id\":"},
        {"empty", ""},
        {"no JSON at all", "\x89PNG\r\n"},
    };
    for (const auto& [name, bytes] : damages) {
        SCOPED_TRACE(name);
        stdfs::remove_all(data_);
        loaded()->save(sampleArchive());
        // Read before the damaged load, which moves the whole folder away.
        const std::vector<std::string> oldPayloads = payloadNames();
        put(url_, bytes);

        MemoryHistoryStore store(url_, FileSystem::real(), clock);
        EXPECT_EQ(store.load(), MemoryArchive{});
        // The load still returns an empty archive, so keptAside is how a caller learns that an old
        // history was moved and where to.
        const auto kept = store.keptAside();
        ASSERT_TRUE(kept.has_value());
        EXPECT_EQ(kept->file, keptFile);
        EXPECT_EQ(kept->payloads, keptPayloads);
        EXPECT_EQ(contents(keptFile), bytes);
        for (const std::string& payload : oldPayloads) {
            EXPECT_TRUE(stdfs::exists(keptPayloads + "/" + payload)) << payload;
        }
        // The originals are moved, not copied, which leaves both names free for the new history.
        EXPECT_FALSE(stdfs::exists(url_));
        EXPECT_FALSE(stdfs::exists(payloads_));

        // The new history saves beside the old one and never touches it.
        MemoryArchive next;
        next.records = {clip("NEW", Bytes{7}, "new text")};
        store.save(next);
        EXPECT_EQ(reloaded(), next);
        EXPECT_EQ(contents(keptFile), bytes);
        // The new save's cleanup of unused payloads must not reach into the folder kept aside.
        EXPECT_EQ(entriesUnder(keptPayloads).size(), oldPayloads.size());
        MemoryHistoryStore again(url_, FileSystem::real(), clock);
        again.load();
        EXPECT_FALSE(again.keptAside()) << "a history that reads is kept where it is";
    }
}

TEST_F(MemoryHistoryStoreTest, AHistoryKeptAsideTwiceInOneSecondTakesTheNextFreeName) {
    // The clock is not advanced, so both histories get the same stamp and must be told apart by a
    // number.
    ManualClock clock(*parseIso8601("2026-12-14T09:00:05Z"));
    const std::string stamp = ".unreadable-20261214T090005Z";
    put(url_, "first");
    // Loading alone performs the move; no save is needed.
    MemoryHistoryStore(url_, FileSystem::real(), clock).load();
    // Takes the first numbered name. The second history finds the plain stamp used and -2 used,
    // and so ends at -3.
    put(data_ + "/memory-history" + stamp + "-2.json", "taken");
    // A history without a payload folder keeps only its file aside.
    put(url_, "second");
    MemoryHistoryStore store(url_, FileSystem::real(), clock);
    store.load();
    ASSERT_TRUE(store.keptAside());
    EXPECT_EQ(store.keptAside()->file, data_ + "/memory-history" + stamp + "-3.json");
    // No save ever ran here, so there was no payload folder to move.
    EXPECT_EQ(store.keptAside()->payloads, std::nullopt);
    EXPECT_EQ(contents(data_ + "/memory-history" + stamp + ".json"), "first");
    EXPECT_EQ(contents(data_ + "/memory-history" + stamp + "-3.json"), "second");
    EXPECT_EQ(contents(data_ + "/memory-history" + stamp + "-2.json"), "taken");
}

TEST_F(MemoryHistoryStoreTest, AHistoryThatCannotBeKeptAsideStaysOffUntilALaterLoadEndsTheMove) {
    ManualClock clock(*parseIso8601("2026-12-14T09:00:05Z"));
    loaded()->save(sampleArchive());
    const std::vector<std::string> oldPayloads = payloadNames();
    put(url_, "{");
    FaultyFiles files;
    // The path part matches the history file but not the payload folder, so the move breaks off
    // halfway: the folder is already aside and the JSON still in place.
    files.failPath("renameNoReplace", "memory-history.json", EACCES);
    MemoryHistoryStore store(url_, files, clock);
    EXPECT_THROW(store.load(), FileError);
    // With the load failed the store stays closed; a save now would replace the damaged file
    // before it was kept.
    EXPECT_THROW(store.save(MemoryArchive{}), MemoryHistoryStore::StoreError);
    EXPECT_EQ(contents(url_), "{") << "never written over";
    EXPECT_FALSE(stdfs::exists(payloads_)) << "the payload folder goes aside first";

    // A later start, the clock moved on, keeps the file with its payloads under their date.
    clock.advance(3600);
    MemoryHistoryStore later(url_, FileSystem::real(), clock);
    EXPECT_EQ(later.load(), MemoryArchive{});
    ASSERT_TRUE(later.keptAside());
    EXPECT_EQ(later.keptAside()->file, data_ + "/memory-history.unreadable-20261214T090005Z.json");
    EXPECT_EQ(later.keptAside()->payloads, payloads_ + ".unreadable-20261214T090005Z");
    EXPECT_EQ(contents(later.keptAside()->file), "{");
    EXPECT_EQ(entriesUnder(*later.keptAside()->payloads).size(), oldPayloads.size());
}

TEST_F(MemoryHistoryStoreTest, SecondSaveWritesNoPayloadFileAndRemovesNothing) {
    loaded()->save(sampleArchive());
    // No fault is set; the object only counts calls here.
    FaultyFiles files;
    auto store = loaded(files);
    store->save(sampleArchive());
    // Checked after the save, so three opens, all accounted for by the load, mean that the save
    // opened no payload file.
    EXPECT_EQ(opensOf(files, "memory-payloads"), 3) << "the load reads the three files";
    EXPECT_EQ(files.calls("unlink"), 0);
    EXPECT_EQ(opensOf(files, "memory-history.json"), 2) << "read once, written once";

    // A store that wrote the files itself does not write them again either.
    MemoryArchive more = sampleArchive();
    // NEW has bytes but no text, so it adds one file: three opens become four, and the second save
    // of the same archive adds none.
    more.records.push_back(clip("NEW", Bytes{1}, {}));
    store->save(more);
    store->save(more);
    EXPECT_EQ(opensOf(files, "memory-payloads"), 4);
    EXPECT_EQ(files.calls("unlink"), 0);
}

TEST_F(MemoryHistoryStoreTest, FilesOfDroppedClipsAreRemovedAfterTheNewJson) {
    auto store = loaded();
    store->save(sampleArchive());
    MemoryArchive fewer = sampleArchive();
    // Drops BOTH and its two files. EMPTY never had one, so only TEXT's remains.
    fewer.records.erase(fewer.records.begin());
    store->save(fewer);
    EXPECT_EQ(payloadNames(), blobNames({{"TEXT", ".text"}}));
    EXPECT_EQ(reloaded(), fewer);
}

TEST_F(MemoryHistoryStoreTest, OnlyTheStoresOwnFilesAreCleanedUp) {
    // Named exactly as the store would name a payload, but no record uses it, so it is the one
    // complete file the cleanup may remove.
    const std::string ownPattern = blob("STRAY", ".data");
    put(ownPattern, "stray");
    put(blob("ANOTHER", ".text") + "/inside", "a folder with a blob's name");
    // The link points at the fixture's root, so following it during cleanup would reach everything
    // there.
    stdfs::create_symlink(root_, blob("LINK", ".data"));
    put(payloads_ + "/notes.txt", "a person's file");
    // Sixty hex digits and "ABCD" make a full 64, so only the capital letters set this name apart
    // from a payload's. Its survival shows in the count at the end.
    put(payloads_ + "/" + sha256Hex(std::string("UPPER")).substr(0, 60) + "ABCD.data", "upper");
    // Left by saves that were killed.
    put(payloads_ + "/." + sha256Hex(std::string("X")) + ".data.tmp-1A2B3C4D", "partial");
    put(data_ + "/.memory-history.json.tmp-5E6F7A8B", "partial");
    // Shares the folder and the temporary-name pattern, but not the history's file name, so it
    // must stay.
    put(data_ + "/.journal.json.tmp-5E6F7A8B", "another store's");

    loaded()->save(sampleArchive());
    EXPECT_FALSE(stdfs::exists(ownPattern));
    EXPECT_FALSE(
        stdfs::exists(payloads_ + "/." + sha256Hex(std::string("X")) + ".data.tmp-1A2B3C4D"));
    EXPECT_FALSE(stdfs::exists(data_ + "/.memory-history.json.tmp-5E6F7A8B"));
    EXPECT_TRUE(stdfs::exists(data_ + "/.journal.json.tmp-5E6F7A8B"));
    EXPECT_TRUE(stdfs::exists(blob("ANOTHER", ".text") + "/inside"));
    // Tests the link itself; a plain existence check would follow it to its target.
    EXPECT_TRUE(stdfs::is_symlink(blob("LINK", ".data")));
    EXPECT_EQ(contents(payloads_ + "/notes.txt"), "a person's file");
    // Three payloads of the sample, and four entries left alone: the folder, the link, the notes
    // and the capital-letter name.
    EXPECT_EQ(payloadNames().size(), 3u + 4u);
}

TEST_F(MemoryHistoryStoreTest, PayloadFolderKeepsItsModeDataFolderIsMadePrivate) {
    stdfs::create_directories(payloads_);
    stdfs::permissions(data_, stdfs::perms(0755));
    // An existing payload folder keeps the mode it has, here with group access, while the data
    // folder above it is tightened to 0700 on a save. A payload folder the store creates starts at
    // 0700.
    stdfs::permissions(payloads_, stdfs::perms(0750));
    loaded()->save(sampleArchive());
    EXPECT_EQ(modeOf(data_), 0700u);
    EXPECT_EQ(modeOf(payloads_), 0750u);
}

// One way for a save to fail: a label for the trace, the file-system call that fails and the part
// of the path it must match.
struct SaveFault {
    const char* step;
    const char* operation;
    std::string pathPart;
};

TEST_F(MemoryHistoryStoreTest, FailedStepStopsTheSaveAndLeavesWhatCameBefore) {
    const MemoryArchive first = sampleArchive();
    MemoryArchive second = sampleArchive();
    second.records.erase(second.records.begin() + 2); // drops TEXT
    second.records.push_back(clip("NEW", Bytes{7}, "new"));
    const std::string newBlob = sha256Hex(std::string("NEW"));
    // Listed in the order of the save. The JSON's rename is the turning point: a fault up to it
    // leaves the first archive readable, one after it leaves the second.
    const std::vector<SaveFault> faults = {
        {"data folder permissions", "chmod", "/data"},
        {"payload folder", "status", "memory-payloads"},
        {"payload file", "rename", newBlob + ".text"},
        {"json", "rename", "memory-history.json"},
        {"listing", "list", "memory-payloads"},
        {"removal", "unlink", sha256Hex(std::string("TEXT"))},
    };
    for (const SaveFault& fault : faults) {
        SCOPED_TRACE(fault.step);
        stdfs::remove_all(data_);
        FaultyFiles files;
        auto store = loaded(files);
        store->save(first);
        const std::string jsonBefore = contents(url_);

        // Set only after the first save, which needs the same calls and must succeed.
        files.failPath(fault.operation, fault.pathPart, EIO);
        try {
            store->save(second);
            FAIL() << "the save went through";
        } catch (const FileError& error) {
            EXPECT_EQ(error.code, EIO);
        }
        // Both sides must not be bare char pointers, or the addresses would be compared instead of
        // the text.
        const bool jsonWritten =
            fault.step == std::string("listing") || fault.step == std::string("removal");
        EXPECT_EQ(contents(url_) == jsonBefore, !jsonWritten);
        // Holds in both directions because payloads are written before the JSON that refers to
        // them, and old ones are removed only after it.
        EXPECT_EQ(reloaded(), jsonWritten ? second : first);

        // The names written by the failed save are not taken as saved: the next save writes
        // them again, and then everything is in order.
        files.clearFaults();
        // The failed save may have opened these files too, so only the difference counts: NEW's
        // bytes and its text, two opens.
        const int opensBefore = opensOf(files, newBlob);
        store->save(second);
        EXPECT_EQ(opensOf(files, newBlob) - opensBefore, 2);
        EXPECT_EQ(reloaded(), second);
        // TEXT's file is gone even where the listing or the removal had failed: the next save
        // looks for unused files again.
        EXPECT_EQ(
            payloadNames(),
            blobNames({{"BOTH", ".data"}, {"BOTH", ".text"}, {"NEW", ".data"}, {"NEW", ".text"}}));
    }
}

TEST_F(MemoryHistoryStoreTest, FailedFolderCreationWritesNothing) {
    FaultyFiles files;
    files.failPath("mkdir", root_, EACCES);
    MemoryHistoryStore store(url_, files);
    // Loading succeeds because it creates nothing; the fault first matters in the save.
    store.load();
    EXPECT_THROW(store.save(sampleArchive()), FileError);
    EXPECT_EQ(entriesUnder(root_), std::set<std::string>{});
}

TEST_F(MemoryHistoryStoreTest, PayloadFileDeletedAfterTheLoadIsWrittenAgain) {
    loaded()->save(sampleArchive());
    auto store = loaded();
    // Removed behind the store's back. Having seen the file at load is not enough to skip it: the
    // save must notice that it is gone, or the JSON would refer to nothing.
    stdfs::remove(blob("BOTH", ".data"));
    store->save(sampleArchive());
    EXPECT_EQ(reloaded(), sampleArchive());
}

TEST_F(MemoryHistoryStoreTest, PayloadFileMissingAtLoadKeepsItsRecordUntilTheFileIsBack) {
    loaded()->save(sampleArchive());
    const std::string aside = root_ + "/aside";
    stdfs::rename(blob("BOTH", ".data"), aside);

    auto store = loaded();
    // Both stores load while the file is away, so neither has the bytes when the archive is saved.
    MemoryArchive archive = MemoryHistoryStore(url_).load();
    MemoryRecord& both = archive.records[0];
    // A set flag without content means that the bytes belong in a file that could not be read.
    // Where content did load, the flag is cleared, as for the text below.
    EXPECT_EQ(both.payloadStored, true);
    EXPECT_FALSE(both.payload);
    EXPECT_EQ(both.text, "grüße") << "the other file still loads";
    EXPECT_FALSE(both.textStored);

    store->save(archive);
    EXPECT_FALSE(stdfs::exists(blob("BOTH", ".data"))) << "nothing is made up for it";
    EXPECT_TRUE(decodeJson<MemoryArchive>(contents(url_)).records[0].payloadStored == true);

    stdfs::rename(aside, blob("BOTH", ".data"));
    // The record still carries its flag, so the returned file counts as used and the cleanup
    // leaves it; the next load is complete again.
    store->save(archive);
    EXPECT_TRUE(stdfs::exists(blob("BOTH", ".data"))) << "a file put back is not removed";
    EXPECT_EQ(reloaded(), sampleArchive());
}

TEST_F(MemoryHistoryStoreTest, APayloadThatCannotBeUsedCountsAsMissingAndIsNamed) {
    MemoryArchive archive = sampleArchive();
    // The true size of the payload, 0, 1, 2 and 255. It gives the load something to compare with
    // when the file is later cut to two bytes.
    archive.records[0].bytes = 4;
    const std::string data = blob("BOTH", ".data");
    const std::string text = blob("BOTH", ".text");
    // The two flags speak of BOTH only; whether TEXT still loads follows from the damaged path
    // being the whole folder or not.
    struct Damage {
        const char* name;
        std::function<void()> apply;
        // The damaged file (or folder), named by the issue, and what stays without content.
        std::string named;
        bool payloadLost;
        bool textLost;
    };
    const std::vector<Damage> damages = {
        {"a folder in place of a payload",
         [&] {
             stdfs::remove(data);
             stdfs::create_directory(data);
         },
         data, true, false},
        {"larger than the clip budget",
         [&] { stdfs::resize_file(data, MemoryHistoryStore::maxBlobBytes + 1); }, data, true,
         false},
        {"a FIFO in place of a payload",
         [&] {
             // Opening a FIFO for reading normally waits for a writer, so a load that just opened
             // it could hang instead of reporting an issue.
             stdfs::remove(data);
             ASSERT_EQ(::mkfifo(data.c_str(), 0600), 0);
         },
         data, true, false},
        {"a payload cut short", [&] { stdfs::resize_file(data, 2); }, data, true, false},
        {"text that is not UTF-8", [&] { put(text, "\xff\xfe"); }, text, false, true},
        {"a file in place of the payload folder",
         [&] {
             stdfs::remove_all(payloads_);
             put(payloads_, "not a folder");
         },
         payloads_, true, true},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        stdfs::remove_all(data_);
        loaded()->save(archive);
        damage.apply();
        const std::string jsonBefore = contents(url_);
        MemoryHistoryStore store(url_);
        const MemoryArchive read = store.load();
        const MemoryRecord& both = read.records[0];
        EXPECT_EQ(!both.payload, damage.payloadLost);
        // The flag stays exactly when the bytes are missing, so a later save can still tell lost
        // content from a clip that had none.
        EXPECT_EQ(both.payloadStored == true, damage.payloadLost);
        EXPECT_EQ(!both.text, damage.textLost);
        EXPECT_EQ(read.records[2].text.has_value(), damage.named != payloads_)
            << "the other clips load";
        const std::optional<std::string> issue = store.payloadIssue();
        ASSERT_TRUE(issue.has_value());
        EXPECT_NE(issue->find(Paths::lastComponent(damage.named)), std::string::npos) << *issue;

        if (damage.named == payloads_) {
            // No save could make the folder over a file: the file went aside, where the issue
            // says, and saves make the folder again.
            const std::string aside = payloads_ + ".unreadable-";
            ASSERT_NE(issue->find("kept as “" + aside), std::string::npos) << *issue;
            // Cuts the path out of the message, from its start up to the closing quotation mark,
            // because the stamp in it comes from the real clock.
            const std::size_t start = issue->find(aside);
            const std::string keptAs = issue->substr(start, issue->find("”", start) - start);
            EXPECT_EQ(contents(keptAs), "not a folder");
            store.save(read);
            EXPECT_TRUE(stdfs::is_directory(payloads_));
            EXPECT_EQ(decodeJson<MemoryArchive>(contents(url_)).records[0].payloadStored, true);
            // The checks below expect the damaged entry at its old place, but here it was moved.
            continue;
        }
        // Saving keeps the damaged file: it may be put right by hand.
        const bool wasFile = !stdfs::is_directory(damage.named);
        store.save(read);
        // symlink_status looks at the entry without opening it, which also suits the FIFO.
        EXPECT_TRUE(stdfs::exists(stdfs::symlink_status(damage.named)));
        EXPECT_EQ(stdfs::is_directory(damage.named), !wasFile);
        EXPECT_EQ(decodeJson<MemoryArchive>(contents(url_)).records[0].payloadStored, true);
    }

    // A payload that cannot be opened, and a payload folder that cannot be read.
    for (const std::string& part :
         {sha256Hex(std::string("TEXT")), std::string("memory-payloads/")}) {
        SCOPED_TRACE(part);
        stdfs::remove_all(data_);
        loaded()->save(archive);
        FaultyFiles files;
        files.failPath("status", part, EACCES);
        MemoryHistoryStore store(url_, files);
        const MemoryArchive read = store.load();
        EXPECT_FALSE(read.records[2].text);
        EXPECT_TRUE(store.payloadIssue().has_value());
    }
    // The last two faults lived only in the injected file system, so the real one still holds a
    // complete history.
    EXPECT_FALSE(loaded()->payloadIssue()) << "a whole history has nothing to say";
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

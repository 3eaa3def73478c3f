/*
 * Tests the Files operations on a real temporary folder, from creating folders and replacing files
 * atomically to bounded reads, copies and tree removal. The fixture gives each test its own
 * folder; a test builds its starting state there, runs the operation and then inspects the disk
 * itself through entries, contents and modeOf. To provoke a failure, a test passes a FaultyFiles
 * as the file system, told beforehand which call is to fail with which errno. errorFrom turns the
 * resulting exception into a value, so that its code and path can be compared. Because the folder
 * holds nothing but what the test made, a full listing also proves that no temporary file stayed
 * behind.
 */
#include "core/platform/Files.h"

#include "core/platform/WriteProgress.h"
#include "support/FaultyFiles.h"
#include "support/FileChecks.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

namespace fs = std::filesystem;

// googletest constructs a new fixture object for each test, so root_ and the folder behind it are
// not shared between tests.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/kestrune-files-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    // Emptying a folder takes read, write and search access for an unprivileged user, and this
    // overload of remove_all throws on failure. A test that takes access away from a folder
    // therefore has to give it back before it ends.
    void TearDown() override { fs::remove_all(root_); }

    // Joins by plain concatenation, so a trailing slash in name is kept; the folder creation tests
    // rely on that.
    std::string path(const std::string& name) const { return root_ + "/" + name; }

    // The stream is a temporary, so the contents are flushed and the file closed when the
    // statement ends. An existing file is truncated and keeps its mode, while a new one gets its
    // mode from the umask, so tests that care about modes call chmod afterwards.
    static void put(const std::string& path, const std::string& contents) {
        std::ofstream(path, std::ios::binary) << contents;
    }
    // Hidden names are listed too, which is how a forgotten temporary file shows up. The iteration
    // order of a folder is unspecified, so the names are sorted to make them comparable with a
    // fixed list.
    static std::vector<std::string> entries(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string root_;
};

// Runs body and returns the FileError it throws; fails the test when it throws nothing.
template <typename Body> FileError errorFrom(Body&& body) {
    try {
        body();
    } catch (const FileError& error) {
        return error;
    }
    // ADD_FAILURE records the failure but carries on, so a value must still be returned; code 0
    // equals none of the errno values the tests expect. An exception of another type is not caught
    // here and reaches googletest.
    ADD_FAILURE() << "no FileError thrown";
    return FileError(0, "", "");
}

TEST_F(FilesTest, CreatedFoldersAndFilesHaveExactModesWhateverTheUmask) {
    // A plain mkdir with 0700 under mask 0277 would give 0500, a folder in which an unprivileged
    // owner could not create the next one. The looser masks check the other direction, that
    // nothing is left open to the group or others.
    for (mode_t mask : {0000, 0022, 0077, 0277}) {
        SCOPED_TRACE(mask);
        // The mask is printed in decimal, so 0277 gives the folder name mask191; the four names
        // differ, and each round starts without its folder.
        std::string top = path("mask" + std::to_string(mask));
        std::string file = top + "/inner/data.json";
        {
            // The umask belongs to the whole process, so the guard's block covers just the calls
            // that are to run under it.
            UmaskGuard guard(mask);
            Files::createDirectories(top + "/inner");
            // Under mask 0277 the new file gets mode 0400, but the stream that created it may
            // still write. The chmod then sets 0644, so the 0600 expected below cannot simply be
            // the old file's mode carried over.
            put(file, "old");
            ::chmod(file.c_str(), 0644);
            Files::writeAtomically(file, std::string_view("new"));
        }
        EXPECT_EQ(modeOf(top), 0700u);
        EXPECT_EQ(modeOf(top + "/inner"), 0700u);
        EXPECT_EQ(modeOf(file), 0600u);
        EXPECT_EQ(contents(file), "new");
    }
}

TEST_F(FilesTest, CreateDirectoriesLeavesExistingFoldersAsTheyAre) {
    // mkdir applies the umask to the mode it is given, so the chmod after it is what really makes
    // the folder 0755.
    ASSERT_EQ(::mkdir(path("shared").c_str(), 0755), 0);
    ::chmod(path("shared").c_str(), 0755);

    // The trailing slash must not count as one more, nameless folder, and the second call must
    // accept that everything already exists.
    Files::createDirectories(path("shared/own/deeper/"));
    Files::createDirectories(path("shared/own/deeper"));

    EXPECT_EQ(modeOf(path("shared")), 0755u);
    EXPECT_EQ(modeOf(path("shared/own")), 0700u);
    EXPECT_TRUE(Files::isDirectory(path("shared/own/deeper")));
}

// Mode 0500 denies the owner writing in the folder asked for, which is raised to 0700. Its parent
// at 0300 can be passed through but not listed, so the call must manage without reading it. The
// last line gives the parent its access back for TearDown.
TEST_F(FilesTest, CreateDirectoriesRepairsTheFolderAskedForWhenItsOwnerLacksAccess) {
    ASSERT_EQ(::mkdir(path("locked").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(path("locked/ours").c_str(), 0700), 0);
    ::chmod(path("locked/ours").c_str(), 0500);
    ::chmod(path("locked").c_str(), 0300);

    Files::createDirectories(path("locked/ours"));

    EXPECT_EQ(modeOf(path("locked/ours")), 0700u);
    EXPECT_EQ(modeOf(path("locked")), 0300u) << "folders above it are not ours to change";
    ::chmod(path("locked").c_str(), 0700);
}

TEST_F(FilesTest, CreateDirectoriesNeverLeavesAHalfMadeFolder) {
    for (const char* operation : {"chmod", "renameNoReplace", "syncFolder"}) {
        SCOPED_TRACE(operation);
        FaultyFiles faulty;
        // The number selects which call of that name fails, counted from one, so here it is the
        // first.
        faulty.failCall(operation, 1, EIO);
        EXPECT_EQ(errorFrom([&] { Files::createDirectories(path("new"), faulty); }).code, EIO);
        // The folder gets its final name before its parent is synced. A failed sync therefore
        // leaves the finished folder in place, while a failure in either earlier step must leave
        // nothing, not even a hidden folder.
        const bool inPlace = std::string(operation) == "syncFolder";
        EXPECT_EQ(entries(root_),
                  inPlace ? std::vector<std::string>{"new"} : std::vector<std::string>{});
        // The next round needs an empty root again; remove_all does not mind a path that is
        // missing.
        fs::remove_all(path("new"));
    }
}

TEST_F(FilesTest, ContentsWrittenInPiecesArriveWholeOrNotAtAll) {
    const std::string file = path("journal.json");
    put(file, "old");
    // Builds a producer that writes 0 to count - 1, each followed by a comma. The inner lambda
    // copies count because the outer parameter is gone by the time it runs. Each piece is a view
    // of a temporary string, so write has to use the bytes before it returns.
    const auto produceTimes = [](int count) {
        return [count](FunctionRef<void(std::string_view)> write) {
            for (int index = 0; index < count; ++index) {
                write(std::to_string(index) + ",");
            }
        };
    };
    // 1000 numbers make 2890 digits and 1000 commas, so 3890 bytes arrive in 1000 small pieces.
    Files::writeAtomicallyFrom(file, produceTimes(1000));
    std::string expected;
    for (int index = 0; index < 1000; ++index) {
        expected += std::to_string(index) + ",";
    }
    EXPECT_EQ(contents(file), expected);
    EXPECT_EQ(modeOf(file), 0600u);

    // A producer that fails, or a piece that cannot be written, leaves the file as it was.
    struct ProducerFailure {};
    // ProducerFailure has no base class, so catching it here shows that the producer's own
    // exception comes through unchanged and is not turned into a FileError.
    EXPECT_THROW(Files::writeAtomicallyFrom(file,
                                            [](FunctionRef<void(std::string_view)> write) {
                                                write("half");
                                                throw ProducerFailure{};
                                            }),
                 ProducerFailure);
    // The 5000 pieces add up to 23890 bytes, which must be enough for a third write call. If they
    // were gathered into fewer, the fault set for call 3 would never strike and errorFrom would
    // fail the test.
    for (int failingWrite : {1, 3}) {
        FaultyFiles faulty;
        faulty.failCall("write", failingWrite, ENOSPC);
        EXPECT_EQ(
            errorFrom([&] { Files::writeAtomicallyFrom(file, produceTimes(5000), faulty); }).code,
            ENOSPC);
    }
    EXPECT_EQ(contents(file), expected);
    EXPECT_EQ(entries(root_), std::vector<std::string>{"journal.json"});
}

TEST_F(FilesTest, LeftoversOfKilledWritesGoAndNothingElse) {
    put(path("journal.json"), "current");
    put(path(".journal.json.tmp-0A1B2C3D"), "half a journal");
    put(path(".journal.json.tmp-89ABCDEF"), "");
    put(path("target"), "kept");
    // Each entry misses being a leftover of journal.json in one way: seven digits, nine digits,
    // lower-case digits, a folder, a symbolic link, and the prefix of another file. The fourth and
    // fifth have a fitting name and are spared for their type alone.
    const std::vector<std::string> kept = {".journal.json.tmp-0A1B2C3",
                                           ".journal.json.tmp-0A1B2C3DE",
                                           ".journal.json.tmp-0a1b2c3d",
                                           ".journal.json.tmp-ABCDEF01",
                                           ".journal.json.tmp-12345678",
                                           ".other.json.tmp-12345678",
                                           "journal.json",
                                           "target"};
    // The indexes tie each entry to its position in kept, so reordering that list changes what is
    // created here.
    put(path(kept[0]), "too short");
    put(path(kept[1]), "too long");
    put(path(kept[2]), "not our digits");
    ASSERT_EQ(::mkdir(path(kept[3]).c_str(), 0700), 0);
    ASSERT_EQ(::symlink(path("target").c_str(), path(kept[4]).c_str()), 0);
    put(path(kept[5]), "another file's");

    Files::removeTemporaryFiles(path("journal.json"));

    // kept is ordered by situation, not by name, whereas entries returns sorted names.
    std::vector<std::string> sorted = kept;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(entries(root_), sorted);
    EXPECT_EQ(contents(path("target")), "kept");

    // A folder creation killed before its move leaves a hidden folder, removed by the next one.
    ASSERT_EQ(::mkdir(path(".own.tmp-0A1B2C3D").c_str(), 0500), 0);
    // The leftover folder was made with mode 0500 and still has to go. The folder named after
    // journal.json stays, because creating own clears only leftovers that carry its own name.
    Files::createDirectories(path("own"));
    EXPECT_FALSE(fs::exists(path(".own.tmp-0A1B2C3D")));
    EXPECT_TRUE(fs::exists(path(kept[3])));
}

TEST_F(FilesTest, CreateDirectoriesRefusesAFileInTheWay) {
    put(path("file"), "x");
    EXPECT_EQ(errorFrom([&] { Files::createDirectories(path("file/sub")); }).code, ENOTDIR);
    EXPECT_EQ(contents(path("file")), "x");
}

TEST_F(FilesTest, AtomicWriteReplacesTheWholeFileAndLeavesNothingElse) {
    std::string file = path("journal.json");
    // Were the new bytes written over the old ones in place, the tail of this longer text would
    // remain.
    put(file, "a much longer old text than the new one");
    // The zero bytes would cut the data short if it were handled as a C string, and 0x0A would
    // change under text translation.
    Bytes binary = {0x00, 0xFF, 0x0A, 0x00, 0x7F};

    Files::writeAtomically(file, binary);

    std::string written = contents(file);
    EXPECT_EQ(Bytes(written.begin(), written.end()), binary);
    EXPECT_EQ(entries(root_), std::vector<std::string>{"journal.json"});
}

// A wait for the last writes tells a slow disk from one that stopped by this count.
TEST_F(FilesTest, ALargeFileIsWrittenInPiecesThatShowItsProgress) {
    // 5 MiB and 7 bytes are 5242887 bytes, that is 80 pieces of 64 KiB and a rest of 7, so at
    // least 80 writes are expected.
    const std::string large(5 * 1024 * 1024 + 7, 'x');
    FaultyFiles files;
    // The count is not reset for this test, so only its growth is compared: at least 5242887 for
    // the bytes and one for each of the two syncs.
    const std::uint64_t before = WriteProgress::now();

    Files::writeAtomically(path("journal.json"), large, files);

    EXPECT_GE(files.calls("write"), static_cast<int>(large.size() / WriteProgress::pieceBytes))
        << "64 KiB at a time";
    EXPECT_GE(WriteProgress::now() - before, large.size() + 2)
        << "every byte, then the file's sync and the folder's";
    EXPECT_EQ(contents(path("journal.json")), large);
}

TEST_F(FilesTest, FailedAtomicWriteKeepsTheOldFileWholeAndRemovesTheTemporaryFile) {
    struct Case {
        const char* operation;
        int code;
    };
    // The steps that come before the new file has taken the old one's place; a failure in any of
    // them must leave the old contents alone.
    const Case cases[] = {
        {"open", ENOSPC}, {"fchmod", EPERM}, {"write", ENOSPC},
        {"fsync", EIO},   {"close", EIO},    {"rename", EXDEV},
    };
    std::string file = path("journal.json");
    // The length is given because construction from the bare literal would stop at the zero byte:
    // 12 characters, the zero and 16 more make 29.
    std::string old = std::string("old contents\0with a zero byte", 29);
    put(file, old);
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.operation);
        FaultyFiles faulty;
        faulty.failCall(testCase.operation, 1, testCase.code);

        FileError error =
            errorFrom([&] { Files::writeAtomically(file, std::string(100000, 'n'), faulty); });

        EXPECT_EQ(error.code, testCase.code);
        // The error names the file the caller asked for, not the temporary file on which the call
        // failed.
        EXPECT_EQ(error.path, file);
        EXPECT_NE(std::string(error.what()).find(file), std::string::npos) << error.what();
        // The same file serves every case, so it is checked in each round and not once at the end.
        EXPECT_EQ(contents(file), old);
        EXPECT_EQ(entries(root_), std::vector<std::string>{"journal.json"});
    }
}

// The sync of the folder comes after the rename, when the old contents are already gone. This
// failure has its own exception type, so a caller can tell it from one that left the old file in
// place.
TEST_F(FilesTest, FolderSyncFailureIsReportedWithTheNewContentsInPlace) {
    std::string file = path("marker");
    put(file, "old");
    FaultyFiles faulty;
    faulty.failCall("syncFolder", 1, EIO);

    try {
        Files::writeAtomically(file, std::string_view("new"), faulty);
        ADD_FAILURE() << "no UnsyncedWriteError thrown";
    } catch (const UnsyncedWriteError& error) {
        EXPECT_EQ(error.code, EIO);
    }
    EXPECT_EQ(contents(file), "new");
    EXPECT_EQ(entries(root_), std::vector<std::string>{"marker"});
}

// Atomic writes do not create missing parent folders; that is left to createDirectories.
TEST_F(FilesTest, AtomicWriteIntoAMissingFolderFailsAsNotFound) {
    EXPECT_EQ(
        errorFrom([&] { Files::writeAtomically(path("none/file"), std::string_view("x")); }).code,
        ENOENT);
}

TEST_F(FilesTest, ReadFileReturnsTheExactBytesOrFailsAsNotFound) {
    // The explicit length of 3 keeps the zero byte and the b after it.
    put(path("data"), std::string("a\0b", 3));
    put(path("empty"), "");
    put(path("large"), std::string(300000, 'L'));

    EXPECT_EQ(Files::readFile(path("data")), (Bytes{'a', 0, 'b'}));
    EXPECT_TRUE(Files::readFile(path("empty")).empty());
    EXPECT_EQ(Files::readFile(path("large")), bytesOf(std::string(300000, 'L')));
    EXPECT_EQ(errorFrom([&] { Files::readFile(path("missing")); }).code, ENOENT);
}

// The cap is inclusive: with a cap of 10, the file of 10 bytes is read and the one of 11 fails
// with EFBIG. Links are followed first and the type of their target decides, so a link to a FIFO
// is refused like the FIFO itself.
TEST_F(FilesTest, BoundedReadAcceptsOnlyRegularFilesWithinTheCap) {
    put(path("ten"), "0123456789");
    put(path("eleven"), "0123456789A");
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(path("folder").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(path("ten").c_str(), path("link-to-file").c_str()), 0);
    ASSERT_EQ(::symlink(path("fifo").c_str(), path("link-to-fifo").c_str()), 0);

    struct Case {
        const char* name;
        int code; // 0: read succeeds
    };
    const Case cases[] = {
        {"ten", 0},         {"link-to-file", 0},      {"eleven", EFBIG},   {"fifo", EINVAL},
        {"folder", EINVAL}, {"link-to-fifo", EINVAL}, {"missing", ENOENT},
    };
    // Both bounded readers: the whole contents, and the same in pieces.
    const auto whole = [](const std::string& file, FileSystem& fs) {
        return Files::readBounded(file, 10, fs);
    };
    const auto inPieces = [](const std::string& file, FileSystem& fs) {
        std::string read;
        Files::readInPieces(
            file, 10,
            [&read](std::string_view piece) {
                read += piece;
                return true;
            },
            fs);
        return bytesOf(read);
    };
    // The first element spells out the pair type because the list needs one common type; the
    // braces of the second are then converted to it. std::function gives the two different lambdas
    // the same type.
    for (const auto& [reader, read] :
         {std::pair<const char*, std::function<Bytes(const std::string&, FileSystem&)>>{"whole",
                                                                                        whole},
          {"in pieces", inPieces}}) {
        for (const Case& testCase : cases) {
            SCOPED_TRACE(std::string(reader) + " " + testCase.name);
            // No fault is set here; the object serves to record which paths were opened.
            FaultyFiles faulty;
            if (testCase.code == 0) {
                EXPECT_EQ(read(path(testCase.name), faulty), bytesOf("0123456789"));
            } else {
                FileError error = errorFrom([&] { read(path(testCase.name), faulty); });
                EXPECT_EQ(error.code, testCase.code);
            }
            // Opening a FIFO for reading can block until a writer appears, so the type has to be
            // checked before the open and not after it.
            if (testCase.code == EINVAL) {
                EXPECT_TRUE(faulty.openedPaths().empty()) << "a FIFO or device must not be opened";
            }
        }
    }
}

TEST_F(FilesTest, ReadInPiecesHandsOnEachPieceUntilTold) {
    // Three pieces: two whole ones and the rest.
    std::string contents;
    for (std::size_t at = 0; at < 2 * Files::pieceBytes + 100; ++at) {
        contents += static_cast<char>('a' + at % 26);
    }
    put(path("list"), contents);

    std::vector<std::size_t> sizes;
    std::string read;
    // The bound equals the file's size exactly, which must still be accepted.
    Files::readInPieces(path("list"), contents.size(), [&](std::string_view piece) {
        sizes.push_back(piece.size());
        read += piece;
        return true;
    });
    EXPECT_EQ(read, contents);
    EXPECT_EQ(sizes, (std::vector<std::size_t>{Files::pieceBytes, Files::pieceBytes, 100}));

    // Returning false after the first piece ends the read early without an exception, though two
    // more pieces are left.
    std::size_t pieces = 0;
    Files::readInPieces(path("list"), contents.size(), [&](std::string_view) {
        ++pieces;
        return false;
    });
    EXPECT_EQ(pieces, 1U);
}

TEST_F(FilesTest, ReadInPiecesStopsAFileLargerThanItsReportedSize) {
    // /proc files report size 0: the pieces within the bound are handed on, then the read fails.
    std::string read;
    const FileError error = errorFrom([&] {
        Files::readInPieces("/proc/self/status", 16, [&read](std::string_view piece) {
            read += piece;
            return true;
        });
    });
    EXPECT_EQ(error.code, EFBIG);
    EXPECT_TRUE(read.empty()) << "the one piece read already passes the bound";
}

TEST_F(FilesTest, BoundedReadStopsAFileLargerThanItsReportedSize) {
    // Files under /proc report size 0 and produce their text when read.
    EXPECT_EQ(errorFrom([&] { Files::readBounded("/proc/self/status", 16); }).code, EFBIG);
}

// A plain rename would replace a file, and would even replace an empty folder with another folder,
// which is why the target folder existing is left empty here.
TEST_F(FilesTest, RenameNoReplaceRefusesAnExistingTarget) {
    put(path("new"), "new");
    put(path("old"), "old");
    ASSERT_EQ(::mkdir(path("staged").c_str(), 0700), 0);
    put(path("staged/inside"), "staged");
    ASSERT_EQ(::mkdir(path("existing").c_str(), 0700), 0);

    EXPECT_EQ(errorFrom([&] { Files::renameNoReplace(path("new"), path("old")); }).code, EEXIST);
    EXPECT_EQ(errorFrom([&] { Files::renameNoReplace(path("staged"), path("existing")); }).code,
              EEXIST);
    EXPECT_EQ(contents(path("new")), "new");
    EXPECT_EQ(contents(path("old")), "old");
    EXPECT_EQ(contents(path("staged/inside")), "staged");

    Files::renameNoReplace(path("staged"), path("placed"));
    EXPECT_EQ(contents(path("placed/inside")), "staged");
    EXPECT_FALSE(Files::exists(path("staged")));
}

// The source is set to 0644 so that the 0600 of the copy shows that the mode is not taken over
// from it.
TEST_F(FilesTest, CopyFileMakesAPrivateCopyAndNeverOverwrites) {
    put(path("source"), "journal bytes");
    ::chmod(path("source").c_str(), 0644);
    put(path("taken"), "keep");

    Files::copyFile(path("source"), path("copy"));

    EXPECT_EQ(contents(path("copy")), "journal bytes");
    EXPECT_EQ(modeOf(path("copy")), 0600u);
    EXPECT_EQ(errorFrom([&] { Files::copyFile(path("source"), path("taken")); }).code, EEXIST);
    EXPECT_EQ(contents(path("taken")), "keep");
}

TEST_F(FilesTest, FailedCopyLeavesNoPartialFile) {
    put(path("source"), std::string(200000, 's'));
    // The faults hit both sides of the copy, reading the source as well as writing, syncing and
    // closing the target. Each round relies on the one before having left no copy, since an
    // existing target would give EEXIST.
    for (const char* operation : {"write", "fsync", "close", "read"}) {
        SCOPED_TRACE(operation);
        FaultyFiles faulty;
        faulty.failCall(operation, 1, EIO);

        EXPECT_EQ(errorFrom([&] { Files::copyFile(path("source"), path("copy"), faulty); }).code,
                  EIO);
        EXPECT_FALSE(Files::exists(path("copy")));
    }
}

TEST_F(FilesTest, RemoveTreeRemovesEverythingButNeverFollowsLinks) {
    ASSERT_EQ(::mkdir(path("outside").c_str(), 0700), 0);
    put(path("outside/precious"), "keep");
    Files::createDirectories(path("tree/a/b"));
    put(path("tree/a/b/file"), "x");
    put(path("tree/top"), "x");
    ASSERT_EQ(::symlink(path("outside").c_str(), path("tree/a/link").c_str()), 0);

    Files::removeTree(path("tree"));
    // Removing a tree that is already gone is not an error.
    Files::removeTree(path("tree"));

    // symlink_status does not follow links, so even a dangling link left at this path would be
    // noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(path("tree"))));
    EXPECT_EQ(contents(path("outside/precious")), "keep");
}

TEST_F(FilesTest, RemoveTreeReportsAFailureThatLeavesSomethingBehind) {
    Files::createDirectories(path("tree/sub"));
    put(path("tree/sub/file"), "x");
    FaultyFiles faulty;
    // The fault is tied to a path and not to a call number, so the test does not depend on the
    // order in which entries are removed.
    faulty.failPath("unlink", "/sub/file", EBUSY);

    FileError error = errorFrom([&] { Files::removeTree(path("tree"), faulty); });
    EXPECT_EQ(error.code, EBUSY);
    // The path is that of the entry that could not be removed, not of the tree the caller named.
    EXPECT_EQ(error.path, path("tree/sub/file"));
}

TEST_F(FilesTest, ExistsAndIsDirectoryFollowLinks) {
    put(path("file"), "x");
    ASSERT_EQ(::mkdir(path("folder").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(path("folder").c_str(), path("to-folder").c_str()), 0);
    ASSERT_EQ(::symlink(path("missing").c_str(), path("dangling").c_str()), 0);

    struct Case {
        const char* name;
        bool exists;
        bool directory;
    };
    // A dangling link counts as missing because its target decides. A path that leads through a
    // regular file, as file/below does, is simply absent and raises no error.
    const Case cases[] = {
        {"file", true, false},      {"folder", true, true},    {"to-folder", true, true},
        {"dangling", false, false}, {"missing", false, false}, {"file/below", false, false},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(Files::exists(path(testCase.name)), testCase.exists);
        EXPECT_EQ(Files::isDirectory(path(testCase.name)), testCase.directory);
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

/*
 * Checks that a FIFO in the place of a data file makes each reader fail at once instead of waiting
 * for a writer. A table runs stores and plain file functions on the same path, through a file
 * system that records what is opened, and expects the same error from each. The preferences, whose
 * load reports an issue instead of throwing, are checked after it.
 */
#include "core/activity/ActivityFile.h"
#include "core/activity/PowerActivityMonitor.h"
#include "core/capture/StorageMeasurementCache.h"
#include "core/journal/JournalStore.h"
#include "core/memory/MemoryHistoryStore.h"
#include "core/platform/Files.h"
#include "core/platform/PreferencesStore.h"

#include "support/FaultyFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// A FIFO where a data file belongs blocks a plain open until a writer comes, for ever. Every
// store reads it as a failure to read, without opening it and without changing it.
TEST(FifoDataFileTest, EveryStoreReadsAFifoAsAReadFailureWithoutOpeningIt) {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/kestrune-fifo-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    const std::string fifo = root + "/data.json";

    struct Case {
        const char* name;
        std::function<void(FileSystem&)> read;
    };
    const Case cases[] = {
        {"journal", [&](FileSystem& fs) { JournalStore(fifo, {}, {}, fs).load(); }},
        {"memory history", [&](FileSystem& fs) { MemoryHistoryStore(fifo, fs).load(); }},
        {"activity", [&](FileSystem& fs) { ActivityFile::read(fifo, fs); }},
        {"activity recorder",
         [&](FileSystem& fs) { PowerActivityMonitor::read(fifo, systemClock(), fs); }},
        {"storage measurements",
         [&](FileSystem& fs) { StorageMeasurementCacheFile(fifo, fs).load(Date()); }},
        {"file", [&](FileSystem& fs) { Files::readFile(fifo, fs); }},
        {"copy", [&](FileSystem& fs) { Files::copyFile(fifo, root + "/copy", fs); }},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Made anew in each round and unlinked at its end, because mkfifo fails on a path that
        // already exists.
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        FaultyFiles files;
        try {
            testCase.read(files);
            ADD_FAILURE() << "the read succeeded";
        } catch (const FileError& error) {
            EXPECT_EQ(error.code, EINVAL);
            EXPECT_NE(std::string(error.what()).find("isn’t a regular file"), std::string::npos)
                << error.what();
        }
        // A non-blocking open of a FIFO would return at once too, so it is the empty record, not
        // the lack of a hang, that shows nothing was opened.
        EXPECT_TRUE(files.openedPaths().empty());
        struct stat status {};
        // lstat looks at the path itself, so a link put in the place of the FIFO would not pass
        // for it.
        ASSERT_EQ(::lstat(fifo.c_str(), &status), 0);
        EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "the FIFO stays where it was";
        EXPECT_FALSE(std::filesystem::exists(root + "/copy"));
        ::unlink(fifo.c_str());
    }

    // The preferences start on defaults, keep the FIFO and refuse to save over it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // This store is given the path alone, so no opens are recorded here; a blocking one would show
    // as a hang.
    PreferencesStore preferences(fifo);
    const PreferencesStore::Loaded loaded = preferences.load();
    ASSERT_TRUE(loaded.issue.has_value());
    EXPECT_TRUE(loaded.values.empty());
    // Saving after the failed load must throw, or the defaults would replace something that could
    // not be read.
    EXPECT_THROW(preferences.save({}), PreferencesStore::RefusedError);
    struct stat status {};
    ASSERT_EQ(::lstat(fifo.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    std::filesystem::remove_all(root);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

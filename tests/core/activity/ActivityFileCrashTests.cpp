/*
 * Interrupts a write of the activity file at many points and checks what is left on disk. Before
 * each run, prepare puts back a folder holding a file of two records. The write then replaces them
 * with three, and check reads the result, writes once more and lists the folder.
 */
#include "core/activity/ActivityFile.h"

#include "support/CrashHarness.h"
#include "support/FileChecks.h"
#include "support/FixtureTree.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

std::vector<SystemActivity> recordsAt(std::initializer_list<double> times) {
    std::vector<SystemActivity> records;
    for (const double time : times) {
        records.push_back(
            SystemActivity::make(Uuid::random(), Date(time), SystemActivity::Kind::woke));
    }
    return records;
}

TEST(ActivityFileCrash, KilledWriteLeavesTheOldOrTheNewFileAndNoLeftoverAfterTheNextWrite) {
    FixtureTree tree;
    const std::string folder = tree.path("Data/Kestrune");
    const std::string file = folder + "/system-activity.json";
    const auto previous = recordsAt({1, 2});
    const auto next = recordsAt({1, 2, 3});
    const int kills = killAfterEveryCall({
        .prepare =
            [&] {
                std::filesystem::remove_all(folder);
                ActivityFile::write(file, previous);
            },
        .write = [&](FileSystem& fs) { ActivityFile::write(file, next, fs); },
        .check =
            [&](const CrashOutcome& outcome) {
                SCOPED_TRACE(outcome.description());
                const auto read = ActivityFile::read(file);
                // A completed write must show the new records. The old ones are accepted only when
                // the outcome is not completed.
                EXPECT_TRUE(read == next || (!outcome.completed() && read == previous));
                EXPECT_EQ(modeOf(file), 0600u);
                // This write must succeed over whatever the killed one left, and afterwards the
                // file must stand alone.
                ActivityFile::write(file, next);
                EXPECT_EQ(entriesUnder(folder), std::set<std::string>{"system-activity.json"});
            },
    });
    EXPECT_GT(kills, 5);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

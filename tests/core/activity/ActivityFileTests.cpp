/*
 * Exercises reading and writing the activity file inside a fixture tree. Written records must come
 * back equal and in order, with bytes that match ActivityFile::encode. Bad text and injected call
 * failures must throw and leave the bytes on disk as they were. The fixture class gives each test
 * its own tree and a path whose folders do not exist until a test makes them.
 */
#include "core/activity/ActivityFile.h"

#include "support/FaultyFiles.h"
#include "support/FileChecks.h"
#include "support/FixtureTree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Kind = SystemActivity::Kind;

// Between them the records fill the session, battery and network parts, so a round trip covers
// nested values. The first two share the time 20.5 and the last has the earlier time 3, so a
// reader that sorted by time would fail the order check.
std::vector<SystemActivity> sampleRecords() {
    auto wake = SystemActivity::make(*Uuid::parse("00000000-0000-4000-8000-000000000001"),
                                     Date(20.5), Kind::woke);
    wake.observedSession = ObservedSession::make(Date(1), Date(20.5));
    wake.powerObservation = BatteryObservation::make(false, 64);
    auto network = SystemActivity::make(*Uuid::parse("00000000-0000-4000-8000-000000000002"),
                                        Date(20.5), Kind::networkChanged);
    network.networkChange = NetworkConnectionChange{
        NetworkConnectionState::make(NetworkConnectionState::Availability::unavailable, {}),
        NetworkConnectionState::make(NetworkConnectionState::Availability::available,
                                     {NetworkConnectionState::Interface::ethernet})};
    // Never produced any more, but kept in the file like any other record.
    auto powerOff = SystemActivity::make(*Uuid::parse("00000000-0000-4000-8000-000000000003"),
                                         Date(3), Kind::powerOffRequested);
    return {wake, network, powerOff};
}

class ActivityFileTest : public ::testing::Test {
protected:
    // Must stay declared before file, whose initialiser calls tree.path, because members are built
    // in declaration order.
    FixtureTree tree;
    std::string file = tree.path("Data/Kestrune/system-activity.json");
};

TEST_F(ActivityFileTest, NoFileReadsAsNoRecords) {
    EXPECT_TRUE(ActivityFile::read(file).empty());
    // Reading a missing file must not create its folders as a side effect.
    EXPECT_FALSE(std::filesystem::exists(tree.path("Data")));
}

TEST_F(ActivityFileTest, WriteCreatesPrivateFoldersAndFileAndReadsBackInOrder) {
    const auto records = sampleRecords();
    ActivityFile::write(file, records);
    EXPECT_EQ(modeOf(tree.path("Data")), 0700u);
    EXPECT_EQ(modeOf(tree.path("Data/Kestrune")), 0700u);
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(ActivityFile::read(file), records);
    EXPECT_EQ(contents(file), ActivityFile::encode(records));
    EXPECT_EQ(contents(file).front(), '[');

    // The new content is shorter than the old, so bytes left over from the first write would show
    // up here.
    ActivityFile::write(file, {records[1]});
    EXPECT_EQ(ActivityFile::read(file), std::vector<SystemActivity>{records[1]});
    EXPECT_EQ(modeOf(file), 0600u);
}

TEST_F(ActivityFileTest, UnknownKeysAreDroppedOnTheNextWrite) {
    tree.file("Data/Kestrune/system-activity.json",
              R"([{"id":"00000000-0000-4000-8000-000000000001","timestamp":1,"kind":"woke",)"
              R"("legacyField":{"x":[1,2]},"wifiContext":null}])");
    const auto records = ActivityFile::read(file);
    ASSERT_EQ(records.size(), 1u);
    ActivityFile::write(file, records);
    // The null wifiContext goes as well as legacyField, since neither leaves a value to write
    // back.
    EXPECT_EQ(contents(file),
              R"([{"id":"00000000-0000-4000-8000-000000000001","timestamp":1,"kind":"woke"}])");
}

TEST_F(ActivityFileTest, AnyFailureFailsTheWholeReadAndLeavesTheFileAlone) {
    // The first five cases start with this valid record, so a reader that returned what it had
    // decoded before the bad part would be caught.
    const std::string good =
        R"({"id":"00000000-0000-4000-8000-000000000001","timestamp":1,"kind":"woke"})";
    const struct {
        const char* situation;
        std::string text;
    } cases[] = {
        {"one record with a kind in the wrong case",
         "[" + good + R"(,{"id":"00000000-0000-4000-8000-000000000002","timestamp":2,)" +
             R"("kind":"SleepRequested"})" + "]"},
        {"one record with a kind with a trailing space",
         "[" + good + R"(,{"id":"00000000-0000-4000-8000-000000000002","timestamp":2,)" +
             R"("kind":"woke "})" + "]"},
        {"one record without an id", "[" + good + R"(,{"timestamp":2,"kind":"woke"})" + "]"},
        {"a null element", "[" + good + ",null]"},
        {"not JSON", "[" + good},
        {"an object instead of an array", good},
        {"empty file", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        tree.file("Data/Kestrune/system-activity.json", c.text);
        EXPECT_THROW(ActivityFile::read(file), DecodingError);
        EXPECT_EQ(contents(file), c.text);
    }
}

TEST_F(ActivityFileTest, AnUnreadableFileFailsTheRead) {
    ActivityFile::write(file, sampleRecords());
    FaultyFiles faulty;
    // The file itself is valid, so the error can only come from the injected failure.
    faulty.failCall("read", 1, EIO);
    EXPECT_THROW(ActivityFile::read(file, faulty), FileError);

    // A folder under the file's name must give an error too, and not count as a missing file with
    // no records.
    tree.folder("Other/system-activity.json");
    EXPECT_THROW(ActivityFile::read(tree.path("Other/system-activity.json")), FileError);
}

TEST_F(ActivityFileTest, AFailedWriteLeavesThePreviousFileWhole) {
    const auto records = sampleRecords();
    ActivityFile::write(file, records);
    const std::string before = contents(file);
    // Each call fails on its own with a fresh FaultyFiles, while the file on disk is shared by all
    // passes.
    for (const char* operation : {"open", "write", "fsync", "rename"}) {
        SCOPED_TRACE(operation);
        FaultyFiles faulty;
        faulty.failCall(operation, 1, ENOSPC);
        EXPECT_THROW(ActivityFile::write(file, {records[0]}, faulty), FileError);
        EXPECT_EQ(contents(file), before);
        EXPECT_EQ(ActivityFile::read(file), records);
        // No temporary file is left beside it.
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& entry :
             std::filesystem::directory_iterator(tree.path("Data/Kestrune"))) {
            ++entries;
        }
        EXPECT_EQ(entries, 1u);
    }
}

TEST_F(ActivityFileTest, AFolderThatCannotBeCreatedFailsTheWrite) {
    // A plain file stands where the parent folder should go, and it must survive the failed write.
    tree.file("Data", "not a folder");
    EXPECT_THROW(ActivityFile::write(file, sampleRecords()), FileError);
    EXPECT_EQ(contents(tree.path("Data")), "not a folder");
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

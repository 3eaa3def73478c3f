/*
 * Writes history files with malformed JSON inside members that decoders skip, then checks that
 * loading throws and the file keeps its bytes. The journal is tested with the damage at the top
 * level and inside a snapshot, and the activity file with it inside an entry.
 */
#include "core/activity/ActivityFile.h"
#include "core/journal/JournalStore.h"
#include "core/platform/JsonWriter.h"

#include "support/FileChecks.h"
#include "support/FixtureTree.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// Damage inside members that no decoder reads must fail the load like any other damage: the
// next save would otherwise drop it without a word.
const char* const malformedValues[] = {
    "[1,,2]", "tru", "{\"a\" 1 2}", "[1,2", "\"unterminated", "{\"a\":[nul]}", "-",
};

TEST(DamagedHistoryFiles, MalformedUnknownMembersFailTheLoadAndLeaveTheFileAlone) {
    FixtureTree tree;
    const std::string journalFile = tree.path("Data/journal.json");
    const std::string activityFile = tree.path("Data/system-activity.json");
    // A stored snapshot with an unknown member in front, where the value goes.
    const std::string snapshot =
        encodeJson(Snapshot::make(Uuid::random(), Date(100), {}, {}, {}, 1000, "volume",
                                  Coverage::make({"/Applications"}), 1800))
            .insert(1, "\"comment\":%,");
    // Returns two journals holding the given value, one as an unknown top-level member and one
    // within the stored snapshot. The first '%' is the placeholder, as the unknown member was
    // inserted straight after the opening brace.
    const auto journalWith = [&](const std::string& value) {
        std::string withSnapshot = snapshot;
        withSnapshot.replace(withSnapshot.find('%'), 1, value);
        return std::vector<std::string>{
            R"({"schemaVersion":1,"snapshots":[],"events":[],"baselines":[],"junk":)" + value + "}",
            R"({"schemaVersion":1,"snapshots":[)" + withSnapshot +
                R"(],"events":[],"baselines":[]})",
        };
    };
    // A well-formed nested value must load in both places; otherwise the failures below could come
    // from the unknown member itself and prove nothing about damage.
    for (const std::string& journal : journalWith("[1,[2],{\"a\":null}]")) {
        tree.file("Data/journal.json", journal);
        EXPECT_NO_THROW(JournalStore(journalFile).load()) << journal;
    }
    for (const std::string value : malformedValues) {
        SCOPED_TRACE(value);
        for (const std::string& journal : journalWith(value)) {
            tree.file("Data/journal.json", journal);
            EXPECT_THROW(JournalStore(journalFile).load(), DecodingError) << journal;
            // A failed load must not rewrite, repair or empty the file.
            EXPECT_EQ(contents(journalFile), journal);
        }
        // The keys before the junk form an ordinary entry, which leaves the malformed value as the
        // cause of the error.
        const std::string activity =
            R"([{"id":"00000000-0000-4000-8000-000000000001","timestamp":1,"kind":"woke",)"
            R"("junk":)" +
            value + "}]";
        tree.file("Data/system-activity.json", activity);
        EXPECT_THROW(ActivityFile::read(activityFile), DecodingError);
        EXPECT_EQ(contents(activityFile), activity);
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

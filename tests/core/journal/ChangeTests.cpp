/*
 * Checks the tagged union of changes: that its cases survive a trip through JSON, that the written
 * shape is exact, and that damaged input fails with the right error. A change is an object with
 * one case key whose value holds the payload, so the decoding tests concentrate on counting that
 * key and on what lies inside it. The shared records at the top serve as payloads, and equality is
 * tested last because the round trips rely on it.
 */
#include "core/journal/Change.h"

#include "core/journal/RecordJson.h"

#include <gtest/gtest.h>

#include <limits>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using namespace recordjson;

// Has no modified date, so its JSON has no such key and must agree with editorJson below, field
// for field and in key order.
const Application editor{"com.example.Editor",       "Editor",    "1", "",
                         "/Applications/Editor.app", std::nullopt};
// Differs from editor in version and date, which makes the before and after sides of an update
// distinguishable.
const Application editor2{"com.example.Editor",       "Editor", "2", "",
                          "/Applications/Editor.app", Date(5)};
const BackgroundItem agent =
    BackgroundItem::make("a", "/Library/LaunchAgents/a.plist", BackgroundItem::Kind::agent);
const char* const editorJson = R"({"bundleID":"com.example.Editor","name":"Editor",)"
                               R"("version":"1","build":"","path":"/Applications/Editor.app"})";

TEST(Change, EveryCaseRoundTrips) {
    BackgroundItem changedAgent = agent;
    changedAgent.program = "/bin/b";
    const auto entry =
        ObservedMetadata::make(ObservedMetadata::Kind::diagnostic, "/Logs/a.ips", "a.ips", "ips");
    // The list includes edge payloads: metadata with one side or both absent, an operating system
    // without a build, the largest 64-bit count, and two equal values.
    const Change changes[] = {
        Change::metadataChanged(std::nullopt, entry),
        Change::metadataChanged(entry, std::nullopt),
        Change::metadataChanged(std::nullopt, std::nullopt),
        Change::operatingSystemChanged({"14.5.0", "A"}, {"14.6.0", std::nullopt}),
        Change::applicationInstalled(editor),
        Change::applicationRemoved(editor),
        Change::applicationUpdated(editor, editor2),
        Change::backgroundAdded(agent),
        Change::backgroundRemoved(agent),
        Change::backgroundChanged(agent, changedAgent),
        Change::folderSizeChanged(FolderSize::make("/f", "f", 1, {}),
                                  FolderSize::make("/f", "f", 2, {{"a", 2}})),
        Change::freeDiskSpaceChanged(std::numeric_limits<std::int64_t>::max(), -5),
        Change::freeDiskSpaceChanged(0, 0),
        Change::trashBecameEmpty("/Users/a/.Trash", 12),
    };
    for (const Change& change : changes) {
        // The case name is added to a failure message, since the loop would not otherwise tell
        // which change broke.
        SCOPED_TRACE(std::string(change.caseName()));
        expectRoundTrip(change);
    }
}

// A case with a single unnamed payload stores it under "_0", while cases with named values use
// those names directly. Absent metadata sides are left out, which leaves an empty object.
TEST(Change, JsonShapes) {
    EXPECT_EQ(encodeJson(Change::applicationInstalled(editor)),
              std::string(R"({"applicationInstalled":{"_0":)") + editorJson + "}}");
    EXPECT_EQ(encodeJson(Change::freeDiskSpaceChanged(10, -3)),
              R"({"freeDiskSpaceChanged":{"before":10,"after":-3}})");
    EXPECT_EQ(encodeJson(Change::trashBecameEmpty("/t/.Trash", 4)),
              R"({"trashBecameEmpty":{"path":"/t/.Trash","previousItemCount":4}})");
    EXPECT_EQ(encodeJson(Change::metadataChanged(std::nullopt, std::nullopt)),
              R"({"metadataChanged":{}})");
}

// Unknown keys beside the case key are ignored, but no case key or two of them is a typeMismatch.
// The keys are counted before a payload is read: with two case keys and an empty first payload the
// error is still typeMismatch, not the keyNotFound that the payload alone would give. The count
// 9223372036854775808 is one above the largest signed 64-bit value.
TEST(Change, DecodingNeedsExactlyOneCaseKey) {
    const std::string installed = std::string(R"({"_0":)") + editorJson + "}";
    expectDecodeCases<Change>({
        {"one case key among others",
         R"({"note":1,"applicationInstalled":)" + installed + R"(,"x":null})", std::nullopt},
        {"metadataChanged with nothing inside", R"({"metadataChanged":{}})", std::nullopt},
        {"metadataChanged with null sides", R"({"metadataChanged":{"before":null,"after":null}})",
         std::nullopt},
        {"empty object", "{}", typeMismatch},
        {"no case key", R"({"installed":{}})", typeMismatch},
        {"two case keys",
         R"({"applicationInstalled":)" + installed + R"(,"applicationRemoved":)" + installed + "}",
         typeMismatch},
        {"two case keys, the first payload damaged",
         R"({"applicationInstalled":{},"applicationRemoved":)" + installed + "}", typeMismatch},
        {"not an object", "[]", typeMismatch},
        {"payload null", R"({"applicationInstalled":null})", typeMismatch},
        {"payload without _0", R"({"applicationInstalled":{}})", keyNotFound},
        {"record fields directly in the payload",
         std::string(R"({"applicationInstalled":)") + editorJson + "}", keyNotFound},
        {"pair missing after", R"({"freeDiskSpaceChanged":{"before":1}})", keyNotFound},
        {"fraction in a byte count", R"({"freeDiskSpaceChanged":{"before":1.5,"after":1}})",
         dataCorrupted},
        {"byte count beyond 64 bits",
         R"({"freeDiskSpaceChanged":{"before":9223372036854775808,"after":1}})", dataCorrupted},
        {"trash without a count", R"({"trashBecameEmpty":{"path":"/t"}})", keyNotFound},
    });
}

TEST(Change, KeyCountFailureSaysSo) {
    try {
        // The bad object is the second array element after a valid one, so the error path must be
        // "[1]" and point at the element, not at the whole array.
        decodeJson<std::vector<Change>>(R"([{"applicationInstalled":{"_0":)" +
                                        std::string(editorJson) + "}},{}]");
        // Reached only if decoding did not throw; without it the test would pass silently.
        ADD_FAILURE() << "decoded";
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.debugDescription, "Invalid number of keys found, expected one.");
        EXPECT_EQ(error.path, "[1]");
    }
}

TEST(Change, EqualityComparesCaseAndPayloadInOrder) {
    EXPECT_NE(Change::trashBecameEmpty("/t", 1), Change::trashBecameEmpty("/t", 2));
    // The same two records in the opposite order are a different change, because before and after
    // are not interchangeable.
    EXPECT_NE(Change::applicationUpdated(editor, editor2),
              Change::applicationUpdated(editor2, editor));
    EXPECT_NE(Change::applicationInstalled(editor), Change::applicationRemoved(editor));
    EXPECT_NE(Change::metadataChanged(std::nullopt, std::nullopt),
              Change::metadataChanged(
                  std::nullopt,
                  ObservedMetadata::make(ObservedMetadata::Kind::package, "/c/git", "git", "1")));
    EXPECT_EQ(Change::applicationInstalled(editor), Change::applicationInstalled(editor));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

/*
 * Checks how a FolderSize recognises the Trash, how make() fills it and how strictly it decodes
 * from JSON. The decoding cases start from one set of members with just the required keys and
 * change a single key each, so that an error can only come from that key.
 */
#include "core/journal/FolderSize.h"

#include "core/journal/RecordJson.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using namespace recordjson;

// Each value is raw JSON text, hence the quotes inside the strings. The byte count is the largest
// signed 64-bit number, so the plain case also proves that the upper limit decodes.
const Members folder = {{"path", R"("/Users/a/Downloads")"},
                        {"name", R"("Downloads")"},
                        {"bytes", "9223372036854775807"},
                        {"breakdown", R"({"Files in folder":10,"Old":-5})"}};

// The last path component must be exactly ".Trash", in that letter case. One trailing slash is
// ignored, but a path inside the Trash does not count.
TEST(FolderSize, IsTrashByExactLastComponent) {
    const std::pair<const char*, bool> cases[] = {
        {"/Users/a/.Trash", true},
        {"/Users/a/.Trash/", true},
        {".Trash", true},
        {"/Users/a/.trash", false},
        {"/Users/a/Trash", false},
        {"/Users/a/.Trash/x", false},
        {"/", false},
    };
    for (const auto& [path, isTrash] : cases) {
        FolderSize size;
        size.path = path;
        EXPECT_EQ(size.isTrash(), isTrash) << path;
    }
}

TEST(FolderSize, ConstructedRollingFlagIsPresentAndDiffersFromAbsent) {
    const FolderSize decoded = decodeJson<FolderSize>(object(folder));
    EXPECT_FALSE(decoded.rollingMeasurement);
    const FolderSize made =
        FolderSize::make(decoded.path, decoded.name, decoded.bytes, decoded.breakdown);
    // Comparing an optional with false holds only if it contains false; an absent flag would fail
    // here. The difference survives in the JSON, where make() leads to a written key.
    EXPECT_EQ(made.rollingMeasurement, false);
    EXPECT_NE(made, decoded);
    EXPECT_NE(encodeJson(made).find(R"("rollingMeasurement":false)"), std::string::npos);
}

TEST(FolderSize, ConstructorTakesItsOwnArgumentOrder) {
    // Every number is different, so two swapped arguments would show up in the checks below.
    const auto made =
        FolderSize::make("/f", "f", 3, {{"a", 3}}, Date(7), true, 4, 4096, FileSizes{{"x", 1}});
    EXPECT_EQ(made.measuredAt, Date(7));
    EXPECT_EQ(made.rollingMeasurement, true);
    EXPECT_EQ(made.itemCount, 4);
    EXPECT_EQ(made.allocatedBytes, 4096);
    EXPECT_EQ(made.directFileSizes->at("x"), 1);
    expectRoundTrip(made);
}

TEST(FolderSize, DecodingIsStrict) {
    // A nullopt in the last column means that decoding succeeds. Null is accepted for the optional
    // measuredAt but not for bytes, and 9223372036854775808 is one above the 64-bit limit.
    expectDecodeCases<FolderSize>({
        {"required keys only", object(folder), std::nullopt},
        {"measuredAt null", with(folder, "measuredAt", "null"), std::nullopt},
        {"bytes null", with(folder, "bytes", "null"), valueNotFound},
        {"breakdown missing", without(folder, "breakdown"), keyNotFound},
        {"bytes with a fraction", with(folder, "bytes", "1.5"), dataCorrupted},
        {"bytes beyond 64 bits", with(folder, "bytes", "9223372036854775808"), dataCorrupted},
        {"breakdown value a text", with(folder, "breakdown", R"({"a":"1"})"), typeMismatch},
        {"itemCount with a fraction", with(folder, "itemCount", "2.5"), dataCorrupted},
        {"rollingMeasurement a number", with(folder, "rollingMeasurement", "1"), typeMismatch},
    });
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

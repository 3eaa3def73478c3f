/*
 * Checks the record of what a capture was able to see. Roots and excluded paths are sets, so their
 * order and repeats carry no meaning, while issues are a list whose order is kept. Notes and
 * excluded paths are optional, and the other keys are required even when empty.
 */
#include "core/journal/Coverage.h"

#include "core/journal/RecordJson.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using namespace recordjson;

// The roots are deliberately unsorted and "/A" appears twice, so that a reader keeping the list as
// written would be noticed.
const Members coverage = {{"applicationRoots", R"(["/B","/A","/A"])"},
                          {"backgroundRoots", "[]"},
                          {"issues", R"(["second","first"])"}};

TEST(Coverage, SetsReadAsSetsAndWriteInByteOrder) {
    const Coverage decoded = decodeJson<Coverage>(object(coverage));
    EXPECT_EQ(decoded, Coverage::make({"/A", "/B"}, {}, {"second", "first"}));
    EXPECT_EQ(
        encodeJson(decoded),
        R"({"applicationRoots":["/A","/B"],"backgroundRoots":[],"issues":["second","first"]})");
}

TEST(Coverage, ConstructorTakesExcludedPathsBeforeNotes) {
    // Distinct values in each position reveal swapped arguments, and the explicit types match the
    // two optional parameters.
    const Coverage made =
        Coverage::make({"/Applications"}, {"/Library/LaunchAgents"}, {"issue"},
                       std::set<std::string>{"/x"}, std::vector<std::string>{"note"});
    EXPECT_EQ(made.excludedPaths, std::set<std::string>{"/x"});
    EXPECT_EQ(made.notes, std::vector<std::string>{"note"});
    expectRoundTrip(made);
}

TEST(Coverage, DecodingIsStrict) {
    expectDecodeCases<Coverage>({
        {"notes and excludedPaths null",
         with(with(coverage, "notes", "null"), "excludedPaths", "null"), std::nullopt},
        {"issues missing", without(coverage, "issues"), keyNotFound},
        {"backgroundRoots missing", without(coverage, "backgroundRoots"), keyNotFound},
        {"issues null", with(coverage, "issues", "null"), valueNotFound},
        {"a root that is not a text", with(coverage, "applicationRoots", "[1]"), typeMismatch},
        {"an issue that is null", with(coverage, "issues", R"(["a",null])"), valueNotFound},
    });
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

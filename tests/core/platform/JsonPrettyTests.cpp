/*
 * Compares the output of appendPrettyJson with literal layouts.
 */
#include "core/platform/JsonPretty.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

TEST(JsonPrettyTests, LaysOutNestedValuesOneMemberPerLine) {
    std::string out = "  ";
    // The level of 1 indents the lines that follow, but not the first, whose two spaces are
    // already in out. Braces, commas and escaped quotes inside strings must not affect the layout.
    appendPrettyJson(out, R"({"a":[1,{"b":"x,y:{z}"}],"c":{},"d":[],"e":"q\"}\\"})", 1);
    EXPECT_EQ(out, R"(  {
    "a" : [
      1,
      {
        "b" : "x,y:{z}"
      }
    ],
    "c" : {},
    "d" : [],
    "e" : "q\"}\\"
  })");
}

TEST(JsonPrettyTests, ScalarsAndEmptyContainersStayOnOneLine) {
    for (const char* compact : {"1", "\"text\"", "[]", "{}", "null"}) {
        std::string out;
        appendPrettyJson(out, compact);
        EXPECT_EQ(out, compact);
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

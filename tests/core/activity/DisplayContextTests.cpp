/*
 * Checks the label, equality and JSON form of display descriptions. The label shows only the pixel
 * and point sizes, while equality and JSON also take in scale, refresh rate and the built-in flag.
 */
#include "core/activity/DisplayContext.h"

#include "core/journal/RecordJson.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using namespace recordjson;

TEST(DisplayContext, Label) {
    // The extra parentheses are needed because the preprocessor would split the macro arguments at
    // the commas inside the braces.
    EXPECT_EQ((DisplayContext{800, 600, 400, 300, 2, 60, true}.label()),
              "800 × 600 pixels · 400 × 300 points");
    EXPECT_EQ(DisplayContext{}.label(), "0 × 0 pixels · 0 × 0 points");
    EXPECT_EQ((DisplayContext{12345, 1, 1, 1, 1, std::nullopt, false}.label()),
              "12345 × 1 pixels · 1 × 1 points");
}

TEST(DisplayContext, EqualityComparesNumbersAsNumbers) {
    const DisplayContext display{2560, 1600, 1280, 800, 2, 60, true};
    DisplayContext noRate = display;
    noRate.refreshRate.reset();
    DisplayContext otherScale = display;
    otherScale.scale = 1;
    DisplayContext notANumber = display;
    notANumber.scale = std::nan("");
    EXPECT_NE(display, noRate);
    EXPECT_NE(display, otherScale);
    // NaN differs even from itself, so equality has to compare the numbers and not their bytes or
    // text.
    EXPECT_NE(notANumber, notANumber);
}

TEST(DisplayContext, Json) {
    const DisplayContext display{2560, 1600, 1280, 800, 2, std::nullopt, true};
    EXPECT_EQ(encodeJson(display), R"({"pixelWidth":2560,"pixelHeight":1600,"logicalWidth":1280,)"
                                   R"("logicalHeight":800,"scale":2,"builtIn":true})");
    expectRoundTrip(display);
    // 59.94 has no exact binary form, so the writer must print enough digits to read back the same
    // double.
    expectRoundTrip(DisplayContext{1920, 1080, 1920, 1080, 1, 59.94, false});
    // Values are raw JSON text: "1" is a number here, and a JSON string needs its own inner
    // quotes.
    const Members members = {{"pixelWidth", "1"},    {"pixelHeight", "1"}, {"logicalWidth", "1"},
                             {"logicalHeight", "1"}, {"scale", "1"},       {"builtIn", "false"}};
    expectDecodeCases<DisplayContext>({
        {"refreshRate null", with(members, "refreshRate", "null"), std::nullopt},
        {"builtIn missing", without(members, "builtIn"), keyNotFound},
        {"size as a text", with(members, "pixelWidth", R"("1")"), typeMismatch},
    });
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

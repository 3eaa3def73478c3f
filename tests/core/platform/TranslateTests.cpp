#include "core/platform/Translate.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

TEST(TranslateTest, FillInPutsEachValueInOnceAndNeverReadsAValueAsAPattern) {
    struct Case {
        const char* pattern;
        std::string expected;
    };
    const Case cases[] = {
        {"{name} Installed", "Firefox Installed"},
        {"{count} of {total}", "3 of 12"},
        // A translation may put the values in another order, or one twice.
        {"{total}: {count}, {count}", "12: 3, 3"},
        // A value's own braces stay as they are.
        {"{value}", "{name}"},
        // An unknown key and an unclosed brace stay visible.
        {"{unknown} {name", "{unknown} {name"},
        {"no values", "no values"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fillIn(c.pattern, {{"name", "Firefox"},
                                     {"count", "3"},
                                     {"total", "12"},
                                     {"value", "{name}"}}),
                  c.expected)
            << c.pattern;
    }
}

TEST(TranslateTest, WithoutACatalogueEveryTextStaysEnglish) {
    EXPECT_EQ(translate("Check Now"), "Check Now");
    EXPECT_EQ(translateInContext("verb", "Open"), "Open");
    EXPECT_EQ(translatePlural("{count} app", "{count} apps", 1), "{count} app");
    EXPECT_EQ(translatePlural("{count} app", "{count} apps", 0), "{count} apps");
    EXPECT_EQ(translatePluralInContext("storage", "{count} item", "{count} items", 2),
              "{count} items");
    EXPECT_FALSE(languageIsRightToLeft());
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

#include "core/platform/TextBytes.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

TEST(TextBytes, RulesOutOnlyASearchHoldingAByteTheLongTextLacks) {
    const std::string long_ = std::string(TextBytes::leastLength, 'w') + " caf\u00e9";
    const std::string short_ = "wwww";
    struct Case {
        const std::string& text;
        std::string search;
        bool mayContain;
    };
    const Case cases[] = {
        {long_, "r", false},
        {long_, "w", true},
        {long_, "w c", true},
        // Present bytes in another order still pass: the text itself decides.
        {long_, "fac", true},
        {long_, "\u00e9", true},
        // One byte of a two-byte letter that is absent.
        {long_, "\u00e8", false},
        {long_, "", true},
        // A short text holds every byte.
        {short_, "r", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextBytes(c.text).mayContain(c.search), c.mayContain) << c.search;
    }
    EXPECT_TRUE(TextBytes().mayContain("anything"));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

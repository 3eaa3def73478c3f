/*
 * Checks that a stored name is turned into a single line for display.
 */
#include "core/journal/OneLineName.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

TEST(OneLineName, CollapsesEachRunOfLineBreaksIntoOneSpace) {
    // Spaces next to a break vanish with it, as do breaks at either end, but spaces and tabs away
    // from breaks stay as stored.
    const struct {
        std::string stored;
        std::string shown;
    } cases[] = {
        {"Before the upgrade", "Before the upgrade"},
        {"Before\nthe upgrade", "Before the upgrade"},
        {"Before \r\n\n  the\u2028upgrade", "Before the upgrade"},
        {"Lab\u0085bench\n", "Lab bench"},
        {"\nLab", "Lab"},
        {"two  spaces\ttab", "two  spaces\ttab"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(oneLineName(c.stored), c.shown) << c.stored;
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

/*
 * Checks how the change in a folder's size is explained by the changes of its children. Each table
 * row gives an earlier and a later record and a limit, and expects the listed children, the
 * remainder they leave unexplained and a flag that is false when a size that is not 0 comes
 * without a breakdown. A separate test uses sizes at the ends of the integer range, where plain
 * subtraction would overflow.
 */
#include "core/journal/StorageBreakdown.h"

#include "ChangeDetectionFixtures.h"
#include "core/platform/Checked.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using fixtures::folder;

// Larger than any number of children, so the limit cuts nothing off.
constexpr std::int64_t unlimited = std::numeric_limits<std::int64_t>::max();

struct BreakdownCase {
    const char* situation;
    FolderSize before;
    FolderSize after;
    std::int64_t limit;
    // Reads as the children with their sizes before and after, then the remainder, then the flag.
    StorageBreakdown expected;
};

// The remainder is the folder's change minus the listed changes. With a limit of 1, a folder
// growing from 0 to 1000 lists big with 500 and leaves 500: 300 for small and 200 that no child
// accounts for. In the row on ties, c changes by 500 while a and b change by +300 and -300, so the
// sign is ignored and the name decides. In the row on code points, e with its combining accent
// composes to U+00E9, which sorts after f (U+0066), although its first byte 0x65 would sort before
// it.
TEST(StorageBreakdownTest, ExplainsTheChangeByChildren) {
    const std::vector<BreakdownCase> cases = {
        {"two empty folders", folder("/f", 0), folder("/f", 0), unlimited, {{}, 0, true}},
        {"a new, empty folder gains children",
         folder("/f", 0),
         folder("/f", 150, {{"x", 100}, {"y", 50}}),
         unlimited,
         {{{"x", 0, 100}, {"y", 0, 50}}, 0, true}},
        {"later size without a breakdown",
         folder("/f", 0, {{"x", 1}}),
         folder("/f", 10),
         unlimited,
         {{}, 0, false}},
        {"earlier size without a breakdown",
         folder("/f", 10),
         folder("/f", 0),
         unlimited,
         {{}, 0, false}},
        {"a child gone from the later record",
         folder("/f", 100, {{"old", 100}}),
         folder("/f", 0, {{"Files in folder", 0}}),
         unlimited,
         {{{"old", 100, 0}}, 0, true}},
        {"unchanged children are left out",
         folder("/f", 30, {{"same", 10}, {"grew", 20}}),
         folder("/f", 35, {{"same", 10}, {"grew", 25}}),
         unlimited,
         {{{"grew", 20, 25}}, 0, true}},
        {"largest magnitude first, ties by name",
         folder("/f", 1000, {{"a", 1000}, {"b", 1000}, {"c", 1000}}),
         folder("/f", 1500, {{"a", 1300}, {"b", 700}, {"c", 1500}}),
         unlimited,
         {{{"c", 1000, 1500}, {"a", 1000, 1300}, {"b", 1000, 700}}, 0, true}},
        {"ties compare composed code points, not bytes",
         folder("/f", 0, {}),
         folder("/f", 200, {{"e\xCC\x81", 100}, {"f", 100}}),
         unlimited,
         {{{"f", 0, 100}, {"e\xCC\x81", 0, 100}}, 0, true}},
        {"the limit leaves the rest to the remainder",
         folder("/f", 0, {}),
         folder("/f", 1000, {{"big", 500}, {"small", 300}}),
         1,
         {{{"big", 0, 500}}, 500, true}},
        {"a limit of 0 lists nothing",
         folder("/f", 0, {}),
         folder("/f", 1000, {{"big", 500}}),
         0,
         {{}, 1000, true}},
        {"a negative limit lists nothing",
         folder("/f", 0, {}),
         folder("/f", 1000, {{"big", 500}}),
         -3,
         {{}, 1000, true}},
    };
    for (const BreakdownCase& c : cases) {
        SCOPED_TRACE(c.situation);
        // The limit is signed: 0 and -3 both give an empty list, and the whole change goes to the
        // remainder.
        EXPECT_EQ(StorageBreakdown::make(c.before, c.after, c.limit), c.expected);
    }
}

TEST(StorageBreakdownTest, SizesAtTheIntegerLimitsSaturateInsteadOfOverflowing) {
    const FolderSize before = folder("/f", Checked::maximum, {{"a", Checked::maximum}, {"b", 0}});
    const FolderSize after = folder("/f", Checked::minimum, {{"a", Checked::minimum}, {"b", -5}});

    const StorageBreakdown breakdown = StorageBreakdown::make(before, after, unlimited);

    ASSERT_EQ(breakdown.contributions.size(), 2u);
    EXPECT_EQ(breakdown.contributions[0].name, "a");
    // The true change, minimum - maximum, does not fit in the integer, so it is clamped to the
    // minimum.
    EXPECT_EQ(breakdown.contributions[0].delta(), Checked::minimum);
    // Clamping one child leaves the others exact. Were the folder's change clamped before the
    // children are subtracted, the remainder would be minimum - (minimum - 5) = 5 instead of the
    // value expected below.
    EXPECT_EQ(breakdown.contributions[1].delta(), -5);
    // The true remainder, (min − max) − (min − 5), fits again and is not clamped early.
    EXPECT_EQ(breakdown.otherDelta, Checked::minimum + 6);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

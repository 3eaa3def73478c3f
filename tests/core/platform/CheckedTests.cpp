/*
 * Checks 64-bit arithmetic that stops at the ends of the range where plain signed operations would
 * overflow, which is undefined in C++. Tables mix ordinary values with operands at or next to the
 * limits, and the sum is checked both over plain numbers and over a field of a struct.
 */
#include "core/platform/Checked.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

constexpr std::int64_t max = Checked::maximum;
constexpr std::int64_t min = Checked::minimum;

struct Case {
    std::int64_t a;
    std::int64_t b;
    std::int64_t expected;
};

TEST(Checked, AddSaturatesTowardsTheTrueResult) {
    const Case cases[] = {
        {1, 2, 3},      {max, 0, max},   {max - 1, 1, max}, {max, 1, max}, {max, max, max},
        {min, -1, min}, {min, min, min}, {min, max, -1},    {-5, 3, -2},   {min + 1, -1, min},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Checked::add(c.a, c.b), c.expected) << c.a << " + " << c.b;
    }
}

TEST(Checked, SubSaturatesTowardsTheTrueResult) {
    // Subtracting min cannot be done by adding its negation, which does not fit. 0 - min saturates
    // to max, whereas -1 - min is exactly max and min - min is 0.
    const Case cases[] = {
        {5, 3, 2},       {3, 5, -2},    {min, 1, min},  {min, max, min}, {max, -1, max},
        {max, min, max}, {0, min, max}, {-1, min, max}, {-2, max, min},  {min, min, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Checked::sub(c.a, c.b), c.expected) << c.a << " - " << c.b;
    }
}

TEST(Checked, MulSaturatesByTheSignOfTheProduct) {
    // 4294967296 is 2^32, so its square is 2^64, whose low 64 bits are all zero: looking at the
    // sign of a wrapped product would not reveal that overflow.
    const Case cases[] = {
        {6, 7, 42},
        {-6, 7, -42},
        {max, 2, max},
        {max, -2, min},
        {min, -1, max},
        {min, 2, min},
        {min, min, max},
        {-1, min, max},
        {min, 1, min},
        {max, 0, 0},
        {4294967296, 4294967296, max},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Checked::mul(c.a, c.b), c.expected) << c.a << " * " << c.b;
    }
}

TEST(Checked, AbsSaturatesTheMostNegativeValue) {
    EXPECT_EQ(Checked::abs(Checked::minimum), Checked::maximum);
    EXPECT_EQ(Checked::abs(Checked::minimum + 1), Checked::maximum);
    EXPECT_EQ(Checked::abs(-5), 5);
    EXPECT_EQ(Checked::abs(0), 0);
    EXPECT_EQ(Checked::abs(Checked::maximum), Checked::maximum);
}

TEST(Checked, SumClampsOnlyTheFinalTotal) {
    EXPECT_EQ(Checked::sum(std::vector<std::int64_t>{}), 0);
    EXPECT_EQ(Checked::sum(std::vector<std::int64_t>{1, 2, 3}), 6);
    // A temporary excursion past the limit does not lose the later terms.
    EXPECT_EQ(Checked::sum(std::vector<std::int64_t>{max, 10, -20}), max - 10);
    EXPECT_EQ(Checked::sum(std::vector<std::int64_t>{max, max, max}), max);
    EXPECT_EQ(Checked::sum(std::vector<std::int64_t>{min, -1}), min);

    struct Item {
        std::int64_t bytes;
    };
    const std::vector<Item> items{{100}, {max}, {5}};
    // The member pointer picks the number to add from each item; 100 + max + 5 passes the limit,
    // so the total clamps.
    EXPECT_EQ(Checked::sum(items, &Item::bytes), max);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

/*
 * Checks that identifiers survive the trip between text and bytes, that random ones carry the
 * right marker bits, and that equality, hashing and ordering agree with the bytes.
 */
#include "core/platform/Uuid.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

TEST(Uuid, RandomIdentifiersAreVersion4AndDistinct) {
    std::unordered_set<Uuid> seen;
    for (int i = 0; i < 100; ++i) {
        const Uuid uuid = Uuid::random();
        // The version is the high half of byte 6, and the variant is the top two bits of byte 8,
        // binary 10, hence 2.
        EXPECT_EQ(uuid.bytes[6] >> 4, 4);
        EXPECT_EQ(uuid.bytes[8] >> 6, 2);
        EXPECT_TRUE(seen.insert(uuid).second);
    }
}

TEST(Uuid, ParsesEitherCaseAndWritesUpperCase) {
    const auto lower = Uuid::parse("0e6a2bb1-9d0c-4c4f-8f3b-7a5c5e2f1d00");
    const auto upper = Uuid::parse("0E6A2BB1-9D0C-4C4F-8F3B-7A5C5E2F1D00");
    // Stops the test here if either parse failed, since both optionals are dereferenced below.
    ASSERT_TRUE(lower && upper);
    EXPECT_EQ(*lower, *upper);
    EXPECT_EQ(lower->text(), "0E6A2BB1-9D0C-4C4F-8F3B-7A5C5E2F1D00");
    EXPECT_EQ(Uuid::parse(lower->text()), lower);
}

TEST(Uuid, RejectsAnyOtherLayout) {
    // The last text has the right length and number of hyphens, but one hyphen sits a place too
    // far along, so positions matter and not just counts.
    for (const char* text : {"", "0E6A2BB19D0C4C4F8F3B7A5C5E2F1D00",
                             "0E6A2BB1-9D0C-4C4F-8F3B-7A5C5E2F1D0", "0E6A2BB1-9D0C-4C4F-8F3B-7A5C5E2F1D0G",
                             "{0E6A2BB1-9D0C-4C4F-8F3B-7A5C5E2F1D0}", "0E6A2BB1-9D0C4-C4F-8F3B-7A5C5E2F1D00"}) {
        EXPECT_FALSE(Uuid::parse(text)) << text;
    }
}

TEST(Uuid, OrdersByBytes) {
    // The two differ in their last byte alone, so the comparison has to go through to the end.
    const auto a = *Uuid::parse("00000000-0000-0000-0000-000000000001");
    const auto b = *Uuid::parse("00000000-0000-0000-0000-000000000002");
    EXPECT_LT(a, b);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

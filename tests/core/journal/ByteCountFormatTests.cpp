/*
 * Checks the text made from byte counts, with and without an explicit sign, in decimal units where
 * 1000 bytes are 1 KB. Expected texts depend on the locale, so the fixture fixes American English
 * for the tests and one test switches it on purpose.
 */
#include "core/journal/ByteCountFormat.h"

#include "core/platform/Text.h"

#include <gtest/gtest.h>

#include <limits>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// The locale is shared by the whole process, so it is saved before a test and put back afterwards;
// otherwise later tests would inherit it.
class ByteCountFormat : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = Text::locale();
        Text::setLocale("en_US");
    }
    void TearDown() override { Text::setLocale(previous_); }

private:
    std::string previous_;
};

constexpr auto int64Max = std::numeric_limits<std::int64_t>::max();
constexpr auto int64Min = std::numeric_limits<std::int64_t>::min();

// KB has no decimals, MB up to one and larger units up to two, with trailing zeros dropped. Halves
// round away from zero: 2500 gives 3 KB and -1500 gives -2 KB. Rounding can move to the next unit,
// so 999'500 is 1 MB, not 1000 KB.
TEST_F(ByteCountFormat, ByteString) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "Zero KB"},
        {1, "1 byte"},
        {2, "2 bytes"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1024, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},
        {2500, "3 KB"},
        {999'499, "999 KB"},
        {999'500, "1 MB"},
        {1'000'000, "1 MB"},
        {1'049'999, "1 MB"},
        {1'050'000, "1.1 MB"},
        {1'150'000, "1.2 MB"},
        {1'500'000, "1.5 MB"},
        {999'949'999, "999.9 MB"},
        {999'950'000, "1 GB"},
        {1'100'000'000, "1.1 GB"},
        {1'234'567'890, "1.23 GB"},
        {5'000'000'000, "5 GB"},
        {1'000'000'000'000, "1 TB"},
        {2'345'000'000'000'000, "2.35 PB"},
        {int64Max, "9.22 EB"},
        {-1, "-1 byte"},
        {-1500, "-2 KB"},
        {-1'500'000, "-1.5 MB"},
        {int64Min, "-9.22 EB"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(byteString(bytes), text) << bytes;
    }
}

// The minus here is U+2212, not the ASCII hyphen of byteString. int64Min is included because its
// magnitude does not fit in a signed 64-bit integer.
TEST_F(ByteCountFormat, SignedBytesPutsItsOwnSignBeforeTheMagnitude) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "+Zero KB"},      {1500, "+2 KB"},        {-1500, "\u22122 KB"},
        {-1, "\u22121 byte"}, {int64Max, "+9.22 EB"}, {int64Min, "\u22129.22 EB"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(signedBytes(bytes), text) << bytes;
    }
    EXPECT_EQ(signedBytes(-1500), "\u2212" + byteString(1500));
}

TEST_F(ByteCountFormat, NumbersFollowTheLocale) {
    // The same numbers in turn: a text made for one locale never serves another.
    for (int round = 0; round < 2; ++round) {
        Text::setLocale("de_DE");
        EXPECT_EQ(byteString(1'500'000), "1,5 MB");
        EXPECT_EQ(byteString(1'234'567'890), "1,23 GB");
        Text::setLocale("en_US");
        EXPECT_EQ(byteString(1'500'000), "1.5 MB");
        EXPECT_EQ(byteString(1'234'567'890), "1.23 GB");
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

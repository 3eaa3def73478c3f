/*
 * Checks a date held as seconds since the start of 2001 in UTC against Unix time and against ISO
 * 8601 text. Writing drops fractions while reading keeps them, so the two directions have separate
 * tables.
 */
#include "core/platform/Date.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

TEST(Date, ConvertsToAndFromUnixTimeExactly) {
    EXPECT_EQ(Date::fromUnix(978307200.0), Date(0));
    EXPECT_EQ(Date(0).unixSeconds(), 978307200.0);
    // The expected value below repeats the subtraction on the same double, so exact equality holds
    // although .123 has no exact binary form.
    const double unix = 1700000000.123;
    EXPECT_EQ(Date::fromUnix(unix).secondsSince2001, unix - 978307200.0);
}

TEST(Date, WritesIso8601InUtcWithWholeSeconds) {
    // Fractions round towards the past, not towards zero: -0.5 becomes 23:59:59 of the day before.
    const std::pair<double, const char*> cases[] = {
        {0, "2001-01-01T00:00:00Z"},
        {0.999, "2001-01-01T00:00:00Z"},
        {-0.5, "2000-12-31T23:59:59Z"},
        {Date::fromUnix(0).secondsSince2001, "1970-01-01T00:00:00Z"},
        {Date::fromUnix(951782400).secondsSince2001, "2000-02-29T00:00:00Z"},
        {Date::fromUnix(1700000000).secondsSince2001, "2023-11-14T22:13:20Z"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(iso8601(Date(seconds)), text);
    }
}

TEST(Date, ReadsIso8601WithFractionsAndOffsets) {
    // The offset is taken off the written time, so 02:30 at +02:30 and 19:00 of the day before at
    // -05:00 are both midnight UTC.
    const std::pair<const char*, double> cases[] = {
        {"2001-01-01T00:00:00Z", 0},
        {"2001-01-01T00:00:00.25Z", 0.25},
        {"2001-01-01T02:30:00+02:30", 0},
        {"2000-12-31T19:00:00-05:00", 0},
        {"2023-11-14T22:13:20Z", Date::fromUnix(1700000000).secondsSince2001},
    };
    for (const auto& [text, seconds] : cases) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(parseIso8601(text));
        EXPECT_EQ(*parseIso8601(text), Date(seconds));
    }
    // A zone is required, an offset needs its colon, a decimal point needs digits after it, and
    // the day must exist: 2001 has no 29 February.
    for (const char* invalid : {"", "2001-01-01", "2001-01-01T00:00:00", "2001-13-01T00:00:00Z",
                                "2001-02-29T00:00:00Z", "2001-01-01T00:00:00.Z",
                                "2001-01-01T00:00:00+0100", "2001-01-01T00:00:00Zjunk"}) {
        EXPECT_FALSE(parseIso8601(invalid)) << invalid;
    }
}

TEST(Date, TextOfExtremeDates) {
    // Year 1 in the Julian calendar is two days earlier in the proleptic Gregorian one.
    EXPECT_EQ(iso8601(Date::distantPast()), "0000-12-30T00:00:00Z");
    EXPECT_EQ(iso8601(Date(std::nan(""))), "1970-01-01T00:00:00Z");
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

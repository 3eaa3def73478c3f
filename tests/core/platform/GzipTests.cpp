/*
 * Tests gunzip with data compressed on the spot: joined members, the limit on the output size, and
 * damaged input. failureOf reduces a refusal to its kind, so that too large and damaged can be
 * told apart.
 */
#include "core/platform/Gzip.h"

#include "support/Gzipped.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

Bytes joined(const Bytes& a, const Bytes& b) {
    Bytes both = a;
    both.insert(both.end(), b.begin(), b.end());
    return both;
}

GzipError::Kind failureOf(const Bytes& data, std::size_t limit) {
    try {
        gunzip(data, limit);
    } catch (const GzipError& error) {
        return error.kind;
    }
    ADD_FAILURE() << "no error";
    // Reached only when nothing was thrown; the test has already been marked as failed, whatever
    // the caller compares this with.
    return GzipError::Kind::damaged;
}

TEST(GzipTests, InflatesOneMemberAndMembersWrittenOneAfterAnother) {
    EXPECT_EQ(gunzip(gzipped("first line\n"), 1000), "first line\n");
    EXPECT_EQ(gunzip(joined(gzipped("first\n"), gzipped("second\n")), 1000), "first\nsecond\n");
    // Empty output fits even a limit of 0.
    EXPECT_EQ(gunzip(gzipped(""), 0), "");
}

TEST(GzipTests, OutputUpToTheLimitIsKeptAndOneByteMoreIsTooLarge) {
    const std::string text(200000, 'x');
    EXPECT_EQ(gunzip(gzipped(text), text.size()).size(), text.size());
    EXPECT_EQ(failureOf(gzipped(text), text.size() - 1), GzipError::Kind::tooLarge);
    // The limit covers all members together: the first fills it exactly, and the single byte of
    // the second passes it.
    EXPECT_EQ(failureOf(joined(gzipped(text), gzipped("y")), text.size()),
              GzipError::Kind::tooLarge);
}

TEST(GzipTests, DamagedDataIsRefused) {
    const Bytes good = gzipped("some text that compresses\n");
    // A gzip member ends with a four-byte checksum and a four-byte length, so cutting 6 bytes
    // leaves all the compressed data but only 2 bytes of that trailer.
    Bytes truncated(good.begin(), good.end() - 6);
    Bytes corrupted = good;
    corrupted[good.size() - 3] ^= 0xFF; // the length in the trailer
    Bytes badHeader = good;
    badHeader[0] = 0;
    const Bytes trailing = joined(good, bytesOf("garbage"));
    const Bytes plain = bytesOf("not compressed at all");
    for (const Bytes* data : std::initializer_list<const Bytes*>{&truncated, &corrupted, &badHeader,
                                                                 &trailing, &plain}) {
        EXPECT_EQ(failureOf(*data, 1000), GzipError::Kind::damaged);
    }
    EXPECT_EQ(failureOf(Bytes{}, 1000), GzipError::Kind::damaged);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

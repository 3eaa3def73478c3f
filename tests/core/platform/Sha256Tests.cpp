/*
 * Checks SHA-256 against known digests, given as text and as bytes, and read back both as
 * lower-case hex and as raw bytes.
 */
#include "core/platform/Sha256.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

TEST(Sha256, KnownDigestsInLowerCaseHex) {
    struct Case {
        std::string_view input;
        std::string_view hex;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sha256Hex(c.input), c.hex) << c.input;
        // The text and byte overloads must agree on the same input.
        EXPECT_EQ(sha256Hex(bytesOf(c.input)), c.hex) << c.input;
    }
}

TEST(Sha256, HashesEmbeddedNulBytesAndReturnsRawDigest) {
    // The explicit length keeps all three bytes; built from the literal alone, the view would end
    // at the NUL and hold just "a".
    const std::string_view withNul("a\0b", 3);
    const Bytes bytes{0x61, 0x00, 0x62};
    EXPECT_EQ(sha256Hex(withNul), sha256Hex(bytes));
    EXPECT_NE(sha256Hex(withNul), sha256Hex(std::string_view("a")));

    const Sha256Digest digest = sha256(std::string_view("abc"));
    // First and last byte of the "abc" digest listed above, ba...ad.
    EXPECT_EQ(digest.front(), 0xba);
    EXPECT_EQ(digest.back(), 0xad);
    EXPECT_EQ(sha256(bytesOf("abc")), digest);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

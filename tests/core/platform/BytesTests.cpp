/*
 * Checks Base64 in both directions on the same pairs, and then the texts that the decoder must
 * refuse.
 */
#include "core/platform/Bytes.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

TEST(Base64, EncodesWithPadding) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
        {"\xff\xfe", "//4="},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(base64Encode(bytesOf(plain)), encoded);
        EXPECT_EQ(base64Decode(encoded), bytesOf(plain));
    }
}

TEST(Base64, RejectsAnythingButTheStandardPaddedForm) {
    // Zh== has a valid length and alphabet, but h stands for 33, whose low four bits are not zero
    // as the padding requires; that byte has only the form Zg==.
    for (const char* text : {"Zg", "Zg=", "Zm9v\n", "Zm-v", "Zm_v", "Z===", "Zg==Zg==", "=Zg=",
                             "Zh=="}) {
        EXPECT_FALSE(base64Decode(text)) << text;
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

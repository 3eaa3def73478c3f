/*
 * Checks how a kernel release text becomes a version and build, and how such observations are
 * labelled, compared and stored as JSON. The version is reduced to three numbers while the build
 * keeps the text, and a missing build is treated differently by the two kinds of comparison.
 */
#include "core/journal/OperatingSystemObservation.h"

#include "core/journal/RecordJson.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using namespace recordjson;
using OS = OperatingSystemObservation;

TEST(OperatingSystemObservation, VersionComesFromTheKernelReleaseAndBuildIsTheWholeText) {
    using namespace std::string_view_literals;
    // Reading stops at the first part that is not a number, and missing parts become 0, so "6..1"
    // gives 6.0.0. The sv suffix keeps the text after the embedded NUL in the input, which shows
    // that the build is cut there. An invalid byte becomes U+FFFD.
    const std::pair<std::string_view, OS> cases[] = {
        {"6.1.0-18-amd64", {"6.1.0", "6.1.0-18-amd64"}},
        {"5.15", {"5.15.0", "5.15"}},
        {"14.5", {"14.5.0", "14.5"}},
        {"6.8-rc1", {"6.8.0", "6.8-rc1"}},
        {"6.8.0rc1+", {"6.8.0", "6.8.0rc1+"}},
        {"4.19.0.1.2", {"4.19.0", "4.19.0.1.2"}},
        {"06.01.009", {"6.1.9", "06.01.009"}},
        {"6..1", {"6.0.0", "6..1"}},
        {"linux", {"0.0.0", "linux"}},
        {"", {"0.0.0", ""}},
        {"6.1.0\0garbage"sv, {"6.1.0", "6.1.0"}},
        {"6.1.0-\xff", {"6.1.0", "6.1.0-\xEF\xBF\xBD"}},
    };
    for (const auto& [release, expected] : cases) {
        EXPECT_EQ(OS::fromKernelRelease(release), expected) << release;
    }
    EXPECT_EQ(OS::fromKernelRelease(std::nullopt), (OS{"0.0.0", std::nullopt}));
}

TEST(OperatingSystemObservation, CollectAlwaysHasThreeComponents) {
    const OS os = OS::collect();
    // The result depends on the running machine, so only its shape is checked: two dots mean three
    // components.
    EXPECT_EQ(std::count(os.version.begin(), os.version.end(), '.'), 2) << os.version;
    EXPECT_TRUE(os.build);
}

TEST(OperatingSystemObservation, Label) {
    EXPECT_EQ((OS{"6.1.0", "6.1.0-18-amd64"}.label()), "Linux 6.1.0 (6.1.0-18-amd64)");
    EXPECT_EQ((OS{"6.1.0", std::nullopt}.label()), "Linux 6.1.0");
    EXPECT_EQ((OS{"6.1.0", ""}.label()), "Linux 6.1.0 ()");
}

TEST(OperatingSystemObservation, AMissingBuildNeverDiffersButIsUnequal) {
    const OS withBuild{"14.5.0", "B"};
    const OS withoutBuild{"14.5.0", std::nullopt};
    // An unknown build is no evidence of a change, so differs falls back to the version, while
    // equality still tells the two apart.
    EXPECT_FALSE(withBuild.differs(withoutBuild));
    EXPECT_FALSE(withoutBuild.differs(withBuild));
    EXPECT_NE(withBuild, withoutBuild);
    EXPECT_TRUE((OS{"14.5.0", std::nullopt}.differs(OS{"14.6.0", std::nullopt})));
    EXPECT_TRUE((OS{"14.5.0", "A"}.differs(OS{"14.5.0", "B"})));
    EXPECT_FALSE((OS{"14.5.0", "A"}.differs(OS{"14.5.0", "A"})));
}

TEST(OperatingSystemObservation, Json) {
    EXPECT_EQ(encodeJson(OS{"6.1.0", std::nullopt}), R"({"version":"6.1.0"})");
    expectRoundTrip(OS{"6.1.0", "6.1.0-18-amd64"});
    const Members os = {{"version", R"("6.1.0")"}, {"build", R"("x")"}};
    // A null build decodes just like an absent one; std::nullopt marks the cases where no error is
    // expected.
    expectDecodeCases<OS>({
        {"build missing", without(os, "build"), std::nullopt},
        {"build null", with(os, "build", "null"), std::nullopt},
        {"version missing", without(os, "version"), keyNotFound},
        {"version a number", with(os, "version", "14"), typeMismatch},
        {"build a number", with(os, "build", "1"), typeMismatch},
    });
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

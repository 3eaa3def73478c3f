/*
 * Checks the JSON form and the equality of captured metadata: values go through the encoder and
 * back, and damaged records must fail with a particular decoding error. The two member lists are
 * valid records to start from; a test adds, replaces or drops one member, so a failure points to
 * that member.
 */
#include "core/capture/MetadataReport.h"

#include "core/journal/RecordJson.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using namespace recordjson;

// The members stand in the order encodeJson writes them, since AbsentOptionalsStayOut compares the
// encoded text with this list joined up.
const Members entry = {{"kind", R"("configuration")"},
                       {"path", R"("/home/a/.zshrc")"},
                       {"name", R"("zsh")"},
                       {"value", R"("ab")"}};
const Members report = {{"scope", R"("/home/a/.zshrc")"}, {"items", "[]"}, {"complete", "true"}};

TEST(MetadataReport, RoundTrips) {
    auto config = ObservedMetadata::make(ObservedMetadata::Kind::configuration, "/home/a/.zshrc",
                                         "zsh", std::string(64, 'a'));
    config.bytes = 120;
    auto crash = ObservedMetadata::make(ObservedMetadata::Kind::diagnostic, "/Logs/Editor.ips",
                                        "Editor.ips", "ips");
    crash.reportType = "Crash";
    crash.inferredApplication = "Editor";
    expectRoundTrip(MetadataReport{"/scope", {config, crash}, true, std::nullopt});
    expectRoundTrip(MetadataReport{"/scope", {}, false, "Selected file read failed: denied"});
}

TEST(MetadataReport, AbsentOptionalsStayOut) {
    const ObservedMetadata decoded = decodeJson<ObservedMetadata>(object(entry));
    EXPECT_FALSE(decoded.bytes || decoded.reportType || decoded.inferredApplication);
    EXPECT_EQ(encodeJson(decoded), object(entry));
}

TEST(MetadataReport, DecodingIsStrict) {
    // Kind names are case-sensitive: homebrew decodes, Homebrew does not. A null counts as absent
    // for the optional bytes but is an error for the required items.
    expectDecodeCases<ObservedMetadata>({
        {"every kind", with(entry, "kind", R"("homebrew")"), std::nullopt},
        {"unknown kind", with(entry, "kind", R"("Homebrew")"), dataCorrupted},
        {"value missing", without(entry, "value"), keyNotFound},
        {"bytes null", with(entry, "bytes", "null"), std::nullopt},
        {"bytes a text", with(entry, "bytes", R"("1")"), typeMismatch},
    });
    expectDecodeCases<MetadataReport>({
        {"without issue", object(report), std::nullopt},
        {"without complete", without(report, "complete"), keyNotFound},
        {"items null", with(report, "items", "null"), valueNotFound},
        {"one bad item", with(report, "items", "[" + object(entry) + ",{}]"), keyNotFound},
    });
}

TEST(MetadataReport, EqualityCoversEveryFieldAndItemOrder) {
    auto a = ObservedMetadata::make(ObservedMetadata::Kind::configuration, "/a", "a", "v");
    auto b = a;
    b.bytes = 1;
    EXPECT_NE(a, b);
    // Both reports hold the same two items, so only their order can make them differ. The extra
    // parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_NE((MetadataReport{"/s", {a, b}, true, std::nullopt}),
              (MetadataReport{"/s", {b, a}, true, std::nullopt}));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

/*
 * Checks how an application record is read from and written to JSON, how its version text is
 * shown, and what makes two records the same. The JSON tests start from one table of keys and raw
 * JSON values; helpers join it into an object text, with a key added, replaced or left out, so a
 * bad case differs from a valid record in one place.
 */
#include "core/journal/Application.h"

#include "core/journal/RecordJson.h"
#include "core/journal/VersionText.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using namespace recordjson;

// Values are JSON source, so a text carries its own quotes and a number has none. The empty build
// is a present key and must survive as an empty text.
const Members application = {{"bundleID", R"("com.example.Editor")"},
                             {"name", R"("Editor")"},
                             {"version", R"("2.1")"},
                             {"build", R"("")"},
                             {"path", R"("/Applications/Editor.app")"},
                             {"modified", "725760000.5"}};

TEST(Application, AShownVersionLeavesOutADebianEpoch) {
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {
        {"8:6.9.11.60+dfsg", "6.9.11.60+dfsg"},
        {"1:2.3", "2.3"},
        {"2.3", "2.3"},
        {"Unknown version", "Unknown version"},
        {"10:30:00", "30:00"},
        {"a:1.0", "a:1.0"},
        {"1:", "1:"},
        {":1.0", ":1.0"},
        {"1:beta", "1:beta"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(withoutEpoch(c.stored), c.shown) << c.stored;
    }
}

TEST(Application, RoundTripsWithAndWithoutModified) {
    Application app = decodeJson<Application>(object(application));
    EXPECT_EQ(app.modified, Date(725760000.5));
    expectRoundTrip(app);
    app.modified.reset();
    // An absent date must leave its key out, not write null, which is why the exact text is
    // compared.
    EXPECT_EQ(encodeJson(app), R"({"bundleID":"com.example.Editor","name":"Editor",)"
                               R"("version":"2.1","build":"","path":"/Applications/Editor.app"})");
}

// The package that installed a desktop entry is an optional key after the others: an entry of a
// build that did not keep it reads as unknown, and an older build skips it.
TEST(Application, KeepsThePackageThatInstalledItAsAnOptionalKey) {
    Application app = decodeJson<Application>(object(with(application, "package", R"("vim")")));
    EXPECT_EQ(app.package, "vim");
    expectRoundTrip(app);
    EXPECT_EQ(decodeJson<Application>(object(application)).package, std::nullopt);
    app.modified.reset();
    EXPECT_EQ(encodeJson(app), R"({"bundleID":"com.example.Editor","name":"Editor",)"
                               R"("version":"2.1","build":"","path":"/Applications/Editor.app",)"
                               R"("package":"vim"})");
}

TEST(Application, DecodingIsStrict) {
    // The last column is the expected error, and std::nullopt means that decoding succeeds. The
    // optional modified may be missing or null, but a wrong type still fails.
    expectDecodeCases<Application>({
        {"every key", object(application), std::nullopt},
        {"modified missing", without(application, "modified"), std::nullopt},
        {"modified null", with(application, "modified", "null"), std::nullopt},
        {"unknown key", with(application, "comment", R"("x")"), std::nullopt},
        {"bundleID missing", without(application, "bundleID"), keyNotFound},
        {"build missing", without(application, "build"), keyNotFound},
        {"path null", with(application, "path", "null"), valueNotFound},
        {"version a number", with(application, "version", "2"), typeMismatch},
        {"modified a text", with(application, "modified", R"("2024-01-01")"), typeMismatch},
    });
}

// The id ignores bundleID, so two records can share an id and still be unequal.
TEST(Application, IdentityIsThePathAndEqualityEveryField) {
    const Application a = decodeJson<Application>(object(application));
    Application otherID = a;
    otherID.bundleID = "com.example.Other";
    EXPECT_EQ(otherID.id(), a.id());
    EXPECT_NE(otherID, a);
    Application otherDate = a;
    otherDate.modified = Date(1);
    EXPECT_NE(otherDate, a);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

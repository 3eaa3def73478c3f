/*
 * Checks the background item record: the raw texts of its kind, the label shown for it, its JSON
 * form and its factory function. The label tests build items directly from a path and a kind,
 * while the JSON tests vary one complete table of keys. A missing optional field and a missing
 * required one are kept apart throughout.
 */
#include "core/journal/BackgroundItem.h"

#include "core/journal/RecordJson.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using namespace recordjson;

// The order matters: the strict decoding test takes the first two entries by index as the required
// identifier and path.
const Members item = {{"identifier", R"("com.example.agent")"},
                      {"path", R"("/Library/LaunchAgents/com.example.agent.plist")"},
                      {"kind", R"("LaunchAgent")"},
                      {"program", R"("/usr/local/bin/agent")"},
                      {"safeSettings", R"({"RunAtLoad":"Yes"})"},
                      {"definitionFingerprints", R"({"ProgramArguments":"ab12"})"},
                      {"associatedAppID", R"("com.example.App")"},
                      {"association", R"("Executable inside application bundle")"}};

TEST(BackgroundItem, KindRawValuesAreExact) {
    EXPECT_EQ(fromRaw<BackgroundItem::Kind>("LaunchAgent"), BackgroundItem::Kind::agent);
    EXPECT_EQ(fromRaw<BackgroundItem::Kind>("LaunchDaemon"), BackgroundItem::Kind::daemon);
    // Matching is by whole text and case, so even a trailing space gives no kind.
    for (const char* text : {"launchAgent", "Agent", "", "LaunchDaemon "}) {
        EXPECT_FALSE(fromRaw<BackgroundItem::Kind>(text)) << text;
    }
}

// The file suffix is looked at before the kind. A .desktop file is an autostart entry for an agent
// and a daemon alike, a .service file is a service, and other systemd units such as .timer and
// .socket are called units. A path that fits none of these shows the raw kind;
// "/etc/systemd/system/.service" does so too, as it has no name before the suffix.
TEST(BackgroundItem, ShownKindFollowsWhatTheDefinitionIs) {
    using Kind = BackgroundItem::Kind;
    const struct {
        const char* path;
        Kind kind;
        const char* shown;
    } cases[] = {
        {"/home/u/.config/autostart/nm-applet.desktop", Kind::agent, "Autostart entry"},
        {"/etc/xdg/autostart/print.desktop", Kind::daemon, "Autostart entry"},
        {"/home/u/.config/systemd/user/sync.service", Kind::agent, "User service"},
        {"/etc/systemd/system/backup.service", Kind::daemon, "System service"},
        {"/home/u/.config/systemd/user/sync.timer", Kind::agent, "User unit"},
        {"/etc/systemd/system/multi-user.target.wants/cups.socket", Kind::daemon, "System unit"},
        {"/Library/LaunchAgents/com.example.agent.plist", Kind::agent, "LaunchAgent"},
        {"/Library/LaunchDaemons/com.example.daemon.plist", Kind::daemon, "LaunchDaemon"},
        {"/etc/systemd/system/.service", Kind::daemon, "LaunchDaemon"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(BackgroundItem::make("id", c.path, c.kind).kindText(), c.shown);
    }
}

TEST(BackgroundItem, RoundTripsEveryField) {
    const BackgroundItem decoded = decodeJson<BackgroundItem>(object(item));
    EXPECT_EQ(decoded.kind, BackgroundItem::Kind::agent);
    EXPECT_EQ(decoded.safeSettings->at("RunAtLoad"), "Yes");
    expectRoundTrip(decoded);
}

TEST(BackgroundItem, DecodingIsStrict) {
    // An unknown kind gives dataCorrupted, not typeMismatch, because the value has the right JSON
    // type but no matching case. The settings map takes texts only, so a JSON true inside it is a
    // type error.
    expectDecodeCases<BackgroundItem>({
        {"only the required keys", object({item[0], item[1], {"kind", R"("LaunchDaemon")"}}),
         std::nullopt},
        {"optional keys null",
         with(with(item, "safeSettings", "null"), "definitionFingerprints", "null"), std::nullopt},
        {"kind in another case", with(item, "kind", R"("launchAgent")"), dataCorrupted},
        {"kind empty", with(item, "kind", R"("")"), dataCorrupted},
        {"kind missing", without(item, "kind"), keyNotFound},
        {"identifier null", with(item, "identifier", "null"), valueNotFound},
        {"settings value not a text", with(item, "safeSettings", R"({"RunAtLoad":true})"),
         typeMismatch},
    });
}

// The factory has no parameter for settings or fingerprints in this call, so both must stay absent
// rather than become empty maps.
TEST(BackgroundItem, CollectorConstructorLeavesSettingsAbsent) {
    const auto made = BackgroundItem::make("label", "/p.plist", BackgroundItem::Kind::daemon,
                                           "/bin/x", "com.example.App", "association");
    EXPECT_EQ(made.program, "/bin/x");
    EXPECT_EQ(made.associatedAppID, "com.example.App");
    EXPECT_EQ(made.association, "association");
    EXPECT_FALSE(made.safeSettings);
    EXPECT_FALSE(made.definitionFingerprints);
    // An empty map would still write the key, so its absence from the text proves that the field
    // was left out.
    EXPECT_EQ(encodeJson(made).find("safeSettings"), std::string::npos);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

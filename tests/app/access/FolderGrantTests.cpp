/*
 * Checks the stored form of a folder grant and the rules that derive or merge its purposes. The
 * JSON tests fix the exact text that is written, the older and partial forms that still have to be
 * read, and the inputs that must be refused. The remaining tests cover merging several grants of
 * one folder and deriving purposes from a folder's path. The parts are connected: a grant stored
 * without available purposes gets them from its path.
 */
#include "app/access/FolderGrant.h"

#include "app/platform/Bookmarks.h"
#include "core/platform/JsonReader.h"
#include "core/platform/JsonWriter.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using enum FolderPurpose;

// This member and the bookmark below are valid, so a case that adds other members can fail only
// because of those.
constexpr const char* id = "\"id\":\"6F2C9A4E-1B7D-4C3A-9E8F-0A1B2C3D4E5F\"";
// Base64 of "kestrune-path:/Applications".
constexpr const char* bookmark = "\"bookmark\":\"a2VzdHJ1bmUtcGF0aDovQXBwbGljYXRpb25z\"";

// The members are passed as raw text, so a case can leave out keys or use values that the encoder
// would not write.
std::string grantJson(const std::string& members) {
    return std::string("{") + id + "," + bookmark + "," + members + "}";
}

TEST(FolderGrantJson, RoundTripsWithAllFiveKeys) {
    const FolderGrant grant{*Uuid::parse("6F2C9A4E-1B7D-4C3A-9E8F-0A1B2C3D4E5F"),
                            {launchAgents},
                            {launchAgents, storage},
                            "/Library/LaunchAgents",
                            Bookmarks::make("/Library/LaunchAgents")};
    const std::string json = encodeJson(grant);
    // The whole text is compared, including key names and order, because saved lists have to stay
    // readable. The bookmark bytes appear as Base64.
    EXPECT_EQ(json, "{\"id\":\"6F2C9A4E-1B7D-4C3A-9E8F-0A1B2C3D4E5F\",\"purposes\":["
                    "\"launchAgents\"],\"availablePurposes\":[\"launchAgents\",\"storage\"],"
                    "\"path\":\"/Library/LaunchAgents\",\"bookmark\":"
                    "\"a2VzdHJ1bmUtcGF0aDovTGlicmFyeS9MYXVuY2hBZ2VudHM=\"}");
    EXPECT_EQ(decodeJson<FolderGrant>(json), grant);
}

TEST(FolderGrantJson, ReadsLegacyAndPartialForms) {
    struct Case {
        const char* name;
        std::string members;
        std::set<FolderPurpose> purposes;
        std::set<FolderPurpose> available;
    };
    // Where available purposes are missing they come from the path: /Applications gives
    // applications and storage, /data gives storage. A stored empty list is different from a
    // missing one and stays empty.
    const Case cases[] = {
        {"single legacy purpose, available from the folder's name",
         "\"path\":\"/Applications\",\"purpose\":\"applications\"",
         {applications},
         {applications, storage}},
        {"empty purposes stay empty; the legacy key is not consulted",
         "\"path\":\"/data\",\"purposes\":[],\"purpose\":\"applications\"",
         {},
         {storage}},
        {"an unknown legacy purpose is ignored beside purposes",
         "\"path\":\"/data\",\"purposes\":[\"storage\"],\"purpose\":\"photos\"",
         {storage},
         {storage}},
        {"stored available purposes are taken as they are",
         "\"path\":\"/Applications\",\"purposes\":[\"applications\"],\"availablePurposes\":[]",
         {applications},
         {}},
        {"null purposes count as absent",
         "\"path\":\"/x/LaunchDaemons\",\"purposes\":null,\"purpose\":\"launchDaemons\"",
         {launchDaemons},
         {launchDaemons, storage}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FolderGrant grant = decodeJson<FolderGrant>(grantJson(c.members));
        // An empty purposes list means that tracking is switched off. Falling back to the legacy
        // key there would switch it on again.
        EXPECT_EQ(grant.purposes, c.purposes);
        EXPECT_EQ(grant.availablePurposes, c.available);
    }
}

TEST(FolderGrantJson, RefusesGrantsItCannotRead) {
    // Every row breaks one thing. An unknown purpose is fatal inside purposes or as the sole
    // legacy value, unlike above, where it stands beside valid purposes and is ignored.
    const std::pair<const char*, std::string> cases[] = {
        {"neither purposes nor purpose", grantJson("\"path\":\"/a\"")},
        {"an unknown purpose", grantJson("\"path\":\"/a\",\"purposes\":[\"photos\"]")},
        {"an unknown legacy purpose alone", grantJson("\"path\":\"/a\",\"purpose\":\"photos\"")},
        {"no path", grantJson("\"purposes\":[]")},
        {"no id", std::string("{") + bookmark + ",\"path\":\"/a\",\"purposes\":[]}"},
        {"no bookmark", std::string("{") + id + ",\"path\":\"/a\",\"purposes\":[]}"},
        {"a bookmark that is not Base64",
         std::string("{") + id + ",\"bookmark\":\"%%\",\"path\":\"/a\",\"purposes\":[]}"},
    };
    for (const auto& [name, json] : cases) {
        SCOPED_TRACE(name);
        // The type matters too: failures have to arrive as DecodingError, whichever member is at
        // fault.
        EXPECT_THROW(decodeJson<FolderGrant>(json), DecodingError);
    }
}

TEST(FolderGrantUnified, MergesGrantsOfOneFolderIntoTheFirst) {
    FolderGrant first{*Uuid::parse("00000000-0000-4000-8000-000000000001"),
                      {applications},
                      {applications},
                      "/Applications/",
                      Bookmarks::make("/Applications")};
    // The path normalizes to /data/y: the dot is dropped and x is cancelled by the two dots after
    // it.
    FolderGrant other{*Uuid::parse("00000000-0000-4000-8000-000000000002"),
                      {storage},
                      {storage},
                      "/data/./x/../y",
                      Bookmarks::make("/data/y")};
    // Placed after an unrelated grant, so merging must find equal folders anywhere in the list.
    // Its bookmark differs so that the test can tell which one was kept.
    FolderGrant duplicate{*Uuid::parse("00000000-0000-4000-8000-000000000003"),
                          {storage},
                          {launchAgents, storage},
                          "/Applications",
                          Bookmarks::make("/elsewhere")};

    const std::vector<FolderGrant> unified = FolderGrant::unified({first, other, duplicate});

    ASSERT_EQ(unified.size(), 2u);
    // Id and bookmark come from the first grant of the folder, and the duplicate contributes its
    // purposes alone.
    EXPECT_EQ(unified[0].id, first.id);
    EXPECT_EQ(unified[0].bookmark, first.bookmark);
    EXPECT_EQ(unified[0].path, "/Applications");
    EXPECT_EQ(unified[0].purposes, (std::set{applications, storage}));
    // A union of applications from the first grant with launchAgents and storage from the third.
    // The third grant offers launchAgents without tracking it, so it is missing from the purposes
    // above.
    EXPECT_EQ(unified[0].availablePurposes, (std::set{applications, launchAgents, storage}));
    EXPECT_EQ(unified[1].path, "/data/y");
}

TEST(FolderGrantSuggestedPurposes, FollowTheFoldersExactName) {
    // Names are compared with case, so APPLICATIONS gives storage alone, and a trailing slash is
    // ignored. For systemd the parent counts as well: systemd/user gives agents and systemd/system
    // daemons, while /etc/systemd or a folder merely named user gives storage.
    const std::pair<const char*, std::set<FolderPurpose>> cases[] = {
        {"/Applications", {applications, storage}},
        {"/home/u/APPLICATIONS", {storage}},
        {"/home/u/Library/LaunchAgents", {launchAgents, storage}},
        {"/Library/LaunchDaemons", {launchDaemons, storage}},
        {"/home/u/Downloads", {storage}},
        {"/usr/share/applications", {applications, storage}},
        {"/home/u/.local/share/applications/", {applications, storage}},
        {"/home/u/.config/autostart", {launchAgents, storage}},
        {"/etc/xdg/autostart", {launchAgents, storage}},
        {"/home/u/.config/systemd/user", {launchAgents, storage}},
        {"/etc/systemd/system/", {launchDaemons, storage}},
        {"/etc/systemd", {storage}},
        {"/home/u/user", {storage}},
    };
    for (const auto& [path, purposes] : cases) {
        EXPECT_EQ(FolderGrant::suggestedPurposes(path), purposes) << path;
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

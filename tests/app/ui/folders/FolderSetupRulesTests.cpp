/*
 * Checks the decisions behind the folder setup sheet as plain functions, without any widget: what
 * a row shows, which controls wait, which folders are offered, how setup ends and which developer
 * folders are suggested or already covered. Most inputs are literal paths that need not exist;
 * only the detection test reads a real fixture tree. Small helpers build grants and reduce results
 * to labels or titles, so that the expectations compare order as well as content.
 */
#include "app/ui/folders/DeveloperFolderSuggestion.h"
#include "app/ui/folders/FolderSetupRules.h"

#include "support/FixtureTree.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// An empty `available` falls back to `purposes`, the usual case where whatever is available is
// also ticked. So {} with {storage} makes an unticked storage purpose, while ticked purposes with
// none available cannot be expressed here.
FolderGrant grant(std::string path, std::set<FolderPurpose> purposes,
                  std::set<FolderPurpose> available = {}) {
    FolderGrant made;
    made.id = Uuid::random();
    made.path = std::move(path);
    // Copied, not moved, because the next line may read `purposes` again.
    made.purposes = purposes;
    made.availablePurposes = available.empty() ? purposes : available;
    return made;
}

// Keeps the order shownPurposes() returns, which is what the tests compare.
std::vector<std::string> labels(const FolderGrant& shown) {
    std::vector<std::string> result;
    for (const FolderPurpose purpose : shownPurposes(shown)) {
        result.emplace_back(purposeLabel(purpose));
    }
    return result;
}

TEST(FolderSetupRulesTest, RowsShowAvailablePurposesInTheFixedOrder) {
    // A std::set forgets the order written here, so the expected list checks the order that
    // shownPurposes() gives.
    const std::set<FolderPurpose> all = {FolderPurpose::storage, FolderPurpose::launchDaemons,
                                         FolderPurpose::applications, FolderPurpose::launchAgents};
    EXPECT_EQ(labels(grant("/a", all)),
              (std::vector<std::string>{"Applications", "Background agents", "Background daemons",
                                        "Storage changes"}));
    FolderGrant none = grant("/a", {});
    none.availablePurposes.clear();
    EXPECT_TRUE(labels(none).empty());
    // An unticked purpose stays on the row.
    EXPECT_EQ(labels(grant("/a", {}, {FolderPurpose::storage})),
              std::vector<std::string>{"Storage changes"});
}

TEST(FolderSetupRulesTest, TitlesStatusesAndControls) {
    const std::vector<RecommendedFolder> recommended = {
        {"Your background agents", FolderPurpose::launchAgents, "/home/u/.config/autostart"}};
    // A recommended path takes its given title and another path its last component, so
    // "/home/u/Projects" becomes "Projects". The root has no last component and is shown as it is.
    EXPECT_EQ(folderRowTitle("/home/u/.config/autostart", recommended), "Your background agents");
    EXPECT_EQ(folderRowTitle("/home/u/Projects", recommended), "Projects");
    EXPECT_EQ(folderRowTitle("/", recommended), "/");

    using Status = FolderAccess::AccessStatus;
    EXPECT_EQ(folderStatusLook(Status::readable), (FolderStatusLook{"Ready", Theme::accent}));
    EXPECT_EQ(folderStatusLook(Status::unavailable),
              (FolderStatusLook{"Needs access", Theme::storage}));
    EXPECT_EQ(folderStatusLook(Status::unchecked),
              (FolderStatusLook{"Not checked", Theme::accent}));
    // No status at all looks the same as one that was not checked yet.
    EXPECT_EQ(folderStatusLook(std::nullopt), (FolderStatusLook{"Not checked", Theme::accent}));

    struct Case {
        FolderSetupActivity activity;
        FolderSetupControls controls;
    };
    // Activities left out stay at their defaults. The first control flag holds back editing, the
    // second removal and ending; a request, an access check and a save each set both on their own.
    const Case cases[] = {
        {{}, {false, false}},
        {{.requesting = true}, {true, true}},
        {{.checkingAccess = true}, {true, true}},
        {{.saving = true}, {true, true}},
        // A running capture holds back editing, never removal or the ending button.
        {{.scanning = true}, {true, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(folderSetupControls(c.activity), c.controls);
    }
}

TEST(FolderSetupRulesTest, MissingFoldersAreTheUngrantedOnesThatExist) {
    const std::vector<RecommendedFolder> recommended = {
        {"Applications", FolderPurpose::applications, "/usr/share/applications"},
        {"Downloads", FolderPurpose::storage, "/home/u/Downloads/"},
        {"Trash", FolderPurpose::storage, "/home/u/.local/share/Trash"},
    };
    // Spelled exactly as in the recommended list, trailing slash included, while the grant below
    // has none. Applications exists without a grant and is missing, Downloads matches its grant
    // once standardized, and Trash is not in this set.
    const std::set<std::string> existing = {"/usr/share/applications", "/home/u/Downloads/"};
    // Granted under its standardized path; the Trash is not on this computer.
    const std::vector<FolderGrant> grants = {grant("/home/u/Downloads", {FolderPurpose::storage})};
    const auto missing = missingRecommended(recommended, grants, existing);
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].title, "Applications");
    // With nothing known to exist nothing is offered, even when there are no grants.
    EXPECT_TRUE(missingRecommended(recommended, {}, {}).empty());
}

TEST(FolderSetupRulesTest, EndingTextsAndTheWiFiStep) {
    // The argument tells whether setup was completed before, which decides between the first-run
    // texts and the managing ones.
    EXPECT_EQ(folderSetupTexts(false), (FolderSetupTexts{"Welcome to Kestrune", "Continue", true}));
    EXPECT_EQ(folderSetupTexts(true), (FolderSetupTexts{"Monitored Folders", "Done", false}));
    // The step is shown when both arguments are false; either one being true leads straight to the
    // finish.
    EXPECT_EQ(setupEnding(false, false), SetupEnding::showWiFiStep);
    EXPECT_EQ(setupEnding(false, true), SetupEnding::finish);
    EXPECT_EQ(setupEnding(true, false), SetupEnding::finish);

    // The list holds the side buttons and the optional the main one. The second argument makes no
    // difference until the first is true: then false gives three side buttons and no main one, and
    // true leaves only Continue.
    EXPECT_EQ(wifiSetupButtons(false, true),
              (WiFiSetupButtons{{"Not Now"}, std::string("Enable Wi-Fi Names")}));
    EXPECT_EQ(wifiSetupButtons(false, false),
              (WiFiSetupButtons{{"Not Now"}, std::string("Enable Wi-Fi Names")}));
    EXPECT_EQ(wifiSetupButtons(true, false),
              (WiFiSetupButtons{{"Not Now", "Location Settings", "Check Access"}, std::nullopt}));
    EXPECT_EQ(wifiSetupButtons(true, true), (WiFiSetupButtons{{}, std::string("Continue")}));
}

std::vector<std::string> titles(const std::vector<DeveloperFolderSuggestion>& suggestions) {
    std::vector<std::string> result;
    for (const auto& suggestion : suggestions) {
        result.push_back(suggestion.title);
    }
    return result;
}

TEST(DeveloperFolderSuggestionTest, CandidatesAreTheLinuxPlacesInOrder) {
    // The paths are put together from the given home folder, so "/home/u" need not exist.
    const auto candidates = DeveloperFolderSuggestion::candidates("/home/u");
    std::vector<std::string> paths;
    for (const auto& candidate : candidates) {
        paths.push_back(candidate.path);
        EXPECT_FALSE(candidate.detail.empty()) << candidate.title;
        // The path serves as the identity, so two candidates must not share one.
        EXPECT_EQ(candidate.id(), candidate.path);
    }
    // The order is part of the contract: the sheet asks for unreadable folders in list order, so
    // Work comes before Code.
    EXPECT_EQ(paths, (std::vector<std::string>{"/home/u/.cache", "/home/u/.local/share/containers",
                                               "/home/u/.local/share/docker", "/home/u/.cargo",
                                               "/home/u/.npm", "/home/u/.m2", "/home/u/.gradle",
                                               "/home/u/go", "/home/u/Work", "/home/u/Projects",
                                               "/home/u/Developer", "/home/u/Code"}));
    EXPECT_EQ(candidates.back().detail, "Project folders, dependencies, and build outputs");
}

TEST(DeveloperFolderSuggestionTest, DetectionListsExistingFoldersThroughLinksOnly) {
    FixtureTree home;
    home.folder(".cache");
    home.folder("Code");
    // A regular file named like a candidate is not a folder.
    home.file("Work", "notes");
    // A link to a folder is followed; one to nothing is not listed.
    home.folder("elsewhere/projects");
    home.symlink("Projects", home.path("elsewhere/projects"));
    home.symlink(".cargo", home.path("missing"));
    // Results follow the candidate order, not the order of creation. The linked Projects keeps its
    // candidate title, while the file named Work and the dangling .cargo link drop out.
    EXPECT_EQ(titles(DeveloperFolderSuggestion::detected(home.root())),
              (std::vector<std::string>{"Caches", "Projects", "Code"}));
    FixtureTree empty;
    EXPECT_TRUE(DeveloperFolderSuggestion::detected(empty.root()).empty());
}

TEST(DeveloperFolderSuggestionTest, OnlyStorageGrantsCoverAndOnlyBelowAWholeComponent) {
    const std::string caches = "/home/u/.cache";
    struct Case {
        std::vector<FolderGrant> grants;
        std::string path;
        bool covered;
    };
    // A grant covers its own path and those that start with it plus "/": "/home/u" covers
    // "/home/u/.cache", but a grant of "/home/u/.cache/sub" does not reach up to its parent. The
    // root needs care, since adding a "/" to it would give "//", which matches none of these
    // paths. Storage must be ticked; having it merely available is not enough.
    const Case cases[] = {
        {{grant("/home/u", {FolderPurpose::storage})}, caches, true},
        {{grant("/home/u/.cache", {FolderPurpose::storage})}, caches, true},
        {{grant("/", {FolderPurpose::storage})}, caches, true},
        {{grant("/", {FolderPurpose::storage})}, "/", true},
        // The prefix needs the following "/".
        {{grant("/home/u/.ca", {FolderPurpose::storage})}, caches, false},
        {{grant("/home/u/.cache", {FolderPurpose::applications},
                {FolderPurpose::applications, FolderPurpose::storage})},
         caches,
         false},
        // Plain strings: a grant of a link's target does not cover the link's path.
        {{grant("/data/cache", {FolderPurpose::storage})}, caches, false},
        {{}, caches, false},
        {{grant("/home/u/.cache/sub", {FolderPurpose::storage})}, caches, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DeveloperFolderSuggestion::covered(c.grants, c.path), c.covered)
            << (c.grants.empty() ? "" : c.grants[0].path) << " " << c.path;
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

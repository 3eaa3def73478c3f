/*
 * Checks how two captures of outside metadata, such as packages, diagnostic reports and
 * configuration files, are compared to give a list of changes. Each capture is an optional list of
 * reports, and each report covers one scope with its items and a flag saying whether it was read
 * completely. Comparison pairs reports by scope, then items by path, and stays silent where either
 * side is missing or incomplete, since absence there proves nothing. The helpers build items and
 * reports, and the tables run them through AdditionalObservations::compare. One test covers how
 * package versions are shown.
 */
#include "core/capture/AdditionalObservations.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Kind = ObservedMetadata::Kind;
using Reports = std::optional<std::vector<MetadataReport>>;

constexpr const char* cellar = "/opt/homebrew/Cellar";
constexpr const char* otherCellar = "/usr/local/Cellar";
constexpr const char* diagnostics = "/home/me/Library/Logs/DiagnosticReports";
constexpr const char* config = "/home/me/.zshrc";

// The path, built from scope and name, is the item's identity, and the version is the value
// compared. The same formula in another cellar is therefore a different item.
ObservedMetadata formula(const std::string& name, const std::string& versions,
                         const std::string& scope = cellar) {
    return ObservedMetadata::make(Kind::package, scope + "/" + name, name, versions);
}

ObservedMetadata report(const std::string& file) {
    ObservedMetadata item = ObservedMetadata::make(
        Kind::diagnostic, std::string(diagnostics) + "/" + file, file, "ips");
    item.reportType = "ips";
    return item;
}

// The digest is the value, so a change of content shows up as a change of digest while path and
// name stay the same.
ObservedMetadata configuration(const std::string& digest) {
    ObservedMetadata item = ObservedMetadata::make(Kind::configuration, config, ".zshrc", digest);
    item.bytes = 120;
    return item;
}

// The flag matters most when the list is empty: a complete empty report says that nothing is
// there, so earlier items were removed.
MetadataReport complete(const std::string& scope, std::vector<ObservedMetadata> items) {
    return {scope, std::move(items), true, std::nullopt};
}

// Has no items because the read failed. Comparing it as if it were complete would report
// everything in the scope as removed.
MetadataReport incomplete(const std::string& scope) {
    return {scope, {}, false, "The folder could not be read."};
}

struct CompareCase {
    const char* situation;
    // No value means the capture has no such reports at all; an empty list means that reports
    // exist but none covers a scope. Neither may produce changes.
    Reports before;
    Reports after;
    std::vector<Change> expected;
};

TEST(AdditionalObservationsTest, ComparesScopesBothSidesReadCompletely) {
    const ObservedMetadata wget10 = formula("wget", "1.0");
    const ObservedMetadata wget11 = formula("wget", "1.1");
    const ObservedMetadata jq = formula("jq", "1.7");
    // Differs from wget10 in name alone, to show that the comparison goes by value and not by the
    // whole item.
    ObservedMetadata wget10Renamed = wget10;
    wget10Renamed.name = "wget (renamed)";
    // Has the name and version of wget10 but another path, so a move between cellars has to read
    // as one removal and one addition.
    const ObservedMetadata wgetElsewhere = formula("wget", "1.0", otherCellar);

    // Changes come out by path within a scope, so jq precedes wget although it was listed second.
    // When a path occurs twice in a report, its first entry counts: the earlier side {1.0, 1.1} is
    // taken as 1.0, which equals the later 1.0, so only jq is new. Were the last entry used, a
    // false change from 1.1 to 1.0 would appear.
    const std::vector<CompareCase> cases = {
        {"no earlier reports", std::nullopt, Reports{{complete(cellar, {wget10})}}, {}},
        {"no later reports", Reports{{complete(cellar, {wget10})}}, std::nullopt, {}},
        {"an empty later list", Reports{{complete(cellar, {wget10})}}, Reports(std::in_place), {}},
        {"a source switched on: no earlier report of its scope",
         Reports(std::in_place),
         Reports{{complete(cellar, {wget10})}},
         {}},
        {"a source switched off",
         Reports{{complete(cellar, {wget10})}},
         Reports{{complete(diagnostics, {})}},
         {}},
        {"upgraded",
         Reports{{complete(cellar, {wget10})}},
         Reports{{complete(cellar, {wget11})}},
         {Change::metadataChanged(wget10, wget11)}},
        {"installed",
         Reports{{complete(cellar, {})}},
         Reports{{complete(cellar, {wget10})}},
         {Change::metadataChanged(std::nullopt, wget10)}},
        {"uninstalled",
         Reports{{complete(cellar, {wget10})}},
         Reports{{complete(cellar, {})}},
         {Change::metadataChanged(wget10, std::nullopt)}},
        {"same value, other name",
         Reports{{complete(cellar, {wget10})}},
         Reports{{complete(cellar, {wget10Renamed})}},
         {}},
        {"a complete, empty later report removes every formula in path order",
         Reports{{complete(cellar, {wget10, jq})}},
         Reports{{complete(cellar, {})}},
         {Change::metadataChanged(jq, std::nullopt),
          Change::metadataChanged(wget10, std::nullopt)}},
        {"moved to the other cellar",
         Reports{{complete(cellar, {wget10}), complete(otherCellar, {})}},
         Reports{{complete(cellar, {}), complete(otherCellar, {wgetElsewhere})}},
         {Change::metadataChanged(wget10, std::nullopt),
          Change::metadataChanged(std::nullopt, wgetElsewhere)}},
        {"the later report is incomplete",
         Reports{{complete(cellar, {wget10})}},
         Reports{{incomplete(cellar)}},
         {}},
        {"the earlier report is incomplete",
         Reports{{incomplete(cellar)}},
         Reports{{complete(cellar, {wget11})}},
         {}},
        {"an incomplete earlier report is passed over for a complete one",
         Reports{{incomplete(cellar), complete(cellar, {wget10})}},
         Reports{{complete(cellar, {wget11})}},
         {Change::metadataChanged(wget10, wget11)}},
        {"the first entry of a path counts",
         Reports{{complete(cellar, {wget10, wget11})}},
         Reports{{complete(cellar, {wget10, jq})}},
         {Change::metadataChanged(std::nullopt, jq)}},
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(c.situation);
        EXPECT_EQ(AdditionalObservations::compare(c.before, c.after), c.expected);
    }
}

// A snap's value reads "version (revision)" in one state and "revision N" in the other. When one
// side gives only the revision, the revisions alone are compared, so "2.0 (3)" equals "revision
// 3". When both give a version, the whole text counts, so "2.0 (3)" and "2.1 (3)" differ.
TEST(AdditionalObservationsTest, ASnapMountedOrNotAtTheSameRevisionIsNoChange) {
    constexpr const char* snapFolder = "/snap";
    // The path is the same for each value, so the comparison always meets the same item on both
    // sides and the value alone decides.
    const auto snap = [&](const std::string& value) {
        return ObservedMetadata::package(ObservedMetadata::PackageManager::snap,
                                         std::string(snapFolder) + "/hello", "hello", value);
    };
    const struct {
        const char* before;
        const char* after;
        bool changed;
    } cases[] = {
        {"2.0 (3)", "revision 3", false},
        {"revision 3", "2.0 (3)", false},
        {"(3)", "revision 3", false},
        {"2.0 (3)", "revision 4", true},
        {"revision 3", "2.1 (4)", true},
        {"2.0 (3)", "2.1 (3)", true},
        {"revision 3", "revision 4", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " → " + c.after);
        const auto changes =
            AdditionalObservations::compare(Reports{{complete(snapFolder, {snap(c.before)})}},
                                            Reports{{complete(snapFolder, {snap(c.after)})}});
        EXPECT_EQ(changes.size(), c.changed ? 1u : 0u);
    }
    // The same texts of another manager's entries are compared as they read.
    EXPECT_EQ(AdditionalObservations::compare(Reports{{complete(cellar, {formula("x", "(3)")})}},
                                              Reports{{complete(cellar, {formula("x", "revision 3")})}})
                  .size(),
              1u);
}

TEST(AdditionalObservationsTest, ShownPackageValuesLeaveOutDpkgsEpochs) {
    using Manager = ObservedMetadata::PackageManager;
    // Wrapped in an optional because a change holds optional sides, where an absent one means
    // installed or removed.
    const auto entry = [](Manager manager, const char* value) {
        return std::optional(ObservedMetadata::package(manager, "/p", "p", value));
    };
    using Shown = std::pair<std::string, std::string>;
    // An epoch is the number before the colon in a dpkg version. It is dropped for display as long
    // as the two sides still look different: "1:2.0" against "2:2.0" would show 2.0 twice, so both
    // keep theirs. With one side absent nothing can clash, and the epoch goes. In a Homebrew
    // version the colon has no such meaning and the text stays whole.
    const struct {
        std::optional<ObservedMetadata> before;
        std::optional<ObservedMetadata> after;
        Shown shown;
    } cases[] = {
        {entry(Manager::dpkg, "1:14.0.6-11"), entry(Manager::dpkg, "1:14.0.6-12"),
         {"14.0.6-11", "14.0.6-12"}},
        // Only the epoch tells them apart: both in full.
        {entry(Manager::dpkg, "1:2.0"), entry(Manager::dpkg, "2:2.0"), {"1:2.0", "2:2.0"}},
        {std::nullopt, entry(Manager::dpkg, "1:2.0"), {"Not present", "2.0"}},
        {entry(Manager::dpkg, "1:2.0"), std::nullopt, {"2.0", "Not present"}},
        {entry(Manager::homebrew, "1:2.0"), entry(Manager::homebrew, "1:2.1"), {"1:2.0", "1:2.1"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shownPackageValues(Change::MetadataChanged{c.before, c.after}), c.shown);
    }
}

// Old reports get cleaned away and carry no news when they vanish, so this kind yields additions
// only, unlike packages and configuration files.
TEST(AdditionalObservationsTest, DiagnosticReportsCountOnlyWhenTheyAppear) {
    const ObservedMetadata crashA = report("A-2024.ips");
    const ObservedMetadata crashB = report("B-2024.ips");
    ObservedMetadata crashAChanged = crashA;
    // A differing value would count as a change for a package. For a diagnostic report already
    // known by its path it must not.
    crashAChanged.value = "crash";

    // The new reports are given as B, A and expected as A, B, which shows that the order follows
    // the path and not the input.
    const std::vector<CompareCase> cases = {
        {"two new reports, by path",
         Reports{{complete(diagnostics, {})}},
         Reports{{complete(diagnostics, {crashB, crashA})}},
         {Change::metadataChanged(std::nullopt, crashA),
          Change::metadataChanged(std::nullopt, crashB)}},
        {"reports deleted",
         Reports{{complete(diagnostics, {crashA, crashB})}},
         Reports{{complete(diagnostics, {})}},
         {}},
        {"the same report in both",
         Reports{{complete(diagnostics, {crashA})}},
         Reports{{complete(diagnostics, {crashAChanged})}},
         {}},
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(c.situation);
        EXPECT_EQ(AdditionalObservations::compare(c.before, c.after), c.expected);
    }
}

TEST(AdditionalObservationsTest, ConfigurationFiles) {
    const ObservedMetadata digestA = configuration("aaaa");
    const ObservedMetadata digestB = configuration("bbbb");

    // The scope of a configuration report is the file's own path, so each file is paired and
    // judged on its own.
    EXPECT_EQ(AdditionalObservations::compare(Reports{{complete(config, {digestA})}},
                                              Reports{{complete(config, {digestB})}}),
              (std::vector<Change>{Change::metadataChanged(digestA, digestB)}));
    // The later report is complete but empty, which means that the file is gone. An incomplete
    // report would have given no change.
    EXPECT_EQ(AdditionalObservations::compare(Reports{{complete(config, {digestA})}},
                                              Reports{{complete(config, {})}}),
              (std::vector<Change>{Change::metadataChanged(digestA, std::nullopt)}));
    // A file configured just now has no earlier report of its own.
    EXPECT_TRUE(AdditionalObservations::compare(Reports(std::in_place),
                                                Reports{{complete(config, {digestA})}})
                    .empty());
    // Configured twice: both later reports meet the same earlier one.
    EXPECT_EQ(AdditionalObservations::compare(
                  Reports{{complete(config, {digestA})}},
                  Reports{{complete(config, {digestB}), complete(config, {digestB})}}),
              (std::vector<Change>{Change::metadataChanged(digestA, digestB),
                                   Change::metadataChanged(digestA, digestB)}));
}

// Only the two captures handed in are compared. The digest goes from aaaa to bbbb across the
// unread capture, yet neither step can report it, because each has an incomplete side. Comparing
// the first capture with the third directly would show the change.
TEST(AdditionalObservationsTest, AnUnreadCaptureInBetweenHidesTheChange) {
    const Reports first{{complete(config, {configuration("aaaa")})}};
    const Reports unread{{incomplete(config)}};
    const Reports third{{complete(config, {configuration("bbbb")})}};

    EXPECT_TRUE(AdditionalObservations::compare(first, unread).empty());
    EXPECT_TRUE(AdditionalObservations::compare(unread, third).empty());
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

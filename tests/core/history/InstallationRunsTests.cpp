#include "core/history/InstallationRuns.h"

#include "core/journal/Event.h"
#include "core/journal/EventSearchTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

const Date run(1000);

// A record of the APT run above, dated `second` seconds into it.
InstallationRecord ofRun(const char* name, bool requested, double second = 1,
                         std::optional<std::string> previous = std::nullopt,
                         std::optional<bool> application = std::nullopt) {
    InstallationRecord record{
        .name = name,
        .version = "1:2.0-1",
        .recordedAt = run.addingSeconds(second),
        .packageSource = requested ? "package_source_apt" : "package_source_apt_automatic",
        .importedAt = Date(5000),
    };
    record.aptRun = run;
    record.requested = requested;
    record.previousVersion = std::move(previous);
    record.application = application;
    return record;
}

TEST(InstallationRunsTests, ARunIsOneEventTitledByWhatItAskedFor) {
    const std::optional<std::string> was = "1.0";
    const struct {
        const char* situation;
        std::vector<InstallationRecord> records;
        const char* title;
        Importance importance;
    } cases[] = {
        {"apt install tree",
         {ofRun("libb", false), ofRun("tree", true, 2), ofRun("liba", false, 3)},
         "tree and 2 dependencies Installed",
         Importance::prominent},
        {"alone", {ofRun("tree", true)}, "tree Installed", Importance::prominent},
        {"one dependency", {ofRun("tree", true), ofRun("liba", false)},
         "tree and 1 dependency Installed", Importance::prominent},
        {"two asked for", {ofRun("vim", true), ofRun("tree", true), ofRun("liba", false)},
         "tree, vim and 1 dependency Installed", Importance::prominent},
        {"three asked for", {ofRun("vim", true), ofRun("tree", true), ofRun("zsh", true)},
         "tree, vim and 1 other package Installed", Importance::prominent},
        {"an upgrade asked for", {ofRun("tree", true, 1, was), ofRun("liba", false)},
         "tree and 1 dependency Upgraded", Importance::prominent},
        {"asked for the same version again", {ofRun("tree", true, 1, "1:2.0-1")},
         "tree Reinstalled", Importance::prominent},
        {"one new, one upgraded", {ofRun("tree", true, 1, was), ofRun("vim", true)},
         "tree and vim Changed", Importance::prominent},
        // An upgrade of libraries on its own: one event of the run, routine.
        {"apt upgrade",
         {ofRun("libz", false, 1, was), ofRun("libc6", false, 2, was), ofRun("libm", false, 3, was)},
         "libc6 and 2 other packages Upgraded", Importance::routine},
        {"a dependency alone", {ofRun("libz", false)}, "libz Installed", Importance::routine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        const std::vector<Event> events = installationRunEvents(c.records);
        ASSERT_EQ(events.size(), 1u);
        const Event& event = events[0];
        EXPECT_EQ(event.title, c.title);
        EXPECT_EQ(event.displayTitle(), c.title);
        EXPECT_EQ(event.importance, c.importance);
        EXPECT_EQ(event.foldedInstallations.size() + 1, c.records.size());
        ASSERT_TRUE(event.installationRecord);
        EXPECT_EQ(event.id, event.installationRecord->id());
        // The epoch is left out of the version shown.
        EXPECT_EQ(event.subtitle, "Version 2.0-1");
    }
}

TEST(InstallationRunsTests, TheLeadComesFirstThenWhatWasAskedForThenDependenciesByName) {
    const std::vector<Event> events = installationRunEvents(
        {ofRun("libb", false, 5), ofRun("vim", true, 2), ofRun("liba", false, 9),
         ofRun("tree", true, 3)});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].installationRecord->name, "tree");
    std::vector<std::string> folded;
    for (const InstallationRecord& record : events[0].foldedInstallations) {
        folded.push_back(record.name);
    }
    EXPECT_EQ(folded, (std::vector<std::string>{"vim", "liba", "libb"}));
    // The event spans its run's records.
    EXPECT_EQ(events[0].intervalStart, run.addingSeconds(2));
    EXPECT_EQ(events[0].timestamp, run.addingSeconds(9));
    // A dependency is found by its name, though only the lead's is in the title.
    EXPECT_NE(eventSearchSource(events[0]).find("liba"), std::string::npos);
}

TEST(InstallationRunsTests, RecordsOfNoRunStayEventsOfTheirOwnAndRunsKeepTheirPlace) {
    InstallationRecord plain{"manual", "1:0.9", Date(900), "package_source_dpkg", Date(5000)};
    InstallationRecord otherRun = ofRun("later", true, 100);
    otherRun.aptRun = run.addingSeconds(90);
    const std::vector<Event> events = installationRunEvents(
        {plain, ofRun("liba", false, 1), ofRun("tree", true, 2), otherRun, plain});
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0], plain.event());
    EXPECT_EQ(events[0].displayTitle(), "manual Installation Recorded");
    EXPECT_EQ(events[0].subtitle, "Version 0.9");
    EXPECT_EQ(events[1].displayTitle(), "tree and 1 dependency Installed");
    EXPECT_EQ(events[2].displayTitle(), "later Installed");
    EXPECT_EQ(events[3], plain.event());
}

TEST(InstallationRunsTests, OnlyPackagesThatShipApplicationsAreApplications) {
    const struct {
        const char* situation;
        std::vector<InstallationRecord> records;
        EventCategory category;
    } cases[] = {
        {"libraries only",
         {ofRun("liba", false, 1, std::nullopt, false), ofRun("libb", false, 1, std::nullopt, false)},
         EventCategory::system},
        {"an application with its libraries",
         {ofRun("gimp", true, 1, std::nullopt, true), ofRun("liba", false, 1, std::nullopt, false)},
         EventCategory::applications},
        {"not known", {ofRun("tree", true), ofRun("liba", false, 1, std::nullopt, false)},
         EventCategory::applications},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        const std::vector<Event> events = installationRunEvents(c.records);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].category, c.category);
    }
    InstallationRecord library{"libfoo", "1.0", Date(900), "package_source_dpkg", Date(5000)};
    library.application = false;
    EXPECT_EQ(installationRunEvents({library})[0].category, EventCategory::system);
}

TEST(InstallationRunsTests, NamesInTheTitleAreIsolatedWhereDrawn) {
    const InstallationRecord lead = ofRun("tree", true);
    EXPECT_EQ(installationRunTitle(lead, {ofRun("liba", false)}, NameForm::isolated),
              "\u2068tree\u2069 and 1 dependency Installed");
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

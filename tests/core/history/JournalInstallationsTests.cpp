#include "core/history/JournalInstallations.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

InstallationRecord record(const char* name, double recordedAt, double importedAt = 100) {
    return InstallationRecord{name, "1.0", Date(recordedAt), "package_source_apt",
                              Date(importedAt)};
}

std::vector<std::string> namesOf(const Journal& journal) {
    std::vector<std::string> names;
    for (const InstallationRecord& r : journal.importedInstallations.value()) {
        names.push_back(r.name);
    }
    return names;
}

TEST(JournalInstallationsTests, EmptyBatchLeavesAnEmptyListThatIsSaved) {
    Journal journal;
    EXPECT_EQ(importInstallations(journal, {}), 0);
    ASSERT_TRUE(journal.importedInstallations);
    EXPECT_TRUE(journal.importedInstallations->empty());
    EXPECT_NE(encodeJson(journal).find(R"("importedInstallations":[])"), std::string::npos);
    EXPECT_TRUE(installationEvents(journal).empty());
    EXPECT_TRUE(installationEvents(Journal{}).empty());
}

TEST(JournalInstallationsTests, RecordsAlreadyKnownAreSkippedAndTheFirstOccurrenceWins) {
    Journal journal;
    const std::vector<InstallationRecord> batch = {record("b", 20), record("a", 10),
                                                   record("b", 20, 999)};
    EXPECT_EQ(importInstallations(journal, batch), 2);
    const auto first = journal.importedInstallations;
    EXPECT_EQ(namesOf(journal), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(journal.importedInstallations->at(1).importedAt, Date(100));

    // Again, and with a newer reading of a stored record: nothing changes.
    EXPECT_EQ(importInstallations(journal, batch), 0);
    EXPECT_EQ(importInstallations(journal, {record("a", 10, 555)}), 0);
    EXPECT_EQ(journal.importedInstallations, first);
}

TEST(JournalInstallationsTests, StoredListIsSortedAndStoredDuplicatesStay) {
    Journal journal;
    // As an edited file may hold it: out of order, one identity twice.
    journal.importedInstallations = {record("late", 30), record("dup", 10, 1), record("dup", 10, 2),
                                     record("early", 5)};
    EXPECT_EQ(importInstallations(journal, {record("dup", 10, 3), record("tie", 10)}), 1);
    const auto& list = *journal.importedInstallations;
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].name, "early");
    EXPECT_EQ(list[4].name, "late");
    // Equal times by identity; the two stored duplicates keep their order.
    std::vector<const InstallationRecord*> tied = {&list[1], &list[2], &list[3]};
    for (std::size_t i = 0; i + 1 < tied.size(); ++i) {
        EXPECT_LE(tied[i]->id(), tied[i + 1]->id());
    }
    std::vector<Date> duplicateImports;
    for (const InstallationRecord* r : tied) {
        if (r->name == "dup") {
            duplicateImports.push_back(r->importedAt);
        }
    }
    EXPECT_EQ(duplicateImports, (std::vector<Date>{Date(1), Date(2)}));
}

TEST(JournalInstallationsTests, EventsFollowTheStoredOrder) {
    Journal journal;
    importInstallations(journal, {record("c", 30), record("a", 10), record("b", 20)});
    const std::vector<Event> events = installationEvents(journal);
    ASSERT_EQ(events.size(), 3u);
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].installationRecord, journal.importedInstallations->at(i));
        EXPECT_EQ(events[i].id, journal.importedInstallations->at(i).id());
    }
    EXPECT_LT(events[0].timestamp, events[1].timestamp);
    EXPECT_LT(events[1].timestamp, events[2].timestamp);
    EXPECT_TRUE(journal.events.empty());
}

// A package event of dpkg's package changes, from `from` to `through`, that took `name` to
// `version` (removed when empty).
Event packageEvent(const std::string& file, const std::string& name, const std::string& version,
                   double from, double through, const std::string& folder = "/var/lib/dpkg/info/") {
    Event event;
    event.id = "package-" + name + version;
    event.intervalStart = Date(from);
    event.timestamp = Date(through);
    const ObservedMetadata before =
        ObservedMetadata::make(ObservedMetadata::Kind::package, folder + file, name, "0.9");
    std::optional<ObservedMetadata> after;
    if (!version.empty()) {
        after =
            ObservedMetadata::make(ObservedMetadata::Kind::package, folder + file, name, version);
    }
    event.changes = {Change::metadataChanged(before, after)};
    return event;
}

// A package change that a capture already showed is recognised in the package logs: the same
// package at the same version, dated within the event's interval or a few minutes around it.
TEST(JournalInstallationsTests, RecordsThatAPackageEventShowsAreRecognised) {
    Journal journal;
    journal.events = {
        packageEvent("ripgrep.list", "ripgrep", "14.1.0-1", 10'000, 11'800),
        packageEvent("libfoo:i386.list", "libfoo:i386", "2.0-1", 10'000, 11'800),
        packageEvent("gone.list", "gone", "", 10'000, 11'800),
        packageEvent("org.gimp.GIMP/x86_64/stable", "GIMP", "2.10", 10'000, 11'800,
                     "/var/lib/flatpak/app/"),
    };
    const auto at = [](const char* name, const char* version, double when) {
        return InstallationRecord{name, version, Date(when), "package_source_apt", Date(20'000)};
    };
    const struct {
        const char* situation;
        InstallationRecord record;
        bool recorded;
    } cases[] = {
        {"inside the interval", at("ripgrep", "14.1.0-1", 11'000), true},
        {"just before it", at("ripgrep", "14.1.0-1", 10'000 - 599), true},
        {"just after the capture", at("ripgrep", "14.1.0-1", 11'800 + 599), true},
        {"long before it", at("ripgrep", "14.1.0-1", 5'000), false},
        {"long after it", at("ripgrep", "14.1.0-1", 15'000), false},
        {"another version", at("ripgrep", "14.0.3-1", 11'000), false},
        {"another package", at("fd-find", "14.1.0-1", 11'000), false},
        {"a foreign architecture", at("libfoo", "2.0-1", 11'000), true},
        {"a removal", at("gone", "0.9", 11'000), false},
        {"another manager's package", at("GIMP", "2.10", 11'000), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(recordedByPackageEvents(journal, {c.record}).contains(c.record.id()), c.recorded)
            << c.situation;
    }
    EXPECT_TRUE(recordedByPackageEvents(Journal{}, {cases[0].record}).empty());
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

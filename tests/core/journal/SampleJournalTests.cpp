/*
 * Checks the sample journal that Demo::journal builds for a given time: its snapshots, its
 * baseline, the events drawn from them and the folders they cover. A fixed time makes the offsets
 * and titles exact. Random identifiers still differ between calls, so the last test replaces them
 * by positions before it compares two journals.
 */
#include "core/journal/SampleJournal.h"

#include "core/platform/Paths.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

constexpr Date now(700000000);

std::vector<std::string> titlesOf(const Journal& journal) {
    std::vector<std::string> titles;
    for (const Event& event : journal.events) {
        titles.push_back(event.displayTitle());
    }
    return titles;
}

// The journal with its random identifiers replaced by their positions, in every place they show.
Journal withoutRandomIdentifiers(Journal journal) {
    // The old identifier is looked up in the events and baselines first and replaced in the
    // snapshot last, because the baselines are matched against it.
    for (std::size_t i = 0; i < journal.snapshots.size(); ++i) {
        const std::string random = journal.snapshots[i].id.text();
        Uuid fixed;
        // The last byte holds the position plus one, so the first snapshot ends in 1. None of the
        // four becomes the zero Uuid that the baselines get below.
        fixed.bytes[15] = static_cast<std::uint8_t>(i + 1);
        for (Event& event : journal.events) {
            // One event id may name the same snapshot more than once, so the search repeats until
            // none is left. It ends because the fixed text does not contain the random one.
            for (std::size_t at; (at = event.id.find(random)) != std::string::npos;) {
                event.id.replace(at, random.size(), fixed.text());
            }
        }
        for (Baseline& baseline : journal.baselines) {
            if (baseline.snapshot.id == journal.snapshots[i].id) {
                baseline.snapshot.id = fixed;
            }
            baseline.id = Uuid{};
        }
        journal.snapshots[i].id = fixed;
    }
    return journal;
}

TEST(SampleJournal, HoldsFourSnapshotsBeforeNowAndOneBaseline) {
    const Journal journal = Demo::journal(now);
    ASSERT_EQ(journal.snapshots.size(), 4u);
    // Seconds relative to now, oldest first: the first snapshot lies nearly 28 hours back and the
    // last ten minutes.
    const double offsets[] = {-100000, -45000, -2400, -600};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(journal.snapshots[i].timestamp, now.addingSeconds(offsets[i]));
    }
    EXPECT_EQ(journal.schemaVersion, 1);
    EXPECT_EQ(journal.lastChecked, journal.snapshots[0].timestamp);
    ASSERT_EQ(journal.baselines.size(), 1u);
    EXPECT_EQ(journal.baselines[0].name, "A fresh start");
    // The baseline holds a full copy of the oldest snapshot, so the whole value is compared and
    // not just the identifier.
    EXPECT_EQ(journal.baselines[0].snapshot, journal.snapshots[0]);
    EXPECT_FALSE(journal.importedInstallations);
    EXPECT_FALSE(journal.initialHistoryImportCompletedAt);
    EXPECT_FALSE(journal.eventsPrunedThrough);

    const Snapshot& first = journal.snapshots[0];
    ASSERT_EQ(first.applications.size(), 2u);
    EXPECT_EQ(first.applications[0]->bundleID, "com.example.google chrome");
    EXPECT_EQ(first.applications[0]->path, "/Applications/Google Chrome.app");
    EXPECT_EQ(first.applications[0]->build, "");
    EXPECT_FALSE(first.applications[0]->modified);
    EXPECT_EQ(first.freeBytes, 180000000000);
    EXPECT_EQ(first.volumeID, "demo");
    ASSERT_EQ(first.folders.size(), 1u);
    EXPECT_EQ(first.folders[0].bytes, 12000000000);
    EXPECT_FALSE(first.expectedCaptureInterval);

    const Snapshot& last = journal.snapshots[3];
    EXPECT_EQ(last.applications[0]->version, "144.0");
    EXPECT_EQ(last.applications[1]->version, "124.6");
    EXPECT_EQ(last.applications[2]->name, "Raycast");
    // The folder grows from 12.0 to 20.4 billion bytes between the first and last snapshot, which
    // fits the "Developer Grew in Size" event checked below.
    EXPECT_EQ(last.folders[0].bytes, 20400000000);
    ASSERT_EQ(last.backgroundItems.size(), 1u);
    EXPECT_EQ(last.backgroundItems[0]->kind, BackgroundItem::Kind::daemon);
    EXPECT_EQ(last.backgroundItems[0]->path,
              "/Library/LaunchDaemons/" + last.backgroundItems[0]->identifier + ".plist");
}

TEST(SampleJournal, EventsComeFromComparingTheSnapshots) {
    const Journal journal = Demo::journal(now);
    // Applications compare in path order.
    EXPECT_EQ(titlesOf(journal), (std::vector<std::string>{
                                     "Raycast Installed", "Figma Updated", "Google Chrome Updated",
                                     "Developer Grew in Size", "New Background Item"}));
}

TEST(SampleJournal, EveryItemLiesUnderARootItsSnapshotCovers) {
    const Journal journal = Demo::journal(now);
    for (const Snapshot& snapshot : journal.snapshots) {
        for (const Application& application : snapshot.applications) {
            EXPECT_TRUE(Paths::isInside(application.path, "/Applications")) << application.path;
        }
        for (const BackgroundItem& item : snapshot.backgroundItems) {
            // The item's direct parent must itself be a listed root, which is stricter than the
            // test for applications, where lying anywhere inside is enough.
            EXPECT_TRUE(snapshot.coverage.backgroundRoots.contains(Paths::parent(item.path)))
                << item.path;
        }
        EXPECT_TRUE(snapshot.coverage.applicationRoots.contains("/Applications"));
    }
}

TEST(SampleJournal, DiffersBetweenCallsOnlyInRandomIdentifiers) {
    const Journal a = Demo::journal(now);
    const Journal b = Demo::journal(now);
    // Shows first that the identifiers do differ. Without this, the comparison below could pass
    // without the replacement doing any work.
    EXPECT_NE(a.snapshots[0].id, b.snapshots[0].id);
    EXPECT_NE(a.baselines[0].id, b.baselines[0].id);
    EXPECT_EQ(withoutRandomIdentifiers(a), withoutRandomIdentifiers(b));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

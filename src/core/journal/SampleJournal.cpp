/*
 * Builds a small history by deriving each snapshot from a copy of the one before and then applying
 * a few changes. Names, versions and sizes are constants, and each timestamp is an offset from the
 * given time. The snapshots are completed first and then moved into the journal oldest first, so
 * anything needed from one must be taken before its move.
 */
#include "core/journal/SampleJournal.h"

#include "core/platform/Text.h"
#include "core/platform/Uuid.h"

#include <string>

namespace kestrune::Demo {

namespace {

constexpr std::string_view developerFolder = "/Users/demo/Library/Developer";
constexpr std::string_view sampleDaemon = "com.example.kestrune.sample-service";

Application sampleApplication(const std::string& name, const std::string& version) {
    Application application;
    application.bundleID = "com.example." + Text::lowercased(name);
    application.name = name;
    application.version = version;
    application.path = "/Applications/" + name + ".app";
    return application;
}

FolderSize developerFolderSize(std::int64_t bytes, std::map<std::string, std::int64_t> breakdown) {
    return FolderSize::make(std::string(developerFolder), "Developer", bytes, std::move(breakdown));
}

// The previous snapshot under a new identity and time.
Snapshot following(const Snapshot& previous, Date timestamp) {
    // Whatever a step leaves alone carries over, so all four snapshots report the same free bytes,
    // volume and coverage.
    Snapshot next = previous;
    next.id = Uuid::random();
    next.timestamp = timestamp;
    return next;
}

} // namespace

Journal journal(Date now) {
    Snapshot first = Snapshot::make(
        Uuid::random(), now.addingSeconds(-100000),
        {sampleApplication("Google Chrome", "143.0"), sampleApplication("Figma", "124.5")}, {},
        {developerFolderSize(12000000000,
                             {{"DerivedData", 6000000000}, {"CoreSimulator", 6000000000}})},
        180000000000, "demo",
        Coverage::make({"/Applications"}, {"/Library/LaunchDaemons"}, {}, std::set<std::string>{},
                       std::vector<std::string>{}));

    Snapshot second = following(first, now.addingSeconds(-45000));
    second.applications.push_back(sampleApplication("Raycast", "1.102"));

    Snapshot third = following(second, now.addingSeconds(-2400));
    // Positions 0 and 1 are still Google Chrome and Figma, because Raycast was added at the end.
    third.applications[0].edit().version = "144.0";
    third.applications[1].edit().version = "124.6";
    // The children add up to the total: 10.8 + 8.9 + 0.7 = 20.4 billion bytes, 8.4 billion more
    // than in the first snapshot.
    third.folders = {developerFolderSize(
        20400000000,
        {{"DerivedData", 10800000000}, {"CoreSimulator", 8900000000}, {"Archives", 700000000}})};

    Snapshot fourth = following(third, now.addingSeconds(-600));
    const std::string daemon(sampleDaemon);
    fourth.backgroundItems = {BackgroundItem::make(
        daemon, "/Library/LaunchDaemons/" + daemon + ".plist", BackgroundItem::Kind::daemon)};

    Journal journal;
    // The time and the baseline are taken here, while the first snapshot still holds its contents.
    const Date firstTimestamp = first.timestamp;
    Baseline baseline = Baseline::make("A fresh start", first);
    journal.append(std::move(first), true);
    journal.append(std::move(second), true);
    journal.append(std::move(third), true);
    journal.append(std::move(fourth), true);
    journal.baselines = {std::move(baseline)};
    journal.lastChecked = firstTimestamp;
    return journal;
}

} // namespace kestrune::Demo

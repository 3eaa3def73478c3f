/*
 * Checks the text the inspector shows for a change, the statement about whether an item was
 * present at the last observation, and which detail fields take the full width. The first tests
 * build a Change, at times with an Event that holds size records or volume data, and compare the
 * flattened rows in full, so a missing, extra or reordered row fails. The status tests vary one
 * snapshot's roots and exclusions to separate "absent" from "unknown". The last two compare field
 * titles, in English and in another language.
 */
#include "app/ui/inspector/ChangeDetails.h"
#include "app/ui/inspector/InspectorStatus.h"
#include "app/ui/inspector/RowText.h"
#include "app/ui/kit/Formats.h"
#include "core/journal/ByteCountFormat.h"
#include "core/journal/Event.h"
#include "core/journal/Snapshot.h"
#include "core/platform/Translate.h"
#include "support/MessageCatalogue.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Rows = std::vector<std::string>;

// A fixed time, so that size records and the texts expected for them agree in every run.
constexpr Date now = Date(800000000);
const std::string unknown = InspectorStatus::unknown;

// The default path is an application bundle, which can have a measured size. A path to a desktop
// entry leads to a different size row, as one case below shows.
Application app(std::string version, std::string build,
                std::string path = "/Applications/Tool.app") {
    Application made;
    made.bundleID = "org.example.tool";
    made.name = "Tool";
    made.version = std::move(version);
    made.build = std::move(build);
    made.path = std::move(path);
    return made;
}

// `current` is the application the record belongs to and `measured` the one whose size was taken.
// Passing different versions makes a stale record, where the size is known but comes from another
// version. Without bytes the record exists but carries no size.
StorageMeasurementRecord sizeRecord(std::optional<std::int64_t> bytes, const Application& measured,
                                    const Application& current) {
    StorageMeasurementRecord record;
    record.item = StorageMeasurementItem::application(current);
    record.bytes = bytes;
    record.measuredAt = now;
    record.measuredItem = StorageMeasurementItem::application(measured);
    return record;
}

// Flattens the details to one string per row, such as "Package = name" or "note: ...", so that a
// whole list can be compared at once. Without a snapshot the latest observation of an application
// or background item reads as unknown.
Rows rows(const Change& change, const Event& event = {}, const Snapshot* latest = nullptr) {
    return rowTexts(changeDetails(change, event, latest));
}

// The path and name are fixed because these cases turn on kind, value and size. For a package the
// path does matter: "/p" fits none of the Linux package managers tested further down, so its
// source is given as Homebrew.
ObservedMetadata metadata(ObservedMetadata::Kind kind, std::string value,
                          std::optional<std::int64_t> bytes = std::nullopt) {
    ObservedMetadata made = ObservedMetadata::make(kind, "/p", "name", std::move(value));
    made.bytes = bytes;
    return made;
}

const std::string homebrewNote =
    "note: Installed formula versions only. Custom Homebrew locations are not included.";
const std::string configurationNote =
    "note: Content changed in an explicitly selected file. Kestrune stores a fingerprint, not the "
    "file contents or a text diff.";
const std::string diagnosticNote =
    "note: A report file first appeared between captures. Report contents were not read. This "
    "does not establish when or why a crash occurred; copied reports can also appear here.";

TEST(ChangeDetailsTest, ExtraSourceEntries) {
    using K = ObservedMetadata::Kind;
    // The type and the application are set after make, as both are optional: the bare report in
    // the table lacks them and shows nothing but the note.
    ObservedMetadata report = metadata(K::diagnostic, "crash");
    report.reportType = "Crash report";
    report.inferredApplication = "tool";
    // Packages spell out a missing side as "Not present". Configuration files do not show their
    // values, just the size: "1 KB → 2 KB" with both sizes known, "5 bytes" for a new file, and no
    // size row when the later side lacks one, even if the earlier size is known.
    const struct {
        const char* name;
        Change change;
        Rows expected;
    } cases[] = {
        {"both sides absent", Change::metadataChanged(std::nullopt, std::nullopt), {}},
        {"new formula",
         Change::metadataChanged(std::nullopt, metadata(K::package, "1.0, 1.1")),
         {"Package = name", "Source = Homebrew Cellar metadata", "Before = Not present",
          "After = 1.0, 1.1", homebrewNote}},
        {"removed formula",
         Change::metadataChanged(metadata(K::package, "2.0"), std::nullopt),
         {"Package = name", "Source = Homebrew Cellar metadata", "Before = 2.0",
          "After = Not present", homebrewNote}},
        {"configuration with both sizes",
         Change::metadataChanged(metadata(K::configuration, "a", 1000),
                                 metadata(K::configuration, "b", 2000)),
         {"Selected file = name", "File size = 1 KB → 2 KB", configurationNote}},
        {"later side without a size",
         Change::metadataChanged(metadata(K::configuration, "a", 1000),
                                 metadata(K::configuration, "b")),
         {"Selected file = name", configurationNote}},
        {"new configuration file",
         Change::metadataChanged(std::nullopt, metadata(K::configuration, "b", 5)),
         {"Selected file = name", "File size = 5 bytes", configurationNote}},
        {"bare report",
         Change::metadataChanged(std::nullopt, metadata(K::diagnostic, "ips")),
         {diagnosticNote}},
        {"report with type and application",
         Change::metadataChanged(std::nullopt, report),
         {"Report type = Crash report", "Possible application = tool · inferred from filename",
          diagnosticNote}},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(rows(test.change), test.expected) << test.name;
    }
}

TEST(ChangeDetailsTest, PackagesNameTheirManager) {
    using K = ObservedMetadata::Kind;
    // The path is a parameter here because it decides which manager is named.
    const auto package = [](std::string path, std::string name, std::string value) {
        return ObservedMetadata::make(K::package, std::move(path), std::move(name),
                                      std::move(value));
    };
    // A path under /var/lib/dpkg gives dpkg, one under /var/lib/flatpak gives Flatpak, and one
    // under /snap gives the Snap folder. Each brings its own source row and note, while the before
    // and after rows are built alike for all three.
    const struct {
        Change change;
        Rows expected;
    } cases[] = {
        {Change::metadataChanged(std::nullopt,
                                 package("/var/lib/dpkg/info/ripgrep.list", "ripgrep", "14.1-1")),
         {"Package = ripgrep", "Source = dpkg status database", "Before = Not present",
          "After = 14.1-1",
          "note: Installed package versions, read from dpkg’s database without running dpkg. "
          "Packages with desktop entries also appear under Applications."}},
        {Change::metadataChanged(package("/var/lib/flatpak/runtime/org.gnome.Platform/x86_64/46",
                                         "org.gnome.Platform//46", "46.1"),
                                 package("/var/lib/flatpak/runtime/org.gnome.Platform/x86_64/46",
                                         "org.gnome.Platform//46", "46.2")),
         {"Package = org.gnome.Platform//46", "Source = Flatpak installation", "Before = 46.1",
          "After = 46.2",
          "note: The active deployment of each installed application and runtime. Flatpak "
          "applications also appear under Applications."}},
        {Change::metadataChanged(package("/snap/core22", "core22", "20240111 (1122)"),
                                 std::nullopt),
         {"Package = core22", "Source = Snap folder", "Before = 20240111 (1122)",
          "After = Not present",
          "note: The current revision of each installed snap. Snaps with desktop entries also "
          "appear under Applications."}},
    };
    // The first expected row labels a failure, so a case added here needs at least one row.
    for (const auto& test : cases) {
        EXPECT_EQ(rows(test.change), test.expected) << test.expected.front();
    }
}

TEST(ChangeDetailsTest, OperatingSystemAndTrash) {
    // The second system has no build, so its row ends after the version, without empty brackets.
    EXPECT_EQ(rows(Change::operatingSystemChanged({"6.1.0", "6.1.0-18-amd64"}, {"6.8.0", {}})),
              (Rows{"Previous Linux = Linux 6.1.0 (6.1.0-18-amd64)", "Observed Linux = Linux 6.8.0",
                    "note: The version or build changed between observations. The exact "
                    "installation time and cause are unknown; a restore or downgrade can also "
                    "change the version."}));
    // The change carries just the earlier count, 12345; the later one is 0 by definition. The
    // number is written without grouping.
    EXPECT_EQ(rows(Change::trashBecameEmpty("/home/ada/.local/share/Trash", 12345)),
              (Rows{"Previously observed items = 12345", "Latest observed items = 0",
                    "note: Trash was observed empty after containing items. Its previous size "
                    "was not completely measured. Items may have been deleted, restored, or "
                    "moved elsewhere; this does not confirm disk space was freed."}));
}

TEST(ChangeDetailsTest, Applications) {
    const Application v1 = app("1.0", "100");
    const Application v2 = app("2.0", "200");
    // Built with the same formatter as the rows, so the expected text fits whatever locale and
    // time zone the test runs in.
    const std::string measured = "Size measured = " + Formats::abbreviatedDateTime(now);
    const std::string removalNote =
        "note: This is the bundle’s last recorded logical size, not confirmed disk space freed. "
        "The app may have been moved to Trash or another location.";
    const std::string mismatch =
        "secondary: The event-time size measurement did not yet match this app version.";
    const std::string noRecord =
        "Size at the event = Unavailable · no complete measurement was recorded";

    Event plain;
    Event removedWithOld;
    // The removed application is version 2.0 but its size was taken at 1.0. For a removal this
    // adds a row naming the measured version and build, where an installation would show the
    // mismatch line instead.
    removedWithOld.removedApplicationSize = sizeRecord(2000000, v1, v2);
    Event removedBeforeOnly;
    // No removal size is set here, so the details fall back on the size from before the event. It
    // has neither bytes nor a time, hence "Not measured yet" and no row for when it was measured.
    removedBeforeOnly.applicationSizeBefore = sizeRecord(std::nullopt, v2, v2);
    removedBeforeOnly.applicationSizeBefore->measuredAt.reset();
    Event installed;
    installed.applicationSizeAfter = sizeRecord(1500000, v2, v2);
    Event updated;
    // Both sides were measured at the versions the update names, so the difference can be stated:
    // 3,000,000 to 2,000,000 bytes gives "3 MB → 2 MB · −1 MB".
    updated.applicationSizeBefore = sizeRecord(3000000, v1, v1);
    updated.applicationSizeAfter = sizeRecord(2000000, v2, v2);
    // Copied after both sizes are set, so it differs from `updated` in the build alone.
    Event updatedOtherBuild = updated;
    // Build 201 is set on both the measured item and the record's own item. The record then agrees
    // with itself, so there is no mismatch line, but it does not match build 200 of the update.
    // The size is still shown, while the row comparing the two sizes is left out.
    updatedOtherBuild.applicationSizeAfter->measuredItem->edit().build = "201";
    updatedOtherBuild.applicationSizeAfter->item.edit().build = "201";
    Event installedStale;
    // Measured at 1.0 but recorded for 2.0: the size is shown together with the line saying that
    // it did not yet match this version.
    installedStale.applicationSizeAfter = sizeRecord(1500000, v1, v2);

    // The table also fixes how empty values read. An installation with an empty version and build
    // leaves both rows out, whereas an update says "Previous version = Not reported" and drops
    // just the previous build. A desktop entry gets a reason of its own for having no size, not
    // the one for a missing record.
    const struct {
        const char* name;
        Change change;
        // A reference, so the events must be named objects that outlive the table, as the ones
        // above do.
        const Event& event;
        Rows expected;
    } cases[] = {
        {"installed, no record",
         Change::applicationInstalled(v2),
         plain,
         {"Latest observation = " + unknown, "Observed version = 2.0", noRecord,
          "Observed build = 200"}},
        {"installed, empty version",
         Change::applicationInstalled(app("", "")),
         plain,
         {"Latest observation = " + unknown, noRecord}},
        {"installed, matching record",
         Change::applicationInstalled(v2),
         installed,
         {"Latest observation = " + unknown, "Observed version = 2.0",
          "Last measured bundle size = 1.5 MB", measured, "Observed build = 200"}},
        {"installed, stale record",
         Change::applicationInstalled(v2),
         installedStale,
         {"Latest observation = " + unknown, "Observed version = 2.0",
          "Last measured bundle size = 1.5 MB", measured, mismatch, "Observed build = 200"}},
        {"removed, measured at another version",
         Change::applicationRemoved(v2),
         removedWithOld,
         {"Latest observation = " + unknown, "Observed version = 2.0",
          "Last measured bundle size = 2 MB", measured, removalNote,
          "Size measured for version = 1.0 · Build 100", "Observed build = 200"}},
        {"removed, the earlier record without bytes",
         Change::applicationRemoved(v2),
         removedBeforeOnly,
         {"Latest observation = " + unknown, "Observed version = 2.0",
          "Last measured bundle size = Not measured yet", removalNote, "Observed build = 200"}},
        {"updated and shrank",
         Change::applicationUpdated(v1, v2),
         updated,
         {"Latest observation = " + unknown, "Previous version = 1.0", "Observed version = 2.0",
          "Previous build = 100", "Recorded bundle-size change = 3 MB → 2 MB · −1 MB",
          "Last measured bundle size = 2 MB", measured, "Observed build = 200"}},
        {"updated, measured build differs",
         Change::applicationUpdated(v1, v2),
         updatedOtherBuild,
         {"Latest observation = " + unknown, "Previous version = 1.0", "Observed version = 2.0",
          "Previous build = 100", "Last measured bundle size = 2 MB", measured,
          "Observed build = 200"}},
        {"installed as a desktop entry, which is never measured",
         Change::applicationInstalled(app("2.0", "", "/usr/share/applications/tool.desktop")),
         plain,
         {"Latest observation = " + unknown, "Observed version = 2.0",
          "Size = Not measured · a desktop entry has no application folder of its own"}},
        {"updated from empty version and build",
         Change::applicationUpdated(app("", ""), v2),
         plain,
         {"Latest observation = " + unknown, "Previous version = Not reported",
          "Observed version = 2.0", noRecord, "Observed build = 200"}},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(rows(test.change, test.event), test.expected) << test.name;
    }
}

TEST(ChangeDetailsTest, BackgroundItems) {
    // Without an executable, an association or settings, an item is reduced to its title, its
    // latest observation and the note. The kind picks the title: an agent is an "Autostart entry",
    // a daemon a "System service".
    BackgroundItem bare = BackgroundItem::make("local.tool", "/etc/xdg/autostart/tool.desktop",
                                               BackgroundItem::Kind::agent);
    BackgroundItem full = BackgroundItem::make(
        "local.daemon", "/etc/systemd/system/d.service", BackgroundItem::Kind::daemon, "/usr/bin/d",
        std::nullopt, "Executable inside application bundle");
    // Known keys are shown under readable titles, such as "Keep running" for KeepAlive, and an
    // unknown one like Custom under its own name. The rows come out in alphabetical order and not
    // in the order given here.
    full.safeSettings = {{{"RunAtLoad", "Yes"}, {"Custom", "x"}, {"KeepAlive", "No"}}};
    full.definitionFingerprints = {{{"RunAtLoad", "a"}, {"Program", "p"}}};
    BackgroundItem earlier = full;
    earlier.safeSettings = {{{"RunAtLoad", "No"}}};
    // Both fingerprints differ from those in `full`, so both settings are reported as changed.
    // RunAtLoad has a readable value on either side and shows "No → Yes"; Program has none and can
    // say no more than "Executable changed". Custom and KeepAlive are missing from the earlier
    // settings too, but have no fingerprint and are not listed as changes.
    earlier.definitionFingerprints = {{{"RunAtLoad", "b"}, {"Program", "q"}}};
    // The association differs and the fingerprints are equal. In the comparison with `full`, the
    // row at index 3 is therefore the first setting, where the case before it has "Changed
    // settings".
    BackgroundItem associationOnly = full;
    associationOnly.association = "Possible association based on bundle identifier";
    const std::string note =
        "note: A definition on disk does not confirm that this item is enabled or running.";

    EXPECT_EQ(rows(Change::backgroundAdded(bare)),
              (Rows{"Autostart entry = local.tool", "Latest observation = " + unknown, note}));
    EXPECT_EQ(
        rows(Change::backgroundChanged(earlier, full)),
        (Rows{"System service = local.daemon", "Latest observation = " + unknown,
              "Application relationship = Executable inside application bundle",
              "Changed settings = Executable changed\nStarts when loaded: No → Yes", "Custom = x",
              "Keep running = No", "Starts when loaded = Yes", "Executable = /usr/bin/d", note}));
    // Only the association changed: the fingerprints agree, so no settings row.
    EXPECT_EQ(rows(Change::backgroundChanged(full, associationOnly))[3], "Custom = x");
}

TEST(ChangeDetailsTest, StorageChangesEmbedTheirViews) {
    Event event;
    // A change in folder size is shown by an embedded view, which appears in the flattened rows as
    // a single placeholder text.
    EXPECT_EQ(rows(Change::folderSizeChanged(FolderSize::make("/a", "a", 1, {}),
                                             FolderSize::make("/a", "a", 2, {}))),
              Rows{"storage change"});
    // Kept as a list of its own because the same rows must appear again, unchanged, once the
    // volume is known.
    const Rows space{"heading: Available Disk Space", "card: 5000 → 3000",
                     "note: Volume-wide available space can change independently of tracked "
                     "folders, including system activity and file-system snapshots."};
    EXPECT_EQ(rows(Change::freeDiskSpaceChanged(5000, 3000), event), space);
    // The volume rows depend on the event and not on the change: the same change gave none of them
    // while the event had no volume context.
    event.volumeContext = VolumeContext{"Data", 1000000000, "ext4", true, true, false};
    Rows withVolume{
        "Volume = Data",           "Total capacity = 1 GB",    "Filesystem = ext4",
        "Location = Local volume", "Access mode = Read/write", "Device location = Internal"};
    // The volume rows come first and the free-space rows follow them.
    withVolume.insert(withVolume.end(), space.begin(), space.end());
    EXPECT_EQ(rows(Change::freeDiskSpaceChanged(5000, 3000), event), withVolume);
}

TEST(InspectorStatusTest, ApplicationStatus) {
    Snapshot latest;
    // Absence can be claimed only for a place the snapshot covered, so the root decides between
    // "absent" and "unknown" in the checks below.
    latest.coverage.applicationRoots = {"/Applications"};
    latest.applications = {app("1", "1")};
    // Takes the snapshot by reference, so the exclusions added further down count in the later
    // calls.
    const auto status = [&](Application application) {
        return InspectorStatus::appStatus(application, &latest);
    };
    EXPECT_EQ(status(app("1", "1")), "Present at last observation");
    // The path is the same as that of the application in the snapshot, but the bundle identifier
    // differs: sharing a path is not enough to count as present.
    Application other = app("1", "1");
    other.bundleID = "org.example.other";
    EXPECT_EQ(status(other), "Absent at last observation");
    // The root itself is not an application inside it, so nothing can be said about it.
    EXPECT_EQ(status(app("1", "1", "/Applications")), unknown);
    // "/Applicationsx" begins with the same letters as the root but is another folder; paths are
    // compared by whole components.
    EXPECT_EQ(status(app("1", "1", "/Applicationsx/Tool.app")), unknown);
    // An excluded folder makes itself and everything beneath it unknown. "UtilitiesX.app" merely
    // begins with the same letters, so it is still covered and can be called absent.
    latest.coverage.excludedPaths = {{"/Applications/Utilities"}};
    EXPECT_EQ(status(app("1", "1", "/Applications/Utilities/Tool.app")), unknown);
    EXPECT_EQ(status(app("1", "1", "/Applications/Utilities")), unknown);
    EXPECT_EQ(status(app("1", "1", "/Applications/UtilitiesX.app")), "Absent at last observation");
    EXPECT_EQ(InspectorStatus::appStatus(app("1", "1"), nullptr), unknown);
}

TEST(InspectorStatusTest, BackgroundStatusExcludesOnlyTheExactPath) {
    const std::string path = "/Library/LaunchAgents/local.tool.agent.plist";
    BackgroundItem item =
        BackgroundItem::make("local.tool.agent", path, BackgroundItem::Kind::agent);
    Snapshot latest;
    latest.coverage.backgroundRoots = {"/Library/LaunchAgents"};
    latest.backgroundItems = {item};
    EXPECT_EQ(InspectorStatus::backgroundStatus(item, &latest),
              "Definition present at last observation");
    // Excluding the folder above leaves the item's status alone, unlike for applications, where an
    // exclusion reaches everything beneath it.
    latest.coverage.excludedPaths = {{"/Library/LaunchAgents"}};
    EXPECT_EQ(InspectorStatus::backgroundStatus(item, &latest),
              "Definition present at last observation");
    // With the definition gone and the parent folder still excluded, the answer is "absent" and
    // not "unknown", because the root was covered and the item's own path was not excluded.
    latest.backgroundItems.clear();
    EXPECT_EQ(InspectorStatus::backgroundStatus(item, &latest),
              "Definition absent at last observation");
    // Now the exclusion names the definition file itself, so its absence from the snapshot proves
    // nothing.
    latest.coverage.excludedPaths = {{path}};
    EXPECT_EQ(InspectorStatus::backgroundStatus(item, &latest), unknown);
    EXPECT_EQ(InspectorStatus::backgroundStatus(item, nullptr), unknown);
}

TEST(InspectorStatusTest, LoginItemsAreOfferedForBackgroundEventsAndSeveralChanges) {
    Event event;
    event.category = EventCategory::background;
    // The background category is enough by itself; the event has no changes yet.
    EXPECT_TRUE(InspectorStatus::offersLoginItems(event));
    event.category = EventCategory::storage;
    // A single change of another category gives no reason for the offer.
    event.changes = {Change::freeDiskSpaceChanged(1, 2)};
    EXPECT_FALSE(InspectorStatus::offersLoginItems(event));
    event.category = EventCategory::applications;
    // Two changes bring the offer back although neither concerns a background item. Clearing them
    // below, with the category left as it is, takes it away again, so here the number of changes
    // decides.
    event.changes.push_back(Change::freeDiskSpaceChanged(1, 2));
    EXPECT_TRUE(InspectorStatus::offersLoginItems(event));
    event.changes.clear();
    EXPECT_FALSE(InspectorStatus::offersLoginItems(event));
}

TEST(FieldRuleTest, OnlyThreeTitlesAreFullWidth) {
    for (const char* title : {"Path", "Folder path", "Identifier"}) {
        EXPECT_TRUE(DetailRow::field(title, "v").fullWidth) << title;
    }
    // Titles have to match exactly: lower case, a trailing space or an empty title keeps the
    // normal width.
    for (const char* title : {"path", "Source", "Recorded at", "Identifier ", ""}) {
        EXPECT_FALSE(DetailRow::field(title, "v").fullWidth) << title;
    }
}

// The three titles in the language in use: another language's once its catalogue is read, and
// English again after it.
TEST(FieldRuleTest, TheFullWidthTitlesFollowTheLanguage) {
    // Asked once in English before the switch, so that titles remembered from the first use would
    // show up as a failure in the other language.
    EXPECT_TRUE(DetailRow::field("Path", "v").fullWidth);
    {
        // The language is in force for this block only, which is why the English checks after it
        // stand outside the braces.
        const InALanguage language(messageCatalogue(
            {{"Path", "PFAD"}, {"Folder path", "ORDNERPFAD"}, {"Identifier", "KENNUNG"}}));
        // Without a working catalogue the titles would stay English and the checks below would
        // fail for a reason outside the rule, so the test is skipped. The skip returns from the
        // test and still leaves the block properly.
        if (translate("Path") != "PFAD") {
            GTEST_SKIP() << "gettext reads no catalogue in the C.UTF-8 locale here";
        }
        for (const char* title : {"PFAD", "ORDNERPFAD", "KENNUNG"}) {
            EXPECT_TRUE(DetailRow::field(title, "v").fullWidth) << title;
        }
        // The English title is an ordinary one while the other language is in use: the rule
        // compares with the translated titles and not with both sets.
        EXPECT_FALSE(DetailRow::field("Path", "v").fullWidth);
    }
    // After the block the answers are reversed, so the rule follows the language back as well.
    EXPECT_TRUE(DetailRow::field("Path", "v").fullWidth);
    EXPECT_FALSE(DetailRow::field("PFAD", "v").fullWidth);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

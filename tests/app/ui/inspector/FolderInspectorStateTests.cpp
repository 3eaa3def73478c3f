/*
 * Checks the plain functions the folder inspector is built on, with no widget made. The cases
 * follow the path its data takes: which root folders are listed and under which names, which
 * snapshot the latest one is compared with, how a size becomes cell text, and what a row says
 * about its two sides. Snapshots, journals and nodes are built by hand in memory, so a case
 * depends on its own values. The last case runs the comparison of direct files over a hundred
 * thousand names and checks the totals by arithmetic.
 */
#include "app/ui/inspector/DirectFileChanges.h"
#include "app/ui/inspector/FolderInspectorState.h"
#include "app/ui/kit/Formats.h"
#include "core/journal/ByteCountFormat.h"
#include "core/platform/Checked.h"
#include "support/EnvironmentGuard.h"

#include <gtest/gtest.h>

#include <limits>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

namespace FI = FolderInspector;
using Paths = std::vector<std::string>;

// Gives each folder 1 byte and an empty breakdown, since the cases look at paths; the 1 is also
// what the test of recordedRoot reads back to show that it got a recorded folder.
Snapshot latestWith(const Paths& folders, const Paths& reports = {}) {
    Snapshot made;
    made.id = Uuid::random();
    for (const std::string& path : folders) {
        made.folders.push_back(FolderSize::make(path, path, 1, {}));
    }
    // folderStorage stays unset when no reports are asked for, so the cases without reports also
    // cover a snapshot that has no such list, which is not the same as an empty one.
    if (!reports.empty()) {
        made.folderStorage.emplace();
        for (const std::string& path : reports) {
            FolderStorageReport report;
            report.path = path;
            made.folderStorage->push_back(report);
        }
    }
    return made;
}

// rootPaths merges three sources: the grants, the snapshot's folders and its storage reports.
// Paths that lie below another one drop out, the same folder counts once, and the rest is sorted
// by display name, then by path.
TEST(FolderInspectorPaths, RootsExtraFoldersAndTheirOrder) {
    struct Case {
        const char* name;
        Paths grants;
        Paths folders;
        Paths reports;
        Paths expected;
    };
    // Being below a root goes by whole path components: "/Users/a/Projects2" starts with the text
    // "/Users/a/Projects" and is still listed. In "display names decide" the paths read Developer,
    // Downloads, System Agents, Trash and User Agents, which is why /Library/LaunchAgents comes
    // third. Plain text order would put "Build 10" before "Build 2".
    const Case cases[] = {
        {"a folder below a root is not listed",
         {"/Users/a/Downloads"},
         {"/Users/a/Downloads", "/Users/a/Downloads/Archive"},
         {},
         {"/Users/a/Downloads"}},
        {"a sibling with the root's name as prefix is",
         {"/Users/a/Projects"},
         {"/Users/a/Projects2"},
         {},
         {"/Users/a/Projects", "/Users/a/Projects2"}},
        {"granted and reported: once", {"/srv/data"}, {}, {"/srv/data"}, {"/srv/data"}},
        {"a trailing slash names the same folder",
         {"/srv/data/"},
         {"/srv/data/x"},
         {"/srv/data"},
         {"/srv/data"}},
        {"a granted / holds every folder", {"/"}, {"/srv/a", "/home/b"}, {}, {"/"}},
        {"no grant, no snapshot: nothing", {}, {}, {}, {}},
        {"extra folders stand on their own",
         {},
         {"/b/Zeta", "/a/alpha"},
         {},
         {"/a/alpha", "/b/Zeta"}},
        {"display names decide",
         {},
         {"/x/User/LaunchAgents", "/home/a/.Trash", "/Library/LaunchAgents", "/opt/Downloads",
          "/opt/Developer"},
         {},
         {"/opt/Developer", "/opt/Downloads", "/Library/LaunchAgents", "/home/a/.Trash",
          "/x/User/LaunchAgents"}},
        {"numbers by value", {"/b/Build 10", "/a/Build 2"}, {}, {}, {"/a/Build 2", "/b/Build 10"}},
        {"equal names by path, whatever the grant order",
         {"/z/Downloads", "/a/Downloads"},
         {},
         {},
         {"/a/Downloads", "/z/Downloads"}},
    };
    for (const Case& test : cases) {
        // Kept in a named variable because rootPaths takes the snapshot by pointer, where null
        // means that there is none.
        const Snapshot latest = latestWith(test.folders, test.reports);
        EXPECT_EQ(FI::rootPaths(test.grants, &latest), test.expected) << test.name;
    }
    EXPECT_EQ(FI::rootPaths({"/a"}, nullptr), Paths{"/a"}) << "without a snapshot";
}

TEST(FolderInspectorPaths, DisplayNames) {
    // "System Agents" belongs to the exact path /Library/LaunchAgents; the other paths ending in
    // LaunchAgents read "User Agents", the one below /System too. Case counts, so "launchagents"
    // keeps its own name, and a trailing slash does not empty the last component.
    const std::pair<const char*, const char*> cases[] = {
        {"/Library/LaunchAgents", "System Agents"},
        {"/Users/a/Library/LaunchAgents", "User Agents"},
        {"/System/Library/LaunchAgents", "User Agents"},
        {"/Library/LaunchDaemons", "System Daemons"},
        {"/Users/a/.Trash", "Trash"},
        {"/Users/a/Downloads/", "Downloads"},
        {"/home/a/.local/share/Trash", "Trash"},
        {"/srv/launchagents", "launchagents"},
    };
    for (const auto& [path, name] : cases) {
        EXPECT_EQ(FI::displayName(path), name) << path;
    }
}

TEST(FolderInspectorPaths, RootsTakeTheSetupsTitlesAndAlikeOnesTheEndsOfTheirPaths) {
    // The expected paths below /home/u/.config and /home/u/.local/share are the XDG defaults.
    // Values of these two variables on the machine running the tests would move the recommended
    // folders elsewhere, and the titles would no longer match.
    const EnvironmentGuard configHome("XDG_CONFIG_HOME", std::nullopt);
    const EnvironmentGuard dataHome("XDG_DATA_HOME", std::nullopt);
    const std::vector<RecommendedFolder> recommended = RecommendedFolder::defaults("/home/u");
    const std::vector<std::string> paths = {
        "/usr/share/applications",    "/home/u/.local/share/applications",
        "/home/u/.config/autostart",  "/etc/xdg/autostart",
        "/etc/systemd/system",        "/var/lib/flatpak/exports/share/applications",
        "/snap/x/applications",       "/srv/data",
        "/home/u/.local/share/Trash/"};
    // A title from the recommended folders wins over the last path component. Where two roots
    // without a title end alike, the parent component is put in front: "share/applications" and
    // "x/applications". The map is keyed by the path as it was passed in, so the Trash entry keeps
    // its trailing slash.
    const std::map<std::string, std::string> expected = {
        {"/usr/share/applications", "Applications"},
        {"/home/u/.local/share/applications", "Your applications"},
        {"/home/u/.config/autostart", "Your background agents"},
        {"/etc/xdg/autostart", "System background agents"},
        {"/etc/systemd/system", "System background daemons"},
        // Two other roots that would both read "applications".
        {"/var/lib/flatpak/exports/share/applications", "share/applications"},
        {"/snap/x/applications", "x/applications"},
        {"/srv/data", "data"},
        {"/home/u/.local/share/Trash/", "Trash"},
    };
    EXPECT_EQ(FI::rootLabels(paths, recommended), expected);
    // With the recommended folders passed in, a single path gets its title too; without them
    // displayName has just its built-in names, as in the test before.
    EXPECT_EQ(FI::displayName("/etc/systemd/system", recommended), "System background daemons");
}

TEST(FolderInspectorPaths, ARootRecordedWithATrailingSlashIsFound) {
    const Snapshot latest = latestWith({"/srv/data/"});
    const auto node = FI::recordedRoot("/srv/data", latest);
    ASSERT_TRUE(node.has_value());
    EXPECT_EQ(node->bytes, 1);
    EXPECT_FALSE(FI::recordedRoot("/srv/other", latest));
}

// A comparison is kept as text: "none", "previous" or the id of a baseline. comparisonSnapshot
// turns it into a pointer into the journal, or null when there is nothing to compare with.
TEST(FolderInspectorComparison, Sources) {
    Journal journal;
    EXPECT_EQ(FI::comparisonSnapshot(journal, "previous"), nullptr) << "no snapshot";
    journal.snapshots.push_back(latestWith({}));
    EXPECT_EQ(FI::comparisonSnapshot(journal, "previous"), nullptr) << "a single snapshot";
    journal.snapshots.push_back(latestWith({}));
    journal.snapshots.push_back(latestWith({}));
    // Snapshots are ordered oldest first, so "previous" is the last but one: index 1 of three,
    // index 2 of four. The addresses are compared, and asked for anew after each push_back because
    // the vector may move its elements.
    EXPECT_EQ(FI::comparisonSnapshot(journal, "previous"), &journal.snapshots[1]);
    journal.snapshots.push_back(latestWith({}));
    EXPECT_EQ(FI::comparisonSnapshot(journal, "previous"), &journal.snapshots[2])
        << "a new capture moves it";

    journal.baselines.push_back(Baseline::make("Before upgrade", latestWith({})));
    // This baseline is named like the keyword "previous". Baselines are found by id, so such a
    // name cannot get in the way.
    journal.baselines.push_back(Baseline::make("previous", latestWith({})));
    const std::string id = journal.baselines[0].id.text();
    EXPECT_EQ(FI::comparisonSnapshot(journal, id), &journal.baselines[0].snapshot);
    EXPECT_EQ(FI::comparisonSnapshot(journal, Uuid::random().text()), nullptr) << "deleted";
    EXPECT_EQ(FI::comparisonSnapshot(journal, "none"), nullptr);

    // The first argument says whether an event is shown. It outweighs the kept choice, so even
    // "none" compares there.
    EXPECT_FALSE(FI::comparing(false, "none"));
    EXPECT_TRUE(FI::comparing(true, "none")) << "an event always compares";
    EXPECT_TRUE(FI::comparing(false, "previous"));
    EXPECT_TRUE(FI::comparing(false, id));

    // The selected baseline gives its id and no selection gives "previous"; this is how the
    // inspector's choice follows the workspace.
    EXPECT_EQ(FI::syncedComparison(&journal.baselines[0]), id);
    EXPECT_EQ(FI::syncedComparison(nullptr), "previous");
}

TEST(FolderInspectorCells, CompactBytes) {
    constexpr auto largest = std::numeric_limits<std::int64_t>::max();
    // Units step by 1,000, and the unit is chosen before rounding: 999,950 bytes are 999.95 KB,
    // which round to "1000.0 KB" and not to "1.0 MB". The sign is dropped here and added by
    // sizeCell. The smallest 64-bit value has no positive counterpart of its type, so the
    // magnitude cannot come from plain negation.
    const std::tuple<std::int64_t, const char*, const char*> cases[] = {
        {0, "0.0 B", "0 B"},
        {999, "999.0 B", "999 B"},
        {1'000, "1.0 KB", "1 KB"},
        {999'950, "1000.0 KB", "1000 KB"},
        {1'500'000, "1.5 MB", "2 MB"},
        {-1'500'000, "1.5 MB", "2 MB"},
        {999'999'999, "1000.0 MB", "1000 MB"},
        {largest, "9.2 EB", "9 EB"},
        {std::numeric_limits<std::int64_t>::min(), "9.2 EB", "9 EB"},
    };
    for (const auto& [bytes, one, none] : cases) {
        EXPECT_EQ(FI::compactBytes(bytes, 1), one) << bytes;
        EXPECT_EQ(FI::compactBytes(bytes, 0), none) << bytes;
    }
}

// sizeCell takes a value, a measured subtotal and whether to write a sign. The result holds three
// forms from longest to shortest, and a flag that is false when there is neither value nor
// subtotal.
TEST(FolderInspectorCells, FormsOfACell) {
    using Cell = FI::SizeCell;
    const std::string dash = "—";
    // A known value hides the subtotal, so 10 beside 99 shows 10 without "≥". Signed cells use the
    // real minus sign and not a hyphen, and zero gets a plus.
    const struct {
        const char* name;
        Cell cell;
        Cell expected;
    } cases[] = {
        {"absent", FI::sizeCell(std::nullopt, std::nullopt, false), {{dash, dash, dash}, false}},
        {"subtotal",
         FI::sizeCell(std::nullopt, 1'234'567, false),
         {{"≥ " + byteString(1'234'567), "≥ 1.2 MB", "≥ 1 MB"}, true}},
        {"value before subtotal",
         FI::sizeCell(10, 99, false),
         {{byteString(10), "10.0 B", "10 B"}, true}},
        {"decrease",
         FI::sizeCell(-250'000, std::nullopt, true),
         {{signedBytes(-250'000), "−250.0 KB", "−250 KB"}, true}},
        {"no change",
         FI::sizeCell(0, std::nullopt, true),
         {{signedBytes(0), "+0.0 B", "+0 B"}, true}},
        {"most negative",
         FI::sizeCell(Checked::minimum, std::nullopt, true),
         {{signedBytes(Checked::minimum), "−9.2 EB", "−9 EB"}, true}},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(test.cell, test.expected) << test.name;
    }
    // The change is after minus before: 750,000 - 1,000,000 = -250,000. One unknown side makes it
    // unknown, and a difference too large for the type stops at the largest value instead of
    // wrapping round.
    EXPECT_EQ(FI::change(1'000'000, 750'000), -250'000);
    EXPECT_EQ(FI::change(std::nullopt, 5), std::nullopt);
    EXPECT_EQ(FI::change(Checked::minimum, Checked::maximum), Checked::maximum) << "saturates";
}

TEST(FolderInspectorCells, TheLongestFormThatFits) {
    const FI::SizeCell cell{{"1,234,567 bytes", "1.2 MB", "1 MB"}, true};
    // Stands in for the font's measure with one unit per byte, so the forms are 15, 6 and 4 wide.
    // A width of 14 just misses the first form and takes the second; 5 leaves the third.
    const auto length = [](const std::string& text) { return static_cast<int>(text.size()); };
    EXPECT_EQ(FI::fittingForm(cell, 88, length), 0u);
    EXPECT_EQ(FI::fittingForm(cell, 15, length), 0u) << "exactly fits";
    EXPECT_EQ(FI::fittingForm(cell, 14, length), 1u);
    EXPECT_EQ(FI::fittingForm(cell, 5, length), 2u);
    EXPECT_EQ(FI::fittingForm(cell, 1, length), 2u) << "none fits: the shortest";
}

// Leaves children unset, which means that subfolders were not recorded; an empty list means that
// they were recorded and there are none.
FolderInspectionNode node(std::optional<std::int64_t> bytes, std::optional<Date> date,
                          std::optional<std::string> issue = std::nullopt) {
    FolderInspectionNode made;
    made.path = "/srv/data";
    made.bytes = bytes;
    made.measuredAt = date;
    made.issue = std::move(issue);
    return made;
}

TEST(FolderInspectorRows, Details) {
    // Two different dates, so that a mix-up of the two sides would show in the text.
    const Date early(700000000);
    const Date late(800000000);
    const std::string at = Formats::abbreviatedDateTime(early);
    const std::string later = Formats::abbreviatedDateTime(late);
    // The last two arguments are the dates to fall back on for the before and the latest side. The
    // first node has its own date; the second has none and takes the last argument.
    EXPECT_EQ(FI::details("/srv/data", node(10, early), node(20, std::nullopt), std::nullopt, late),
              "/srv/data\nBefore: " + byteString(10) + " · " + at + "\nLatest: " + byteString(20) +
                  " · " + later + "\n")
        << "without an issue the text ends with a line break; the latest side falls back";
    EXPECT_EQ(FI::details("x", std::nullopt, node(std::nullopt, std::nullopt, "new issue"),
                          std::nullopt, std::nullopt),
              "x\nBefore: — · Date not recorded\nLatest: — · Date not recorded\nnew issue");
    // The latest side's issue goes first, and the earlier one is used when the latest has none.
    EXPECT_EQ(FI::issue(node(1, {}, "old"), node(1, {}, "new")), "new");
    EXPECT_EQ(FI::issue(node(1, {}, "old"), node(1, {})), "old");
    EXPECT_EQ(FI::issue(std::nullopt, std::nullopt), std::nullopt);
}

TEST(FolderInspectorRows, NotesAndToggles) {
    FolderInspectionNode listed = node(1, {});
    // Recorded, but empty. One side with such a list is enough for "No recorded subfolders.",
    // whichever side it is.
    listed.children = std::vector<FolderInspectionNode>{};
    EXPECT_EQ(FI::noRowsNote(std::nullopt, node(1, {})), "Subfolder sizes not recorded yet.");
    EXPECT_EQ(FI::noRowsNote(listed, node(1, {})), "No recorded subfolders.");
    EXPECT_EQ(FI::noRowsNote(std::nullopt, listed), "No recorded subfolders.");

    // The toggle needs four things at once: a comparison, a row of grouped files, both sizes
    // known, and a difference between them, here 10 to 12. The checks below each take away one of
    // them.
    FolderInspectionNode group = node(12, {});
    group.isFileGroup = true;
    FolderInspectionRow files;
    files.after = std::make_shared<const FolderInspectionNode>(group);
    files.beforeBytes = 10;
    files.afterBytes = 12;
    EXPECT_TRUE(FI::isDirectFilesToggle(true, files));
    EXPECT_FALSE(FI::isDirectFilesToggle(false, files)) << "latest sizes only";
    files.afterBytes = 10;
    EXPECT_FALSE(FI::isDirectFilesToggle(true, files)) << "unchanged";
    files.afterBytes = std::nullopt;
    EXPECT_FALSE(FI::isDirectFilesToggle(true, files)) << "one side unknown";

    // An unknown size is read out as the dash the cell shows, so the label keeps its three parts.
    EXPECT_EQ(FI::rootAccessibleLabel("Data", node(std::nullopt, {}), false), "Data, —, collapsed");
    EXPECT_EQ(FI::rootAccessibleLabel("Data", node(5, {}), true),
              "Data, " + byteString(5) + ", expanded");
}

TEST(FolderInspectorRows, AFolderOfAHundredThousandDirectFiles) {
    std::map<std::string, std::int64_t> before;
    std::map<std::string, std::int64_t> after;
    // 10,000 of the files are multiples of ten, but file 0 grows by 0 bytes, which leaves 9,999
    // changed ones with changes from 10 to 99,990.
    for (int i = 0; i < 100'000; ++i) {
        const std::string name = "file " + std::to_string(i);
        before[name] = 1'000;
        // Every tenth file grew by its number of bytes; the rest stayed.
        after[name] = i % 10 == 0 ? 1'000 + i : 1'000;
    }
    // Folder size and breakdown are the same on both sides, so the changes found below can come
    // from the per-file sizes alone.
    const std::map<std::string, std::int64_t> breakdown = {{"Files in folder", 1}};
    const FolderSize old =
        FolderSize::make("/srv/data", "data", 100'000'000, breakdown, std::nullopt, false,
                         std::nullopt, std::nullopt, FileSizes(before));
    const FolderSize now =
        FolderSize::make("/srv/data", "data", 100'000'000, breakdown, std::nullopt, false,
                         std::nullopt, std::nullopt, FileSizes(after));
    const DirectFileChangeList list =
        DirectFileChangeList::make(directFileGroup(old), directFileGroup(now));
    ASSERT_TRUE(list.available);
    // The eight largest changes are listed one by one, from 99,990 down to 99,920; the other 9,991
    // are summed up as the rest.
    ASSERT_EQ(list.rows.size(), 8u);
    EXPECT_EQ(list.rows[0].name, "file 99990");
    EXPECT_EQ(list.rows[0].change, 99'990);
    EXPECT_EQ(list.rows[7].name, "file 99920");
    EXPECT_EQ(list.restCount, 9'999 - 8) << "file 0 did not change";
    std::int64_t rest = 0;
    // Stops before 99,920, the smallest change with a row of its own. The sum is 10 * (1 + 2 + ...
    // + 9,991) = 499,150,360.
    for (int i = 0; i < 99'920; i += 10) {
        rest += i;
    }
    EXPECT_EQ(list.restNet, rest);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

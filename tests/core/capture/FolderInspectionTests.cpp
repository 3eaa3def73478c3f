/*
 * Exercises how recorded storage data for one folder becomes a tree of nodes, and how an earlier
 * and a later tree become sorted comparison rows. The helpers at the top build expected nodes by
 * hand and, separately, the folder sizes, measurement records and snapshots that Node::recorded
 * reads. The first group of tests checks that conversion, and the second passes trees to
 * FolderInspection::rows and checks pairing, differences, order and shared ownership. An unset
 * size means unknown and is kept apart from zero throughout, just as an unset child list is kept
 * apart from an empty one.
 */
#include "core/capture/FolderInspection.h"

#include "core/journal/ChangeDetectionFixtures.h"

#include "core/platform/Paths.h"
#include "core/platform/Text.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Node = FolderInspectionNode;
using Nodes = std::vector<Node>;
using Sizes = std::map<std::string, std::int64_t>;

// The three dates differ so that a comparison of whole nodes also shows which source a date came
// from: measured belongs to single records and folder sizes, sampled to a storage report, and
// observed to the moment a set of records was collected.
constexpr Date measured(100);
constexpr Date sampled(200);
constexpr Date observed(300);

const std::string root = "/home/me/Projects";
// The explicit length of 14 is needed because the literal holds a NUL byte: one slash, one NUL and
// the 12 characters of "direct-files". Without it the string would end after the slash. The
// constant is spelled out here rather than taken from Node::fileGroupPath, so the expected value
// does not depend on the function under test.
const std::string groupPath = root + std::string("/\0direct-files", 14);

// Leaves the child list unset, which means "contents not recorded" and not "empty".
Node leaf(const std::string& path, const std::string& name, std::optional<std::int64_t> bytes,
          std::optional<Date> date = measured) {
    return Node{.path = path, .name = name, .bytes = bytes, .measuredAt = date};
}

// Builds the entry that stands for the files lying directly in a folder. The default path belongs
// to the group of root; a group inside another folder must pass its own path.
Node group(std::int64_t bytes, std::optional<Nodes> files, std::optional<Date> date = measured,
           const std::string& path = groupPath) {
    // Completeness follows from whether a list was given at all, so an empty list is complete and
    // a missing one is not.
    const bool complete = files.has_value();
    return Node{.path = path,
                .name = "Files in folder",
                .bytes = bytes,
                .measuredAt = date,
                .children = std::move(files),
                .childrenComplete = complete,
                .isFileGroup = true};
}

// Unlike group, this takes completeness separately from the list, because a folder can list
// children and still be known to miss some.
Node folder(const std::string& path, const std::string& name, std::optional<std::int64_t> bytes,
            std::optional<Nodes> children, bool complete, std::optional<Date> date = measured) {
    return Node{.path = path,
                .name = name,
                .bytes = bytes,
                .measuredAt = date,
                .children = std::move(children),
                .childrenComplete = complete};
}

// Both recorded forms of a folder's contents go in here: the breakdown by child name, which may
// carry a "Files in folder" total, and the optional sizes of the single files.
FolderSize folderSize(std::int64_t bytes, Sizes breakdown,
                      std::optional<Sizes> directFiles = std::nullopt) {
    std::optional<Shared<FileSizes>> files;
    // Tests the optional and not the map, so an empty file list is still recorded. The cases below
    // depend on that: an empty list yields a file group of 0 bytes, while no list yields no group.
    if (directFiles) {
        files = FileSizes(std::move(*directFiles));
    }
    return FolderSize::make(root, "Projects", bytes, std::move(breakdown), measured, false,
                            std::nullopt, std::nullopt, std::move(files));
}

// The group path must not equal the path of a real child, even one literally named "Files in
// folder". The NUL byte ensures this, since file names cannot contain one. For "/a" the size is 2
// + 14 = 16.
TEST(FolderInspectionNodeTest, FileGroupPathKeepsItsNulByteAndNeverMeetsAChildPath) {
    const std::string path = Node::fileGroupPath("/a");
    EXPECT_EQ(path.size(), std::string("/a").size() + 14);
    EXPECT_EQ(path, std::string("/a/\0direct-files", 16));
    EXPECT_NE(path.find('\0'), std::string::npos);
    EXPECT_NE(path, "/a/Files in folder");
    EXPECT_NE(path, "/a/");
}

struct RecordedFolderCase {
    const char* situation;
    FolderSize folder;
    // Unset when the node should list no children at all, which differs from an empty list.
    std::optional<Nodes> children;
    bool complete;
};

// Covers how the breakdown and the single file sizes combine. File sizes win over the breakdown's
// file total: with "Files in folder" at 9 but files of 3 and 4, the group gets 7, which together
// with src at 50 matches the folder's 57.
TEST(FolderInspectionNodeTest, RecordedFolderSizeBecomesItsBreakdown) {
    const std::vector<RecordedFolderCase> cases = {
        {"empty folder without recorded files", folderSize(0, {}), Nodes{}, true},
        {"empty folder with an empty file list", folderSize(0, {}, Sizes{}),
         Nodes{group(0, Nodes{})}, true},
        {"non-zero size without a breakdown gives no children, even with file sizes",
         folderSize(100, {}, Sizes{{"a", 100}}), std::nullopt, false},
        {"recorded file sizes replace the breakdown's file total",
         folderSize(57, {{"Files in folder", 9}, {"src", 50}}, Sizes{{"a", 3}, {"b", 4}}),
         Nodes{group(7, Nodes{leaf(root + "/a", "a", 3), leaf(root + "/b", "b", 4)}),
               leaf(root + "/src", "src", 50)},
         true},
        {"recorded file sizes add a group the breakdown lacks",
         folderSize(53, {{"src", 50}}, Sizes{{"a", 3}}),
         Nodes{group(3, Nodes{leaf(root + "/a", "a", 3)}), leaf(root + "/src", "src", 50)}, true},
        {"without file sizes the group lists no files",
         folderSize(59, {{"Files in folder", 9}, {"src", 50}}),
         Nodes{group(9, std::nullopt), leaf(root + "/src", "src", 50)}, true},
    };
    for (const RecordedFolderCase& c : cases) {
        SCOPED_TRACE(c.situation);
        const Node node = Node::recorded(c.folder);
        // Compares the whole node, so path, date and flags of the children are checked along with
        // the sizes.
        EXPECT_EQ(node, folder(root, "Projects", c.folder.bytes, c.children, c.complete));
    }
}

// An unset size produces a failed measurement: no date, one attempt and an issue text. A set size
// produces a finished one with no issue.
StorageMeasurementRecord childRecord(const std::string& name, std::optional<std::int64_t> bytes) {
    StorageMeasurementRecord record;
    record.item = StorageMeasurementItem::directory(root + "/" + name);
    record.bytes = bytes;
    record.measuredAt = bytes ? std::optional<Date>(measured) : std::nullopt;
    record.attempts = bytes ? 0 : 1;
    if (!bytes) {
        record.issue = "The scan was cancelled.";
    }
    return record;
}

// The records become the children of the report, while directBytes and directFiles describe the
// files lying in the folder itself. The file list is optional because a report may know only their
// total.
FolderStorageReport storageReport(std::vector<StorageMeasurementRecord> records,
                                  std::int64_t directBytes,
                                  std::optional<Sizes> directFiles = std::nullopt) {
    FolderStorageReport report;
    report.path = root;
    report.name = "Projects";
    report.directFileBytes = directBytes;
    // The collection date is deliberately not the sampling date set below; the expected nodes
    // carry sampled, so mixing up the two would fail the comparison.
    report.children = {sharedEach(std::move(records)), observed};
    report.sampledAt = sampled;
    if (directFiles) {
        report.directFileSizes = FileSizes(std::move(*directFiles));
    }
    return report;
}

Snapshot snapshotWith(std::vector<FolderStorageReport> reports, std::vector<FolderSize> folders) {
    Snapshot snapshot = Snapshot::make(Uuid(), Date(0), {}, {}, std::move(folders));
    // With no reports the field keeps the value Snapshot::make gave it, instead of being set to an
    // empty list.
    if (!reports.empty()) {
        snapshot.folderStorage = std::move(reports);
    }
    return snapshot;
}

// The total is 50 + 5 + 10 = 65: both child records plus the direct files. Children keep the order
// of the records, with the file group appended last.
TEST(FolderInspectionNodeTest, StorageReportIsPreferredAndEndsWithTheFileGroup) {
    StorageMeasurementRecord withBreakdown = childRecord("src", 50);
    withBreakdown.breakdown = Sizes{{"Files in folder", 20}, {"lib", 30}};
    withBreakdown.breakdownComplete = false;
    // A child folder literally named like the group stays a child of its own.
    const StorageMeasurementRecord namedLikeGroup = childRecord("Files in folder", 5);
    const FolderStorageReport report =
        storageReport({withBreakdown, namedLikeGroup}, 10, Sizes{{"notes.txt", 10}});
    // The snapshot also holds a folder size of 999 for the same path. None of it may show up in
    // the node, which proves that the report takes precedence.
    const Snapshot snapshot = snapshotWith({report}, {folderSize(999, {{"other", 999}})});

    const std::optional<Node> node = Node::recorded(root, snapshot);

    // The record's own breakdown becomes a nested level. Its file group sits under src and lists
    // no files, and the incomplete breakdown is passed on as an incomplete child list.
    const Node expectedSrc =
        folder(root + "/src", "src", 50,
               Nodes{group(20, std::nullopt, measured, Node::fileGroupPath(root + "/src")),
                     leaf(root + "/src/lib", "lib", 30)},
               false);
    // The folder and its direct files carry the report's sampling date, while the child records
    // keep their own measuring date.
    const Node expected = folder(
        root, "Projects", 65,
        Nodes{expectedSrc, leaf(root + "/Files in folder", "Files in folder", 5),
              group(10, Nodes{leaf(root + "/notes.txt", "notes.txt", 10, sampled)}, sampled)},
        true, sampled);
    EXPECT_EQ(node, expected);

    // Without an earlier tree no change is known, so the rows fall back to size: src at 50, the
    // group at 10, the folder at 5. The last two share a display name, and only id and isFileGroup
    // tell them apart.
    const auto rows = FolderInspection::rows(std::nullopt, node);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].id, groupPath);
    EXPECT_EQ(rows[1].afterBytes, 10);
    EXPECT_TRUE(rows[1].isFileGroup());
    EXPECT_EQ(rows[2].id, root + "/Files in folder");
    EXPECT_EQ(rows[2].afterBytes, 5);
    EXPECT_FALSE(rows[2].isFileGroup());
}

// One unmeasured child is enough to leave the total unset, as a sum without it would look like the
// real size. The child list still counts as complete, because every child is known even though one
// has no size.
TEST(FolderInspectionNodeTest, StorageReportWithAnUnmeasuredChildHasNoTotal) {
    const FolderStorageReport report =
        storageReport({childRecord("a", 5), childRecord("b", {})}, 0);

    const std::optional<Node> node = Node::recorded(root, snapshotWith({report}, {}));

    ASSERT_TRUE(node);
    EXPECT_EQ(node->bytes, std::nullopt);
    EXPECT_EQ(node->issue, "Some child folders have no completed measurement.");
    EXPECT_TRUE(node->childrenComplete);
    ASSERT_TRUE(node->children);
    // Two child records plus the file group, which is present even when the direct files add up to
    // 0 bytes.
    ASSERT_EQ(node->children->size(), 3u);
    EXPECT_EQ(node->children->at(1).issue, "The scan was cancelled.");
    EXPECT_EQ(node->children->back(), group(0, std::nullopt, sampled));
}

TEST(FolderInspectionNodeTest, RecordedFolderSizeIsUsedWithoutAReport) {
    const FolderSize recorded = folderSize(50, {{"src", 50}});
    // Two folder sizes share the root path at first. Moving the first one elsewhere in the copy
    // makes the lookup pass over it and match the second by path, not by position.
    const Snapshot snapshot = snapshotWith({}, {folderSize(1, {{"x", 1}}), recorded});
    Snapshot other = snapshot;
    other.folders[0].path = "/elsewhere";

    EXPECT_EQ(Node::recorded(root, other), Node::recorded(recorded));
    EXPECT_EQ(Node::recorded("/nowhere", snapshot), std::nullopt);
}

// The name is taken from the last path component, and an unset size also leaves the date unset, as
// for an unmeasured bundle.
StorageMeasurementRecord bundle(const std::string& path, std::optional<std::int64_t> bytes) {
    StorageMeasurementRecord record;
    record.item = StorageMeasurementItem{
        path, Paths::lastComponent(path), "com.example", "1", "1", std::nullopt};
    record.bytes = bytes;
    record.measuredAt = bytes ? std::optional<Date>(measured) : std::nullopt;
    return record;
}

// What the node of an application folder should say.
struct ApplicationNode {
    // Set only when the total is certain: the path is an application root, all its bundles are
    // measured, and nothing at or below it is excluded.
    std::optional<std::int64_t> bytes;
    // Sum of the measured bundles when the total is not certain. It stays unset when there is a
    // total or when nothing was measured.
    std::optional<std::int64_t> subtotal;
    // Tells whether the list of bundles is complete, not their sizes: an unmeasured bundle leaves
    // it true, while an exclusion or a folder that is no root makes it false.
    bool complete;
    std::string issue;
    std::size_t children;
};

struct ApplicationCase {
    const char* situation;
    std::string path;
    std::vector<StorageMeasurementRecord> records;
    std::set<std::string> applicationRoots;
    std::optional<std::set<std::string>> excluded;
    // Unset when no node may be built at all.
    std::optional<ApplicationNode> expected;
};

// Bundles of 10 and 20 give a total of 30 for a fully measured root. An unmeasured bundle, an
// exclusion or a folder that is no root turns the same 30 into a subtotal, with a different issue
// text.
TEST(FolderInspectionNodeTest, ApplicationFoldersAreBuiltFromBundleSizes) {
    const std::string apps = "/Applications";
    const std::string only = "Application bundles only; other files in this folder are not "
                             "included.";
    const std::string partial =
        "≥ shows the subtotal of measured application bundles. Excluded paths or unmeasured "
        "apps prevent a complete total and overall comparison. Other files are not included.";
    const auto a = bundle("/Applications/A.app", 10);
    const auto b = bundle("/Applications/B.app", 20);
    // Unmeasured and one folder deeper than the others, yet the cases that look at the root still
    // expect one more entry for it.
    const auto c = bundle("/Applications/Tools/C.app", std::nullopt);
    // Its path starts with the same characters as "/Applications" but does not lie below it.
    // Matching by plain text prefix would turn the first case's 30 into 70.
    const auto elsewhere = bundle("/Applications2/D.app", 40);
    // Has the type std::nullopt_t, so the one name can fill optional sizes, the optional exclusion
    // set and the optional expected node.
    const auto none = std::nullopt;
    using PathSet = std::set<std::string>;

    const std::vector<ApplicationCase> cases = {
        {"every bundle of a root measured",
         apps,
         {a, b, elsewhere},
         {apps},
         none,
         ApplicationNode{30, none, true, only, 2}},
        {"one bundle unmeasured",
         apps,
         {a, b, c},
         {apps},
         none,
         ApplicationNode{none, 30, true, partial, 3}},
        {"an excluded path inside the root",
         apps,
         {a, b},
         {apps},
         PathSet{apps + "/Broken.app"},
         ApplicationNode{none, 30, false, partial, 2}},
        {"the root itself excluded",
         apps,
         {a},
         {apps},
         PathSet{apps},
         ApplicationNode{none, 10, false, partial, 1}},
        {"an excluded sibling with a longer name",
         apps,
         {a},
         {apps},
         PathSet{"/Applications2"},
         ApplicationNode{10, none, true, only, 1}},
        // Desktop entries are no bundles: the size is not known rather than zero.
        {"a root without bundles", apps, {elsewhere}, {apps}, none, none},
        {"nothing measured below a root",
         apps,
         {c},
         {apps},
         none,
         ApplicationNode{none, none, true, partial, 1}},
        {"bundles below a folder that is no root",
         apps,
         {a, b},
         {},
         none,
         ApplicationNode{none, 30, false, partial, 2}},
        {"no bundle records below a folder that is no root", apps + "/Other", {c}, {}, none, none},
        {"nothing recorded", apps, {elsewhere}, {}, none, none},
    };
    for (const ApplicationCase& t : cases) {
        SCOPED_TRACE(t.situation);
        Snapshot snapshot = snapshotWith({}, {});
        snapshot.applicationStorage = StorageMeasurementReport{sharedEach(t.records), observed};
        snapshot.coverage.applicationRoots = t.applicationRoots;
        snapshot.coverage.excludedPaths = t.excluded;

        const std::optional<Node> node = Node::recorded(t.path, snapshot);

        // A failed assertion leaves the whole test function, so further down both optionals are
        // known to agree. Once the check for an unset node has passed, reading t.expected is
        // valid.
        ASSERT_EQ(node.has_value(), t.expected.has_value());
        if (!node) {
            continue;
        }
        EXPECT_EQ(node->name, "Applications");
        EXPECT_EQ(node->bytes, t.expected->bytes);
        EXPECT_EQ(node->recordedSubtotal, t.expected->subtotal);
        EXPECT_EQ(node->childrenComplete, t.expected->complete);
        EXPECT_EQ(node->issue, t.expected->issue);
        // The node carries the date of the report as a whole, not the measuring date of its
        // bundles.
        EXPECT_EQ(node->measuredAt, observed);
        ASSERT_TRUE(node->children);
        EXPECT_EQ(node->children->size(), t.expected->children);
    }
}

// Configured roots alone are not enough: without bundle records there is no node, rather than one
// of zero size.
TEST(FolderInspectionNodeTest, NoApplicationStorageMeansNothingRecorded) {
    Snapshot snapshot = snapshotWith({}, {});
    snapshot.coverage.applicationRoots = {"/Applications"};
    EXPECT_EQ(Node::recorded("/Applications", snapshot), std::nullopt);
}

using FolderInspectionRowsTest = fixtures::EnglishLocale;

// Leaves the folder's own size unset, since rows are built from the children. The flag and the
// date still matter: they decide whether a missing child counts as zero and which date that zero
// carries.
Node parent(Nodes children, bool complete = true, std::optional<Date> date = measured) {
    return folder(root, "Projects", std::nullopt, std::move(children), complete, date);
}

// A row's side as a value, to compare with an expected node.
std::optional<Node> value(const FolderInspection::SharedNode& node) {
    // Shared pointers compare by address, so the node is copied out to compare contents. A null
    // pointer becomes an unset optional.
    return node ? std::optional<Node>(*node) : std::nullopt;
}

Node zero(const std::string& path, const std::string& name, std::optional<Date> date) {
    return folder(path, name, 0, Nodes{}, true, date);
}

// Covers the three ways to have nothing to show: no tree, a tree whose child list is unset, and a
// tree whose child list is empty.
TEST_F(FolderInspectionRowsTest, NoChildrenGiveNoRows) {
    const Node bare = folder(root, "Projects", 5, std::nullopt, false);
    EXPECT_TRUE(FolderInspection::rows(std::nullopt, std::nullopt).empty());
    EXPECT_TRUE(FolderInspection::rows(bare, bare).empty());
    EXPECT_TRUE(FolderInspection::rows(parent({}), parent({})).empty());
}

struct PartnerCase {
    const char* situation;
    std::optional<Node> before;
    // Unset when the earlier side must stay unknown instead of becoming zero.
    std::optional<Node> expectedBefore;
    std::optional<std::int64_t> beforeBytes;
    std::optional<std::int64_t> delta;
};

// A child missing from a complete list was really absent, so it counts as 0 and the change is 70 -
// 0 = 70. Missing from an incomplete or unset list proves nothing, so both the earlier size and
// the change stay unset.
TEST_F(FolderInspectionRowsTest, OneSidedChildGetsAZeroPartnerOnlyFromACompleteParent) {
    const Node added = leaf(root + "/new", "new", 70);
    // Differs from the default date, which shows that the zero partner takes its date from the
    // earlier parent and not from the child on the other side.
    const Date earlier(50);
    const std::vector<PartnerCase> cases = {
        {"complete earlier parent", parent({}, true, earlier), zero(added.path, "new", earlier), 0,
         70},
        {"incomplete earlier parent", parent({}, false), std::nullopt, std::nullopt, std::nullopt},
        {"earlier parent without children", folder(root, "Projects", 3, std::nullopt, false),
         std::nullopt, std::nullopt, std::nullopt},
        {"no earlier parent", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const PartnerCase& c : cases) {
        SCOPED_TRACE(c.situation);
        const auto rows = FolderInspection::rows(c.before, parent({added}, false));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].id, added.path);
        EXPECT_EQ(rows[0].name, "new");
        EXPECT_EQ(value(rows[0].before), c.expectedBefore);
        EXPECT_EQ(value(rows[0].after), added);
        EXPECT_EQ(rows[0].beforeBytes, c.beforeBytes);
        EXPECT_EQ(rows[0].afterBytes, 70);
        EXPECT_EQ(rows[0].delta(), c.delta);
    }

    // A child that disappeared: its name comes from the earlier side.
    const auto gone = FolderInspection::rows(parent({added}), parent({}));
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].name, "new");
    EXPECT_EQ(gone[0].afterBytes, 0);
    EXPECT_EQ(gone[0].delta(), -70);
}

std::vector<std::string> names(const std::vector<FolderInspectionRow>& rows) {
    std::vector<std::string> result;
    for (const auto& row : rows) {
        result.push_back(row.name);
    }
    return result;
}

// Changes sort by magnitude, whatever their sign. "grew" and "added" both change by 300, and the
// larger size, 400 against 300, puts "grew" first although the names would order them the other
// way.
TEST_F(FolderInspectionRowsTest, RowsSortByChangeThenSizeThenName) {
    const auto child = [](const std::string& name, std::optional<std::int64_t> bytes) {
        return leaf(root + "/" + name, name, bytes);
    };
    // Complete, so "added" and "unsized" get a zero partner here. The later parent is incomplete,
    // so "Gone" gets none; for sorting its missing size counts as 0, but the row itself still
    // reports it as unset.
    const Node before =
        parent({child("shrunk", 1000), child("grew", 100), child("big", 900), child("small", 10),
                child("file10", 5), child("file2", 5), child("Gone", 400)});
    const Node after = parent({child("shrunk", 500), child("grew", 400), child("big", 900),
                               child("small", 10), child("file10", 5), child("file2", 5),
                               child("unsized", std::nullopt), child("added", 300)},
                              false);

    const auto rows = FolderInspection::rows(before, after);

    // −500 before +300; "added" (+300 against a zero partner) and "Gone" (−400) by change; the
    // unchanged ones by size; file2 before file10; a row without sizes counts as 0.
    EXPECT_EQ(names(rows), (std::vector<std::string>{"shrunk", "Gone", "grew", "added", "big",
                                                     "small", "file2", "file10", "unsized"}));
    EXPECT_EQ(rows[1].afterBytes, std::nullopt) << "the later parent is incomplete";
    // The zero comes from the complete earlier parent. The later node exists but has no size, and
    // this unknown is not replaced by 0, so no change can be given.
    EXPECT_EQ(rows[8].beforeBytes, 0);
    EXPECT_EQ(rows[8].delta(), std::nullopt);
}

// Duplicate paths collapse into one row, and the first child in each list represents its side. The
// sides are swapped here, which also shows that the row takes its name from the later side when
// both exist.
TEST_F(FolderInspectionRowsTest, FirstChildOfAPathCountsOnEachSide) {
    const Node first = leaf(root + "/x", "first", 1);
    const Node second = leaf(root + "/x", "second", 2);
    const auto rows = FolderInspection::rows(parent({first, second}), parent({second, first}));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(value(rows[0].before), first);
    EXPECT_EQ(value(rows[0].after), second);
    EXPECT_EQ(rows[0].name, "second");
}

TEST_F(FolderInspectionRowsTest, RowsShareTheNodesOfTheirTrees) {
    Nodes files;
    for (int i = 0; i < 1000; ++i) {
        files.push_back(leaf(root + "/f" + std::to_string(i), "f" + std::to_string(i), i));
    }
    // The files are the same in both trees, and their sizes do not add up to the group's. The
    // change of 2 checked below is therefore 12 - 10, taken from the groups' own bytes.
    const auto before = std::make_shared<const Node>(parent({group(10, files)}));
    auto tree = std::make_shared<Node>(parent({group(12, files)}, false));
    // Has to be taken before the tree is moved into rows. After the move the test holds no owning
    // pointer to the later tree, so its lifetime depends on the rows alone.
    const std::weak_ptr<const Node> later = tree;
    auto rows = FolderInspection::rows(before, std::move(tree));
    ASSERT_EQ(rows.size(), 1u);
    // Compares addresses, not values: an equal copy of the group would fail here.
    EXPECT_EQ(rows[0].before.get(), &before->children->front())
        << "the group of 1,000 files is the tree's own, not a copy";
    EXPECT_FALSE(later.expired()) << "the row keeps the later tree alive";
    EXPECT_EQ(rows[0].after->children->size(), 1000u);
    EXPECT_EQ(rows[0].delta(), 2);

    // Equal rows are equal whether or not they share their nodes.
    EXPECT_EQ(rows, FolderInspection::rows(*before, parent({group(12, files)}, false)));
    // Drops the last owners of the later tree; the earlier one lives on through the test's own
    // pointer.
    rows.clear();
    EXPECT_TRUE(later.expired()) << "and lets it go with the rows";
}

// An empty child list can be opened because the contents are known to be empty. A leaf and a file
// group without a list cannot, since there is nothing recorded to show.
TEST_F(FolderInspectionRowsTest, RowsOpenWhenEitherSideListsChildren) {
    const Node withEmptyList = folder(root + "/a", "a", 1, Nodes{}, true);
    const Node bareLeaf = leaf(root + "/b", "b", 2);
    const Node fileGroup = group(3, std::nullopt);
    // Both parents are incomplete, so no zero partner is added for a missing side. Such a partner
    // carries an empty child list, which would affect what canOpen reports.
    const auto rows = FolderInspection::rows(parent({withEmptyList, bareLeaf, fileGroup}, false),
                                             parent({bareLeaf}, false));
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.canOpen(), row.name == "a");
        EXPECT_EQ(row.isFileGroup(), row.id == groupPath);
    }
}

// Runs both steps together, from folder sizes through nodes to rows. The later size has an empty
// file list, which becomes a group of 0 bytes, so the files change by 0 - 10 = -10. That outweighs
// src at 25 - 20 = 5 and puts the group first.
TEST_F(FolderInspectionRowsTest, EventFolderSizesCompareThroughTheirTrees) {
    const Node before = Node::recorded(folderSize(30, {{"src", 20}, {"Files in folder", 10}}));
    const Node after = Node::recorded(folderSize(25, {{"src", 25}}, Sizes{}));

    const auto rows = FolderInspection::rows(before, after);

    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, groupPath);
    EXPECT_EQ(rows[0].delta(), -10);
    EXPECT_TRUE(rows[0].canOpen()) << "the later group lists its (no) files";
    EXPECT_EQ(rows[1].name, "src");
    EXPECT_EQ(rows[1].delta(), 5);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

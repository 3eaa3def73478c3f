/*
 * Checks how the change between two folder measurements is presented: first the rows of the
 * storage detail, then the comparison of the files directly in a folder, and last the widget that
 * shows it. The row tests pass two FolderSize values through storageChangeRows and rowTexts and
 * compare strings. The file tests build inspection groups, or the folder sizes behind them, and
 * check ranking, the cut at eight rows, the summary of the rest and the cases where no comparison
 * is possible. The widget tests search the child widgets and measure the drawn text after layout.
 */
#include "app/ui/inspector/DirectFileChanges.h"
#include "app/ui/inspector/RowText.h"
#include "app/ui/inspector/StorageChangeDetail.h"
#include "app/ui/kit/Formats.h"
#include "core/journal/ByteCountFormat.h"
#include "core/journal/FolderSize.h"
#include "core/platform/Checked.h"
#include "support/InkedColumns.h"
#include "support/WaitUntil.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Rows = std::vector<std::string>;
using Sizes = std::map<std::string, std::int64_t>;

const std::string closing = "note: Logical file sizes. File-system clones, compression, and "
                            "overlapping locations mean this is not physical disk usage.";
const std::string heading = "heading: Where the Size Changed";

// The inspect flag defaults to false, so the button row is absent unless a test asks for it.
Rows rows(const FolderSize& before, const FolderSize& after, bool inspect = false) {
    return rowTexts(storageChangeRows(before, after, inspect));
}

TEST(StorageChangeTest, TheCardAndTheBreakdown) {
    const FolderSize before = FolderSize::make("/data", "data", 300, {{"a", 100}, {"b", 200}});
    const FolderSize after =
        FolderSize::make("/data", "data", 450, {{"a", 150}, {"b", 150}, {"Files in folder", 20}});
    // The total grows by 150, while the named parts change by +50, −50 and +20, which is 20
    // together; the remainder row carries the missing 130. Files in folder has no entry before, so
    // it counts from 0. Of the two changes of 50, a stands before b, and the smaller 20 comes
    // last.
    EXPECT_EQ(
        rows(before, after, true),
        (Rows{"card: 300 → 450", "button: Inspect Folder Sizes", heading, "child: a 100 → 150",
              "child: b 200 → 150", "child: Files in folder 0 → 20 +files", "rest: 130",
              "note: The remaining net change outside the breakdown shown above.", closing}));
    // Without the action nothing else moves.
    EXPECT_EQ(rows(before, after, false).size(), 8u);
}

// The optional notes stand between the card at index 0 and the heading, in a fixed order, so the
// checks below go by index. Adding or dropping a condition here shifts every later index.
TEST(StorageChangeTest, NotesAndTheirConditions) {
    FolderSize before = FolderSize::make("/home/ada/.Trash", ".Trash", 0, {});
    // The copy is taken before the fields below are set, so the two sides differ just in what is
    // assigned afterwards.
    FolderSize after = before;
    before.itemCount = 12;
    // A count of zero is still an observation and must show as a row; a count that was not
    // recorded shows none, as the loop at the end of this test expects.
    after.itemCount = 0;
    after.allocatedBytes = 4096;
    after.measuredAt = Date(800000000);
    after.rollingMeasurement = false;
    // The rolling measurement is set on one side alone, which is enough to bring up the note about
    // last-measured totals.
    before.rollingMeasurement = true;
    const Rows shown = rows(before, after);
    EXPECT_EQ(shown[1], "note: Allocated File Storage: 4 KB at the latest measurement. Shared "
                        "file-system blocks can be counted more than once; this is not "
                        "guaranteed reclaimable space.");
    EXPECT_EQ(shown[2], "Previously observed items = 12");
    EXPECT_EQ(shown[3], "Latest observed items = 0");
    EXPECT_TRUE(shown[4].starts_with("note: This covers only the approved Trash folder"));
    EXPECT_TRUE(shown[5].starts_with("note: These totals combine last-measured"));
    EXPECT_EQ(shown[6], "Size recorded = " + Formats::abbreviatedDateTime(Date(800000000)));
    // Both empty at zero bytes: comparable, nothing changed.
    EXPECT_EQ(shown[8], "secondary: No individual folder changes in the available breakdown.");

    // Near misses of the Trash folder name: lower case, no leading dot, and a longer name that
    // begins the same. None may bring up the Trash note, and with no counts or dates recorded no
    // other note appears either.
    for (const char* path : {"/home/ada/.trash", "/home/ada/Trash", "/x/.Trash2"}) {
        const FolderSize other = FolderSize::make(path, "t", 0, {});
        EXPECT_EQ(
            rows(other, other),
            (Rows{"card: 0 → 0", heading,
                  "secondary: No individual folder changes in the available breakdown.", closing}))
            << path;
    }
}

// An empty breakdown beside a size of 10 bytes cannot be compared, unlike the empty one at zero
// bytes in the test above. The later side does have an entry for a, but showing it as growth from
// 0 would be a false claim, so no child or remainder row is expected.
TEST(StorageChangeTest, AnUnavailableBreakdownShowsOnlyItsText) {
    const FolderSize before = FolderSize::make("/d", "d", 10, {});
    const FolderSize after = FolderSize::make("/d", "d", 20, {{"a", 20}});
    EXPECT_EQ(rows(before, after),
              (Rows{"card: 10 → 20", heading,
                    "note: A comparable breakdown wasn’t recorded for both observations. The "
                    "total size change is still available.",
                    closing}));
}

// The change from min to max must stop at max instead of wrapping round. The parts run to the
// limits in both directions too, a upwards and b downwards, so building the rows also meets the
// extremes.
TEST(StorageChangeTest, ExtremeSizesSaturate) {
    const std::int64_t max = Checked::maximum;
    const std::int64_t min = Checked::minimum;
    const FolderSize before = FolderSize::make("/d", "d", min, {{"a", min}, {"b", max}});
    const FolderSize after = FolderSize::make("/d", "d", max, {{"a", max}, {"b", min}});
    const DetailRows made = storageChangeRows(before, after, false);
    ASSERT_FALSE(made.empty());
    StorageSizeComparison card(min, max);
    const auto labels = card.findChildren<QLabel*>();
    ASSERT_FALSE(labels.isEmpty());
    // The check takes the last label found in the card as the one with the change, so it depends
    // on the order in which the card creates its labels.
    EXPECT_EQ(labels.back()->text().toStdString(), "Change: " + signedBytes(max));
}

// Builds the direct-files group of a folder /d from a map of file sizes. With no total given, or a
// negative one, the sum of the files is used: a of 1 and z of 0 give 1. Passing nullopt for the
// files means their sizes were not recorded, which differs from an empty map, where the folder is
// known to hold none.
std::optional<FolderInspectionNode> group(std::optional<Sizes> files, std::int64_t total = -1) {
    std::int64_t sum = 0;
    if (files) {
        for (const auto& [name, bytes] : *files) {
            sum += bytes;
        }
    }
    // The same number serves as the folder's size and as its Files in folder entry, so the two
    // agree.
    FolderSize folder = FolderSize::make(
        "/d", "d", total < 0 ? sum : total, {{"Files in folder", total < 0 ? sum : total}},
        std::nullopt, false, std::nullopt, std::nullopt,
        files ? std::optional(Shared(FileSizes(*files))) : std::nullopt);
    return directFileGroup(folder);
}

TEST(DirectFileChangesTest, AvailabilityNeedsBothSidesComplete) {
    EXPECT_FALSE(DirectFileChangeList::make(std::nullopt, group(Sizes{})).available);
    // Here the earlier side knows that its files take 10 bytes together, but not which files they
    // are, and that is not enough for a comparison.
    EXPECT_FALSE(
        DirectFileChangeList::make(group(std::nullopt, 10), group(Sizes{{"a", 1}})).available);
    // The file z is gone afterwards, but it held 0 bytes, so its change is 0 and it makes no row.
    const auto same =
        DirectFileChangeList::make(group(Sizes{{"a", 1}, {"z", 0}}), group(Sizes{{"a", 1}}));
    EXPECT_TRUE(same.available);
    EXPECT_TRUE(same.rows.empty());
    EXPECT_FALSE(same.summary());
}

// There are 13 changes: file1 to file10 grow by 1000 to 10000, and new, gone and same2 join them.
// Eight get a row and five go into the rest.
TEST(DirectFileChangesTest, TheLargestEightAndTheRest) {
    Sizes before;
    Sizes after;
    for (int i = 1; i <= 10; ++i) {
        before["file" + std::to_string(i)] = 1000;
        after["file" + std::to_string(i)] = 1000 + i * 1000;
    }
    after["new"] = 500;
    before["gone"] = 2500;
    // Same change as file2 and the same later size: the name decides, numbers by value.
    before["same2"] = 1000;
    after["same2"] = 3000;
    const auto list = DirectFileChangeList::make(group(before), group(after));
    ASSERT_EQ(list.rows.size(), 8u);
    std::vector<std::string> names;
    for (const auto& row : list.rows) {
        names.push_back(row.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"file10", "file9", "file8", "file7", "file6",
                                               "file5", "file4", "file3"}));
    EXPECT_EQ(list.rows[0].change, 10000);
    // The tooltip has the name on its first line and both sizes on the second, here 1000 and 11000
    // bytes in units of 1000.
    EXPECT_EQ(list.rows[0].toolTip, "file10\n1 KB → 11 KB");
    // file2 (+2000), same2 (+2000), gone (−2500), file1 (+1000), new (+500).
    EXPECT_EQ(list.restCount, 5);
    // The net keeps the signs, so the file that went takes 2500 off the 5500 that the other four
    // add, which leaves 3000.
    EXPECT_EQ(list.restNet, 2000 + 2000 - 2500 + 1000 + 500);
    EXPECT_EQ(list.summary(), "5 other changed files: +3 KB net");

    // A file that is missing from a complete earlier side counts from zero and is not treated as
    // unknown.
    const auto appeared = DirectFileChangeList::make(group(Sizes{}), group(Sizes{{"a.txt", 2000}}));
    ASSERT_EQ(appeared.rows.size(), 1u);
    EXPECT_EQ(appeared.rows[0].toolTip, "a.txt\nZero KB → 2 KB");
}

// The boundary of the eight rows: f1 has the smallest change, 1000, and is the one left over.
// Without it on both sides the eight others fill the rows and there is no summary. The wording
// keeps files in the plural even for one.
TEST(DirectFileChangesTest, NineFilesLeaveASummaryOfOne) {
    Sizes before;
    Sizes after;
    for (int i = 1; i <= 9; ++i) {
        before["f" + std::to_string(i)] = 0;
        after["f" + std::to_string(i)] = i * 1000;
    }
    const auto list = DirectFileChangeList::make(group(before), group(after));
    EXPECT_EQ(list.summary(), "1 other changed files: +1 KB net");
    before.erase("f1");
    after.erase("f1");
    EXPECT_FALSE(DirectFileChangeList::make(group(before), group(after)).summary());
}

// Recorded groups list their files in path order, and the changes come from one walk over both;
// a group in another order, or with a path twice (the first counts), gives the same changes.
TEST(DirectFileChangesTest, GroupsInAnyOrderGiveTheSameChanges) {
    const auto file = [](const std::string& name, std::optional<std::int64_t> bytes) {
        return FolderInspectionNode{.path = "/d/" + name, .name = name, .bytes = bytes};
    };
    // The groups are put together by hand because a Sizes map sorts its names and holds each name
    // once, so it could not give another order or a repeated path.
    const auto groupOf = [](std::vector<FolderInspectionNode> files) {
        return FolderInspectionNode{.path = FolderInspectionNode::fileGroupPath("/d"),
                                    .name = "Files in folder",
                                    .bytes = 0,
                                    .children = std::move(files),
                                    .childrenComplete = true,
                                    .isFileGroup = true};
    };
    // a: 1 → 4; d appeared with 3; e lost its size; b and c stayed; f went with its 2 bytes.
    const FolderInspectionNode sortedBefore =
        groupOf({file("a", 1), file("b", 7), file("c", 5), file("e", std::nullopt), file("f", 2)});
    const FolderInspectionNode sortedAfter =
        groupOf({file("a", 4), file("b", 7), file("c", 5), file("d", 3), file("e", 9)});
    // The second a, with 999, must be ignored; if it counted, the change of a would be 4 − 999 =
    // −995 instead of 3.
    const FolderInspectionNode shuffledBefore =
        groupOf({file("f", 2), file("c", 5), file("a", 1), file("e", std::nullopt), file("b", 7),
                 file("a", 999)});
    // The second d works the same way on the later side: with 500 instead of 3 it would move ahead
    // of a.
    const FolderInspectionNode shuffledAfter = groupOf(
        {file("e", 9), file("d", 3), file("d", 500), file("b", 7), file("a", 4), file("c", 5)});

    // The file e is expected in neither the rows nor the rest: its earlier size is unknown, and
    // taking it as 0 would show a growth of 9.
    const auto expectChanges = [](const DirectFileChangeList& list) {
        ASSERT_TRUE(list.available);
        std::vector<std::pair<std::string, std::int64_t>> shown;
        for (const auto& row : list.rows) {
            shown.emplace_back(row.name, row.change);
        }
        // a and d both +3: the larger later size first; then f's −2.
        EXPECT_EQ(shown, (std::vector<std::pair<std::string, std::int64_t>>{
                             {"a", 3}, {"d", 3}, {"f", -2}}));
        EXPECT_EQ(list.rows[0].id, "/d/a");
        EXPECT_EQ(list.restCount, 0);
    };
    {
        SCOPED_TRACE("in path order");
        expectChanges(DirectFileChangeList::make(sortedBefore, sortedAfter));
    }
    {
        SCOPED_TRACE("in another order, with paths twice");
        expectChanges(DirectFileChangeList::make(shuffledBefore, shuffledAfter));
    }
    {
        // Order on one side does not help if the other lacks it, so this pair needs the same care
        // as two unordered groups.
        SCOPED_TRACE("one side in order, the other not");
        expectChanges(DirectFileChangeList::make(sortedBefore, shuffledAfter));
    }
}

// The changes taken straight from two recorded folder sizes' file maps are those of the two
// inspection trees' direct-files groups, whatever each side recorded.
TEST(DirectFileChangesTest, FolderSizesGiveTheChangesOfTheirTrees) {
    // Unlike group, this takes the size, the breakdown and the file map separately, so that a case
    // can leave one out while the others stay.
    const auto sized = [](std::int64_t bytes, Sizes breakdown, std::optional<Sizes> files) {
        return FolderSize::make(
            "/d", "d", bytes, std::move(breakdown), std::nullopt, false, std::nullopt, std::nullopt,
            files ? std::optional(Shared(FileSizes(std::move(*files)))) : std::nullopt);
    };
    Sizes many;
    Sizes grown;
    // Files whose number divides by 3 or by 7 keep 100 bytes, and the others grow by 10 to 60: f8
    // goes to 110, f9 stays. That leaves 17 grown files, plus new and gone, so the rows overflow
    // into the rest, and many equal changes test the tie order.
    for (int i = 0; i < 30; ++i) {
        many["f" + std::to_string(i)] = 100;
        grown["f" + std::to_string(i)] = i % 3 == 0 ? 100 : 100 + (i % 7) * 10;
    }
    grown["new"] = 70;
    many["gone"] = 30;
    // The total matches the map: 30 files of 100 bytes and gone with 30.
    const FolderSize full = sized(3030, {{"Files in folder", 3030}}, many);
    const FolderSize later = sized(4000, {{"a", 100}, {"Files in folder", 3900}}, grown);
    const struct {
        const char* name;
        FolderSize before;
        FolderSize after;
    } cases[] = {
        {"many files, some gone, some new", full, later},
        {"the same files", full, full},
        {"nothing before, files after", sized(0, {}, Sizes{}), later},
        {"no file sizes on one side", sized(3030, {{"Files in folder", 3030}}, std::nullopt),
         later},
        {"no breakdown beside a size", sized(3030, {}, many), later},
        {"equal changes ordered by later size and name",
         sized(0, {}, Sizes{{"b", 0}, {"a", 0}, {"c", 5}}),
         sized(30, {{"Files in folder", 30}}, Sizes{{"b", 10}, {"a", 10}, {"c", 15}})},
    };
    // The two ways are compared with each other and not with written values, so a mistake they
    // share would pass here; the tests above fix the values themselves.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const DirectFileChangeList fromMaps = DirectFileChangeList::make(test.before, test.after);
        const DirectFileChangeList fromTrees =
            DirectFileChangeList::make(directFileGroup(test.before), directFileGroup(test.after));
        EXPECT_EQ(fromMaps.available, fromTrees.available);
        EXPECT_EQ(fromMaps.rows, fromTrees.rows);
        EXPECT_EQ(fromMaps.restCount, fromTrees.restCount);
        EXPECT_EQ(fromMaps.restNet, fromTrees.restNet);
    }
}

// With one side absent the view holds a single label, so no rows or summary may be created beside
// the text.
TEST(DirectFileChangesTest, TheViewShowsTheUnavailableText) {
    DirectFileChanges view(std::nullopt, group(Sizes{}));
    const auto labels = view.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), QStringLiteral("File changes unavailable: individual file sizes "
                                                "weren’t recorded for both observations."));
}

// Right to left, a file's name stands at the row's right edge, drawn from there, and its change
// at the left, as Qt's own labels in a row would.
TEST(DirectFileChangesTest, RightToLeftTheNameLeadsAtTheRight) {
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        const bool rightToLeft = direction == Qt::RightToLeft;
        SCOPED_TRACE(rightToLeft ? "right to left" : "left to right");
        DirectFileChanges view(group(Sizes{{"a.txt", 1000}}), group(Sizes{{"a.txt", 3000}}));
        view.setLayoutDirection(direction);
        view.resize(320, view.sizeHint().height());
        view.show();
        QWidget* row = nullptr;
        // The row is recognized as the direct child with an accessible name. With one changed file
        // there is one such row; a second named child would replace it, since the last match is
        // kept.
        for (QWidget* child : view.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!child->accessibleName().isEmpty()) {
                row = child;
            }
        }
        ASSERT_NE(row, nullptr);
        // The layout may settle only after the view is shown, so the positions are read once the
        // row has the full width of 320.
        ASSERT_TRUE(waitUntil([&] { return row->width() == 320; }));
        QLabel* change = row->findChild<QLabel*>();
        ASSERT_NE(change, nullptr);
        QWidget* name = nullptr;
        // The name is found by exclusion, as the child that is not the change label. This works
        // while the row has just these two children.
        for (QWidget* child : row->findChildren<QWidget*>()) {
            if (child != change) {
                name = child;
            }
        }
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->geometry().center().x() > change->geometry().center().x(), rightToLeft);
        // The widget's geometry does not tell where in it the text stands, so the drawn columns
        // are measured.
        const auto [first, last] = inkedColumns(*name);
        ASSERT_LE(first, last);
        // Drawn from the leading edge: right to left, it ends at the right.
        if (rightToLeft) {
            // Up to two empty columns are allowed at the edge: in a name 200 wide, the ink must
            // reach column 197 and begin after column 100. The second limit rules out text that
            // merely spans the whole width.
            EXPECT_GE(last, name->width() - 3);
            EXPECT_GT(first, name->width() / 2);
        } else {
            EXPECT_LE(first, 2);
            EXPECT_LT(last, name->width() / 2);
        }
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

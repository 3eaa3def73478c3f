/*
 * Checks how a folder report built from separately measured children folds into one folder size,
 * and how the report is written as JSON. The two helpers build a child record and a root report
 * with fixed dates, item count and direct sizes, so each test varies just the parts it is about.
 * The size tests go through folderSize(), which gives nothing at all when a child has no byte
 * count.
 */
#include "core/capture/FolderStorageReport.h"

#include "core/journal/RecordJson.h"

#include <gtest/gtest.h>

#include <limits>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using namespace recordjson;

StorageMeasurementRecord child(const std::string& name, std::optional<std::int64_t> bytes,
                               std::optional<std::int64_t> allocated = std::nullopt) {
    StorageMeasurementRecord record;
    record.item = StorageMeasurementItem::directory("/root/" + name);
    record.bytes = bytes;
    record.allocatedBytes = allocated;
    return record;
}

FolderStorageReport report(std::vector<StorageMeasurementRecord> children,
                           std::int64_t directFileBytes = 0) {
    FolderStorageReport r;
    r.path = "/root";
    r.name = "root";
    r.directFileBytes = directFileBytes;
    // The children are observed at Date(1) and the report is sampled at Date(2), so the tests can
    // tell which of the two ends up as measuredAt.
    r.children = StorageMeasurementReport{sharedEach(std::move(children)), Date(1)};
    r.sampledAt = Date(2);
    r.itemCount = 3;
    r.directAllocatedBytes = 4096;
    r.directFileSizes = FileSizes{{"f", directFileBytes}};
    return r;
}

TEST(FolderStorageReport, EmptyRootIsAZeroSizeRollingFolder) {
    const auto size = report({}).folderSize();
    ASSERT_TRUE(size);
    // No children and 0 direct bytes still make a size, with an empty breakdown rather than a zero
    // entry for direct files.
    EXPECT_EQ(*size, FolderSize::make("/root", "root", 0, {}, Date(2), true, 3, 4096,
                                      FileSizes{{"f", 0}}));
}

TEST(FolderStorageReport, OneUnmeasuredChildMeansNoSize) {
    EXPECT_FALSE(report({child("a", 1), child("b", std::nullopt)}).folderSize());
}

TEST(FolderStorageReport, BreakdownSumsChildrenByNameAndDirectFiles) {
    const auto size =
        report({child("a", 5, 8192), child("Files in folder", 7, 4096), child("b", 0, 0)}, 10)
            .folderSize();
    ASSERT_TRUE(size);
    // 5 + 7 + 0 from the children plus 10 direct bytes.
    EXPECT_EQ(size->bytes, 22);
    // A child that happens to be called "Files in folder" shares the key of the direct files, 7 +
    // 10 = 17, and a child measured at 0 keeps its entry.
    EXPECT_EQ(size->breakdown,
              (std::map<std::string, std::int64_t>{{"a", 5}, {"b", 0}, {"Files in folder", 17}}));
    EXPECT_EQ(size->allocatedBytes, 4096 + 8192 + 4096);
    EXPECT_EQ(size->rollingMeasurement, true);
    EXPECT_EQ(size->measuredAt, Date(2));

    const auto onlyFiles = report({}, 10).folderSize();
    EXPECT_EQ(onlyFiles->breakdown, (std::map<std::string, std::int64_t>{{"Files in folder", 10}}));
}

TEST(FolderStorageReport, AllocatedBytesNeedEveryPart) {
    // One missing part, in a child or in the root's own files, makes the allocated total absent
    // instead of too small; the byte size itself is still given.
    EXPECT_FALSE(report({child("a", 5, 1), child("b", 5)}).folderSize()->allocatedBytes);
    FolderStorageReport noDirect = report({child("a", 5, 1)});
    noDirect.directAllocatedBytes.reset();
    EXPECT_FALSE(noDirect.folderSize()->allocatedBytes);
}

TEST(FolderStorageReport, SumsSaturate) {
    const auto huge = std::numeric_limits<std::int64_t>::max();
    // Two children of one name overflow the entry for "a" as well as both totals, so all three
    // sums must stop at the largest value.
    const auto size = report({child("a", huge, huge), child("a", huge, huge)}, huge).folderSize();
    EXPECT_EQ(size->bytes, huge);
    EXPECT_EQ(size->breakdown.at("a"), huge);
    EXPECT_EQ(size->allocatedBytes, huge);
}

TEST(FolderStorageReport, Json) {
    expectRoundTrip(report({child("a", 5, 1), child("b", std::nullopt)}, 9));
    const Members minimal = {{"path", R"("/r")"},
                             {"name", R"("r")"},
                             {"directFileBytes", "0"},
                             {"children", R"({"records":[],"observedAt":0})"},
                             {"sampledAt", "1"}};
    const FolderStorageReport old = decodeJson<FolderStorageReport>(object(minimal));
    // Keys that are missing from the JSON decode to absent values, and encoding them again adds no
    // keys.
    EXPECT_FALSE(old.itemCount || old.directAllocatedBytes || old.directFileSizes);
    EXPECT_EQ(encodeJson(old), object(minimal));
    expectDecodeCases<FolderStorageReport>({
        {"sampledAt missing", without(minimal, "sampledAt"), keyNotFound},
        {"children missing", without(minimal, "children"), keyNotFound},
        {"itemCount null", with(minimal, "itemCount", "null"), std::nullopt},
        {"direct file size a text", with(minimal, "directFileSizes", R"({"f":"1"})"), typeMismatch},
    });
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

/*
 * Compares the exported text byte for byte: a table of folder sizes, an empty line, then a table
 * of volumes, with cells quoted and rows ended by a carriage return and line feed. A flag decides
 * whether paths and volume labels appear or are withheld.
 */
#include "core/storage/StorageHistoryCsv.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// Dates count seconds from the start of 2001: 817776000 / 86400 is 9465 whole days, which lands on
// midnight UTC of 2026-12-01, as the expected rows show.
constexpr Date base(817776000);

TEST(StorageHistoryCsv, WritesAFolderTableAndAVolumeTable) {
    StorageHistory history;
    history.add({.date = base,
                 .folders = {{"/home/a/=cmd", 10}},
                 .volumes = {{"UUID-1", "Home, \"main\"", 500, 1000}}});
    history.add({.date = base.addingSeconds(90),
                 .folders = {{"/home/a/=cmd", 12}},
                 .volumes = {{"UUID-1", "Home, \"main\"", 400, std::nullopt}}});
    // Quotes inside a label are doubled, and an unknown total becomes an empty cell, not a zero.
    // The path's "=" gets no apostrophe because the cell begins with a slash.
    EXPECT_EQ(storageHistoryCsv(history, true),
              "\"Date (UTC)\",\"Path\",\"Bytes\"\r\n"
              "\"2026-12-01T00:00:00Z\",\"/home/a/=cmd\",\"10\"\r\n"
              "\"2026-12-01T00:01:30Z\",\"/home/a/=cmd\",\"12\"\r\n"
              "\r\n"
              "\"Date (UTC)\",\"Volume\",\"Free Bytes\",\"Total Bytes\"\r\n"
              "\"2026-12-01T00:00:00Z\",\"Home, \"\"main\"\"\",\"500\",\"1000\"\r\n"
              "\"2026-12-01T00:01:30Z\",\"Home, \"\"main\"\"\",\"400\",\"\"\r\n");
    // With names withheld the sizes remain, so the row for 12 bytes is still there under a
    // placeholder.
    const std::string withheld = storageHistoryCsv(history, false);
    EXPECT_EQ(withheld.find("/home"), std::string::npos);
    EXPECT_EQ(withheld.find("main"), std::string::npos);
    EXPECT_NE(withheld.find("\"[Excluded]\",\"12\""), std::string::npos);
}

TEST(StorageHistoryCsv, QuotesEachPathAsOneCellAndListsTheFoldersByPath) {
    StorageHistory history;
    history.add({.date = base.addingSeconds(3661),
                 .folders = {{"/home/a/Q3, \"final\"\nnotes", 5}, {"/home/a/Books", 7}},
                 // A volume's label is the user's: one that reads as a formula stays text.
                 .volumes = {{"UUID-1", "Home", 500, 1000}, {"UUID-2", "=SUM(A1)", 3, 4}}});
    history.add({.date = base.addingSeconds(86400 + 59), .folders = {{"/home/a/Books", 9}}});
    // Rows go by path first and by date within a path, so the Books row of the second day precedes
    // the Q3 row of the first. The offset 3661 is 01:01:01. The line feed inside the path stays
    // bare within its quotes, and the label starting with "=" gains an apostrophe. The second
    // capture has no volumes and adds no row to that table.
    EXPECT_EQ(storageHistoryCsv(history, true),
              "\"Date (UTC)\",\"Path\",\"Bytes\"\r\n"
              "\"2026-12-01T01:01:01Z\",\"/home/a/Books\",\"7\"\r\n"
              "\"2026-12-02T00:00:59Z\",\"/home/a/Books\",\"9\"\r\n"
              "\"2026-12-01T01:01:01Z\",\"/home/a/Q3, \"\"final\"\"\nnotes\",\"5\"\r\n"
              "\r\n"
              "\"Date (UTC)\",\"Volume\",\"Free Bytes\",\"Total Bytes\"\r\n"
              "\"2026-12-01T01:01:01Z\",\"Home\",\"500\",\"1000\"\r\n"
              "\"2026-12-01T01:01:01Z\",\"'=SUM(A1)\",\"3\",\"4\"\r\n");
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

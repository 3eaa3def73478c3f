/*
 * Sends folder paths through bookmark creation and resolution and checks that they come back
 * unchanged, that malformed bytes are refused, and that opening a folder directly comes down to
 * one probe of it. Bad bytes give nullopt from Bookmarks::resolve but an Error from
 * BookmarkOperations::resolve.
 */
#include "app/access/BookmarkOperations.h"
#include "app/platform/Bookmarks.h"

#include "core/platform/Error.h"
#include "support/ScriptedFolderProbe.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

TEST(Bookmarks, NameTheirFolderAndNeverGoStale) {
    const ScriptedFolderProbe probe;
    const BookmarkOperations operations = BookmarkOperations::direct(probe);
    // The byte FF never occurs in UTF-8, so this path survives only if it is kept as raw bytes.
    const std::string path = "/home/u/caf\xC3\xA9 \xFF";
    const BookmarkOperations::Resolved resolved = operations.resolve(operations.create(path));
    EXPECT_EQ(resolved.path, path);
    EXPECT_FALSE(resolved.stale);
}

TEST(Bookmarks, RefuseBytesThatNameNoAbsolutePath) {
    // The last case gives its length, 14 for the marker plus 4 for "/a", NUL and "b": a plain
    // literal would end at the NUL and leave an absolute path.
    const std::pair<const char*, Bytes> cases[] = {
        {"empty", {}},
        {"no marker", bytesOf("/home/u")},
        {"relative path", bytesOf("kestrune-path:home/u")},
        {"embedded NUL", bytesOf(std::string_view("kestrune-path:/a\0b", 18))},
    };
    for (const auto& [name, bookmark] : cases) {
        EXPECT_EQ(Bookmarks::resolve(bookmark), std::nullopt) << name;
    }
    const ScriptedFolderProbe probe;
    const BookmarkOperations operations = BookmarkOperations::direct(probe);
    EXPECT_THROW(operations.resolve(bytesOf("/home/u")), Error);
}

TEST(Bookmarks, DirectOpeningOnlyTestsTheFolder) {
    ScriptedFolderProbe probe;
    probe.fail("/denied", EACCES);
    const BookmarkOperations operations = BookmarkOperations::direct(probe);
    EXPECT_TRUE(operations.start("/readable"));
    EXPECT_FALSE(operations.start("/denied"));
    operations.stop("/readable");
    EXPECT_EQ(probe.probed(), (std::vector<std::string>{"/readable", "/denied"}));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

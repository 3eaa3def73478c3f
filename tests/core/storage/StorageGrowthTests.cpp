#include "core/storage/StorageGrowth.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

constexpr double day = 86400;
constexpr Date base(817776000);

TEST(GrewTheMost, RanksTheFoldersStillMeasuredByGrowthWithThoseThatShrankLast) {
    StorageHistory history;
    history.add({.date = base,
                 .folders = {{"/a", 100}, {"/b", 1000}, {"/gone", 5}, {"/shrank", 400}}});
    history.add({.date = base.addingSeconds(5 * day),
                 .folders = {{"/a", 150}, {"/b", 1100}, {"/gone", 9}, {"/shrank", 400}}});
    history.add({.date = base.addingSeconds(10 * day),
                 .folders = {{"/a", 300}, {"/b", 1100}, {"/new", 50}, {"/shrank", 200},
                             {"/empty", 0}}});
    const std::vector<FolderGrowth> ranked = grewTheMost(history, base.addingSeconds(6 * day));
    ASSERT_EQ(ranked.size(), 5u);
    // Since day 6: each from its last point at or before it, a new folder from its first.
    EXPECT_EQ(ranked[0], (FolderGrowth{"/a", 150, 300, 150, 100.0}));
    // Equal growths by path; a folder that was empty has no percent.
    EXPECT_EQ(ranked[1], (FolderGrowth{"/b", 1100, 1100, 0, 0.0}));
    EXPECT_EQ(ranked[2], (FolderGrowth{"/empty", 0, 0, 0, std::nullopt}));
    EXPECT_EQ(ranked[3], (FolderGrowth{"/new", 50, 50, 0, 0.0}));
    EXPECT_EQ(ranked[4], (FolderGrowth{"/shrank", 400, 200, -200, -50.0}));

    // From before the first capture: every folder from its first point.
    const auto all = grewTheMost(history, Date::distantPast());
    EXPECT_EQ(all.front(), (FolderGrowth{"/a", 100, 300, 200, 200.0}));
    EXPECT_EQ(totalGrowth(history, Date::distantPast()), 200 + 100 + 0 + 0 - 200);
    EXPECT_EQ(totalGrowth(StorageHistory{}, base), std::nullopt);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

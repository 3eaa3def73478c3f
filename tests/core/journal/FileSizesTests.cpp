/*
 * Checks that FileSizes behaves like a map from file name to size, in lookup, order, JSON form and
 * equality, while values over the same names can share one set of names. asMap() turns a value
 * into a std::map, so that contents are compared independently of the equality operator of
 * FileSizes. The later tests cover when sharing ends and what a move leaves behind.
 */
#include "core/journal/FileSizes.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Map = std::map<std::string, std::int64_t>;

Map asMap(const FileSizes& sizes) {
    Map map;
    for (const auto& [name, size] : sizes) {
        // emplace() keeps the first of two equal names, so a repeated name would vanish here;
        // comparing size() as well brings it to light.
        map.emplace(name, size);
    }
    return map;
}

TEST(FileSizes, ReadsAndWritesAsTheMapOfTheSameFiles) {
    // The names are out of order and include an empty and a non-ASCII one, and one size is
    // negative: none of these is refused or altered.
    const Map map = {{"b.txt", 2}, {"a.iso", 1}, {"Zed", -3}, {"é.pdf", 4}, {"", 0}};
    const FileSizes sizes(map);
    EXPECT_EQ(asMap(sizes), map);
    EXPECT_EQ(encodeJson(sizes), encodeJson(map));
    EXPECT_EQ(decodeJson<FileSizes>(encodeJson(map)), sizes);
    EXPECT_EQ(sizes.size(), map.size());
    EXPECT_EQ(sizes.at("a.iso"), 1);
    EXPECT_TRUE(sizes.contains("é.pdf"));
    EXPECT_EQ(sizes.find("c"), sizes.end());
    EXPECT_THROW((void)sizes.at("a"), std::out_of_range);
}

TEST(FileSizes, DecodingKeepsTheLaterOfTwoEqualNamesAndOrdersByName) {
    // "b" occurs twice, and its second value 3 replaces the 2.
    const FileSizes decoded = decodeJson<FileSizes>(R"({"b":2,"a":1,"b":3})");
    EXPECT_EQ(asMap(decoded), (Map{{"a", 1}, {"b", 3}}));
    EXPECT_EQ(encodeJson(decoded), R"({"a":1,"b":3})");
    EXPECT_THROW(decodeJson<FileSizes>(R"({"a":null})"), DecodingError);
    EXPECT_THROW(decodeJson<FileSizes>(R"({"a":1.5})"), DecodingError);
}

TEST(FileSizes, EqualityComparesNamesAndSizes) {
    const FileSizes sizes{{"a", 1}, {"b", 2}};
    EXPECT_EQ(sizes, (FileSizes{{"b", 2}, {"a", 1}}));
    EXPECT_NE(sizes, (FileSizes{{"a", 1}, {"c", 2}}));
    EXPECT_NE(sizes, (FileSizes{{"a", 1}, {"b", 3}}));
    EXPECT_NE(sizes, (FileSizes{{"a", 1}}));
}

TEST(FileSizes, OtherSizesOverTheSameNamesShareThemAndChangingACopyLeavesTheOriginal) {
    const FileSizes earlier{{"a", 1}, {"b", 2}};
    const FileSizes later{{"a", 5}, {"b", 6}};
    // sameNames() compares the names themselves, whereas sharesNamesWith() asks whether both
    // values use the same stored names. Equal names are what allows withNamesOf() to adopt the
    // other's.
    ASSERT_TRUE(later.sameNames(earlier));
    const FileSizes shared = later.withNamesOf(earlier);
    EXPECT_TRUE(shared.sharesNamesWith(earlier));
    EXPECT_EQ(shared, later);

    FileSizes grown = shared;
    grown["a"] += 10;
    EXPECT_TRUE(grown.sharesNamesWith(earlier)) << "a size changed, not a name";
    // A new name cannot go into the shared names without showing up in "shared" and "earlier", so
    // "grown" must get its own first.
    grown["c"] = 7;
    EXPECT_FALSE(grown.sharesNamesWith(earlier));
    EXPECT_EQ(asMap(grown), (Map{{"a", 15}, {"b", 6}, {"c", 7}}));
    EXPECT_EQ(asMap(shared), (Map{{"a", 5}, {"b", 6}}));
    EXPECT_EQ(asMap(earlier), (Map{{"a", 1}, {"b", 2}}));
}

// The language promises only a valid state after a move; these checks ask for more, namely an
// empty value that can be used again at once.
TEST(FileSizes, AMovedFromValueIsEmptyAndCanGrowAgain) {
    FileSizes constructedFrom{{"a", 1}, {"b", 2}};
    const FileSizes constructed(std::move(constructedFrom));
    FileSizes assignedFrom{{"c", 3}};
    FileSizes assigned;
    assigned = std::move(assignedFrom);
    for (FileSizes* movedFrom : {&constructedFrom, &assignedFrom}) {
        EXPECT_TRUE(movedFrom->empty());
        EXPECT_EQ(*movedFrom, FileSizes());
        EXPECT_FALSE(movedFrom->contains("a"));
        EXPECT_EQ(encodeJson(*movedFrom), "{}");
        (*movedFrom)["d"] = 4;
        EXPECT_EQ(asMap(*movedFrom), (Map{{"d", 4}}));
    }
    EXPECT_EQ(asMap(constructed), (Map{{"a", 1}, {"b", 2}}));
    EXPECT_EQ(asMap(assigned), (Map{{"c", 3}}));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

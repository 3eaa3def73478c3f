/*
 * Checks that SizesByName behaves like a std::map from names to sizes: the same order, equality,
 * lookup and JSON text. Most tests build the same entries both ways and compare the two, so the
 * map serves as the reference. The rest cover missing names, empty values and a list large enough
 * to show faults in sorting or searching.
 */
#include "core/journal/SizesByName.h"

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

// Lists the entries as iteration yields them, so that a test can check the order itself and not
// just equality.
std::vector<std::pair<std::string, std::int64_t>> entries(const SizesByName& sizes) {
    std::vector<std::pair<std::string, std::int64_t>> listed;
    for (const auto& [name, size] : sizes) {
        listed.emplace_back(name, size);
    }
    return listed;
}

TEST(SizesByName, IteratesInTheByteOrderOfTheNamesAsAMapDoes) {
    // Upper case before lower case, a longer name after its prefix, UTF-8 after ASCII.
    const SizesByName sizes(std::vector<std::pair<std::string, std::int64_t>>{
        {"b", 1}, {"é", 2}, {"B", 3}, {"ba", 4}, {"", 5}, {"a b", 6}});
    const Map map = {{"b", 1}, {"é", 2}, {"B", 3}, {"ba", 4}, {"", 5}, {"a b", 6}};
    // The expected order is "", "B", "a b", "b", "ba", "é". The empty name comes first, and "é"
    // last because its first UTF-8 byte is above the ASCII range.
    EXPECT_EQ(entries(sizes),
              (std::vector<std::pair<std::string, std::int64_t>>(map.begin(), map.end())));
    EXPECT_EQ(sizes, map);
    EXPECT_EQ(encodeJson(sizes), encodeJson(map));
}

TEST(SizesByName, EqualityComparesNamesAndSizesAlsoWithAMap) {
    const SizesByName sizes{{"a", 1}, {"b", 2}};
    // The row with "c" at 0 shows that an entry of size zero still counts: it is not the same as a
    // missing name.
    const struct {
        const char* name;
        Map other;
        bool equal;
    } cases[] = {
        {"the same entries", {{"a", 1}, {"b", 2}}, true},
        {"another size", {{"a", 1}, {"b", 3}}, false},
        {"another name", {{"a", 1}, {"c", 2}}, false},
        {"one entry fewer", {{"a", 1}}, false},
        {"one entry more", {{"a", 1}, {"b", 2}, {"c", 0}}, false},
        {"empty", {}, false},
    };
    for (const auto& c : cases) {
        // Each case is compared with a map and then with another SizesByName from both sides, so
        // equality must not depend on the operand order.
        EXPECT_EQ(sizes == c.other, c.equal) << c.name;
        EXPECT_EQ(sizes == SizesByName(c.other), c.equal) << c.name;
        EXPECT_EQ(SizesByName(c.other) == sizes, c.equal) << c.name;
    }
}

TEST(SizesByName, LooksUpListedNamesOnly) {
    SizesByName sizes{{"Documents", 10}, {"Files in folder", 0}, {"Music", -1}};
    EXPECT_EQ(sizes.at("Music"), -1);
    // A size of 0 is found like any other, so a caller cannot take 0 to mean that the name is
    // missing.
    EXPECT_EQ(sizes.find("Files in folder")->second, 0);
    EXPECT_TRUE(sizes.contains("Documents"));
    EXPECT_FALSE(sizes.contains("documents"));
    EXPECT_FALSE(sizes.contains("Doc"));
    EXPECT_EQ(sizes.find("Zzz"), sizes.end());
    // The empty name sorts before the others and is not listed, so at() must throw. The cast to
    // void marks the result as unused on purpose.
    EXPECT_THROW((void)sizes.at(""), std::out_of_range);
    // Overwrites the size of a listed name; the comparison below shows that no second "Music"
    // entry appears.
    sizes["Music"] = 7;
    EXPECT_EQ(sizes, (Map{{"Documents", 10}, {"Files in folder", 0}, {"Music", 7}}));
}

TEST(SizesByName, EmptyInEveryFormAndGrowsFromThere) {
    const SizesByName fromNothing;
    const SizesByName fromMap{Map{}};
    const SizesByName fromEntries{std::vector<std::pair<std::string, std::int64_t>>{}};
    const SizesByName decoded = decodeJson<SizesByName>("{}");
    // However it was made, an empty value must act the same, down to the text "{}".
    for (const SizesByName* empty : {&fromNothing, &fromMap, &fromEntries, &decoded}) {
        EXPECT_TRUE(empty->empty());
        EXPECT_EQ(empty->size(), 0u);
        EXPECT_EQ(empty->begin(), empty->end());
        EXPECT_FALSE(empty->contains(""));
        EXPECT_EQ(*empty, Map{});
        EXPECT_EQ(*empty, fromNothing);
        EXPECT_EQ(encodeJson(*empty), "{}");
    }
    // The copy grows while fromMap must stay empty, so adding to one may not reach the other.
    SizesByName grown = fromMap;
    grown["x"] = 1;
    EXPECT_EQ(grown, (Map{{"x", 1}}));
    EXPECT_TRUE(fromMap.empty());
}

TEST(SizesByName, ManyEntriesKeepTheirOrderAndAreEachFound) {
    constexpr int count = 100'000;
    Map map;
    std::vector<std::pair<std::string, std::int64_t>> backwards;
    for (int i = count - 1; i >= 0; --i) {
        // 7919 and 100,000 have no common factor, so each i gives a different number: 99,999
        // becomes 92081. The names therefore arrive out of order and without duplicates. The
        // largest product, 791,892,081, still fits in a 32-bit int.
        const std::string name = "folder " + std::to_string(i * 7919 % count);
        backwards.emplace_back(name, i);
        map.emplace(name, i);
    }
    const SizesByName sizes(std::move(backwards));
    ASSERT_EQ(sizes.size(), map.size());
    EXPECT_EQ(sizes, map);
    for (const auto& [name, size] : map) {
        const auto found = sizes.find(name);
        ASSERT_NE(found, sizes.end()) << name;
        ASSERT_EQ(found->first, name);
        ASSERT_EQ(found->second, size);
    }
    // Decodes the text written from the map, so the two types must be able to read each other's
    // JSON at this size too.
    EXPECT_EQ(decodeJson<SizesByName>(encodeJson(map)), sizes);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

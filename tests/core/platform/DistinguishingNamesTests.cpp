/*
 * Checks the short labels for a list of folder paths, where each label is the shortest run of last
 * components that no different path in the list shares.
 */
#include "core/platform/DistinguishingNames.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

TEST(DistinguishingNames, FoldersAreToldApartByTheirShortestDistinctEnd) {
    const std::string home = "/home/ada";
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        std::vector<std::string> names;
    };
    // Each path grows only as far as it needs: among a/x/build, b/x/build and c/build the first
    // two take three components and the third takes two. A path that is itself the end of another
    // runs out of components and is shown whole, so /build keeps its slash.
    const Case cases[] = {
        {"none", {}, {}},
        {"distinct last names stay short",
         {"/home/ada/Downloads", "/home/ada/Projects/build"},
         {"Downloads", "build"}},
        {"a shared last name takes its parent",
         {"/home/ada/Projects/Client 1/build", "/home/ada/Projects/Client 10/build",
          "/home/ada/Music"},
         {"Client 1/build", "Client 10/build", "Music"}},
        {"as many parents as it takes",
         {"/home/ada/a/x/build", "/home/ada/b/x/build", "/srv/c/build"},
         {"a/x/build", "b/x/build", "c/build"}},
        {"a path that ends another's is shown whole, home as ~",
         {"/home/ada/build", "/data/home/ada/build", "/build"},
         {"~/build", "data/home/ada/build", "/build"}},
        {"the home folder, told apart by its parent",
         {"/home/ada", "/srv/ada"},
         {"home/ada", "srv/ada"}},
        {"the home folder, shown whole",
         {"/home/ada", "/backup/home/ada"},
         {"~", "backup/home/ada"}},
        {"a path beside home is not under it",
         {"/home/adam/x", "/home/ada/x"},
         {"adam/x", "ada/x"}},
        {"equal paths keep one name", {"/srv/build", "/srv/build"}, {"build", "build"}},
        {"the root", {"/"}, {"/"}},
        {"trailing and doubled separators",
         {"/srv//a/build/", "/srv/b/build"},
         {"a/build", "b/build"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Names come back in the order of the paths. Equal paths don't lengthen each other, since
        // no number of parents could tell them apart.
        EXPECT_EQ(distinguishingNames(c.paths, home), c.names);
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

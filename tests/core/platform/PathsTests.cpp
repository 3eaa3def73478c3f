/*
 * Checks the Paths functions mostly through tables of inputs and expected results. The first tests
 * work on strings alone, the PathsOnDisk fixture supplies a real folder for symlinks, and the last
 * ones control the home folder and environment variables through scoped guard objects. Since those
 * settings belong to the whole process, each override has to live as long as the checks that
 * depend on it.
 */
#include "core/platform/Paths.h"
#include "support/EnvironmentGuard.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

struct PathCase {
    const char* input;
    const char* expected;
};

// A ".." cancels the name before it, vanishes at the root, and stays when a relative path has
// nothing left to cancel. In "../a/../.." the second ".." removes "a" and the third finds only a
// "..", giving "../..". A relative path that cancels out fully becomes ".", while an empty one
// stays empty.
TEST(Paths, StandardizedIsLexical) {
    const PathCase cases[] = {
        {"", ""},
        {"/", "/"},
        {"//", "/"},
        {"/a//b/", "/a/b"},
        {"/a/./b/.", "/a/b"},
        {"/a/b/../c", "/a/c"},
        {"/..", "/"},
        {"/../../a", "/a"},
        {"/a/b/../../..", "/"},
        {"a/b/..", "a"},
        {"a/..", "."},
        {".", "."},
        {"./a/", "a"},
        {"../a/../..", "../.."},
        {"a/../../b", "../b"},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(Paths::standardized(c.input), c.expected) << "input: " << c.input;
    }
}

// The root has no name to return, so it answers with "/" itself, however many slashes it is
// written with.
TEST(Paths, LastComponentIgnoresTrailingSlashes) {
    const PathCase cases[] = {
        {"/a/b", "b"}, {"/a/b/", "b"}, {"b///", "b"}, {"/", "/"},
        {"//", "/"},   {"", ""},       {"a", "a"},    {"/a", "a"},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(Paths::lastComponent(c.input), c.expected) << "input: " << c.input;
    }
}

// A leading dot marks a hidden name and starts no extension, so ".zshrc" has none but
// ".config.bak" has "bak". A trailing dot gives an empty extension and is still cut from the name,
// so name and extension together cannot always rebuild the input.
TEST(Paths, ExtensionIsWhatFollowsTheLastDotOfAName) {
    const struct {
        const char* name;
        const char* extension;
        const char* withoutExtension;
    } cases[] = {
        {"Report.ips", "ips", "Report"},
        {"a.tar.gz", "gz", "a.tar"},
        {"plain", "", "plain"},
        {".zshrc", "", ".zshrc"},
        {".config.bak", "bak", ".config"},
        {"trailing.", "", "trailing"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Paths::extension(c.name), c.extension) << c.name;
        EXPECT_EQ(Paths::withoutExtension(c.name), c.withoutExtension) << c.name;
    }
}

// The root is its own parent, and a single relative name has an empty parent, not ".". A loop that
// climbs through parents therefore has to stop at both "/" and "".
TEST(Paths, ParentDropsTheLastComponent) {
    const PathCase cases[] = {
        {"/a/b", "/a"}, {"/a/b/", "/a"}, {"/a//b", "/a"}, {"/a", "/"},
        {"/", "/"},     {"a/b", "a"},    {"a", ""},       {"", ""},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(Paths::parent(c.input), c.expected) << "input: " << c.input;
    }
}

// Slashes on either side of the joint merge into one, and an empty side adds none.
TEST(Paths, AppendingJoinsWithOneSlash) {
    EXPECT_EQ(Paths::appending("/a", "b"), "/a/b");
    EXPECT_EQ(Paths::appending("/a/", "/b"), "/a/b");
    EXPECT_EQ(Paths::appending("/", "b"), "/b");
    EXPECT_EQ(Paths::appending("", "b"), "b");
    EXPECT_EQ(Paths::appending("/a", ""), "/a");
}

// "/a/bc" begins with the text "/a/b" but is a sibling, so a plain prefix test would be wrong. A
// path counts as inside itself, and an empty root contains nothing.
TEST(Paths, IsInsideComparesWholeComponents) {
    struct Case {
        const char* path;
        const char* root;
        bool inside;
    };
    const Case cases[] = {
        {"/a/b", "/a/b", true},   {"/a/b/c", "/a/b", true}, {"/a/bc", "/a/b", false},
        {"/a", "/a/b", false},    {"/a/b", "/", true},      {"/", "/", true},
        {"relative", "/", false}, {"/a/b", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Paths::isInside(c.path, c.root), c.inside) << c.path << " in " << c.root;
    }
}

class PathsOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/kestrune-paths-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        char resolved[PATH_MAX];
        // The temporary folder may itself be reached through a symlink. Resolving it first keeps
        // the expected paths, which are built from root_, equal to fully resolved results.
        ASSERT_NE(::realpath(pattern, resolved), nullptr);
        root_ = resolved;
    }
    // remove_all deletes symlinks without following them, so the self-referring link made below
    // does no harm here.
    void TearDown() override { std::filesystem::remove_all(root_); }

    std::string root_;
};

TEST_F(PathsOnDisk, ResolvingSymlinksFollowsEveryLinkAndKeepsAMissingTail) {
    std::string r = root_;
    ASSERT_EQ(::mkdir((r + "/real").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((r + "/real/sub").c_str(), 0700), 0);
    ASSERT_EQ(::symlink((r + "/real").c_str(), (r + "/absolute").c_str()), 0);
    ASSERT_EQ(::symlink("real", (r + "/relative").c_str()), 0);
    // This takes two hops, "chain" to "relative" to "real". Relative targets are read from the
    // folder that holds the link.
    ASSERT_EQ(::symlink("relative", (r + "/chain").c_str()), 0);
    ASSERT_EQ(::symlink("real/sub", (r + "/deep").c_str()), 0);
    ASSERT_EQ(::symlink("loop", (r + "/loop").c_str()), 0);

    struct Case {
        std::string input;
        std::string expected;
    };
    // Links are followed before ".." applies, so "/deep/.." ends in "/real", where lexical
    // handling would give the root folder. From the first missing name on, the rest is handled as
    // text: "missing/tail/../end" becomes "missing/end". A link that leads to itself leaves the
    // path as it was.
    const Case cases[] = {
        {r + "/absolute/sub", r + "/real/sub"},
        {r + "/relative/sub/", r + "/real/sub"},
        {r + "/chain/sub", r + "/real/sub"},
        // ".." after a link leaves the link's target, not the link's folder.
        {r + "/deep/..", r + "/real"},
        {r + "/absolute/missing/tail/../end", r + "/real/missing/end"},
        {r + "/absolute/./sub//", r + "/real/sub"},
        {r + "/loop/x", r + "/loop/x"},
        {r + "/real", r + "/real"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Paths::resolvingSymlinks(c.input), c.expected) << "input: " << c.input;
    }
}

TEST(Paths, HomeComesFromTheOverrideThenHomeThenThePasswordDatabase) {
    // An override left in place would win over HOME, so it is cleared first.
    Paths::setHomeForTesting(std::nullopt);
    {
        EnvironmentGuard home("HOME", "/home/from-env/");
        EXPECT_EQ(Paths::home(), "/home/from-env");
        {
            Paths::ScopedHome fake("/tmp/fake-home");
            EXPECT_EQ(Paths::home(), "/tmp/fake-home");
            {
                Paths::ScopedHome inner("/tmp/inner");
                EXPECT_EQ(Paths::home(), "/tmp/inner");
            }
            // The end of the inner scope brings back the outer override and does not just clear
            // it, so scopes can nest.
            EXPECT_EQ(Paths::home(), "/tmp/fake-home");
        }
        EXPECT_EQ(Paths::home(), "/home/from-env");
    }
    const passwd* entry = ::getpwuid(::getuid());
    // getpwuid returns null for a user without a password entry, and pw_dir is read below.
    ASSERT_NE(entry, nullptr);
    // An empty HOME and an unset one must both fall through to the password database.
    for (std::optional<std::string> value :
         {std::optional<std::string>(""), std::optional<std::string>()}) {
        EnvironmentGuard home("HOME", value);
        EXPECT_EQ(Paths::home(), Paths::standardized(entry->pw_dir));
    }
}

TEST(Paths, DataFolderFollowsAnAbsoluteXdgDataHome) {
    // Fixes the home folder so that the fallback results do not depend on who runs the test.
    Paths::ScopedHome home("/home/someone");
    struct Case {
        std::optional<std::string> xdgDataHome;
        const char* dataHome;
    };
    // Only an absolute value is taken, with its trailing slash removed; unset, empty and relative
    // values all fall back to ".local/share" under home.
    const Case cases[] = {
        {std::nullopt, "/home/someone/.local/share"},
        {"", "/home/someone/.local/share"},
        {"relative/share", "/home/someone/.local/share"},
        {"/data/share/", "/data/share"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdgDataHome.value_or("(unset)"));
        EnvironmentGuard xdg("XDG_DATA_HOME", c.xdgDataHome);
        EXPECT_EQ(Paths::dataHome(), c.dataHome);
        EXPECT_EQ(Paths::dataFolder(), std::string(c.dataHome) + "/Kestrune");
        EXPECT_EQ(Paths::legacyJournalPath(), std::string(c.dataHome) + "/Wendle/journal.json");
    }
}

// The tilde counts only as the whole first component. "~other/x" is not looked up as another
// user's home, and a tilde further along is an ordinary name.
TEST(Paths, ExpandingTildeStartsFromHome) {
    Paths::ScopedHome home("/home/someone");
    const PathCase cases[] = {
        {"~", "/home/someone"},
        {"~/", "/home/someone"},
        {"~/Library/Caches", "/home/someone/Library/Caches"},
        {"~other/x", "~other/x"},
        {"/a/~/b", "/a/~/b"},
        {"", ""},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(Paths::expandingTilde(c.input), c.expected) << "input: " << c.input;
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

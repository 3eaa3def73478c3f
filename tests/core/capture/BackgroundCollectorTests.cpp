/*
 * Exercises BackgroundCollector::collect against files laid out under a FixtureTree. A test writes
 * property lists, links or special files and passes the folders as pairs of root and kind,
 * sometimes with a list of applications or a FaultyFiles that makes one operation fail. It then
 * checks the returned Result: items holds the accepted definitions, roots the locations that count
 * as observed, excludedPaths the entries that were set aside, and issues and notes the messages
 * about them. The tests pin down where each sort of bad input ends up, so moving one from a note
 * to an issue shows here.
 */
#include "core/capture/BackgroundCollector.h"

#include "core/capture/BackgroundDefinition.h"
#include "support/FaultyFiles.h"
#include "support/FixtureTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Dictionary = PlistValue::Dictionary;
using Array = PlistValue::Array;
using Kind = BackgroundItem::Kind;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The sentence is spelled out in full, so a change of wording in the collector must be repeated
// here. The plural form stays even for a count of one, as the test with the failing status
// expects.
std::string unusableIssue(int count) {
    return "Background items: " + std::to_string(count) +
           " definitions could not be read or did not contain valid metadata. They are excluded "
           "from comparisons.";
}

// Since emplace does not overwrite, a Label already present in rest would win over the argument.
Dictionary agent(const std::string& label, Dictionary rest = {}) {
    rest.emplace("Label", label);
    return rest;
}

// Only the bundle identifier and the path vary, because the association cases depend on those two
// values. The rest is filler.
Application app(const std::string& bundleID, const std::string& path) {
    return Application{.bundleID = bundleID,
                       .name = "App",
                       .version = "1.0",
                       .build = "1",
                       .path = path,
                       .modified = std::nullopt};
}

// Keeps the order of result.items, so a comparison with ElementsAre checks the sequence as well as
// which labels were accepted.
std::vector<std::string> labelsOf(const BackgroundCollector::Result& result) {
    std::vector<std::string> labels;
    for (const BackgroundItem& item : result.items) {
        labels.push_back(item.identifier);
    }
    return labels;
}

class BackgroundCollectorTest : public ::testing::Test {
protected:
    // GoogleTest constructs a new fixture object for each test, so each one starts with its own
    // FixtureTree rather than one shared by the suite.
    FixtureTree tree_;
};

TEST_F(BackgroundCollectorTest, NoRootsGiveAnEmptyResult) {
    EXPECT_EQ(BackgroundCollector::collect({}, {}), BackgroundCollector::Result{});
}

// Puts XML, binary and old-style text definitions side by side in one root. The a-, b- and c-
// prefixes make name order and creation order agree, and the expected labels follow that order.
TEST_F(BackgroundCollectorTest, ReadsDefinitionsInEveryFormat) {
    const std::string agents = tree_.folder("Home/Library/LaunchAgents");
    const Dictionary xml =
        agent("com.example.xml",
              {{"Program", "/usr/bin/xml-tool"}, {"RunAtLoad", true}, {"StartInterval", 300}});
    tree_.plist("Home/Library/LaunchAgents/a-xml.plist", xml);
    tree_.plist(
        "Home/Library/LaunchAgents/b-binary.plist",
        agent("com.example.binary", {{"ProgramArguments", Array{"/usr/bin/bin-tool", "--flag"}},
                                     {"KeepAlive", Dictionary{{"SuccessfulExit", false}}}}),
        PlistFormat::binary);
    tree_.file("Home/Library/LaunchAgents/c-old.plist",
               "{ Label = com.example.old; ProgramArguments = (/usr/bin/old-tool, \"-v\"); }");

    const auto result = BackgroundCollector::collect({{agents, Kind::agent}}, {});
    EXPECT_THAT(result.roots, ElementsAre(agents));
    EXPECT_THAT(result.issues, IsEmpty());
    EXPECT_THAT(result.notes, IsEmpty());
    EXPECT_THAT(result.excludedPaths, IsEmpty());
    ASSERT_THAT(labelsOf(result),
                ElementsAre("com.example.xml", "com.example.binary", "com.example.old"));

    // The expected settings and fingerprints are computed from the dictionary in memory, while the
    // collector works from the file. Equality shows that writing and reading the definition loses
    // nothing these two functions use.
    BackgroundItem expected = BackgroundItem::make("com.example.xml", agents + "/a-xml.plist",
                                                   Kind::agent, "/usr/bin/xml-tool");
    expected.safeSettings = BackgroundDefinition::safeSettings(xml);
    expected.definitionFingerprints = BackgroundDefinition::fingerprints(xml);
    EXPECT_EQ(result.items[0], expected);
    EXPECT_EQ(result.items[0].safeSettings->at("StartInterval"), "300");

    EXPECT_EQ(result.items[1].program, "/usr/bin/bin-tool");
    EXPECT_EQ(result.items[1].safeSettings->at("KeepAlive"), "Conditional");
    EXPECT_EQ(result.items[2].program, "/usr/bin/old-tool");
    // Four is one fingerprint for ProgramArguments plus those for RunAtLoad, KeepAlive and
    // Disabled, which exist even when the file omits these keys. Label gets none.
    EXPECT_EQ(result.items[2].definitionFingerprints->size(), 4u);
}

// A Program that is a text wins, even an empty one. With another kind, or no Program, the first
// entry of ProgramArguments is used, but only if the list holds nothing but texts: with "/b" and 1
// the first entry is usable, yet no program results. A definition without a program is still
// collected as an item.
TEST_F(BackgroundCollectorTest, ProgramRule) {
    const struct {
        const char* situation;
        Dictionary rest;
        std::optional<std::string> program;
    } cases[] = {
        {"Program wins", {{"Program", "/a"}, {"ProgramArguments", Array{"/b"}}}, "/a"},
        {"empty Program text", {{"Program", ""}, {"ProgramArguments", Array{"/b"}}}, ""},
        {"arguments only", {{"ProgramArguments", Array{"/b", "-x"}}}, "/b"},
        {"Program of another kind falls through",
         {{"Program", 5}, {"ProgramArguments", Array{"/b"}}},
         "/b"},
        {"Program number alone", {{"Program", 5}}, std::nullopt},
        {"empty arguments", {{"ProgramArguments", Array{}}}, std::nullopt},
        {"argument that is not a text", {{"ProgramArguments", Array{"/b", 1}}}, std::nullopt},
        {"arguments not a list", {{"ProgramArguments", "/b"}}, std::nullopt},
        {"neither", {{"RunAtLoad", true}}, std::nullopt},
    };
    const std::string root = tree_.folder("Agents");
    for (const auto& c : cases) {
        // The same file is rewritten on each pass, so the folder holds one definition at a time
        // and items[0] belongs to the current case. The size assertion guards that index.
        tree_.plist("Agents/item.plist", agent("com.example.item", c.rest));
        const auto result = BackgroundCollector::collect({{root, Kind::daemon}}, {});
        ASSERT_EQ(result.items.size(), 1u) << c.situation;
        EXPECT_EQ(result.items[0].program, c.program) << c.situation;
        // The kind comes from the root that was passed in; nothing in the definition names it.
        EXPECT_EQ(result.items[0].kind, Kind::daemon) << c.situation;
    }
}

// A folder that does not exist counts as a complete observation of nothing: it stays in roots and
// raises no issue. A folder that exists but cannot be listed is instead left out of roots.
TEST_F(BackgroundCollectorTest, MissingRootIsObservedAndEmpty) {
    const std::string missing = tree_.path("Library/LaunchDaemons");
    const auto result = BackgroundCollector::collect({{missing, Kind::daemon}}, {});
    EXPECT_THAT(result.roots, ElementsAre(missing));
    EXPECT_THAT(result.items, IsEmpty());
    EXPECT_THAT(result.issues, IsEmpty());
}

// A listing failure removes the root from roots and gives one issue, while the other root is
// collected as usual. If the failed root stayed in roots without items, it would look the same as
// a folder that is really empty.
TEST_F(BackgroundCollectorTest, RootThatCannotBeListedIsPaused) {
    const std::string broken = tree_.folder("Broken");
    const std::string fine = tree_.folder("Fine");
    tree_.plist("Broken/a.plist", agent("com.example.a"));
    tree_.plist("Fine/b.plist", agent("com.example.b"));
    FaultyFiles fs;
    // The definition in Broken is valid, so its absence from the result comes from this injected
    // error alone.
    fs.failPath("list", "/Broken", EACCES);

    const auto result =
        BackgroundCollector::collect({{broken, Kind::agent}, {fine, Kind::agent}}, {}, fs);
    EXPECT_THAT(labelsOf(result), ElementsAre("com.example.b"));
    EXPECT_THAT(result.roots, ElementsAre(fine));
    EXPECT_THAT(result.issues, ElementsAre("Background items: cannot completely read " + broken +
                                           ". Changes in this location are paused."));
}

// The link is a parent of the root folder, and the root is still read. Both roots and the item
// path carry the resolved location, so a folder is reported under its real path. Links that are
// entries inside a root are treated differently: they are skipped.
TEST_F(BackgroundCollectorTest, RootThroughALinkIsReportedResolved) {
    const std::string real = tree_.folder("Real/LaunchAgents");
    tree_.plist("Real/LaunchAgents/a.plist", agent("com.example.a"));
    const std::string link = tree_.symlink("Linked", tree_.path("Real"));

    const auto result = BackgroundCollector::collect({{link + "/LaunchAgents", Kind::agent}}, {});
    EXPECT_THAT(result.roots, ElementsAre(real));
    ASSERT_EQ(result.items.size(), 1u);
    EXPECT_EQ(result.items[0].path, real + "/a.plist");
}

TEST_F(BackgroundCollectorTest, OnlyVisiblePlistFilesAreRead) {
    const std::string root = tree_.folder("Agents");
    tree_.plist("Agents/x.PLIST", agent("com.example.upper"));
    tree_.plist("Agents/noextension", agent("com.example.none"));
    tree_.plist("Agents/.x.plist", agent("com.example.hidden"));
    tree_.plist("Agents/x.plist.bak", agent("com.example.backup"));
    tree_.plist("Agents/sub/y.plist", agent("com.example.nested"));

    const auto result = BackgroundCollector::collect({{root, Kind::agent}}, {});
    EXPECT_THAT(result.items, IsEmpty());
    EXPECT_THAT(result.issues, IsEmpty());
    EXPECT_THAT(result.notes, IsEmpty());
    EXPECT_THAT(result.excludedPaths, IsEmpty());
    EXPECT_THAT(result.roots, ElementsAre(root));
}

// The first link leads to a valid definition and the second to nothing, yet both are handled
// alike. The count runs over both roots and gives one note with the number 2, not one note per
// root. Both roots still count as observed.
TEST_F(BackgroundCollectorTest, SymbolicLinksAreCountedAcrossRoots) {
    const std::string target = tree_.plist("Elsewhere/real.plist", agent("com.example.real"));
    const std::string first = tree_.folder("First");
    const std::string second = tree_.folder("Second");
    tree_.symlink("First/a.plist", target);
    tree_.symlink("Second/a.plist", tree_.path("Elsewhere/missing.plist"));

    const auto result =
        BackgroundCollector::collect({{first, Kind::agent}, {second, Kind::daemon}}, {});
    EXPECT_THAT(result.items, IsEmpty());
    EXPECT_THAT(result.excludedPaths, ElementsAre(first + "/a.plist", second + "/a.plist"));
    EXPECT_THAT(result.notes, ElementsAre("Background items: 2 symbolic links were skipped; "
                                          "their targets are not followed."));
    EXPECT_THAT(result.issues, IsEmpty());
    EXPECT_THAT(result.roots, ElementsAre(first, second));
}

// Sorts eleven entries into three groups. One is accepted. Eight are unusable: the array, the
// garbage, the three bad labels, the folder, the FIFO and the huge file. Two are empty
// dictionaries, which lead to a note instead of the issue although they lack a Label too.
TEST_F(BackgroundCollectorTest, UnusableAndEmptyDefinitions) {
    const std::string root = tree_.folder("Agents");
    tree_.plist("Agents/good.plist", agent("com.example.good"));
    tree_.plist("Agents/array.plist", Array{"Label"});
    tree_.file("Agents/garbage.plist", "<plist><dict><key>Label");
    tree_.plist("Agents/empty-label.plist", agent(""));
    tree_.plist("Agents/no-label.plist", Dictionary{{"Program", "/bin/x"}});
    tree_.plist("Agents/number-label.plist", Dictionary{{"Label", 7}});
    tree_.folder("Agents/folder.plist");
    // Special and oversized files are never read.
    tree_.fifo("Agents/fifo.plist");
    const std::string huge = tree_.file("Agents/huge.plist", "");
    // Extending the empty file with truncate makes it one byte larger than the read limit without
    // writing that much content.
    ASSERT_EQ(::truncate(huge.c_str(), Files::defaultReadLimit + 1), 0);
    tree_.plist("Agents/empty.plist", Dictionary{});
    tree_.plist("Agents/empty-binary.plist", Dictionary{}, PlistFormat::binary);

    const auto result = BackgroundCollector::collect({{root, Kind::agent}}, {});
    EXPECT_THAT(labelsOf(result), ElementsAre("com.example.good"));
    EXPECT_THAT(result.issues, ElementsAre(unusableIssue(8)));
    EXPECT_THAT(result.notes, ElementsAre("Background items: 2 empty property lists were skipped "
                                          "because they contain no service definition. No "
                                          "additional permission is needed for these files."));
    // Both groups are excluded, 8 unusable and 2 empty. A new bad fixture above changes this
    // number and the count in the matching message.
    EXPECT_EQ(result.excludedPaths.size(), 10u);
    EXPECT_FALSE(result.excludedPaths.contains(root + "/good.plist"));
    // Opening a FIFO for reading normally blocks until a writer appears, so a collector that
    // opened this entry could hang the test instead of failing it.
    EXPECT_TRUE(result.excludedPaths.contains(root + "/fifo.plist"));
    EXPECT_THAT(result.roots, ElementsAre(root));
}

// A failure on one entry stays with that entry: b.plist is excluded and counted as unusable, while
// a.plist in the same folder is collected.
TEST_F(BackgroundCollectorTest, EntryWhoseStatusCannotBeReadIsUnusable) {
    const std::string root = tree_.folder("Agents");
    tree_.plist("Agents/a.plist", agent("com.example.a"));
    tree_.plist("Agents/b.plist", agent("com.example.b"));
    FaultyFiles fs;
    fs.failPath("status", "/b.plist", EIO);

    const auto result = BackgroundCollector::collect({{root, Kind::agent}}, {}, fs);
    EXPECT_THAT(labelsOf(result), ElementsAre("com.example.a"));
    EXPECT_THAT(result.excludedPaths, ElementsAre(root + "/b.plist"));
    EXPECT_THAT(result.issues, ElementsAre(unusableIssue(1)));
}

// Two rules apply in order. A program path that lies under exactly one application path, followed
// by a slash, gives the executable association. Otherwise the label is tried: it must equal a
// bundle identifier or begin with one and a dot, and again exactly one application must match. If
// neither rule settles it, both fields stay empty.
TEST_F(BackgroundCollectorTest, AssociationWithApplications) {
    // The twin entries share an identifier at two paths, and Inner.app lies inside Tool.app. These
    // overlaps set up the ambiguous cases.
    const std::vector<Application> apps = {
        app("com.example.tool", "/Applications/Tool.app"),
        app("com.example.other", "/Applications/Other.app"),
        app("com.example.twin", "/Applications/Twin.app"),
        app("com.example.twin", "/Users/me/Applications/Twin.app"),
        app("com.example.inner", "/Applications/Tool.app/Contents/Inner.app"),
    };
    // Taking both values from the collector makes the cases check which rule matched, not how its
    // name is spelled.
    const std::string executable = BackgroundCollector::executableAssociation;
    const std::string identifier = BackgroundCollector::identifierAssociation;
    // In the nested case the program lies under both Tool.app and Inner.app, so the path decides
    // nothing; com.example.inner.x then begins with com.example.inner and a dot, which fits one
    // application. For the twins, com.example.twin.helper fits two entries and gives nothing by
    // itself, but a program under /Users/me/Applications/Twin.app picks one copy.
    const struct {
        const char* situation;
        Dictionary definition;
        std::optional<std::string> appID;
        std::optional<std::string> association;
    } cases[] = {
        {"program inside one bundle beats a label naming another",
         agent("com.example.other.helper", {{"Program", "/Applications/Tool.app/Contents/helper"}}),
         "com.example.tool", executable},
        {"label is a bundle identifier followed by a dot",
         agent("com.example.tool.agent", {{"Program", "/usr/local/bin/agent"}}), "com.example.tool",
         identifier},
        {"label equals a bundle identifier", agent("com.example.other"), "com.example.other",
         identifier},
        {"label prefix without the dot", agent("com.example.toolkit"), std::nullopt, std::nullopt},
        {"program path prefix without the slash",
         agent("org.unrelated", {{"Program", "/Applications/Tools.app/Contents/x"}}), std::nullopt,
         std::nullopt},
        {"two copies matched only by label", agent("com.example.twin.helper"), std::nullopt,
         std::nullopt},
        {"program inside a nested bundle has two candidates, label decides",
         agent("com.example.inner.x",
               {{"Program", "/Applications/Tool.app/Contents/Inner.app/Contents/MacOS/x"}}),
         "com.example.inner", identifier},
        {"program inside one copy of two",
         agent("com.example.twin.helper",
               {{"ProgramArguments", Array{"/Users/me/Applications/Twin.app/x"}}}),
         "com.example.twin", executable},
        {"comparison is case-sensitive",
         agent("COM.EXAMPLE.TOOL", {{"Program", "/applications/tool.app/x"}}), std::nullopt,
         std::nullopt},
    };
    const std::string root = tree_.folder("Daemons");
    for (const auto& c : cases) {
        tree_.plist("Daemons/item.plist", c.definition);
        const auto result = BackgroundCollector::collect({{root, Kind::daemon}}, apps);
        ASSERT_EQ(result.items.size(), 1u) << c.situation;
        EXPECT_EQ(result.items[0].associatedAppID, c.appID) << c.situation;
        EXPECT_EQ(result.items[0].association, c.association) << c.situation;
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

/*
 * Feeds small unit file texts to the reader and compares the parsed result whole. Reading yields a
 * flat, ordered list of section, key and value, with repeats kept, and the lookups for a last
 * value or a list work from that one list. Splitting a command and parsing a time span are
 * separate free functions that take plain text, so their tables need no unit file.
 */
#include "core/platform/UnitFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(UnitFileTest, ReadsSectionsContinuationsAndCommentsAndSkipsBadLines) {
    // Text before the first section header is dropped, and so is what follows "[Broken", so a bad
    // header ends the Service section instead of letting Key fall into it. The comment between the
    // continued lines vanishes without ending the command. The carriage return after on-failure is
    // trimmed with the other trailing blanks.
    const UnitFile unit = UnitFile::read("Stray=before any section\n"
                                         "[Unit]\n"
                                         "Description = A daemon \n"
                                         "# ExecStart=/commented/out\n"
                                         "; also a comment\n"
                                         "no equals sign here\n"
                                         "=no key\n"
                                         "[Service]\n"
                                         "ExecStart=/usr/bin/daemon \\\n"
                                         "# a comment inside the continuation\n"
                                         "  --flag \\\n"
                                         "  value\n"
                                         "Restart=on-failure\r\n"
                                         "Restart=always\n"
                                         "[Broken\n"
                                         "Key=in a section without a name\n");
    // There are two spaces at each join: the blank before the backslash and the two blanks of
    // indentation would make three if the lines were simply glued together.
    EXPECT_THAT(
        unit.assignments,
        ElementsAre(UnitFile::Assignment{"Unit", "Description", "A daemon"},
                    UnitFile::Assignment{"Service", "ExecStart", "/usr/bin/daemon  --flag  value"},
                    UnitFile::Assignment{"Service", "Restart", "on-failure"},
                    UnitFile::Assignment{"Service", "Restart", "always"}));
    EXPECT_EQ(*unit.last("Service", "Restart"), "always");
    // Restart does exist, but under Service, so the section must match as well as the key. A miss
    // is a null pointer, which callers have to check before dereferencing.
    EXPECT_EQ(unit.last("Unit", "Restart"), nullptr);
}

TEST(UnitFileTest, EmptyAssignmentClearsAList) {
    const UnitFile unit = UnitFile::read("[Service]\nExecStart=/a\nExecStart=\nExecStart=/b\n"
                                         "ExecStart=/c\n");
    // The empty assignment discards the /a before it, and later ones start the list anew.
    EXPECT_THAT(unit.list("Service", "ExecStart"), ElementsAre("/b", "/c"));
    EXPECT_THAT(unit.list("Service", "Other"), IsEmpty());
}

TEST(UnitFileTest, KeepsAtMostTheAssignmentCap) {
    std::string many = "[Service]\n";
    // Ten lines more than the cap. The repeated key does not merge them, so the surplus is dropped
    // and the read still succeeds.
    for (std::size_t index = 0; index < UnitFile::maxAssignments + 10; ++index) {
        many += "K=v\n";
    }
    EXPECT_EQ(UnitFile::read(many).assignments.size(), UnitFile::maxAssignments);
}

// Prefix characters such as "-" and "!!@" are stripped from the program's path. Quotes group words
// and are removed, a backslash keeps a blank inside its word, and "" still counts as an empty
// word, while an empty command gives no words.
TEST(UnitFileTest, SplitsCommandsWithoutAShell) {
    const struct {
        const char* command;
        std::vector<std::string> words;
    } cases[] = {
        {"/usr/bin/a b  c", {"/usr/bin/a", "b", "c"}},
        {"-/usr/bin/a", {"/usr/bin/a"}},
        {"!!@/usr/bin/a argv0", {"/usr/bin/a", "argv0"}},
        {R"(/bin/sh -c "echo 'hi there'")", {"/bin/sh", "-c", "echo 'hi there'"}},
        {R"(/bin/a 'two words' x\ y)", {"/bin/a", "two words", "x y"}},
        {R"(/bin/a "")", {"/bin/a", ""}},
        {"", {}},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(splitUnitCommand(entry.command), entry.words) << entry.command;
    }
}

// A number without a unit counts as seconds, even after another part: "1min30" is 60 + 30 = 90. A
// point needs a digit after it, so "1." is refused, as is infinity, which has no finite number of
// seconds. The doubles are compared exactly, which works because the expected values have exact
// binary forms.
TEST(UnitFileTest, ParsesTimeSpans) {
    const struct {
        const char* text;
        std::optional<double> seconds;
    } cases[] = {
        {"30", 30},
        {"5min 20s", 320},
        {"1h", 3600},
        {"500ms", 0.5},
        {"2 days", 172800},
        {"1min30", 90},
        {"1.5s", 1.5},
        {"0.25", 0.25},
        {"2.5min", 150},
        {"1.", std::nullopt},
        {"", std::nullopt},
        {"soon", std::nullopt},
        {"infinity", std::nullopt},
        {"5 parsecs", std::nullopt},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(parseUnitTimeSpan(entry.text), entry.seconds) << entry.text;
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

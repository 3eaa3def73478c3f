/*
 * Checks the reading of desktop entry text in three steps: collecting the keys of the main group,
 * choosing the name that suits a locale, and splitting an Exec line into arguments for display.
 */
#include "core/platform/DesktopEntry.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

TEST(DesktopEntryGroupTest, ReadsOnlyTheMainGroupLastKeyWinning) {
    // The second Name replaces the first, the commented Type is ignored, and the spaces round the
    // equals sign and the carriage return are stripped. Name[de] stays a key of its own and does
    // not override Name.
    const DesktopEntryGroup group = readDesktopEntryGroup("[Other]\nName=Elsewhere\n"
                                                          "[Desktop Entry]\n"
                                                          "Name=First\n"
                                                          "Name=Files\n"
                                                          "Name[de]=Dateien\n"
                                                          "# Type=Link\n"
                                                          "Type = Application\r\n"
                                                          "[Desktop Action new]\nName=New\n");
    EXPECT_TRUE(group.found);
    EXPECT_EQ(*group.value("Name"), "Files");
    EXPECT_EQ(*group.value("Type"), "Application");
    EXPECT_EQ(*group.value("Name[de]"), "Dateien");
    EXPECT_FALSE(readDesktopEntryGroup("[Other]\nType=Application\n").found);
}

TEST(DesktopEntryGroupTest, LocalisedNamesFollowTheLocaleMatchOrder) {
    const DesktopEntryGroup group = readDesktopEntryGroup("[Desktop Entry]\n"
                                                          "Name=Text\\sEditor\n"
                                                          "Name[sr]=sr\n"
                                                          "Name[sr@latin]=sr@latin\n"
                                                          "Name[sr_RS@latin]=sr_RS@latin\n"
                                                          "Name[pt_BR]=pt_BR\n"
                                                          "Name[pt]=pt\n");
    // The encoding is ignored, and the most specific key that exists wins: sr_ME@latin has no key
    // of its own, so it takes sr@latin before sr. A locale without a modifier, such as sr_RS, must
    // not get a @latin name. With no match the plain Name is used, its escaped space decoded.
    const struct {
        const char* locale;
        const char* name;
    } cases[] = {
        {"sr_RS.UTF-8@latin", "sr_RS@latin"},
        {"sr_ME@latin", "sr@latin"},
        {"sr_RS", "sr"},
        {"pt_BR.UTF-8", "pt_BR"},
        {"pt_PT.UTF-8", "pt"},
        {"de_DE.UTF-8", "Text Editor"},
        {"C", "Text Editor"},
        {"", "Text Editor"},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(group.localized("Name", entry.locale), entry.name) << entry.locale;
    }
    EXPECT_EQ(group.localized("GenericName", "C"), std::nullopt);
}

TEST(DesktopEntryGroupTest, ExecIsSplitForDisplayWithFieldCodesRemoved) {
    // The escapes of the value are undone before its quoting: the \s in a\sb becomes a space and
    // so splits the argument, and the two backslashes before $HOME become one, which then quotes
    // the dollar sign. An argument that was only a field code disappears, but a pair of empty
    // quotes stays as an empty argument, even with %U attached.
    const struct {
        const char* exec;
        std::vector<std::string> arguments;
    } cases[] = {
        {"firefox-esr %u", {"firefox-esr"}},
        {"/usr/bin/app --open=%F --name %c 100%%", {"/usr/bin/app", "--open=", "--name", "100%"}},
        {R"("/opt/My App/run" "--title=a \"b\"")", {"/opt/My App/run", "--title=a \"b\""}},
        {R"(sh -c "echo \\$HOME")", {"sh", "-c", "echo $HOME"}},
        {"a\\sb", {"a", "b"}},
        {"", {}},
        {R"(app --name "" %f)", {"app", "--name", ""}},
        {R"(app ""%U)", {"app", ""}},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(splitDesktopExec(entry.exec), entry.arguments) << entry.exec;
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

/*
 * Checks how an application is recognised as a terminal, by the categories of its desktop entry or
 * by its bare name, and that the desktop entry reader gives those categories as the list the first
 * check takes. Both tests run a table of cases and print the input that failed.
 */
#include "core/memory/TerminalEmulators.h"
#include "core/platform/DesktopEntry.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

TEST(TerminalEmulators, AreKnownByTheirEntryOrByTheirName) {
    struct Case {
        const char* id;
        std::vector<std::string> categories;
        bool terminal;
    };
    // Without the category, only a whole name counts: foot passes while footnotes, which begins
    // with it, does not. In the same way the category TerminalEmulators does not pass for
    // TerminalEmulator.
    const Case cases[] = {
        {"org.gnome.Console", {"GTK", "GNOME", "System", "TerminalEmulator"}, true},
        {"org.example.Shell", {"System", "TerminalEmulator"}, true},
        {"foot", {}, true},
        {"XTerm", {}, true},
        {"Alacritty", {}, true},
        {"org.keepassxc.KeePassXC", {"Utility", "Security", "Qt"}, false},
        {"org.example.Notes", {}, false},
        {"footnotes", {}, false},
        {"org.example.Tool", {"TerminalEmulators"}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TerminalEmulators::isTerminal(c.id, c.categories), c.terminal) << c.id;
    }
}

TEST(TerminalEmulators, AreKnownByTheCategoriesOfTheirDesktopEntry) {
    struct Case {
        const char* entry;
        std::vector<std::string> categories;
    };
    // Only the main group counts, so the action's Other is left out. The empty item between two
    // semicolons is dropped, and an empty or absent key gives an empty list.
    const Case cases[] = {
        {"[Desktop Entry]\nName=Console\nCategories=GTK;System;TerminalEmulator;\n"
         "[Desktop Action new-window]\nCategories=Other;\n",
         {"GTK", "System", "TerminalEmulator"}},
        {"[Desktop Entry]\nCategories=System;;TerminalEmulator\n", {"System", "TerminalEmulator"}},
        {"[Desktop Entry]\nCategories=\n", {}},
        {"[Desktop Entry]\nName=Notes\n", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readDesktopEntry(c.entry).categories, c.categories) << c.entry;
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

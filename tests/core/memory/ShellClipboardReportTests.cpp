#include "core/memory/ShellClipboardReport.h"

#include "core/memory/TerminalEmulators.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using namespace ShellClipboardNaming;

HeldShellReport at(std::int64_t microseconds, bool used = false) {
    ShellClipboardReport report;
    report.sourceKind = "wayland";
    report.monotonicMicroseconds = microseconds;
    return {report, used};
}

TEST(ShellClipboardNaming, ACopyTakesTheNewestReportBeforeItElseTheFirstJustAfter) {
    constexpr std::int64_t seen = 10'000'000;
    struct Case {
        const char* name;
        std::vector<HeldShellReport> reports;
        std::optional<std::size_t> match;
    };
    const std::vector<Case> cases = {
        {"no report", {}, std::nullopt},
        {"one just before", {at(seen - 5'000)}, 0},
        {"one at the moment it was seen", {at(seen)}, 0},
        {"the newest of several before",
         {at(seen - 900'000), at(seen - 20'000), at(seen - 400'000)},
         1},
        {"older than two seconds", {at(seen - maxAgeMicroseconds - 1)}, std::nullopt},
        {"exactly two seconds old", {at(seen - maxAgeMicroseconds)}, 0},
        // The shell's handler ran just after the compositor passed the copy on.
        {"stamped just after", {at(seen + 1'000)}, 0},
        {"the first of two after", {at(seen + 200'000), at(seen + 2'000)}, 1},
        {"later than the wait", {at(seen + waitMicroseconds + 1)}, std::nullopt},
        // The newest before belongs to an earlier copy: this copy's report is not here yet.
        {"the newest before used", {at(seen - 50'000), at(seen - 10'000, true)}, std::nullopt},
        {"the newest before used, one after", {at(seen - 10'000, true), at(seen + 3'000)}, 1},
        {"one before wins over one after", {at(seen + 1'000), at(seen - 1'000)}, 1},
        {"the first after used", {at(seen + 1'000, true), at(seen + 9'000)}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matching(c.reports, seen), c.match) << c.name;
    }
}

ShellClipboardReport focused(std::string kind, std::string appId, std::string wmClass,
                             std::string gtk, bool x11 = false) {
    return {std::move(kind), std::move(appId), std::move(wmClass), std::move(gtk), x11, 0};
}

bool builtInTerminal(const ApplicationNames& names) {
    return names.id && TerminalEmulators::isTerminal(*names.id, {});
}

TEST(ShellClipboardNaming, OnlyAWaylandClientsCopyIsNamedByTheFocusInTheReadersShape) {
    struct Case {
        const char* name;
        ShellClipboardReport report;
        // The source's ID and aliases; no ID: unidentified.
        std::optional<std::string> id;
        std::vector<std::string> aliases;
        bool entry;
    };
    const std::string tooLong(maxNameBytes + 1, 'a');
    const std::vector<Case> cases = {
        {"a desktop entry",
         focused("wayland", "org.gnome.TextEditor.desktop", "org.gnome.TextEditor",
                 "org.gnome.TextEditor"),
         "org.gnome.TextEditor",
         {},
         true},
        {"an entry with other window names",
         focused("wayland", "org.keepassxc.KeePassXC.desktop", "keepassxc", ""),
         "org.keepassxc.KeePassXC",
         {"keepassxc"},
         true},
        {"a window without an entry, its GTK ID",
         focused("wayland", "window:3", "notes", "org.example.Notes"),
         "org.example.Notes",
         {"notes"},
         true},
        {"a window without an entry, its app_id only",
         focused("wayland", "window:7", "probe", ""),
         "probe",
         {},
         true},
        {"nothing focused", focused("wayland", "", "", ""), std::nullopt, {}, false},
        {"names too long to be any",
         focused("wayland", "window:1", tooLong, tooLong),
         std::nullopt,
         {},
         false},
        {"a terminal by its app_id",
         focused("wayland", "window:3", "foot", ""),
         std::nullopt,
         {},
         false},
        {"an X11 client speaks for itself",
         focused("x11", "org.example.Notes.desktop", "Notes", ""),
         std::nullopt,
         {},
         false},
        {"the shell or an extension",
         focused("memory", "org.example.Notes.desktop", "", ""),
         std::nullopt,
         {},
         false},
        {"cleared", focused("none", "org.example.Notes.desktop", "", ""), std::nullopt, {}, false},
        {"another kind",
         focused("other:MetaSelectionSourceFoo", "org.example.Notes.desktop", "", ""),
         std::nullopt,
         {},
         false},
        {"a Wayland source with an X11 window focused",
         focused("wayland", "org.example.Notes.desktop", "Notes", "", true),
         std::nullopt,
         {},
         false},
    };
    for (const Case& c : cases) {
        const ApplicationNames source = sourceNames(c.report, builtInTerminal);
        EXPECT_EQ(source.id, c.id) << c.name;
        EXPECT_EQ(source.aliases, c.aliases) << c.name;
        EXPECT_EQ(source.entry, c.entry) << c.name;
    }
}

TEST(ShellClipboardNaming, TheFocusMayKeepACopyOutBesideTheX11WindowInFront) {
    // A terminal names no source, yet its names still count in front.
    const ApplicationNames terminal = focusNames(focused("wayland", "window:3", "foot", ""));
    EXPECT_EQ(terminal.id, "foot");
    EXPECT_EQ(inFront({}, terminal), terminal);

    // An X11 class is no entry ID.
    const ApplicationNames x11 = focusNames(focused("x11", "window:4", "KeePassXC", "", true));
    EXPECT_EQ(x11.id, "KeePassXC");
    EXPECT_FALSE(x11.entry);

    ApplicationNames active;
    active.id = "org.example.Notes";
    active.name = "Notes";
    ApplicationNames vault =
        focusNames(focused("wayland", "org.keepassxc.KeePassXC", "keepassxc", ""));
    vault.name = "KeePassXC";
    const ApplicationNames both = inFront(active, vault);
    EXPECT_EQ(both.id, "org.example.Notes");
    EXPECT_EQ(both.aliases,
              (std::vector<std::string>{"org.keepassxc.KeePassXC", "KeePassXC", "keepassxc"}));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

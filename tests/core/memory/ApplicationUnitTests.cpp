/*
 * Checks how raw desktop data becomes application IDs and names. The first tests each take one
 * source, such as a systemd unit name, a cgroup line or the bytes of an X11 window property, and
 * expect nullopt where no ID can be had. The later ones match an entry against a name, join the
 * properties of several windows into one set of names, and read property words and host names. The
 * tests share no data, so they can run in any order.
 */
#include "core/memory/ApplicationUnit.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

TEST(ApplicationUnit, IDsFromUnitNames) {
    // A scope loses its last dash part and a service what follows "@"; one launcher part before
    // the ID is dropped too. So "app-gnome-google\x2dchrome-9876.scope" loses "gnome" and "9876",
    // and the escape then becomes a dash. Three parts before the number are ambiguous and give
    // nothing. A cut-off escape is refused, as is byte 0xAE, raw or escaped, because it is not
    // valid UTF-8 there.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"app-gnome-org.gnome.TextEditor-4242.scope", "org.gnome.TextEditor"},
        {"app-org.gnome.TextEditor-4242.scope", "org.gnome.TextEditor"},
        {"app-flatpak-com.bitwarden.desktop-1234.scope", "com.bitwarden.desktop"},
        {"app-gnome-google\\x2dchrome-9876.scope", "google-chrome"},
        {"app-kde-org.kde.dolphin@a1b2c3.service", "org.kde.dolphin"},
        {"app-firefox@a1b2c3.service", "firefox"},
        {"app-gnome-firefox.service", "firefox"},
        {"app-gnome-org.gnome.TextEditor-.scope", std::nullopt},
        {"app-a-b-c-1.scope", std::nullopt},
        {"app-gnome-bad\\x2-1.scope", std::nullopt},
        {"session-2.scope", std::nullopt},
        {"app.slice", std::nullopt},
        {"app-.service", std::nullopt},
        {"app-gnome-org.gnome\xaeTerminal-12.scope", std::nullopt},
        {"app-gnome-org.gnome\\xaeTerminal-12.scope", std::nullopt},
    };
    for (const auto& [unit, id] : cases) {
        EXPECT_EQ(ApplicationUnit::applicationID(unit), id) << unit;
    }
}

TEST(ApplicationUnit, IDOfAProcessFromItsCgroup) {
    // The last part of the cgroup path decides, without the line break that ends the input.
    EXPECT_EQ(ApplicationUnit::applicationIDOfCgroup(
                  "0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
                  "app-gnome-org.gnome.Terminal-123.scope\n"),
              "org.gnome.Terminal");
    EXPECT_EQ(ApplicationUnit::applicationIDOfCgroup("0::/user.slice/session-2.scope\n"),
              std::nullopt);
}

TEST(ApplicationUnit, NamesAWindowGivesItself) {
    using Names = std::vector<std::string>;
    // The property holds an instance name and a class name, each ended by a null byte, so the
    // strings need explicit lengths. Empty names, repeats and names that are not UTF-8 are left
    // out, a third name is ignored, and a missing final null byte does no harm.
    const std::vector<std::pair<std::string, Names>> classes = {
        {std::string("keepassxc\0KeePassXC\0", 20), {"keepassxc", "KeePassXC"}},
        {std::string("bitwarden\0bitwarden\0", 20), {"bitwarden"}},
        {std::string("\0Only-class\0", 12), {"Only-class"}},
        {std::string("no-end"), {"no-end"}},
        {std::string("a\0b\0c\0", 6), {"a", "b"}},
        {std::string("caf\xe9\0Caf\xc3\xa9\0", 11), {"Caf\xc3\xa9"}},
        {"", {}},
    };
    for (const auto& [property, names] : classes) {
        EXPECT_EQ(ApplicationUnit::windowClassNames(property), names) << property;
    }

    // A directory and one ".desktop" suffix are removed, as is a trailing null byte. ".desktop"
    // alone leaves an empty ID, which counts as none.
    const std::vector<std::pair<std::string, std::optional<std::string>>> entries = {
        {"org.kde.kate", "org.kde.kate"},
        {"org.keepassxc.KeePassXC.desktop", "org.keepassxc.KeePassXC"},
        {"/usr/share/applications/bitwarden.desktop", "bitwarden"},
        {std::string("org.gnome.World.Secrets\0", 24), "org.gnome.World.Secrets"},
        {".desktop", std::nullopt},
        {"", std::nullopt},
        {"\xff\xfe", std::nullopt},
    };
    for (const auto& [property, id] : entries) {
        EXPECT_EQ(ApplicationUnit::desktopFileID(property), id) << property;
    }
}

TEST(ApplicationUnit, GtkApplicationIDsAreWhole) {
    // Unlike a desktop file name, this value keeps its ".desktop" ending, which is part of the ID
    // itself.
    EXPECT_EQ(ApplicationUnit::gtkApplicationID("com.bitwarden.desktop"), "com.bitwarden.desktop");
    EXPECT_EQ(ApplicationUnit::gtkApplicationID(std::string("org.gnome.TextEditor\0", 21)),
              "org.gnome.TextEditor");
    EXPECT_EQ(ApplicationUnit::gtkApplicationID(""), std::nullopt);
    EXPECT_EQ(ApplicationUnit::gtkApplicationID("\xff"), std::nullopt);
}

TEST(ApplicationUnit, EntriesNameApplicationsInEveryForm) {
    // The two sides are not interchangeable: a plain entry can name a longer ID, but an entry that
    // is an ID does not name a plain name.
    struct Case {
        std::string entry;
        std::string name;
        bool names;
    };
    const std::vector<Case> cases = {
        // With and without ".desktop", on either side, ignoring case.
        {"com.bitwarden.desktop", "com.bitwarden.desktop", true},
        {"com.bitwarden.desktop", "com.bitwarden", true},
        {"com.bitwarden.desktop", "com.bitwarden.desktop.desktop", true},
        {"com.bitwarden", "com.bitwarden.desktop", true},
        {"com.bitwarden.desktop", "COM.Bitwarden.Desktop", true},
        {" org.keepassxc.KeePassXC ", "org.keepassxc.keepassxc", true},
        // A path by its file name.
        {"com.bitwarden.desktop", "/usr/share/applications/com.bitwarden.desktop.desktop", true},
        {"/usr/share/applications/org.gnome.Seahorse.desktop", "org.gnome.Seahorse", true},
        // A plain name is the last part of an ID; an ID matches only whole.
        {"Bitwarden", "com.bitwarden.desktop", true},
        {"KeePassXC", "org.keepassxc.KeePassXC", true},
        {"KeePassXC", "keepassxc", true},
        {"org.keepassxc.KeePassXC", "KeePassXC", false},
        {"org.example.Notes", "org.other.Notes", false},
        {"org.a.App", "org.a.App.Extra", false},
        {"App", "org.a.AppStore", false},
        {"Notes", "Notes-editor", false},
        {"", "anything", false},
        {"anything", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ApplicationUnit::entryNames(c.entry, c.name), c.names)
            << "\"" << c.entry << "\" names \"" << c.name << "\"";
    }
}

TEST(ApplicationUnit, NamesOfAnApplicationFromItsWindows) {
    using namespace std::string_literals;
    WindowProperties owner;
    // The s suffix keeps the null bytes; a plain literal would end at the first one.
    owner.wmClass = "electron\0Electron\0"s;
    WindowProperties leader;
    leader.wmClass = "bitwarden\0Bitwarden\0"s;
    leader.kdeDesktopFile = "/usr/share/applications/com.bitwarden.desktop.desktop";
    leader.unit = "com.bitwarden.desktop";
    // The leader comes second and still supplies the ID, because the owner has nothing but a
    // window class. Its path ends in ".desktop.desktop" and loses one suffix. The class names of
    // both windows remain as aliases, class before instance.
    ApplicationNames names = ApplicationUnit::applicationNames({owner, leader});
    EXPECT_EQ(names.id, "com.bitwarden.desktop");
    EXPECT_TRUE(names.entry);
    EXPECT_EQ(names.aliases,
              (std::vector<std::string>{"Electron", "electron", "Bitwarden", "bitwarden"}));

    // With a class alone, the class name serves as the ID, entry is false, and the instance name
    // is the one alias left.
    names = ApplicationUnit::applicationNames({owner});
    EXPECT_EQ(names.id, "Electron");
    EXPECT_FALSE(names.entry);
    EXPECT_EQ(names.aliases, std::vector<std::string>{"electron"});

    WindowProperties silent;
    silent.wmClass = ""s;
    silent.gtkApplicationID = "\xff"s;
    EXPECT_FALSE(ApplicationUnit::applicationNames({silent, silent}).known());
    EXPECT_FALSE(ApplicationUnit::applicationNames({}).known());
}

TEST(ApplicationUnit, X11PropertyValues) {
    const std::uint32_t words[] = {7, 0x1400003, 42};
    std::string value(reinterpret_cast<const char*>(words), sizeof words);
    EXPECT_EQ(ApplicationUnit::propertyWords(value),
              (std::vector<std::uint32_t>{7, 0x1400003, 42}));
    // Eleven bytes hold two whole 32-bit words; the three bytes left over are dropped.
    value.pop_back();
    EXPECT_EQ(ApplicationUnit::propertyWords(value), (std::vector<std::uint32_t>{7, 0x1400003}));
    EXPECT_TRUE(ApplicationUnit::propertyWords("").empty());

    // Host names match without regard to case or a trailing null byte, but a longer name does not
    // match its first part. Two empty names do not match either, so an unknown host is not taken
    // for this one.
    EXPECT_TRUE(ApplicationUnit::onThisMachine("laptop", "laptop"));
    EXPECT_TRUE(ApplicationUnit::onThisMachine(std::string("Laptop\0", 7), "laptop"));
    EXPECT_FALSE(ApplicationUnit::onThisMachine("laptop.elsewhere", "laptop"));
    EXPECT_FALSE(ApplicationUnit::onThisMachine("", ""));
    EXPECT_FALSE(ApplicationUnit::onThisMachine("laptop", ""));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

#include "core/memory/ApplicationUnit.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

TEST(ApplicationUnit, IDsFromUnitNames) {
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
    };
    for (const auto& [unit, id] : cases) {
        EXPECT_EQ(ApplicationUnit::applicationID(unit), id) << unit;
    }
}

TEST(ApplicationUnit, IDOfAProcessFromItsCgroup) {
    EXPECT_EQ(ApplicationUnit::applicationIDOfCgroup(
                  "0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
                  "app-gnome-org.gnome.Terminal-123.scope\n"),
              "org.gnome.Terminal");
    EXPECT_EQ(ApplicationUnit::applicationIDOfCgroup("0::/user.slice/session-2.scope\n"),
              std::nullopt);
}

TEST(ApplicationUnit, NamesAWindowGivesItself) {
    using Names = std::vector<std::string>;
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

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

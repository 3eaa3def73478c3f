#include "core/memory/ApplicationUnit.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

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

} // namespace
} // namespace kestrune

/*
 * Turns the stored mode and the desktop's scheme into the application's style and palette.
 * keepAppearanceApplied connects both sources to one lambda and runs it once itself; each run
 * reads both values afresh, so no scheme is remembered here.
 */
#include "app/ui/kit/AppearanceMode.h"

#include "app/platform/Preferences.h"
#include "app/ui/kit/KitStyle.h"
#include "app/ui/kit/Theme.h"

#include <QApplication>

namespace kestrune {
namespace {

const std::string appearanceModeKey = "appearanceMode";

} // namespace

ColorScheme chosenScheme(const std::optional<std::string>& mode, ColorScheme system) {
    if (mode == "light") {
        return ColorScheme::light;
    }
    if (mode == "dark") {
        return ColorScheme::dark;
    }
    return system;
}

void applyAppearance(const Preferences& preferences, const Appearance& appearance) {
    // Once a KitStyle is in place, later calls change just the palette.
    if (!qobject_cast<KitStyle*>(QApplication::style())) {
        QApplication::setStyle(new KitStyle);
    }
    const ColorScheme scheme =
        chosenScheme(preferences.text(appearanceModeKey), appearance.systemScheme());
    QApplication::setPalette(Theme::palette(scheme));
}

void keepAppearanceApplied(const Preferences& preferences, const Appearance& appearance,
                           QObject& context) {
    // The lambda keeps references, and a signal from either object reads both, so both must stay
    // alive while `context` and the other one do.
    const auto apply = [&preferences, &appearance] { applyAppearance(preferences, appearance); };
    QObject::connect(&preferences, &Preferences::changed, &context,
                     [apply](const std::string& key) {
                         if (key == appearanceModeKey) {
                             apply();
                         }
                     });
    QObject::connect(&appearance, &Appearance::systemSchemeChanged, &context, apply);
    apply();
}

} // namespace kestrune

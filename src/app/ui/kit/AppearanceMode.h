#pragma once

#include "app/platform/Appearance.h"

#include <QObject>

#include <optional>
#include <string>

namespace kestrune {

class Preferences;

// The appearance the "appearanceMode" setting asks for: "light" and "dark" as written, anything
// else (or nothing) follows the desktop.
ColorScheme chosenScheme(const std::optional<std::string>& mode, ColorScheme system);

// Draws every window in the chosen appearance: the kit's style with the theme's palette.
void applyAppearance(const Preferences& preferences, const Appearance& appearance);

// Applies the appearance now and again whenever the setting or the desktop's choice changes, for
// as long as `context` lives.
void keepAppearanceApplied(const Preferences& preferences, const Appearance& appearance,
                           QObject& context);

} // namespace kestrune

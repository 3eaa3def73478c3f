#pragma once

#include "core/platform/Translate.h"

#include <QString>

// The core's translate() for Qt's texts: what a window, menu, tooltip or accessible name shows.
// The same rules hold: a literal English text, values in braces put in with fillIn(), counts
// through translatedPlural().
namespace kestrune {

inline QString translated(const char* text) { return QString::fromStdString(translate(text)); }

inline QString translatedInContext(const char* context, const char* text) {
    return QString::fromStdString(translateInContext(context, text));
}

inline QString translatedPlural(const char* singular, const char* plural,
                                unsigned long long count) {
    return QString::fromStdString(translatePlural(singular, plural, count));
}

inline QString translatedPluralInContext(const char* context, const char* singular,
                                         const char* plural, unsigned long long count) {
    return QString::fromStdString(translatePluralInContext(context, singular, plural, count));
}

} // namespace kestrune

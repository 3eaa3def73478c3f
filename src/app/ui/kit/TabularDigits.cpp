/*
 * Turns on the font's tnum feature where Qt supports it.
 */
#include "app/ui/kit/TabularDigits.h"

namespace kestrune {

QFont tabularDigits(QFont font) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    font.setFeature(QFont::Tag("tnum"), 1);
#endif
    return font;
}

} // namespace kestrune

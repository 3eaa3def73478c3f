#pragma once

#include <QFont>

namespace kestrune {

// `font` asking for its tabular figures (OpenType "tnum"), so that sizes line up digit under digit
// and do not shift as they change. Only the feature changes, never the family, size or weight, so
// that a text keeps its typeface and what measures the font measures what is drawn. Qt before 6.7
// cannot ask a font for a feature: there the font's own figures stay, which in the common
// interface fonts (DejaVu Sans, Noto Sans, Liberation Sans) are tabular already.
QFont tabularDigits(QFont font);

} // namespace kestrune

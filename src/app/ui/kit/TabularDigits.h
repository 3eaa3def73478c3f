#pragma once

#include <QFont>

namespace kestrune {

// `font` with digits of one width, so that sizes line up digit under digit and do not shift as
// they change. Qt before 6.7 cannot ask a font for its tabular figures ("tnum"): a font whose
// digits differ in width gives way there to the system's fixed-width font at the same size and
// weight.
QFont tabularDigits(QFont font);

} // namespace kestrune

#pragma once

#include <QString>

namespace kestrune {

// A tooltip that shows `text` exactly as written. Qt renders tooltips that look like markup as
// rich text, so a file name such as "<b>x</b>" would otherwise be drawn bold or swallowed.
QString plainToolTip(const QString& text);

} // namespace kestrune

#pragma once

#include <QString>

class QWidget;

namespace kestrune {

// A tooltip that shows `text` exactly as written. Qt renders tooltips that look like markup as
// rich text, so a file name such as "<b>x</b>" would otherwise be drawn bold or swallowed.
QString plainToolTip(const QString& text);

// Gives `widget` plainToolTip(text) as its tooltip and `text` itself as its accessible
// description: assistive tools read the tooltip's markup as it is, isolates and all. Empty
// `text` takes both away.
void setPlainToolTip(QWidget& widget, const QString& text);

} // namespace kestrune

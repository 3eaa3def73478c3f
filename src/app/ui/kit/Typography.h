#pragma once

#include <QFont>

class QWidget;

namespace kestrune {

// The system font at sizes given in logical pixels, and the five shared fonts.
namespace Typography {

QFont font(qreal pixels, QFont::Weight weight = QFont::Normal);

QFont action();     // the action button's label, the regular control size (13)
QFont secondary();  // 13
QFont body();       // 13
QFont heading();    // 13 semibold
QFont sheetTitle(); // 20 semibold

// The factor by which list rows scale their text: set on a window or pane, read by every widget
// inside it; 1.0 where none is set.
qreal listingTextScale(const QWidget* widget);
void setListingTextScale(QWidget& widget, qreal scale);

} // namespace Typography

// A font with `tracking` pixels of extra space after each letter.
QFont tracked(QFont font, qreal tracking);

} // namespace kestrune

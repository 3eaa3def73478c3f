#pragma once

#include "app/platform/Icons.h"

#include <string>

class QAbstractButton;

namespace kestrune {

// Gives `button` the symbol `name` as its icon, drawn in the button's text colour and drawn again
// whenever its palette changes, so the icon follows a switch between light and dark.
void keepSymbolIcon(QAbstractButton& button, std::string name, qreal size, const Icons& icons);

} // namespace kestrune

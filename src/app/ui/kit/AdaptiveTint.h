#pragma once

#include "app/ui/kit/Theme.h"

#include <QPalette>

class QWidget;

namespace kestrune {

// Gives `widget` the colour `colour` for `role`, resolved for the application's appearance and
// resolved again whenever that appearance changes. One tint per widget: a second replaces
// the first.
void tint(QWidget& widget, QPalette::ColorRole role, Adaptive colour);

} // namespace kestrune

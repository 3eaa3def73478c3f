#pragma once

#include <functional>

class QWidget;

namespace kestrune {

// Runs `apply` now and again whenever `widget`'s palette changes (a switch between light and
// dark among them), for as long as the widget lives.
void whenPaletteChanges(QWidget& widget, std::function<void()> apply);

} // namespace kestrune

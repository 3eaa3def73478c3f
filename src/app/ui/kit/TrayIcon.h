#pragma once

#include "app/platform/Icons.h"
#include "app/ui/kit/Theme.h"

#include <QImage>

#include <string_view>

namespace kestrune {

// The badge behind the tray symbol: it stands out 3:1 from a light panel, and its white rim from a
// dark one, so the icon reads whatever theme the desktop's panel follows.
inline constexpr Adaptive trayBadge = fixedColour(0x245BDB);

// The tray icon `size` px square: `symbol` in white on a rounded badge in trayBadge, rimmed in
// white. Drawn the
// same in either appearance: the panel's colours are the desktop's, not the window's.
QImage trayIconImage(std::string_view symbol, int size, const Icons& icons = standardIcons());

} // namespace kestrune

#pragma once

#include "app/platform/Icons.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <string>

namespace kestrune {

// One path of a settings list: the path on one line, shortened in the middle (the whole path in
// its tooltip), and a "minus.circle" button at the trailing edge that calls `remove`.
QWidget* removablePathRow(const std::string& path, const QString& removeToolTip,
                          const QString& removeName, std::function<void()> remove,
                          const Icons& icons, QWidget* parent);

} // namespace kestrune

#pragma once

#include "app/platform/Icons.h"

#include <QString>

#include <functional>

class QToolButton;
class QWidget;

namespace kestrune {

// The "xmark" button at the top right of an inspector, `label` as its tooltip and accessible
// name; it runs `action` when one is given.
QToolButton* inspectorCloseButton(const QString& label, std::function<void()> action,
                                  QWidget* parent, const Icons& icons);

} // namespace kestrune

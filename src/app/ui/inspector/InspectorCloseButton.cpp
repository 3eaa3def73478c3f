/*
 * Builds a flat tool button that holds the action it runs: the callback moves into the click
 * connection, which ends with the button.
 */
#include "app/ui/inspector/InspectorCloseButton.h"

#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/kit/ToolTips.h"

#include <QToolButton>

namespace kestrune {

QToolButton* inspectorCloseButton(const QString& label, std::function<void()> action,
                                  QWidget* parent, const Icons& icons) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    keepSymbolIcon(*button, "xmark", 12, icons);
    setPlainToolTip(*button, label);
    button->setAccessibleName(label);
    QObject::connect(button, &QToolButton::clicked, button, [action = std::move(action)] {
        // Calling an empty std::function throws, so without an action the click does nothing.
        if (action) {
            action();
        }
    });
    return button;
}

} // namespace kestrune

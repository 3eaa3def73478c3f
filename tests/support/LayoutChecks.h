#pragma once

#include "app/ui/kit/InspectorField.h"

#include <QLabel>
#include <QString>
#include <QWidget>

#include <vector>

namespace kestrune {

// What of `root` a person cannot read whole: a visible wrapped text lower than its text needs at
// its width, or a visible widget that reaches past `root`'s right edge. Empty when all is shown.
inline std::vector<QString> clippedInside(const QWidget& root) {
    std::vector<QString> clipped;
    const auto name = [](const QWidget& widget) {
        if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
            return label->text().left(40);
        }
        if (const auto* field = qobject_cast<const InspectorField*>(&widget)) {
            return field->titleText() + QStringLiteral(": ") + field->valueText().left(40);
        }
        return QString::fromLatin1(widget.metaObject()->className());
    };
    for (const QWidget* widget : root.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&root) || widget->isWindow()) {
            continue;
        }
        const auto* label = qobject_cast<const QLabel*>(widget);
        const bool wraps =
            (label && label->wordWrap()) || qobject_cast<const InspectorField*>(widget);
        if (wraps && widget->height() < widget->heightForWidth(widget->width())) {
            clipped.push_back(QStringLiteral("too low: ") + name(*widget));
        }
        const int right = widget->mapTo(&root, QPoint(widget->width(), 0)).x();
        if (right > root.width()) {
            clipped.push_back(QStringLiteral("past the edge: ") + name(*widget));
        }
    }
    return clipped;
}

} // namespace kestrune

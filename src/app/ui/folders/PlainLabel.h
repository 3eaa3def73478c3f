#pragma once

#include "app/ui/kit/AdaptiveTint.h"

#include <QLabel>

#include <optional>

namespace kestrune {

// A label of the folder views: plain text (paths and names come from outside), wrapped, in
// `font`, with a text colour when one is given.
inline QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent,
                          std::optional<Adaptive> colour = std::nullopt) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    if (colour) {
        tint(*label, QPalette::WindowText, *colour);
    }
    return label;
}

// Sets a text colour that follows the widget's state, resolved now: each refresh sets it again,
// where a tint would stack a reaction on every refresh.
inline void setTextColour(QWidget& widget, Adaptive colour) {
    const QColor resolved = colour.resolve(widget);
    if (widget.palette().color(QPalette::WindowText) != resolved) {
        QPalette palette = widget.palette();
        palette.setColor(QPalette::WindowText, resolved);
        widget.setPalette(palette);
    }
}

} // namespace kestrune

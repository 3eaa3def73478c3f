#pragma once

#include "app/platform/Icons.h"

#include <QPainter>

#include <string>
#include <vector>

namespace kestrune {

// Icons that fill the symbol's rect in its colour and remember every symbol drawn, in order.
class RecordingIcons final : public Icons {
public:
    struct Drawn {
        std::string name;
        QRectF rect;
        QColor colour;
        qreal size;
    };

    void paint(QPainter& painter, const QRectF& rect, std::string_view name, const QColor& colour,
               qreal size) const override {
        painter.fillRect(rect, colour);
        drawn.push_back({std::string(name), rect, colour, size});
    }

    mutable std::vector<Drawn> drawn;
};

} // namespace kestrune

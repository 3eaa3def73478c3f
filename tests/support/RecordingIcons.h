#pragma once

#include "app/platform/Icons.h"

#include <QPainter>

#include <string>
#include <string_view>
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
        // Drawn turned over about an upright line, as a symbol pointing the way right-to-left
        // text reads is.
        bool turnedOver;
    };

    void paint(QPainter& painter, const QRectF& rect, std::string_view name, const QColor& colour,
               qreal size) const override {
        painter.fillRect(rect, colour);
        drawn.push_back(
            {std::string(name), rect, colour, size, painter.worldTransform().m11() < 0});
    }

    // The first symbol drawn under `name`; null when none was.
    const Drawn* drawnAs(std::string_view name) const {
        for (const Drawn& symbol : drawn) {
            if (symbol.name == name) {
                return &symbol;
            }
        }
        return nullptr;
    }

    mutable std::vector<Drawn> drawn;
};

} // namespace kestrune

#include "app/ui/kit/EventRowLayout.h"

#include "app/ui/kit/Formats.h"

#include <algorithm>
#include <cmath>

namespace kestrune {

EventRowNotes eventRowNotes(const Event& event) {
    EventRowNotes notes;
    if (event.installationRecord) {
        notes.imported = "Imported from package history";
    }
    if (event.changes.size() >= 2) {
        notes.relatedChanges =
            Formats::groupedInteger(static_cast<std::int64_t>(event.changes.size()) - 1) +
            " related changes";
    }
    return notes;
}

EventRowFonts eventRowFonts(qreal scale) {
    return {12 * scale, 11 * scale, 10 * scale};
}

EventRowLayout layoutEventRow(const EventRowMeasure& measure, qreal width) {
    using L = EventRowLayout;
    EventRowLayout layout{};
    const qreal left = L::inset;
    const qreal right = width - L::inset;
    const qreal chevronLeft = right - L::chevronWidth;
    qreal trailing = chevronLeft - L::spacing; // right edge of the spacer
    std::optional<qreal> timeLeft;
    if (measure.timeAdvance) {
        timeLeft = trailing - *measure.timeAdvance;
        trailing = *timeLeft - L::spacing;
    }
    const qreal textLeft = left + L::squareSize + L::spacing;
    const qreal textWidth = std::max<qreal>(0, trailing - L::minimumSpacer - L::spacing - textLeft);

    layout.titleLines = measure.titleAdvance <= textWidth ? 1 : 2;
    layout.subtitleLines = measure.subtitleAdvance <= textWidth ? 1 : 2;
    const qreal titleHeight = layout.titleLines * measure.titleLine;
    const qreal subtitleHeight = layout.subtitleLines * measure.subtitleLine;
    qreal textHeight = titleHeight + L::lineSpacing + subtitleHeight;
    textHeight += measure.noteCount * (L::lineSpacing + measure.noteLine);

    const qreal timeHeight = measure.timeAdvance ? measure.noteLine : 0;
    const qreal content = std::max({L::squareSize, textHeight, timeHeight, L::chevronFont});
    layout.height = content + 2 * L::inset;
    const qreal middle = L::inset + content / 2;

    layout.square = QRectF(left, middle - L::squareSize / 2, L::squareSize, L::squareSize);
    layout.text = QRectF(textLeft, middle - textHeight / 2, textWidth, textHeight);
    layout.title = QRectF(textLeft, layout.text.top(), textWidth, titleHeight);
    layout.subtitle =
        QRectF(textLeft, layout.title.bottom() + L::lineSpacing, textWidth, subtitleHeight);
    const qreal notesHeight = measure.noteCount * (L::lineSpacing + measure.noteLine);
    layout.notes = QRectF(textLeft, layout.subtitle.bottom(), textWidth, notesHeight);
    if (timeLeft) {
        layout.time = QRectF(*timeLeft, middle - timeHeight / 2, *measure.timeAdvance, timeHeight);
    }
    // On whole pixels, so the glyph draws the same at every row height.
    layout.chevron = QRectF(std::round(chevronLeft), std::round(middle - L::chevronFont / 2),
                            L::chevronWidth, L::chevronFont);
    return layout;
}

CardOpacity eventCardOpacity(bool selected, bool hovered) {
    if (selected) {
        return {0.16, 0.6};
    }
    return {hovered ? 0.085 : 0.045, 0.18};
}

} // namespace kestrune

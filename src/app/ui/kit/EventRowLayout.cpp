/*
 * Computes where the parts of an event's card go, from measured advances and line heights and
 * without touching a font. The width is shared out from the right: chevron, time, spacer, then the
 * text column with what is left. Whether a text fits that column sets its line count, the line
 * counts set the card's height, and the blocks are centred on its middle. eventRowNeedsShaping()
 * uses the same columns, so it must come first when advances are estimates.
 */
#include "app/ui/kit/EventRowLayout.h"

#include "app/ui/kit/Formats.h"
#include "core/platform/Translate.h"

#include <algorithm>
#include <cmath>

namespace kestrune {

EventRowNotes eventRowNotes(const Event& event) {
    EventRowNotes notes;
    if (event.installationRecord) {
        notes.imported = translate("Imported from package history");
    }
    if (event.changes.size() >= 2) {
        // The first change is the event itself: 3 changes give a count of 2.
        const auto related = static_cast<std::int64_t>(event.changes.size()) - 1;
        // TRANSLATORS: {count} is how many more changes an event holds besides its first, from 1.
        // English keeps the plural also for one.
        notes.relatedChanges =
            fillIn(translatePlural("{count} related changes", "{count} related changes",
                                   static_cast<unsigned long long>(related)),
                   {{"count", Formats::groupedInteger(related)}});
    }
    return notes;
}

EventRowFonts eventRowFonts(qreal scale) {
    return {12 * scale, 11 * scale, 10 * scale};
}

namespace {

struct Columns {
    qreal chevronLeft;
    std::optional<qreal> timeLeft;
    qreal textLeft;
    qreal textWidth;
};

Columns columnsOf(const EventRowMeasure& measure, qreal width) {
    using L = EventRowLayout;
    Columns columns{};
    columns.chevronLeft = width - L::inset - L::chevronWidth;
    qreal trailing = columns.chevronLeft - L::spacing; // right edge of the spacer
    if (measure.timeAdvance) {
        columns.timeLeft = trailing - *measure.timeAdvance;
        trailing = *columns.timeLeft - L::spacing;
    }
    columns.textLeft = L::inset + L::squareSize + L::spacing;
    // On a row too narrow for its fixed parts the column ends at 0 instead of a negative width.
    columns.textWidth =
        std::max<qreal>(0, trailing - L::minimumSpacer - L::spacing - columns.textLeft);
    return columns;
}

// Tells whether the true advance may lie on either side of the width. For an advance of 200 with
// slack 5, widths from 195 up to but not including 205 are open; at 205 the text surely fits,
// below 195 it surely does not.
bool undecided(qreal advance, qreal slack, qreal width) {
    return slack > 0 && advance - slack <= width && advance + slack > width;
}

} // namespace

bool eventRowNeedsShaping(const EventRowMeasure& measure, qreal width) {
    const qreal textWidth = columnsOf(measure, width).textWidth;
    return undecided(measure.titleAdvance, measure.titleSlack, textWidth) ||
           undecided(measure.subtitleAdvance, measure.subtitleSlack, textWidth);
}

EventRowLayout layoutEventRow(const EventRowMeasure& measure, qreal width) {
    using L = EventRowLayout;
    EventRowLayout layout{};
    const Columns columns = columnsOf(measure, width);
    const qreal left = L::inset;
    const qreal chevronLeft = columns.chevronLeft;
    const std::optional<qreal> timeLeft = columns.timeLeft;
    const qreal textLeft = columns.textLeft;
    const qreal textWidth = columns.textWidth;

    // Two lines are the most a text gets, however long it is.
    layout.titleLines = measure.titleAdvance <= textWidth ? 1 : 2;
    layout.subtitleLines = measure.subtitleAdvance <= textWidth ? 1 : 2;
    const qreal titleHeight = layout.titleLines * measure.titleLine;
    const qreal subtitleHeight = layout.subtitleLines * measure.subtitleLine;
    qreal textHeight = titleHeight + L::lineSpacing + subtitleHeight;
    textHeight += measure.noteCount * (L::lineSpacing + measure.noteLine);

    // The time is drawn in the note font, so it takes that font's line.
    const qreal timeHeight = measure.timeAdvance ? measure.noteLine : 0;
    // The tallest part sets the height: a short text leaves the card as tall as the symbol's
    // square needs.
    const qreal content = std::max({L::squareSize, textHeight, timeHeight, L::chevronFont});
    layout.height = content + 2 * L::inset;
    const qreal middle = L::inset + content / 2;

    layout.square = QRectF(left, middle - L::squareSize / 2, L::squareSize, L::squareSize);
    layout.text = QRectF(textLeft, middle - textHeight / 2, textWidth, textHeight);
    layout.title = QRectF(textLeft, layout.text.top(), textWidth, titleHeight);
    layout.subtitle =
        QRectF(textLeft, layout.title.bottom() + L::lineSpacing, textWidth, subtitleHeight);
    const qreal notesHeight = measure.noteCount * (L::lineSpacing + measure.noteLine);
    // Starts right at the subtitle's end, because each note's share already includes the spacing
    // above it.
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
    // Selection wins over hovering.
    if (selected) {
        return {0.16, 0.6};
    }
    return {hovered ? 0.085 : 0.045, 0.18};
}

} // namespace kestrune

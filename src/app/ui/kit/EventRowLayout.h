#pragma once

#include "core/journal/Event.h"

#include <QRectF>

#include <cstdint>
#include <optional>
#include <string>

namespace kestrune {

// The notes under an event's subtitle: where it came from and how many more changes it holds.
struct EventRowNotes {
    std::optional<std::string> imported;       // only for events with an installation record
    std::optional<std::string> relatedChanges; // only from 2 changes: "%lld related changes"
};
EventRowNotes eventRowNotes(const Event& event);

// Font sizes of a row at a listing text scale; only the fonts scale.
struct EventRowFonts {
    qreal title;    // semibold
    qreal subtitle; // regular
    qreal note;     // notes and time
};
EventRowFonts eventRowFonts(qreal scale);

// What layout needs to know of the texts, measured once per event and scale by whoever draws:
// the one-line advances of title, subtitle and time, and the line heights of the three fonts.
// An advance may be an estimate: the shaped text then lies within its slack either way.
struct EventRowMeasure {
    qreal titleAdvance = 0;
    qreal subtitleAdvance = 0;
    std::optional<qreal> timeAdvance; // none: no time shown
    qreal titleLine = 0;
    qreal subtitleLine = 0;
    qreal noteLine = 0;
    int noteCount = 0; // 0 to 2 lines of notes
    qreal titleSlack = 0;
    qreal subtitleSlack = 0;
};

// Where each part of a row goes in a row of `width`, from (0, 0).
struct EventRowLayout {
    QRectF square;  // the tinted symbol square, 32 × 32
    QRectF text;    // the text column
    int titleLines; // 1 or 2
    int subtitleLines;
    QRectF title;
    QRectF subtitle;
    QRectF notes; // noteCount lines, one under the other
    std::optional<QRectF> time;
    QRectF chevron;
    qreal height; // the card, without the gap below it

    static constexpr qreal inset = 10;
    static constexpr qreal spacing = 10;
    static constexpr qreal squareSize = 32;
    static constexpr qreal symbolSize = 16;
    static constexpr qreal lineSpacing = 3;
    static constexpr qreal minimumSpacer = 8;
    static constexpr qreal chevronWidth = 7;
    static constexpr qreal chevronFont = 9;
    static constexpr qreal cornerRadius = 6;
    // The space between two cards of a list.
    static constexpr qreal gap = 6;
};

// The time never truncates: its width is taken first, then the text column gets what is left.
// A title or subtitle takes one line when its advance fits the column, else two.
EventRowLayout layoutEventRow(const EventRowMeasure& measure, qreal width);

// Whether an estimated advance is too close to the text column of a row of `width` to tell one
// line from two: the text must then be shaped before the row is laid out.
bool eventRowNeedsShaping(const EventRowMeasure& measure, qreal width);

// Fill and border opacities of the card.
struct CardOpacity {
    qreal fill;
    qreal border;
    bool operator==(const CardOpacity&) const = default;
};
CardOpacity eventCardOpacity(bool selected, bool hovered);

} // namespace kestrune

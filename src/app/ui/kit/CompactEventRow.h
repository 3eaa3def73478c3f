#pragma once

#include "app/platform/Icons.h"
#include "core/journal/Event.h"
#include "core/platform/Date.h"

#include <QRectF>
#include <QWidget>

#include <memory>
#include <optional>

#include <unicode/timezone.h>

namespace kestrune {

// Where the parts of a compact row go in a row of `width`, from (0, 0), given the two texts'
// one-line advances and line heights at the row's scale.
struct CompactEventRowLayout {
    QRectF time;   // the time column, its text aligned to the trailing edge
    QRectF symbol; // the 20-point frame the 14-point symbol is centred in
    int titleLines;
    int subtitleLines;
    QRectF title;
    QRectF subtitle;
    qreal height;

    static constexpr qreal spacing = 10;
    static constexpr qreal columnTop = 2; // time and symbol sit 2 below the row's text top
    static constexpr qreal verticalInset = 4;
    static constexpr qreal symbolFrame = 20;
    static constexpr qreal symbolSize = 14;
    static constexpr qreal lineSpacing = 3;
};
CompactEventRowLayout layoutCompactEventRow(qreal scale, qreal width, qreal timeLine,
                                            qreal titleAdvance, qreal titleLine,
                                            qreal subtitleAdvance, qreal subtitleLine);

// The small, plain row of one event where space is short: time (or date) column, symbol in the
// category tint, title over subtitle. No card, selection or hover look: the host draws those.
class CompactEventRow final : public QWidget {
    Q_OBJECT

public:
    // `now` decides whether the time or the date shows; `zone` is the calendar's.
    CompactEventRow(Event event, Date now, const icu::TimeZone& zone, QWidget* parent = nullptr,
                    const Icons& icons = standardIcons());
    ~CompactEventRow() override;

    const QString& timeText() const { return time_; }
    const QString& timeToolTip() const { return timeToolTip_; }
    // The layout at the current width and listing text scale.
    // The layout at the row's width, in its direction: right to left, the time column stands at
    // the right edge.
    CompactEventRowLayout rowLayout() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The texts' measures at one listing text scale: layouts ask for heights at many widths, and
    // shaping the texts again for each is what made them slow.
    struct TextMeasures {
        qreal scale = 0;
        qreal timeLine = 0;
        qreal titleAdvance = 0;
        qreal titleLine = 0;
        qreal subtitleAdvance = 0;
        qreal subtitleLine = 0;
    };

    CompactEventRowLayout layoutAt(qreal width) const;
    const TextMeasures& measuresAt(qreal scale) const;
    qreal scale() const;

    Event event_;
    QString time_;
    QString timeToolTip_;
    QString title_;
    QString subtitle_;
    const Icons& icons_;
    mutable std::optional<TextMeasures> measures_;
};

} // namespace kestrune

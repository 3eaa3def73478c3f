/*
 * Shows one event as a row whose title and subtitle each take one or two lines, depending on the
 * width. The constructor turns the event into strings once; afterwards only width, scale, fonts
 * and direction vary. Measuring is kept apart from placing: the text measures are cached, and the
 * layout is plain arithmetic on them. The height given to the parent, the painting and the tool
 * tip's hit test share that arithmetic, so they agree.
 */
#include "app/ui/kit/CompactEventRow.h"

#include "app/ui/kit/CompactEventRowTexts.h"
#include "app/ui/kit/EventSymbol.h"
#include "app/ui/kit/EventTint.h"
#include "app/ui/kit/Mirroring.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/kit/Typography.h"
#include "app/ui/kit/WrappedText.h"
#include "core/journal/ShownTitles.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace kestrune {

namespace {

// These three fonts serve both measuring and painting; if the two differed, the line counts would
// no longer fit the drawn text.
QFont timeFont(qreal scale) {
    return Typography::font(10 * scale);
}
QFont titleFont(qreal scale) {
    return Typography::font(12 * scale, QFont::Medium);
}
QFont subtitleFont(qreal scale) {
    return Typography::font(10 * scale);
}

} // namespace

// Places everything from left to right; mirroring comes later. At scale 1 and width 320 the time
// column ends at 59, the symbol frame starts at 69 and the texts at 99, leaving them 221: a title
// of 200 gets one line, one of 230 gets two.
CompactEventRowLayout layoutCompactEventRow(qreal scale, qreal width, qreal timeLine,
                                            qreal titleAdvance, qreal titleLine,
                                            qreal subtitleAdvance, qreal subtitleLine) {
    using L = CompactEventRowLayout;
    CompactEventRowLayout layout{};
    const qreal top = L::verticalInset;
    const qreal column = compactTimeColumnWidth(scale);
    layout.time = QRectF(0, top + L::columnTop, column, timeLine);
    const qreal symbolLeft = column + L::spacing;
    layout.symbol = QRectF(symbolLeft, top + L::columnTop, L::symbolFrame, L::symbolSize);
    const qreal textLeft = symbolLeft + L::symbolFrame + L::spacing;
    // In a row narrower than the columns before the text, the text width stays at 0 instead of
    // going negative.
    const qreal textWidth = std::max<qreal>(0, width - textLeft);
    // Two lines is the limit, however long the text is.
    layout.titleLines = titleAdvance <= textWidth ? 1 : 2;
    layout.subtitleLines = subtitleAdvance <= textWidth ? 1 : 2;
    layout.title = QRectF(textLeft, top, textWidth, layout.titleLines * titleLine);
    layout.subtitle = QRectF(textLeft, layout.title.bottom() + L::lineSpacing, textWidth,
                             layout.subtitleLines * subtitleLine);
    // The lowest part decides, since a large time font or short texts can leave any of the three
    // at the bottom. With line heights of 15 and 12 and one line each, the title ends at 19 and
    // the subtitle at 34, so the height is 38.
    const qreal content =
        std::max({layout.subtitle.bottom(), layout.time.bottom(), layout.symbol.bottom()});
    layout.height = content + L::verticalInset;
    return layout;
}

CompactEventRow::CompactEventRow(Event event, Date now, const icu::TimeZone& zone, QWidget* parent,
                                 const Icons& icons)
    : QWidget(parent), event_(std::move(event)), icons_(icons) {
    // `now` is used here and not kept, so the text does not change when the day does.
    const CompactEventTime time = compactEventTime(event_.timestamp, now, zone);
    time_ = QString::fromStdString(time.text);
    timeToolTip_ = QString::fromStdString(time.toolTip);
    // Only what a row can show is converted and measured: a text from outside may be megabytes.
    const auto shown = [](std::string text) {
        return QString::fromStdString(shownPartUtf8(std::move(text)));
    };
    title_ = shown(displayTitle(event_, NameForm::isolated));
    subtitle_ = shown(displaySubtitle(event_, NameForm::isolated));
    // One element for assistive technology; the symbol is not part of it.
    setAccessibleName(time_ + ", " + shown(event_.displayTitle()) + ", " +
                      shown(event_.displaySubtitle()));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

CompactEventRow::~CompactEventRow() = default;

qreal CompactEventRow::scale() const {
    return Typography::listingTextScale(this);
}

const CompactEventRow::TextMeasures& CompactEventRow::measuresAt(qreal scale) const {
    // Holds the measures of one scale only; another scale replaces them. The returned reference is
    // good until the next replacement or reset, so use it at once.
    if (!measures_ || measures_->scale != scale) {
        const QFontMetricsF time(timeFont(scale));
        const QFontMetricsF title(titleFont(scale));
        const QFontMetricsF subtitle(subtitleFont(scale));
        measures_ = TextMeasures{.scale = scale,
                                 .timeLine = time.height(),
                                 .titleAdvance = title.horizontalAdvance(title_),
                                 .titleLine = title.height(),
                                 .subtitleAdvance = subtitle.horizontalAdvance(subtitle_),
                                 .subtitleLine = subtitle.height()};
    }
    return *measures_;
}

CompactEventRowLayout CompactEventRow::layoutAt(qreal width) const {
    const qreal s = scale();
    const TextMeasures& m = measuresAt(s);
    return layoutCompactEventRow(s, width, m.timeLine, m.titleAdvance, m.titleLine,
                                 m.subtitleAdvance, m.subtitleLine);
}

CompactEventRowLayout CompactEventRow::rowLayout() const {
    // Heights do not depend on the direction, so only this method mirrors. In a 320 wide
    // right-to-left row at scale 1, the time column moves from 0–59 to 261–320.
    CompactEventRowLayout layout = layoutAt(width());
    const QRectF bounds(0, 0, width(), layout.height);
    for (QRectF* part : {&layout.time, &layout.symbol, &layout.title, &layout.subtitle}) {
        *part = visualRectF(layoutDirection(), bounds, *part);
    }
    return layout;
}

int CompactEventRow::heightForWidth(int width) const {
    // Rounded up, as a height of 38.4 cut to 38 would trim the bottom.
    return static_cast<int>(std::ceil(layoutAt(width).height));
}

QSize CompactEventRow::sizeHint() const {
    const int width = 320;
    return {width, heightForWidth(width)};
}

bool CompactEventRow::event(QEvent* event) {
    // The fonts follow the application's: measured again once they change.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange ||
        event->type() == QEvent::StyleChange) {
        // The cache is keyed by scale alone, so a font change at the same scale would otherwise go
        // unnoticed.
        measures_.reset();
    }
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // Tests the mirrored rectangle, the same one the time is painted in.
        if (rowLayout().time.contains(help->pos())) {
            QToolTip::showText(help->globalPos(), timeToolTip_, this);
        } else {
            QToolTip::hideText();
        }
        // Handled even when no tip shows, so the event is not passed on to the parent widget.
        return true;
    }
    return QWidget::event(event);
}

void CompactEventRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = schemeOf(*this);
    const qreal s = scale();
    const CompactEventRowLayout layout = rowLayout();
    const QColor secondary = Theme::secondaryText.resolve(scheme);

    painter.setFont(timeFont(s));
    painter.setPen(secondary);
    painter.drawText(layout.time, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, time_);
    paintEventSymbol(painter, layout.symbol, event_, eventTint(event_.category).resolve(scheme),
                     CompactEventRowLayout::symbolSize, icons_);
    painter.setFont(titleFont(s));
    painter.setPen(palette().color(QPalette::WindowText));
    // The line count comes from the layout, so the text fills just the rectangle reserved for it.
    drawWrappedText(painter, layout.title, title_, layout.titleLines);
    painter.setFont(subtitleFont(s));
    painter.setPen(secondary);
    drawWrappedText(painter, layout.subtitle, subtitle_, layout.subtitleLines);
}

} // namespace kestrune

#include "app/ui/kit/EventRowDelegate.h"

#include "app/ui/kit/EventTint.h"
#include "app/ui/kit/Formats.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/kit/Typography.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolTip>

namespace kestrune {

namespace {

const Event* eventAt(const QModelIndex& index) {
    return reinterpret_cast<const Event*>(index.data(EventRowRole::event).value<quintptr>());
}

QFont titleFont(qreal scale) {
    return Typography::font(eventRowFonts(scale).title, QFont::DemiBold);
}
QFont subtitleFont(qreal scale) {
    return Typography::font(eventRowFonts(scale).subtitle);
}
QFont noteFont(qreal scale) {
    return Typography::font(eventRowFonts(scale).note);
}
QFont headerFont() {
    return Typography::font(10, QFont::DemiBold);
}

// Up to two lines of `text` in `rect`; the second is elided.
void drawLines(QPainter& painter, const QRectF& rect, const QString& text, int lines) {
    const QFontMetricsF metrics(painter.font());
    if (lines <= 1) {
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         metrics.elidedText(text, Qt::ElideRight, rect.width()));
        return;
    }
    QTextLayout layout(text, painter.font());
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (!first.isValid()) {
        layout.endLayout();
        return;
    }
    first.setLineWidth(rect.width());
    layout.endLayout();
    const int split = first.textLength();
    painter.drawText(QRectF(rect.left(), rect.top(), rect.width(), metrics.height()),
                     Qt::AlignLeft | Qt::TextSingleLine, text.left(split));
    const QString rest = text.mid(split);
    painter.drawText(
        QRectF(rect.left(), rect.top() + metrics.height(), rect.width(), metrics.height()),
        Qt::AlignLeft | Qt::TextSingleLine, metrics.elidedText(rest, Qt::ElideRight, rect.width()));
}

} // namespace

EventRowDelegate::EventRowDelegate(QObject* parent, const Icons& icons)
    : QStyledItemDelegate(parent), icons_(icons) {}

void EventRowDelegate::setTextScale(qreal scale) {
    if (scale != scale_) {
        scale_ = scale;
        measures_.clear();
        timeAdvances_.clear();
        metrics_.reset();
    }
}

const EventRowMeasure& EventRowDelegate::measureOf(const Event& event) const {
    const auto found = measures_.find(event.id);
    if (found != measures_.end() && found->second.timeAdvance.has_value() == showsTime_) {
        return found->second;
    }
    if (!metrics_) {
        metrics_.emplace(Metrics{QFontMetricsF(titleFont(scale_)),
                                 QFontMetricsF(subtitleFont(scale_)),
                                 QFontMetricsF(noteFont(scale_))});
    }
    const QFontMetricsF& title = metrics_->title;
    const QFontMetricsF& subtitle = metrics_->subtitle;
    const QFontMetricsF& note = metrics_->note;
    const EventRowNotes notes = eventRowNotes(event);
    EventRowMeasure measure;
    measure.titleAdvance = title.horizontalAdvance(QString::fromStdString(event.displayTitle()));
    measure.subtitleAdvance =
        subtitle.horizontalAdvance(QString::fromStdString(event.displaySubtitle()));
    if (showsTime_) {
        // Times repeat across events: each text is shaped once.
        const std::string time = Formats::shortTime(event.timestamp);
        auto found = timeAdvances_.find(time);
        if (found == timeAdvances_.end()) {
            const qreal advance = std::ceil(note.horizontalAdvance(QString::fromStdString(time)));
            found = timeAdvances_.emplace(time, advance).first;
        }
        measure.timeAdvance = found->second;
    }
    measure.titleLine = title.height();
    measure.subtitleLine = subtitle.height();
    measure.noteLine = note.height();
    measure.noteCount = (notes.imported ? 1 : 0) + (notes.relatedChanges ? 1 : 0);
    return measures_.insert_or_assign(event.id, measure).first->second;
}

EventRowLayout EventRowDelegate::layoutFor(const Event& event) const {
    return layoutEventRow(measureOf(event), width_);
}

qreal EventRowDelegate::headerHeight() const {
    return QFontMetricsF(headerFont()).height() + 12;
}

QSize EventRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const Event* event = eventAt(index);
    const qreal height = event ? layoutFor(*event).height : headerHeight();
    return QSize(static_cast<int>(width_ + 2 * sideInset),
                 static_cast<int>(std::ceil(height + EventRowLayout::gap)));
}

void EventRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF rect(option.rect.left() + sideInset, option.rect.top(), width_,
                      option.rect.height() - EventRowLayout::gap);
    if (const Event* event = eventAt(index)) {
        const bool selected = index.data(EventRowRole::selected).toBool();
        const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
        paintEvent(*painter, rect, *event, selected, hovered, schemeOf(option.palette));
    } else {
        paintHeader(*painter, rect, index, schemeOf(option.palette));
    }
    painter->restore();
}

void EventRowDelegate::paintHeader(QPainter& painter, const QRectF& rect, const QModelIndex& index,
                                   ColorScheme scheme) const {
    painter.setFont(headerFont());
    painter.setPen(Theme::secondaryText.resolve(scheme));
    const QRectF text = rect.adjusted(0, 6, 0, -6);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     index.data(EventRowRole::headerDate).toString());
    painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter,
                     index.data(EventRowRole::headerCount).toString());
}

void EventRowDelegate::paintEvent(QPainter& painter, const QRectF& rect, const Event& event,
                                  bool selected, bool hovered, ColorScheme scheme) const {
    const EventRowLayout layout = layoutFor(event);
    const QPointF origin = rect.topLeft();
    const QColor tint = eventTint(event.category).resolve(scheme);
    const QColor secondary = Theme::secondaryText.resolve(scheme);
    const CardOpacity card = eventCardOpacity(selected, hovered);

    const QRectF cardRect(origin, QSizeF(rect.width(), layout.height));
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(tint, card.fill));
    painter.drawRoundedRect(cardRect, EventRowLayout::cornerRadius, EventRowLayout::cornerRadius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withOpacity(tint, card.border), 1));
    painter.drawRoundedRect(cardRect.adjusted(0.5, 0.5, -0.5, -0.5),
                            EventRowLayout::cornerRadius - 0.5, EventRowLayout::cornerRadius - 0.5);

    const QRectF square = layout.square.translated(origin);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(tint, 0.18));
    painter.drawRoundedRect(square, EventRowLayout::cornerRadius, EventRowLayout::cornerRadius);
    icons_.paint(painter, square, event.symbol, tint, EventRowLayout::symbolSize);

    painter.setPen(scheme == ColorScheme::dark ? QColor(Qt::white) : QColor(Qt::black));
    painter.setFont(titleFont(scale_));
    drawLines(painter, layout.title.translated(origin),
              QString::fromStdString(event.displayTitle()), layout.titleLines);
    painter.setPen(secondary);
    painter.setFont(subtitleFont(scale_));
    drawLines(painter, layout.subtitle.translated(origin),
              QString::fromStdString(event.displaySubtitle()), layout.subtitleLines);

    painter.setFont(noteFont(scale_));
    const qreal noteLine = QFontMetricsF(painter.font()).height();
    qreal top = layout.notes.top() + origin.y();
    const EventRowNotes notes = eventRowNotes(event);
    const auto drawNote = [&](const std::string& text, const QColor& colour) {
        top += EventRowLayout::lineSpacing;
        painter.setPen(colour);
        drawLines(painter,
                  QRectF(layout.notes.left() + origin.x(), top, layout.notes.width(), noteLine),
                  QString::fromStdString(text), 1);
        top += noteLine;
    };
    if (notes.imported) {
        drawNote(*notes.imported, tint);
    }
    if (notes.relatedChanges) {
        drawNote(*notes.relatedChanges, Theme::accent.resolve(scheme));
    }
    if (layout.time) {
        painter.setPen(secondary);
        painter.drawText(layout.time->translated(origin), Qt::AlignRight | Qt::AlignVCenter,
                         QString::fromStdString(Formats::shortTime(event.timestamp)));
    }
    icons_.paint(painter, layout.chevron.translated(origin), "chevron.right", secondary,
                 EventRowLayout::chevronFont);
}

bool EventRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                 const QStyleOptionViewItem& option, const QModelIndex& index) {
    const Event* shown = eventAt(index);
    if (!shown || event->type() != QEvent::ToolTip) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    const QPointF origin(option.rect.left() + sideInset, option.rect.top());
    if (layoutFor(*shown).title.translated(origin).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), QString::fromStdString(shown->displayTitle()), view);
    } else {
        QToolTip::hideText();
    }
    return true;
}

} // namespace kestrune

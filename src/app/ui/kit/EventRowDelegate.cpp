/*
 * Measures, lays out and paints the rows of an event list. A size hint, a paint or a tooltip first
 * finds the row's event, then its kept measure, and layoutEventRow() turns that measure and the
 * row width into rectangles. The measures live in a map by event id; a table by address may stand
 * in front of it, its entries pointing into the map. Advances start as estimates where the text
 * allows and are shaped once a row width falls within their uncertainty. Painting and size hints
 * share these steps, so a card is drawn with the line counts its row was sized for.
 */
#include "app/ui/kit/EventRowDelegate.h"

#include "app/ui/kit/CharacterAdvances.h"
#include "app/ui/kit/EventSymbol.h"
#include "app/ui/kit/EventTint.h"
#include "app/ui/kit/Formats.h"
#include "app/ui/kit/Mirroring.h"
#include "app/ui/kit/SlicedShape.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/kit/Typography.h"
#include "app/ui/kit/WrappedText.h"
#include "core/journal/ShownTitles.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace kestrune {

namespace {

QFont titleFont(qreal scale) {
    return Typography::font(eventRowFonts(scale).title, QFont::DemiBold);
}
QFont subtitleFont(qreal scale) {
    return Typography::font(eventRowFonts(scale).subtitle);
}
QFont noteFont(qreal scale) {
    return Typography::font(eventRowFonts(scale).note);
}
// Takes no scale, so the height kept in headerHeight_ outlasts a change of the text scale.
QFont headerFont() {
    return Typography::font(10, QFont::DemiBold);
}

} // namespace

EventRowDelegate::EventRowDelegate(QObject* parent, const Icons& icons)
    : QStyledItemDelegate(parent), icons_(icons) {}

const Event* EventRowDelegate::eventAt(const QModelIndex& index) const {
    // An index of a proxy over these rows has another model and goes through the role, as its
    // internal pointer belongs to the proxy. Without the null check, an invalid index would match
    // while no model is set.
    if (index.model() == eventCarryingRows_ && eventCarryingRows_ != nullptr) {
        return static_cast<const Event*>(index.internalPointer());
    }
    return reinterpret_cast<const Event*>(index.data(EventRowRole::event).value<quintptr>());
}

void EventRowDelegate::setTextScale(qreal scale) {
    if (scale != scale_) {
        // Advances and line heights both depend on the fonts, so the kept measures and the metrics
        // go together; the next measure() makes the metrics anew at this scale.
        scale_ = scale;
        forgetMeasures();
        metrics_.reset();
    }
}

namespace {

// Times repeat in every list, and a list made anew makes a new delegate: each time text is shaped
// once per font for the whole program. Main thread only, like the delegates.
std::unordered_map<std::string, qreal>& sharedTimeAdvances(const QFont& font) {
    static std::unordered_map<QString, std::unordered_map<std::string, qreal>> byFont;
    // References to the values of an unordered_map survive its growth, so a delegate may hold on
    // to this one while other fonts are added.
    return byFont[font.key()];
}

// What the kept measures of an event depend on besides the fonts.
std::size_t textsFingerprint(const std::string& title, const std::string& subtitle,
                             const Event& event, bool showsTime) {
    std::size_t hash = std::hash<std::string>{}(title);
    // Each step works on the hash so far, so the order of the values counts: a title and subtitle
    // that change places give another fingerprint.
    const auto mix = [&hash](std::size_t value) {
        hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
    };
    mix(std::hash<std::string>{}(subtitle));
    // The timestamp counts because the measure holds the advance of its time text.
    mix(std::hash<double>{}(event.timestamp.unixSeconds()));
    mix(event.installationRecord ? 1 : 0);
    // Capped at 2, since the measure holds just the number of note lines: going from 5 changes to
    // 6 alters the note's words but not the row's height, while going from 1 to 2 adds a line.
    mix(std::min<std::size_t>(event.changes.size(), 2));
    mix(showsTime ? 1 : 0);
    return hash;
}

} // namespace

// Takes the advances of both texts and of the time, with the line heights of the three fonts. No
// width enters here, so the result stays good when the list is resized.
EventRowMeasure EventRowDelegate::measure(const std::string& titleText,
                                          const std::string& subtitleText,
                                          const Event& event) const {
    if (!metrics_) {
        metrics_.emplace(Metrics{
            QFontMetricsF(titleFont(scale_)), QFontMetricsF(subtitleFont(scale_)),
            QFontMetricsF(noteFont(scale_)), CharacterAdvances(titleFont(scale_)),
            CharacterAdvances(subtitleFont(scale_)), &sharedTimeAdvances(noteFont(scale_))});
    }
    const QFontMetricsF& title = metrics_->title;
    const QFontMetricsF& subtitle = metrics_->subtitle;
    const QFontMetricsF& note = metrics_->note;
    const EventRowNotes notes = eventRowNotes(event);
    EventRowMeasure measure;
    // Estimated where the text allows; shaped only once a width cannot do with the estimate.
    const auto advance = [](const CharacterAdvances& characters, const QFontMetricsF& metrics,
                            const std::string& text, qreal& advance, qreal& slack) {
        if (const auto estimated = characters.estimate(text)) {
            advance = estimated->advance;
            slack = estimated->slack;
        } else {
            // A shaped advance is exact. Its slack of 0 tells eventRowNeedsShaping() that there is
            // nothing left to decide.
            advance = metrics.horizontalAdvance(QString::fromStdString(text));
            slack = 0;
        }
    };
    advance(metrics_->titleCharacters, title, titleText, measure.titleAdvance, measure.titleSlack);
    advance(metrics_->subtitleCharacters, subtitle, subtitleText, measure.subtitleAdvance,
            measure.subtitleSlack);
    // With times hidden timeAdvance stays unset; the layout then gives the text the time's room,
    // and keptFor() can tell which way the measure was made.
    if (showsTime_) {
        const std::string time = Formats::shortTime(event.timestamp);
        std::unordered_map<std::string, qreal>& advances = *metrics_->timeAdvances;
        auto found = advances.find(time);
        if (found == advances.end()) {
            // Rounded up to whole pixels, so the time column is not a fraction narrower than its
            // text: 31.2 becomes 32.
            const qreal advance = std::ceil(note.horizontalAdvance(QString::fromStdString(time)));
            found = advances.emplace(time, advance).first;
        }
        measure.timeAdvance = found->second;
    }
    measure.titleLine = title.height();
    measure.subtitleLine = subtitle.height();
    measure.noteLine = note.height();
    measure.noteCount = (notes.imported ? 1 : 0) + (notes.relatedChanges ? 1 : 0);
    return measure;
}

// Finds the event's entry in the table by address, or claims an empty one whose `kept` is null for
// the caller to fill. The reference holds only until the next call, which may clear the table or
// grow it.
EventRowDelegate::Known& EventRowDelegate::knownAt(const Event& event) const {
    // A new generation drops the whole table, because an address may by then hold another event.
    // The size must be a power of two for the mask below.
    if (byAddressGeneration_ != generation_ || byAddress_.empty()) {
        // Generation 0 is never current: a change that outdates the table sets it.
        byAddress_.assign(1024, Known{});
        byAddressCount_ = 0;
        byAddressGeneration_ = generation_;
    }
    // Keeps at least half of the slots empty. With 1024 slots, a call that finds 512 taken doubles
    // the table to 2048, even if its event is already in it.
    if (2 * (byAddressCount_ + 1) > byAddress_.size()) {
        std::vector<Known> held(2 * byAddress_.size());
        std::swap(held, byAddress_);
        byAddressCount_ = 0;
        for (const Known& known : held) {
            if (known.event) {
                // The nested call finds a slot in the doubled table and counts it again from 0. It
                // cannot grow the table once more, as the old entries fill at most a quarter of
                // it.
                knownAt(*known.event) = known;
            }
        }
    }
    const std::size_t mask = byAddress_.size() - 1;
    // Events lie apart by their size: the multiplication spreads the address's higher bits.
    std::size_t slot =
        (reinterpret_cast<std::uintptr_t>(&event) * 0x9E3779B97F4A7C15ULL >> 20) & mask;
    // Tries the following slots, wrapping round at the end, until it meets this address or an
    // empty slot. The empty half guarantees that the search ends.
    while (byAddress_[slot].event && byAddress_[slot].event != &event) {
        slot = (slot + 1) & mask;
    }
    if (!byAddress_[slot].event) {
        byAddress_[slot].event = &event;
        ++byAddressCount_;
    }
    return byAddress_[slot];
}

// Gives the event's measure, making it if it is missing or its texts have changed. The quickest
// way is the address table, then an entry already compared in this generation, then a comparison
// of fingerprints; only when that fails are the texts measured.
EventRowDelegate::Kept& EventRowDelegate::keptFor(const Event& event) const {
    Known* known = addressesNameEvents_ ? &knownAt(event) : nullptr;
    // Needs no further check: whatever could outdate the pointer or the measure (new events, other
    // times, forgotten measures) also outdates the table, and knownAt() then returns an entry
    // without `kept`.
    if (known && known->kept) {
        return *known->kept;
    }
    // Map entries keep their address when others are added, so the table may point at them until
    // forgetMeasures() clears both.
    auto [found, inserted] = kept_.try_emplace(event.id);
    Kept& kept = found->second;
    if (known) {
        known->kept = &kept;
    }
    // The presence of the time is compared too, because setShowsTime() does not start a new
    // generation.
    if (!inserted && kept.checked == generation_ &&
        kept.measure.timeAdvance.has_value() == showsTime_) {
        return kept;
    }
    std::string title = displayTitle(event, NameForm::isolated);
    std::string subtitle = displaySubtitle(event, NameForm::isolated);
    // Taken from the whole texts, before they are cut below, so a change beyond the shown part is
    // noticed as well.
    const std::size_t texts = textsFingerprint(title, subtitle, event, showsTime_);
    if (inserted || kept.texts != texts) {
        std::shared_ptr<const ShownTexts> shown;
        // Compares bytes, which needs no decoding: UTF-8 takes at most three bytes per UTF-16
        // unit, so a text above this limit surely has more units than maximumShownCharacters. One
        // long text is enough to keep both, so painting need only look at `shown`.
        if (title.size() > 3 * maximumShownCharacters ||
            subtitle.size() > 3 * maximumShownCharacters) {
            title = shownPartUtf8(std::move(title));
            subtitle = shownPartUtf8(std::move(subtitle));
            shown = std::make_shared<const ShownTexts>(
                ShownTexts{QString::fromStdString(title), QString::fromStdString(subtitle)});
        }
        // Assigned in place, so pointers to the entry stay good. The width of -1 matches no row
        // width and makes sizeHint() compute the height again.
        kept = Kept{measure(title, subtitle, event), texts, generation_, -1, 0, std::move(shown)};
    }
    // With equal texts just the generation moves on; advances shaped earlier and the row height
    // are kept.
    kept.checked = generation_;
    return kept;
}

EventRowDelegate::Kept& EventRowDelegate::decidedFor(const Event& event) const {
    Kept& kept = keptFor(event);
    // True when the estimate leaves open whether a text fits on one line at this width. Both texts
    // are then shaped, and with their slack at 0 the event is not shaped again at other widths
    // until it is measured anew. metrics_ is set by then, since a slack above 0 comes from
    // measure().
    if (eventRowNeedsShaping(kept.measure, width_)) {
        EventRowMeasure& measure = kept.measure;
        measure.titleAdvance = metrics_->title.horizontalAdvance(
            kept.shown ? kept.shown->title
                       : QString::fromStdString(displayTitle(event, NameForm::isolated)));
        measure.subtitleAdvance = metrics_->subtitle.horizontalAdvance(
            kept.shown ? kept.shown->subtitle
                       : QString::fromStdString(displaySubtitle(event, NameForm::isolated)));
        measure.titleSlack = 0;
        measure.subtitleSlack = 0;
        // Any kept height came from the estimates. The address table has its own copy, which
        // sizeHint() reads first, so it is dropped there too.
        kept.heightWidth = -1;
        if (addressesNameEvents_) {
            knownAt(event).heightWidth = -1;
        }
    }
    return kept;
}

EventRowLayout EventRowDelegate::layoutFor(const Event& event) const {
    return layoutEventRow(decidedFor(event).measure, width_);
}

qreal EventRowDelegate::headerHeight() const {
    if (!headerHeight_) {
        // The 12 are the 6 pixels above and the 6 below that paintHeader() takes off again.
        headerHeight_ = QFontMetricsF(headerFont()).height() + 12;
    }
    return *headerHeight_;
}

namespace {

// The last row stands the list's bottom inset above its end; every other row the gap.
qreal spaceBelow(const QModelIndex& index) {
    // Counts the top-level rows, so it fits flat lists.
    const bool last = index.model() && index.row() == index.model()->rowCount() - 1;
    return last ? EventRowDelegate::bottomInset : EventRowLayout::gap;
}

} // namespace

QSize EventRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const int width = static_cast<int>(width_ + 2 * sideInset);
    // Kept heights include the ordinary gap and so do not depend on the row's place; this is 0 but
    // for the last row, where it swaps the gap for the bottom inset.
    const int extra = static_cast<int>(spaceBelow(index) - EventRowLayout::gap);
    const Event* event = eventAt(index);
    if (!event) {
        return QSize(width,
                     static_cast<int>(std::ceil(headerHeight() + EventRowLayout::gap)) + extra);
    }
    Known* known = addressesNameEvents_ ? &knownAt(*event) : nullptr;
    // The usual case in a rebuild at the same width: neither the event's id nor its texts are
    // read.
    if (known && known->heightWidth == width_) {
        return QSize(width, known->height + extra);
    }
    Kept& kept = decidedFor(*event);
    if (kept.heightWidth != width_) {
        const qreal height = layoutEventRow(kept.measure, width_).height;
        // Rounded up, since item views work in whole pixels and a cut fraction would take it from
        // the gap below.
        kept.height = static_cast<int>(std::ceil(height + EventRowLayout::gap));
        kept.heightWidth = width_;
    }
    if (known) {
        // Found again: making the kept measures may have grown the table.
        known = &knownAt(*event);
        known->heightWidth = width_;
        known->height = kept.height;
    }
    return QSize(width, kept.height + extra);
}

void EventRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Leaves out the space below, which belongs to the row but not to its card. The width is the
    // one the layout was made for, not the option's.
    const QRectF rect(option.rect.left() + sideInset, option.rect.top(), width_,
                      option.rect.height() - spaceBelow(index));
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
    const Kept& kept = decidedFor(event);
    const EventRowLayout layout = layoutEventRow(kept.measure, width_);
    const QPointF origin = rect.topLeft();
    const QColor tint = eventTint(event.category).resolve(scheme);
    const QColor secondary = Theme::secondaryText.resolve(scheme);
    const CardOpacity card = eventCardOpacity(selected, hovered);

    // Uses the layout's own height: the row's was rounded up in sizeHint(), so `rect` may be a
    // fraction of a pixel taller.
    const QRectF cardRect(origin, QSizeF(rect.width(), layout.height));
    const QColor fill = withOpacity(tint, card.fill);
    const QColor border = withOpacity(tint, card.border);
    // The curve and its antialiased border end within two pixels past the radius.
    paintSliced(painter, cardRect, EventRowLayout::cornerRadius + 2,
                QStringLiteral("event-card/") + colourKey(fill) + '/' + colourKey(border),
                [&](QPainter& shape, const QRectF& box) {
                    shape.setPen(Qt::NoPen);
                    shape.setBrush(fill);
                    shape.drawRoundedRect(box, EventRowLayout::cornerRadius,
                                          EventRowLayout::cornerRadius);
                    shape.setBrush(Qt::NoBrush);
                    shape.setPen(QPen(border, 1));
                    // A 1-pixel pen covers half a pixel on each side of its path. Moving the path
                    // in by 0.5 keeps the border inside the card, and the radius shrinks by as
                    // much so both curves share a centre.
                    shape.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5),
                                          EventRowLayout::cornerRadius - 0.5,
                                          EventRowLayout::cornerRadius - 0.5);
                });

    // The layout runs from the left; right to left, each part is mirrored across the card.
    const Qt::LayoutDirection direction = painter.layoutDirection();
    const auto place = [&](const QRectF& part) {
        // Mirrors within a card at 0,0 and only then moves to the row. Right to left, a 30-pixel
        // part at 10 in a 600-pixel card lands at 600 - 10 - 30 = 560.
        return visualRectF(direction, QRectF(QPointF(), cardRect.size()), part).translated(origin);
    };
    const QRectF square = place(layout.square);
    const QColor squareFill = withOpacity(tint, 0.18);
    paintSliced(painter, square, EventRowLayout::cornerRadius + 1,
                QStringLiteral("event-square/") + colourKey(squareFill),
                [&](QPainter& shape, const QRectF& box) {
                    shape.setPen(Qt::NoPen);
                    shape.setBrush(squareFill);
                    shape.drawRoundedRect(box, EventRowLayout::cornerRadius,
                                          EventRowLayout::cornerRadius);
                });
    paintEventSymbol(painter, square, event, tint, EventRowLayout::symbolSize, icons_);

    painter.setPen(scheme == ColorScheme::dark ? QColor(Qt::white) : QColor(Qt::black));
    painter.setFont(titleFont(scale_));
    // The text must be formed as it was when measured, with isolated names or the kept cut, or it
    // might need another number of lines than the layout allows.
    drawWrappedText(painter, place(layout.title),
                    kept.shown ? kept.shown->title
                               : QString::fromStdString(displayTitle(event, NameForm::isolated)),
                    layout.titleLines);
    painter.setPen(secondary);
    painter.setFont(subtitleFont(scale_));
    drawWrappedText(painter, place(layout.subtitle),
                    kept.shown ? kept.shown->subtitle
                               : QString::fromStdString(displaySubtitle(event, NameForm::isolated)),
                    layout.subtitleLines);

    painter.setFont(noteFont(scale_));
    const qreal noteLine = QFontMetricsF(painter.font()).height();
    const QRectF notesColumn = place(layout.notes);
    qreal top = notesColumn.top();
    const EventRowNotes notes = eventRowNotes(event);
    const auto drawNote = [&](const std::string& text, const QColor& colour) {
        // The spacing comes before each note, as the layout counts it, so the first note stands
        // clear of the subtitle and the last ends with the column.
        top += EventRowLayout::lineSpacing;
        painter.setPen(colour);
        drawWrappedText(painter, QRectF(notesColumn.left(), top, notesColumn.width(), noteLine),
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
        painter.drawText(place(*layout.time), Qt::AlignRight | Qt::AlignVCenter,
                         QString::fromStdString(Formats::shortTime(event.timestamp)));
    }
    const QRectF chevron = place(layout.chevron);
    // Confines the mirroring to the chevron.
    painter.save();
    mirrorSymbolIn(painter, direction, chevron);
    icons_.paint(painter, chevron, "chevron.right", secondary, EventRowLayout::chevronFont);
    painter.restore();
}

QRectF EventRowDelegate::symbolRect(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    const Event* event = eventAt(index);
    if (!event) {
        return {};
    }
    const EventRowLayout layout = layoutFor(*event);
    // The same card as paintEvent() draws, so the result matches the square on screen; the tooltip
    // test below builds it likewise.
    const QRectF card(option.rect.left() + sideInset, option.rect.top(), width_, layout.height);
    return visualRectF(option.direction, QRectF(QPointF(), card.size()), layout.square)
        .translated(card.topLeft());
}

bool EventRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                 const QStyleOptionViewItem& option, const QModelIndex& index) {
    const Event* shown = eventAt(index);
    // Headers, and requests other than tooltips, get the standard treatment.
    if (!shown || event->type() != QEvent::ToolTip) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    const EventRowLayout layout = layoutFor(*shown);
    const QRectF card(option.rect.left() + sideInset, option.rect.top(), width_, layout.height);
    // Just the title's area has a tooltip, with the text in full up to the kit's limit, since the
    // row may cut it after two lines.
    if (visualRectF(option.direction, QRectF(QPointF(), card.size()), layout.title)
            .translated(card.topLeft())
            .contains(event->pos())) {
        QToolTip::showText(
            event->globalPos(),
            QString::fromStdString(shownPartUtf8(displayTitle(*shown, NameForm::isolated))), view);
    } else {
        // Takes away a tooltip still open from a title when the pointer rests elsewhere on the
        // card.
        QToolTip::hideText();
    }
    return true;
}

} // namespace kestrune

/*
 * Paints the sidebar's two kinds of row by hand on top of QAbstractButton. setRow drops a value
 * equal to the one already held; otherwise it stores it, passes its text to the button and asks
 * for a new layout and a repaint. paintEvent then works from the stored values, placing each part
 * from the left and mirroring it where the layout runs right to left. The size hints and the
 * painting share the same measures, so a change to one has to be matched in the other.
 */
#include "app/ui/workspace/SidebarRowButtons.h"

#include "app/ui/kit/FocusRing.h"
#include "app/ui/kit/Formats.h"
#include "app/ui/kit/Layer.h"
#include "app/ui/kit/Mirroring.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/kit/ToolTips.h"
#include "app/ui/kit/Typography.h"
#include "app/ui/workspace/HistoryPaneState.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrune {

namespace {

// Added up from the left, 8 of inset, 16 of symbol and 8 of spacing put the text of both row kinds
// at x = 32.
constexpr qreal inset = 8;
constexpr qreal symbolWidth = 16;
constexpr qreal spacing = 8;
constexpr qreal radius = 5;

// The system font's digits are already of equal width; this Qt has no switch for them.
QFont badgeFont() {
    return Typography::font(10, QFont::DemiBold);
}

// The text is centred in its box, so the extra 10 leaves 5 on each side. The size hint and the
// painting both call this, which keeps the room asked for equal to the room used.
qreal badgeWidth(const QString& badge) {
    return QFontMetricsF(badgeFont()).horizontalAdvance(badge) + 10;
}

// A row narrower than its fixed parts gives a negative width, which is raised to 0 here.
QString elided(const QString& text, const QFont& font, qreal width) {
    return QFontMetricsF(font).elidedText(text, Qt::ElideRight, std::max<qreal>(width, 0));
}

} // namespace

DestinationRowButton::DestinationRowButton(QWidget* parent, const Icons& icons)
    : QAbstractButton(parent), icons_(icons) {
    setCheckable(true);
    setFixedHeight(29);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(Typography::font(12));
}

void DestinationRowButton::setRow(DestinationRow row) {
    // The sidebar sets every row at each change of the model, a search's every keystroke among
    // them: an unchanged row is neither painted nor laid out again.
    if (hasRow_ && row == row_) {
        return;
    }
    // Lets the first row through even if it equals the default one; without it such a row would
    // never get its text or help text.
    hasRow_ = true;
    // The argument is moved from here on, so the lines below read row_.
    row_ = std::move(row);
    setText(QString::fromStdString(row_.title));
    setAccessibleName(text());
    setPlainToolTip(*this, QString::fromStdString(row_.toolTip));
    setChecked(row_.selected);
    // A longer title or a wider count needs another width of the sidebar.
    updateGeometry();
    update();
}

QSize DestinationRowButton::sizeHint() const {
    // Short titles still ask for 160; a longer one asks for its whole minimum, so the hint never
    // falls below it.
    return {std::max(160, minimumSizeHint().width()), 29};
}

QSize DestinationRowButton::minimumSizeHint() const {
    // A title 90.3 wide gives 130.3 with the fixed parts. A badge text of 20 adds 30 for its box
    // and 4 for the gap, 164.3 in all, rounded up to 165; rounding down would cut the title short
    // by a fraction of a pixel.
    qreal width =
        inset + symbolWidth + spacing + QFontMetricsF(font()).horizontalAdvance(text()) + inset;
    if (row_.badge) {
        width += badgeWidth(QString::fromStdString(*row_.badge)) + 4;
    }
    return {static_cast<int>(std::ceil(width)), 29};
}

const QString& DestinationRowButton::elidedTitle(qreal width) const {
    // The font belongs to the key because it can change without a call of setRow, and the same
    // title then has another width.
    if (width != elidedWidth_ || text() != elidedFrom_ || font() != elidedFont_) {
        elidedFrom_ = text();
        elidedFont_ = font();
        elidedWidth_ = width;
        elided_ = elided(elidedFrom_, elidedFont_, width);
    }
    return elided_;
}

void DestinationRowButton::paintEvent(QPaintEvent*) {
    // The namespace is spelled out because the local variable of the same name already hides the
    // function within its own initialiser.
    const QColor tint = colourOf(kestrune::tint(row_.destination)).resolve(*this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    if (row_.selected) {
        painter.fillPath(roundedRect(bounds, radius), withOpacity(tint, 0.14));
    }
    // Laid out from the left; right to left, each part is mirrored.
    const auto place = [&](const QRectF& part) {
        return visualRectF(layoutDirection(), bounds, part);
    };
    qreal x = inset;
    icons_.paint(painter, place(QRectF(x, 0, symbolWidth, bounds.height())),
                 std::string(symbol(row_.destination)), tint, 12);
    x += symbolWidth + spacing;

    // The right end of the title's room. In a row 200 wide it starts at 192; a badge 30 wide fills
    // 162 to 192 and moves it to 158, which leaves the title 126 from x = 32.
    qreal right = bounds.width() - inset;
    if (row_.badge) {
        const QFont font = badgeFont();
        const QString badge = QString::fromStdString(*row_.badge);
        const qreal width = badgeWidth(badge);
        const qreal height = QFontMetricsF(font).height() + 4;
        const QRectF box =
            place(QRectF(right - width, (bounds.height() - height) / 2, width, height));
        painter.fillPath(roundedRect(box, 4), withOpacity(tint, 0.12));
        painter.setFont(font);
        painter.setPen(tint);
        painter.drawText(box, Qt::AlignCenter, badge);
        right -= width + 4;
    }
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(place(QRectF(x, 0, right - x, bounds.height())),
                     Qt::AlignLeft | Qt::AlignVCenter, elidedTitle(right - x));
    // Painted last so that the highlight and the text do not cover it.
    paintFocusRing(painter, *this, bounds, radius);
}

SnapshotRowButton::SnapshotRowButton(QWidget* parent, const Icons& icons)
    : QAbstractButton(parent), icons_(icons) {
    setCheckable(true);
    // No fixed height is set here: under the Fixed policy the height comes from sizeHint, which
    // follows the two fonts.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SnapshotRowButton::setRow(SnapshotRow row) {
    if (hasRow_ && row == row_) {
        return;
    }
    hasRow_ = true;
    row_ = std::move(row);
    // Formatted once per change of the row and not at each paint.
    time_ = QString::fromStdString(Formats::abbreviatedDateTime(row_.timestamp));
    setText(QString::fromStdString(row_.name));
    setAccessibleName(text());
    setPlainToolTip(*this, text());
    setChecked(row_.active);
    updateGeometry();
    update();
}

// With text heights of 15 and 12 the row is 16 + 15 + 3 + 12 = 46 high. The width ignores the
// name, and no minimum size is given, so a long snapshot name is shortened and does not widen the
// sidebar.
QSize SnapshotRowButton::sizeHint() const {
    const qreal name = QFontMetricsF(Typography::font(12)).height();
    const qreal time = QFontMetricsF(Typography::font(10)).height();
    return {160, static_cast<int>(std::ceil(2 * inset + name + 3 + time))};
}

void SnapshotRowButton::paintEvent(QPaintEvent*) {
    const bool active = row_.active;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    if (active) {
        painter.fillPath(roundedRect(bounds, radius), Theme::snapshotControl.resolve(*this));
    }
    const QColor white(Qt::white);
    const auto place = [&](const QRectF& part) {
        return visualRectF(layoutDirection(), bounds, part);
    };
    icons_.paint(painter, place(QRectF(inset, 0, symbolWidth, bounds.height())), "flag",
                 active ? white : Theme::background.resolve(*this), 12);
    const qreal x = inset + symbolWidth + spacing;
    // What remains between the text's start at 32 and the right inset: 160 in a row 200 wide.
    const qreal width = bounds.width() - inset - x;
    const QFont nameFont = Typography::font(12, active ? QFont::DemiBold : QFont::Normal);
    const QFont timeFont = Typography::font(10);
    const qreal nameHeight = QFontMetricsF(nameFont).height();
    painter.setFont(nameFont);
    painter.setPen(active ? white : palette().color(QPalette::WindowText));
    painter.drawText(place(QRectF(x, inset, width, nameHeight)), Qt::AlignLeft | Qt::AlignVCenter,
                     elided(text(), nameFont, width));
    painter.setFont(timeFont);
    painter.setPen(active ? withOpacity(white, 0.85) : Theme::secondaryText.resolve(*this));
    // This box reaches below the row's lower edge, which does not matter: the text is aligned to
    // its top, so only the box's upper edge places it.
    painter.drawText(place(QRectF(x, inset + nameHeight + 3, width, bounds.height() - inset)),
                     Qt::AlignLeft | Qt::AlignTop, elided(time_, timeFont, width));
    paintFocusRing(painter, *this, bounds, radius);
}

} // namespace kestrune

/*
 * A clickable row with a name at the leading edge and a growth text at the trailing one. rowLayout
 * divides the width afresh at each paint, serving the growth text first, and paintEvent draws into
 * the two rectangles it returns. The name gives way when space runs short.
 */
#include "app/ui/storage/StorageGrowthRow.h"

#include "app/ui/kit/TabularDigits.h"
#include "app/ui/kit/Theme.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace kestrune {

namespace {

constexpr int inset = 4;
constexpr int gap = 12;

} // namespace

StorageGrowthRow::StorageGrowthRow(QString name, QString growth, QWidget* parent)
    : QAbstractButton(parent), name_(std::move(name)), growth_(std::move(growth)) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Has Qt repaint the row as the pointer enters and leaves, which the underMouse() test in
    // paintEvent relies on.
    setAttribute(Qt::WA_Hover);
    // One line always: a row squeezed lower would cut its texts.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(name_ + QStringLiteral(", ") + growth_);
}

QSize StorageGrowthRow::sizeHint() const {
    return {240, fontMetrics().height() + 8};
}

StorageGrowthRowLayout StorageGrowthRow::rowLayout() const {
    // Laid out from the left, then placed in the row's direction.
    const QRect area = rect().adjusted(inset, 0, -inset, 0);
    // Measured in the tabular font that paintEvent draws it with; another font could give a width
    // that cuts the text.
    const int growthWidth =
        std::min(area.width(), QFontMetrics(tabularDigits(font())).horizontalAdvance(growth_));
    // QRect::right() is the last pixel inside, hence the 1. In a row 240 wide with a growth text
    // of 60, growth covers 176 to 235 and the name 4 to 163, leaving the gap of 12.
    const QRect growth(area.right() + 1 - growthWidth, area.top(), growthWidth, area.height());
    const QRect name(area.left(), area.top(), std::max(0, area.width() - growthWidth - gap),
                     area.height());
    // Right to left, that name is mirrored to 76 to 235.
    return {QStyle::visualRect(layoutDirection(), rect(), name),
            QStyle::visualRect(layoutDirection(), rect(), growth)};
}

void StorageGrowthRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setLayoutDirection(layoutDirection());
    painter.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || hasFocus()) {
        QColor hover = palette().color(QPalette::Highlight);
        hover.setAlphaF(hasFocus() ? 0.25 : 0.12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(hover);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
    // The painter aligns each text by the row's direction, the name to its leading edge.
    const StorageGrowthRowLayout layout = rowLayout();
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(layout.name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(name_, Qt::ElideMiddle, layout.name.width()));
    // Set only after the name is drawn, as the name was elided with the widget's own font metrics.
    painter.setFont(tabularDigits(font()));
    painter.setPen(Theme::secondaryText.resolve(*this));
    painter.drawText(layout.growth, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                     growth_);
}

} // namespace kestrune

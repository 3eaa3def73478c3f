/*
 * Draws one pressable row of a folder list by hand: an optional chevron, a symbol, a name and a
 * run of right-hand size cells, with no child widgets. The look given to the constructor or
 * setLook is the row's content, and rowLayout turns it into rectangles and texts afresh from the
 * current size, fonts and direction. Painting, tool tips and shownCells go through that same
 * layout, so what is hit or reported matches what is drawn. Mouse and keyboard both end in press,
 * which queues the given action.
 */
#include "app/ui/inspector/FolderSizeRow.h"

#include "app/ui/kit/FocusRing.h"
#include "app/ui/kit/Mirroring.h"
#include "app/ui/kit/TabularDigits.h"
#include "app/ui/kit/ToolTips.h"
#include "app/ui/kit/Typography.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

namespace kestrune {

namespace {

constexpr int spacing = 6;
constexpr int chevronWidth = 12;
constexpr int symbolWidth = 16;

// Shared by the static rowHeight and by nameFont, so that the height is measured with the same
// weight the name is painted in.
QFont nameFontOf(bool root) {
    QFont name = Typography::secondary();
    if (root) {
        name.setWeight(QFont::DemiBold);
    }
    return name;
}

} // namespace

FolderSizeRow::FolderSizeRow(FolderRowLook look, std::function<void()> pressed, QWidget* parent,
                             const Icons& icons)
    : QWidget(parent), look_(std::move(look)), pressed_(std::move(pressed)), icons_(icons) {
    // The size cells' font; the name has its own.
    setFont(tabularDigits(Typography::secondary()));
    // The height stays at the hint, so spare room in a column never stretches a row.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMouseTracking(false);
    // A row without an action stays out of the tab order.
    if (pressed_) {
        setFocusPolicy(Qt::StrongFocus);
    }
}

void FolderSizeRow::setLook(FolderRowLook look) {
    look_ = std::move(look);
    // A new inset, name or set of columns changes the size hint, so the parent layout has to ask
    // again; a repaint alone would keep the old geometry.
    updateGeometry();
    update();
}

int FolderSizeRow::rowHeight(bool root) {
    // The tallest of the two fonts and the symbol sets the line, then padding goes above and
    // below. With fonts 15 high the symbol's 16 wins: a root row is 16 + 18 = 34 high, another 16
    // + 12 = 28.
    const int line = std::max({QFontMetrics(Typography::secondary()).height(),
                               QFontMetrics(nameFontOf(root)).height(), symbolWidth});
    return line + 2 * (root ? 9 : 6);
}

QFont FolderSizeRow::nameFont() const {
    return nameFontOf(look_.root);
}

QSize FolderSizeRow::sizeHint() const {
    int width = look_.inset + (look_.disclosure ? chevronWidth + spacing : 0) + symbolWidth +
                spacing + QFontMetrics(nameFont()).horizontalAdvance(look_.name);
    for (const FolderRowLook::Column& column : look_.columns) {
        width += spacing + column.width;
    }
    return {width, rowHeight(look_.root)};
}

QSize FolderSizeRow::minimumSizeHint() const {
    // No minimum width: a narrow row shortens its name instead of forcing its parent wider.
    return {0, sizeHint().height()};
}

FolderRowLayout FolderSizeRow::rowLayout() const {
    const QFontMetrics metrics(font());
    const auto widthOf = [&](const std::string& text) {
        return metrics.horizontalAdvance(QString::fromStdString(text));
    };
    // Laid out from the left, then placed in the row's direction.
    FolderRowLayout layout;
    // Example, 400 wide with inset 0, a chevron and two cells of 80: the symbol starts at 18 and
    // the name at 40. The cells take 320 to 400 and 234 to 314, which leaves the name 40 to 228.
    const int middle = height() / 2;
    int x = look_.inset;
    if (look_.disclosure) {
        layout.chevron = QRectF(x, middle - chevronWidth / 2.0, chevronWidth, chevronWidth);
        x += chevronWidth + spacing;
    }
    layout.symbol = QRectF(x, middle - symbolWidth / 2.0, symbolWidth, symbolWidth);
    x += symbolWidth + spacing;
    // The cells from the trailing edge, each in the form that fits its width.
    layout.cells.resize(look_.columns.size());
    int right = width();
    // Testing before the decrement ends the unsigned count at zero and skips the loop when there
    // are no columns.
    for (std::size_t i = look_.columns.size(); i-- > 0;) {
        const FolderRowLook::Column& column = look_.columns[i];
        // The result indexes the candidates directly, so a cell must carry at least one.
        const std::size_t form = FolderInspector::fittingForm(column.cell, column.width, widthOf);
        const QString text = QString::fromStdString(column.cell.candidates[form]);
        // A form wider than its cell keeps its natural width and takes room from the name.
        const int cellWidth = std::max(column.width, metrics.horizontalAdvance(text));
        layout.cells[i] = {QRect(right - cellWidth, 0, cellWidth, height()), text};
        right -= cellWidth + spacing;
    }
    const int nameEnd = layout.cells.empty() ? width() : layout.cells.front().rect.left() - spacing;
    // Wide cells can reach past the name's start; its width then stops at zero rather than going
    // negative.
    layout.name = QRect(x, 0, std::max(0, nameEnd - x), height());

    // Mirroring comes last because the steps above reckon from the left. Right to left, in a row
    // 400 wide, a cell at 320 to 400 moves to 0 to 80.
    const Qt::LayoutDirection direction = layoutDirection();
    const QRectF bounds(rect());
    if (layout.chevron) {
        layout.chevron = visualRectF(direction, bounds, *layout.chevron);
    }
    layout.symbol = visualRectF(direction, bounds, layout.symbol);
    layout.name = QStyle::visualRect(direction, rect(), layout.name);
    for (FolderRowLayout::Cell& cell : layout.cells) {
        cell.rect = QStyle::visualRect(direction, rect(), cell.rect);
    }
    return layout;
}

std::vector<QString> FolderSizeRow::shownCells() const {
    std::vector<QString> texts;
    for (const FolderRowLayout::Cell& cell : rowLayout().cells) {
        texts.push_back(cell.text);
    }
    return texts;
}

// A cell answers with its full text, since the form shown may be a shorter one; anywhere else the
// row's own tip applies. The layout is already mirrored, so the widget's coordinates compare
// directly.
QString FolderSizeRow::toolTipAt(QPoint point) const {
    const std::vector<FolderRowLayout::Cell> cells = rowLayout().cells;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (cells[i].rect.contains(point)) {
            return QString::fromStdString(look_.columns[i].cell.full());
        }
    }
    return look_.toolTip;
}

void FolderSizeRow::press() {
    if (pressed_) {
        // The action may rebuild what holds this row: run it after the event that asked.
        QMetaObject::invokeMethod(
            this, [action = pressed_] { action(); }, Qt::QueuedConnection);
    }
}

bool FolderSizeRow::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(), plainToolTip(toolTipAt(help->pos())), this);
        return true;
    }
    return QWidget::event(event);
}

void FolderSizeRow::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the row cancels the press. A left release inside is consumed even without
    // an action, where press does nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        press();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void FolderSizeRow::keyPressEvent(QKeyEvent* event) {
    // Without an action these keys go on to the base class like any other.
    if (pressed_ && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                     event->key() == Qt::Key_Enter)) {
        press();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FolderSizeRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setLayoutDirection(layoutDirection());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QColor text = palette().color(QPalette::WindowText);
    const FolderRowLayout layout = rowLayout();
    if (layout.chevron) {
        painter.save();
        // Closed, the chevron points the way the text reads.
        if (!*look_.disclosure) {
            mirrorSymbolIn(painter, layoutDirection(), *layout.chevron);
        }
        icons_.paint(painter, *layout.chevron,
                     *look_.disclosure ? "chevron.down" : "chevron.right", text, 12);
        painter.restore();
    }
    icons_.paint(painter, layout.symbol, look_.symbol, Theme::storage.resolve(*this), symbolWidth);

    // The painter aligns the texts by the row's direction: the name to its leading edge, the
    // sizes to their trailing one.
    painter.setFont(nameFont());
    painter.setPen(text);
    // Elision has to measure with the name's font: a root's heavier letters would overrun a width
    // reckoned with the cells' font.
    const QFontMetrics nameMetrics(nameFont());
    painter.drawText(layout.name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     nameMetrics.elidedText(look_.name, Qt::ElideRight, layout.name.width()));

    // Back to the font rowLayout measured the cells with, so each text fits the rectangle it was
    // given.
    painter.setFont(font());
    for (std::size_t i = 0; i < layout.cells.size(); ++i) {
        const auto& colour = look_.columns[i].colour;
        painter.setPen(colour ? colour->resolve(*this) : text);
        painter.drawText(layout.cells[i].rect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                         layout.cells[i].text);
    }
    paintFocusRing(painter, *this, QRectF(rect()), 4);
}

} // namespace kestrune

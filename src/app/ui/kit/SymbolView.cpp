/*
 * Paints one symbol in a fixed square widget, resolving the tint at each paint. The icons are held
 * by reference and must outlive the widget.
 */
#include "app/ui/kit/SymbolView.h"

#include <QPainter>

#include <cmath>

namespace kestrune {

SymbolView::SymbolView(std::string symbol, qreal size, Adaptive tint, QWidget* parent,
                       const Icons& icons)
    : QWidget(parent), symbol_(std::move(symbol)), size_(size), tint_(tint), icons_(icons) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SymbolView::sizeHint() const {
    // Rounds up so that a fractional size still fits: 12.5 gives 13.
    const int side = static_cast<int>(std::ceil(size_));
    return QSize(side, side);
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    icons_.paint(painter, QRectF(rect()), symbol_, tint_.resolve(*this), size_);
}

} // namespace kestrune

/*
 * Walks the layouts depth first, gathers the widgets that take Tab focus, then links each to the
 * next. The two `collect` overloads call each other, one for a layout's items and one for a widget
 * and what it holds. Apart from a scroll area's content, a widget is found only if a layout holds
 * it.
 */
#include "app/ui/kit/ReadingOrder.h"

#include <QLayout>
#include <QScrollArea>
#include <QWidget>

#include <vector>

namespace kestrune {
namespace {

void collect(QWidget& widget, std::vector<QWidget*>& controls);

void collect(const QLayout& layout, std::vector<QWidget*>& controls) {
    for (int index = 0; index < layout.count(); ++index) {
        QLayoutItem* item = layout.itemAt(index);
        // Spacers are neither widget nor layout and fall through both branches.
        if (QWidget* widget = item->widget()) {
            collect(*widget, controls);
        } else if (const QLayout* inner = item->layout()) {
            collect(*inner, controls);
        }
    }
}

void collect(QWidget& widget, std::vector<QWidget*>& controls) {
    if (widget.isWindow()) {
        return;
    }
    if (auto* area = qobject_cast<QScrollArea*>(&widget)) {
        area->setFocusPolicy(Qt::NoFocus);
        if (QWidget* content = area->widget()) {
            // The content hangs on the area's viewport, not in a layout, so it has to be entered
            // explicitly.
            collect(*content, controls);
        }
        return;
    }
    // A control that hands its focus on is reached through the one it hands it to.
    if ((widget.focusPolicy() & Qt::TabFocus) && !widget.focusProxy()) {
        // Added before its own layout is searched, so a control comes ahead of the controls inside
        // it.
        controls.push_back(&widget);
    }
    if (const QLayout* layout = widget.layout()) {
        collect(*layout, controls);
    }
}

} // namespace

void followReadingOrder(QWidget& root) {
    std::vector<QWidget*> controls;
    if (const QLayout* layout = root.layout()) {
        collect(*layout, controls);
    }
    // Goes forward because each call places the second widget after the first: A, B, C links A to
    // B, then B to C. With fewer than two controls nothing is linked.
    for (std::size_t index = 1; index < controls.size(); ++index) {
        QWidget::setTabOrder(controls[index - 1], controls[index]);
    }
}

} // namespace kestrune

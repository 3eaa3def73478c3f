/*
 * Builds a row from a stretching path label and a remove button, both owned by the row, and
 * returns it for the caller to place.
 */
#include "app/ui/kit/RemovablePathRow.h"

#include "app/ui/kit/ElidingLabel.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/kit/ToolTips.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace kestrune {

QWidget* removablePathRow(const std::string& path, const QString& removeToolTip,
                          const QString& removeName, std::function<void()> remove,
                          const Icons& icons, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* label = new ElidingLabel(row, Qt::ElideMiddle);
    // Ignoring the label's width hint keeps a long path from widening the row; the stretch of 1
    // gives it what the button leaves.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setFullText(QString::fromStdString(path));
    line->addWidget(label, 1);
    auto* button = new QToolButton(row);
    button->setAutoRaise(true);
    keepSymbolIcon(*button, "minus.circle", 14, icons);
    setPlainToolTip(*button, removeToolTip);
    button->setAccessibleName(removeName);
    // With `row` as context, the connection ends when the row does. `remove` runs inside the
    // button's click, so a list rebuilt there should drop its rows through `removeRowsLater`.
    QObject::connect(button, &QToolButton::clicked, row, std::move(remove));
    line->addWidget(button);
    return row;
}

} // namespace kestrune

#pragma once

#include "app/ui/kit/Alert.h"
#include "app/ui/kit/Sheet.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace kestrune {

// A sheet over `window` with two commands, so that Tab has somewhere to go.
inline QDialog* twoCommandSheet(QWidget& window) {
    auto* sheet = new Sheet(&window);
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->addWidget(new QPushButton(QStringLiteral("Cancel"), content));
    row->addWidget(new QPushButton(QStringLiteral("Continue"), content));
    sheet->setContent(content);
    return sheet;
}

// An alert over `window` with two commands, Cancel its default.
inline QDialog* twoCommandAlert(QWidget& window) {
    QMessageBox* alert = makeAlert(QMessageBox::Warning, QStringLiteral("Stop"),
                                   QStringLiteral("Stop monitoring?"), &window);
    alert->setDefaultButton(
        addAlertButton(*alert, QStringLiteral("Cancel"), QMessageBox::RejectRole));
    addAlertButton(*alert, QStringLiteral("Stop Monitoring"), QMessageBox::DestructiveRole);
    return alert;
}

} // namespace kestrune

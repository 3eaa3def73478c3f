/*
 * Shows a fixed label at the leading edge and, at the trailing one, the words
 * searchShortcutValue() gives for a flag.
 */
#include "app/ui/settings/SearchShortcutStatus.h"

#include "app/platform/Translated.h"
#include "app/ui/settings/PreferencesLogic.h"

#include <QHBoxLayout>
#include <QLabel>

namespace kestrune {

SearchShortcutStatus::SearchShortcutStatus(bool shortcutAvailable, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(translated("Search History"), this));
    layout->addStretch();
    value_ = new QLabel(this);
    value_->setTextFormat(Qt::PlainText);
    layout->addWidget(value_);
    // The first value takes the same path as later ones; value_ must already exist, since the
    // setter writes into it.
    setShortcutAvailable(shortcutAvailable);
}

void SearchShortcutStatus::setShortcutAvailable(bool available) {
    value_->setText(QString::fromStdString(searchShortcutValue(available)));
}

QString SearchShortcutStatus::value() const {
    return value_->text();
}

} // namespace kestrune

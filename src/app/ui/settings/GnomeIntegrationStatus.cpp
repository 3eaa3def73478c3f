/*
 * Shows the GNOME Shell extension's state as a line with a label, a detail text and a button. Each
 * change the extensions object reports leads to refresh(), which turns the latest reading into a
 * view with gnomeIntegrationView() and copies that view onto the widgets.
 */
#include "app/ui/settings/GnomeIntegrationStatus.h"

#include "app/platform/GnomeShellExtensions.h"
#include "app/platform/Translated.h"
#include "app/ui/kit/ActionButton.h"
#include "app/ui/settings/GnomeIntegration.h"
#include "app/ui/settings/SettingsSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kestrune {

GnomeIntegrationStatus::GnomeIntegrationStatus(GnomeShellExtensions& extensions, QWidget* parent)
    : QWidget(parent), extensions_(extensions) {
    setObjectName("gnomeIntegration");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel(translated("GNOME Integration"), this));
    line->addStretch();
    state_ = new QLabel(this);
    // A QLabel otherwise guesses whether its text is rich text; this shows it literally.
    state_->setTextFormat(Qt::PlainText);
    line->addWidget(state_);
    column->addLayout(line);
    detail_ = new SecondaryLabel(QString(), this);
    column->addWidget(detail_);
    auto* button = new ActionButton(translated("Turn On GNOME Integration"), this);
    button->setObjectName("turnOnGnomeIntegration");
    turnOn_ = button;
    column->addWidget(turnOn_, 0, Qt::AlignLeft);
    // Nothing is redrawn on the click; the line changes only once the extensions object signals a
    // change.
    connect(turnOn_, &QAbstractButton::clicked, this, [this] { extensions_.enable(); });
    connect(&extensions_, &GnomeShellExtensions::changed, this, &GnomeIntegrationStatus::refresh);
    refresh();
}

void GnomeIntegrationStatus::refresh() {
    const GnomeIntegrationView view = gnomeIntegrationView(extensions_.reading());
    // A hidden widget still receives the signal, so the line can appear later, when the shell
    // first reports on the extension.
    setVisible(view.shown);
    state_->setText(QString::fromStdString(view.state));
    detail_->setText(QString::fromStdString(view.detail));
    detail_->setVisible(!view.detail.empty());
    turnOn_->setVisible(view.offersTurnOn);
}

} // namespace kestrune

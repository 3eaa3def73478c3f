/*
 * Shows whether Wi-Fi network names are included, once as rows in the settings and once as the
 * last step of the first folder setup. Both views hold no copy of the state: they read it from the
 * provider in refresh(), which runs at construction and on each of three provider signals. Clicks
 * call the provider or the host's actions, and the views change when the provider's signals come
 * back. Being shown and the application becoming active make them ask the provider to look again.
 */
#include "app/ui/folders/WiFiNamesViews.h"

#include "app/activity/WiFiDetailsProvider.h"
#include "app/platform/SystemEvents.h"
#include "app/platform/Translated.h"
#include "app/ui/folders/FolderSetupRules.h"
#include "app/ui/folders/PlainLabel.h"
#include "app/ui/kit/ActionButton.h"
#include "app/ui/kit/AdaptiveTint.h"
#include "app/ui/kit/LayoutRows.h"
#include "app/ui/kit/SymbolView.h"
#include "app/ui/kit/Typography.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kestrune {

namespace {

// Ties a view to the provider for as long as the view lives. The view is the context of each
// connection, so they end with it and a `refresh` that captures the view is not called after its
// destruction.
void followProvider(QWidget& view, WiFiDetailsProvider& provider, SystemEvents* events,
                    const std::function<void()>& refresh) {
    // The loop works because the three signals have the same type; one with other parameters could
    // not join this list and would need its own connect().
    for (auto signal : {&WiFiDetailsProvider::enabledChanged, &WiFiDetailsProvider::statusChanged,
                        &WiFiDetailsProvider::permissionGrantedChanged}) {
        QObject::connect(&provider, signal, &view, refresh);
    }
    if (events) {
        QObject::connect(events, &SystemEvents::applicationBecameActive, &view, [&view, &provider] {
            // A hidden view causes no work on activation; it catches up in showEvent(). Only the
            // provider is asked here, and the view redraws if that leads to one of the signals
            // above.
            if (view.isVisible()) {
                provider.refresh();
            }
        });
    }
}

} // namespace

WiFiNamesSettings::WiFiNamesSettings(WiFiDetailsProvider& provider, SystemEvents* events,
                                     QWidget* parent)
    : QWidget(parent), provider_(provider) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    toggle_ = new QCheckBox(translated("Include Wi-Fi network names"), this);
    column->addWidget(toggle_);
    status_ = plainLabel(QString(), Typography::secondary(), this);
    tint(*status_, QPalette::WindowText, Theme::secondaryText);
    column->addWidget(status_);
    locationSettings_ = new QPushButton(translated("Location Settings"), this);
    column->addWidget(locationSettings_, 0, Qt::AlignLeft);
    // The click only informs the provider. The status line and the settings button follow when the
    // provider announces the change.
    connect(toggle_, &QCheckBox::toggled, this, [this](bool on) { provider_.setEnabled(on); });
    connect(locationSettings_, &QPushButton::clicked, this,
            [this] { provider_.openLocationSettings(); });
    followProvider(*this, provider_, events, [this] { refresh(); });
    refresh();
}

void WiFiNamesSettings::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored. Only a show made by the application itself refreshes the provider here.
    if (!event->spontaneous()) {
        provider_.refresh();
    }
}

void WiFiNamesSettings::refresh() {
    {
        // The switch is only being matched to the provider. Unblocked, a change would emit
        // toggled() and send the same value back through setEnabled().
        const QSignalBlocker quiet(toggle_);
        toggle_->setChecked(provider_.enabled());
    }
    status_->setText(QString::fromStdString(provider_.status()));
    status_->setVisible(provider_.enabled());
    // The button appears in one case only, names on without permission. With names off, or with
    // the permission granted, it is hidden.
    locationSettings_->setVisible(provider_.enabled() && !provider_.permissionGranted());
}

WiFiNamesSetup::WiFiNamesSetup(WiFiDetailsProvider& provider, Actions actions, SystemEvents* events,
                               QWidget* parent)
    : QWidget(parent), provider_(provider), actions_(std::move(actions)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    auto* title =
        plainLabel(translated("Include Wi-Fi Network Names"), Typography::sheetTitle(), this);
    tint(*title, QPalette::WindowText, Theme::sectionHeading);
    title->setWordWrap(false);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(new SymbolView("wifi", 20, Theme::sectionHeading, this));
    titleRow->addWidget(title, 1);
    column->addLayout(titleRow);
    column->addWidget(plainLabel(translated("See which network you connected to in your timeline."),
                                 Typography::body(), this));
    // Linux asks no permission for network names, so the paragraph on it is left out.
    without_ = plainLabel(
        translated("Without names, connection events still work. You can enable this later in "
                   "Settings."),
        Typography::secondary(), this);
    tint(*without_, QPalette::WindowText, Theme::secondaryText);
    column->addWidget(without_);
    status_ = plainLabel(QString(), Typography::secondary(), this);
    column->addWidget(status_);
    buttons_ = new QHBoxLayout;
    column->addSpacing(8);
    column->addLayout(buttons_);
    column->addStretch(1);
    followProvider(*this, provider_, events, [this] { refresh(); });
    refresh();
}

void WiFiNamesSetup::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) {
        provider_.refresh();
    }
}

// Updates the texts and builds the button row from nothing each time, as the number of buttons
// differs between states: two with names off, three without the permission, one when both are
// given.
void WiFiNamesSetup::refresh() {
    // Says what happens without names, so it goes once names are on.
    without_->setVisible(!provider_.enabled());
    status_->setText(QString::fromStdString(provider_.status()));
    status_->setVisible(provider_.enabled());
    setTextColour(*status_,
                  provider_.permissionGranted() ? Theme::activity : Theme::sectionHeading);

    // This can run inside a click on one of these buttons: "Check Access" refreshes the provider,
    // whose signals lead back here. Deleting the clicked button on the spot would destroy it in
    // the middle of its own signal.
    removeRowsLater(*buttons_);
    // Finds the action by the English title, before translation. A title that matches no test,
    // which is "Continue" today, gets `complete`, so a new title in wifiSetupButtons() needs a
    // test of its own here.
    const auto actionOf = [this](const std::string& title) -> std::function<void()> {
        if (title == "Not Now") {
            return actions_.skip;
        }
        if (title == "Location Settings") {
            return [this] { provider_.openLocationSettings(); };
        }
        if (title == "Check Access") {
            return [this] { provider_.refresh(); };
        }
        if (title == "Enable Wi-Fi Names") {
            return actions_.enable;
        }
        return actions_.complete;
    };
    const auto add = [&](const std::string& title, bool prominent) {
        const QString shownTitle = translated(title.c_str());
        QPushButton* button =
            prominent ? new ActionPushButton(shownTitle, this) : new QPushButton(shownTitle, this);
        // Only the trailing button becomes the default, so the state that asks for the permission
        // has none.
        button->setDefault(prominent);
        // The action is looked up when the button is made and copied into the handler. An action
        // the host left empty makes the click do nothing.
        connect(button, &QPushButton::clicked, this, [action = actionOf(title)] {
            if (action) {
                action();
            }
        });
        // A widget created under a parent that is already on screen stays hidden until it is shown
        // explicitly, which is the case on each rebuild after the first show.
        button->show();
        buttons_->addWidget(button);
    };
    const WiFiSetupButtons shown =
        wifiSetupButtons(provider_.enabled(), provider_.permissionGranted());
    for (const std::string& title : shown.leading) {
        add(title, false);
    }
    // The stretch separates the two groups: with names off the row reads "Not Now", space, "Enable
    // Wi-Fi Names". Without a trailing button it keeps the leading ones from spreading out.
    buttons_->addStretch(1);
    if (shown.trailing) {
        add(*shown.trailing, true);
    }
}

} // namespace kestrune

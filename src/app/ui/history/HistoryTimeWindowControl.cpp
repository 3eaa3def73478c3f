/*
 * Shows the model's history range as a menu and edits the custom number of days in a popup next to
 * it. Range and days live in the model alone: a choice, a typed number or a step is sent there,
 * and its change signals bring the menu, the Edit button and the field up to date. Whether editing
 * is on is read from the popup's visibility, so a popup the platform closed needs no further
 * state.
 */
#include "app/ui/history/HistoryTimeWindowControl.h"

#include "app/model/AppModel.h"
#include "app/platform/Translated.h"
#include "app/ui/kit/CompactChoiceMenu.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/kit/ToolTips.h"
#include "app/ui/kit/Typography.h"
#include "app/ui/settings/SettingsSection.h"
#include "core/history/HistoryTimeWindow.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrune {

namespace {

// The titles are copied as they read at the call, so the options are built again whenever the
// number of days changes.
std::vector<ChoiceOption> timeWindowOptions(const AppModel& model) {
    std::vector<ChoiceOption> options;
    for (const auto& option : model.timeWindowOptions()) {
        options.push_back({option.identifier, option.title});
    }
    return options;
}

bool isCustom(const AppModel& model) {
    return model.range() == toRaw(HistoryTimeWindow::custom);
}

// A stepper without a field: one button up, one down.
QWidget* makeStepper(QWidget* parent, std::function<void(int)> step) {
    auto* stepper = new QWidget(parent);
    stepper->setAccessibleName(translated("Days"));
    auto* column = new QVBoxLayout(stepper);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const auto& [arrow, by] : {std::pair{Qt::UpArrow, 1}, std::pair{Qt::DownArrow, -1}}) {
        auto* button = new QToolButton(stepper);
        button->setArrowType(arrow);
        // A held button sends clicked again and again, and each click is one more step.
        button->setAutoRepeat(true);
        button->setFixedSize(18, 12);
        button->setAccessibleName(by > 0 ? translated("Increment") : translated("Decrement"));
        QObject::connect(button, &QToolButton::clicked, stepper, [step, by] { step(by); });
        column->addWidget(button);
    }
    return stepper;
}

// The popover: closing it in the platform's way (a click outside) ends the editing through the
// hide event, so the owner only has to follow its visibility.
class TimeWindowPopover final : public QFrame {
public:
    using QFrame::QFrame;
    std::function<void()> hidden;

protected:
    void hideEvent(QHideEvent* event) override {
        QFrame::hideEvent(event);
        if (hidden) {
            hidden();
        }
    }
};

} // namespace

HistoryTimeWindowControl::HistoryTimeWindowControl(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model),
      menu_(new CompactChoiceMenu(translate("Time Window"), timeWindowOptions(model), this)),
      edit_(new QToolButton(this)) {
    // Made before any signal is connected: makePopover also sets days_, which the handlers below
    // write to.
    popover_ = makePopover();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(menu_);
    edit_->setText(translated("Edit…"));
    edit_->setAutoRaise(true);
    setPlainToolTip(*edit_, translated("Change the custom time window"));
    row->addWidget(edit_);
    // "Edit…" stays beside the menu however wide the row is made.
    row->addStretch(1);

    menu_->setSelection(model_.range());
    edit_->setVisible(isCustom(model_));
    connect(menu_, &CompactChoiceMenu::chosen, this, [this](const std::string& range) {
        model_.setRange(range);
        if (range == toRaw(HistoryTimeWindow::custom)) {
            setEditing(true);
        }
    });
    connect(edit_, &QToolButton::clicked, this, [this] { setEditing(true); });
    connect(&model_, &AppModel::rangeChanged, this, [this] {
        menu_->setSelection(model_.range());
        edit_->setVisible(isCustom(model_));
    });
    // The custom window's title names its number of days.
    connect(&model_, &AppModel::customWindowDaysChanged, this, [this] {
        menu_->setOptions(timeWindowOptions(model_));
        showDays();
    });
}

QWidget& HistoryTimeWindowControl::popover() const {
    return *popover_;
}

bool HistoryTimeWindowControl::editing() const {
    return popover_->isVisible();
}

void HistoryTimeWindowControl::setEditing(bool editing) {
    // A repeated request to open neither overwrites typed text nor moves the popover.
    if (editing == this->editing()) {
        return;
    }
    if (!editing) {
        popover_->hide();
        return;
    }
    // Text left from an earlier editing gives way to the model's value, and the size is settled
    // before it is used to place the popover.
    showDays();
    popover_->adjustSize();
    // Below the row, kept on its screen.
    QPoint at = mapToGlobal(QPoint(0, height() + 4));
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // The inner max keeps the upper bound from falling below the lower, which std::clamp does
        // not allow. On an area from 0 to 1919 the popover, 320 wide, starts at 1599 at most.
        at.setX(std::clamp(at.x(), area.left(),
                           std::max(area.left(), area.right() - popover_->width())));
        // Without room below, the popover goes above the row. With the row at 1000 and 24 high, a
        // popover 200 high would end at 1028 + 200 = 1228; if the area ends at 1079, it moves to
        // 1000 - 200 - 4 = 796.
        if (at.y() + popover_->height() > area.bottom()) {
            at.setY(mapToGlobal(QPoint(0, 0)).y() - popover_->height() - 4);
        }
    }
    popover_->move(at);
    popover_->show();
    days_->setFocus();
    days_->selectAll();
}

QFrame* HistoryTimeWindowControl::makePopover() {
    auto* popover = new TimeWindowPopover(this);
    popover->setWindowFlags(Qt::Popup);
    popover->setFrameShape(QFrame::StyledPanel);
    popover->setFixedWidth(320);
    auto* column = new QVBoxLayout(popover);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto* title = new QLabel(translated("Custom time window"), popover);
    title->setFont(Typography::heading());
    column->addWidget(title);

    auto* daysRow = new QHBoxLayout;
    daysRow->addWidget(new QLabel(translated("Days"), popover));
    days_ = new QLineEdit(popover);
    days_->setAccessibleName(translated("Days"));
    days_->setFixedWidth(70);
    // Numbers outside 1…365 pass, so 500 can be entered and comes back from the model as 365.
    // While the text is no number, such as a lone minus sign, the validator holds back
    // returnPressed and editingFinished.
    days_->setValidator(new QIntValidator(-999999, 999999, days_));
    connect(days_, &QLineEdit::returnPressed, this, [this] {
        submitDays();
        setEditing(false);
    });
    connect(days_, &QLineEdit::editingFinished, this, &HistoryTimeWindowControl::submitDays);
    daysRow->addWidget(days_);
    daysRow->addWidget(makeStepper(popover, [this](int by) { step(by); }));
    daysRow->addStretch(1);
    column->addLayout(daysRow);

    column->addWidget(new SecondaryLabel(
        translated("A rolling window of 24-hour days. This filters saved history; it does not "
                   "extend retention or change the capture schedule."),
        popover));

    auto* doneRow = new QHBoxLayout;
    doneRow->addStretch(1);
    auto* done = new QPushButton(translated("Done"), popover);
    done->setDefault(true);
    // A click gets to submitDays whatever the validator thinks of the text, so an empty field is
    // dealt with there.
    connect(done, &QPushButton::clicked, this, [this] {
        submitDays();
        setEditing(false);
    });
    doneRow->addWidget(done);
    column->addLayout(doneRow);
    return popover;
}

void HistoryTimeWindowControl::showDays() {
    if (days_ != nullptr) {
        days_->setText(QString::number(model_.customWindowDays()));
    }
}

// Text that is no number leaves the model alone, and showDays puts the model's number back in the
// field.
void HistoryTimeWindowControl::submitDays() {
    bool number = false;
    const qlonglong days = days_->text().toLongLong(&number);
    if (number) {
        model_.setCustomWindowDays(days);
    }
    // The model's clamped value, also when it did not change.
    showDays();
}

// Counts from the model's number, not from the text in the field, and stops at the ends: 365 + 1
// gives 365, and 1 - 1 gives 1. The field follows through customWindowDaysChanged.
void HistoryTimeWindowControl::step(int by) {
    const std::int64_t days = std::clamp<std::int64_t>(model_.customWindowDays() + by, 1, 365);
    model_.setCustomWindowDays(days);
}

} // namespace kestrune

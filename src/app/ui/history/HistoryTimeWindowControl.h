#pragma once

#include <QWidget>

class QFrame;
class QLineEdit;
class QToolButton;

namespace kestrune {

class AppModel;
class CompactChoiceMenu;

// The history's time window: a choice menu on the model's range and, while the window is the
// custom one, "Edit…", which opens a popover that edits the custom number of days. Choosing
// the custom window opens the popover too, also when it was already chosen. The field and the
// stepper write straight into the model, which clamps the days to 1…365. Bound to the main
// thread; the popover is closed whenever the control is made.
class HistoryTimeWindowControl final : public QWidget {
    Q_OBJECT

public:
    explicit HistoryTimeWindowControl(AppModel& model, QWidget* parent = nullptr);

    bool editing() const;
    void setEditing(bool editing);

    // For tests: the parts a person uses.
    CompactChoiceMenu& menu() const { return *menu_; }
    QToolButton& editButton() const { return *edit_; }
    QLineEdit& daysField() const { return *days_; }
    QWidget& popover() const;

private:
    QFrame* makePopover();
    void showDays();
    void submitDays();
    void step(int by);

    AppModel& model_;
    CompactChoiceMenu* menu_;
    QToolButton* edit_;
    QLineEdit* days_ = nullptr;
    QFrame* popover_ = nullptr;
};

} // namespace kestrune

#pragma once

#include <QWidget>

#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrune {

class AppModel;
class Sheet;

// The sheet that keeps a fresh observation under a name the person types. A view over the
// model's draft: it shows the capture, its summary and the name field, and calls the model to
// save, capture again or cancel. It never closes itself; the model clears the flag after a save
// and on Cancel. The name starts empty at every opening and the field takes the focus whenever a
// new draft arrives.
class SaveSnapshotView final : public QWidget {
    Q_OBJECT

public:
    SaveSnapshotView(AppModel& model, Sheet& sheet);

    QLineEdit* nameField() const { return name_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* retryButton() const { return retry_; }
    // The visible texts of the sheet below its explanation, in order.
    QStringList shownTexts() const;

private:
    void refresh();
    void draftChanged();

    AppModel& model_;
    // The shown draft's identifier as text (moc cannot read the core's headers).
    std::optional<std::string> draftID_;
    QWidget* preparing_ = nullptr;
    QWidget* draft_ = nullptr;
    QLabel* captured_ = nullptr;
    QLabel* counts_ = nullptr;
    QLabel* coverageNote_ = nullptr;
    QLineEdit* name_ = nullptr;
    QWidget* error_ = nullptr;
    QLabel* errorText_ = nullptr;
    QPushButton* retry_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* save_ = nullptr;
};

} // namespace kestrune

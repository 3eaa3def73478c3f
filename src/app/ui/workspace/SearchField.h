#pragma once

#include "app/platform/Icons.h"

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace kestrune {

class AppModel;

// The history's search field: every edit writes the whole text to the model at once (no delay,
// no trimming, no submit); the clear button shows while the text is not empty.
class SearchField final : public QWidget {
    Q_OBJECT

public:
    explicit SearchField(AppModel& model, QWidget* parent = nullptr,
                         const Icons& icons = standardIcons());

    QLineEdit* lineEdit() const { return edit_; }
    QToolButton* clearButton() const { return clear_; }
    bool isSearchFocused() const { return focused_; }
    // Moves keyboard focus into the text (the window's Find command).
    void focusSearch();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void searchFocusedChanged(bool focused);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showModelText();
    void paintClearIcon();

    AppModel& model_;
    QLineEdit* edit_;
    QToolButton* clear_;
    const Icons& icons_;
    bool focused_ = false;
};

} // namespace kestrune

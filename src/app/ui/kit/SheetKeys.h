#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QAbstractButton;

namespace kestrune {

class Sheet;

// The keys of a sheet's button row: Escape presses the cancel button and Return the confirming
// one, each only while that button is enabled and shown. While `dismissible` says no, neither
// Escape nor the window manager closes the sheet; closes asked for by the program still do. It
// belongs to the sheet's content (`owner`), which a sheet may outlive.
class SheetKeys final : public QObject {
    Q_OBJECT

public:
    SheetKeys(Sheet& sheet, QObject& owner, QAbstractButton* cancel, QAbstractButton* confirm,
              std::function<bool()> dismissible = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QAbstractButton> cancel_;
    QPointer<QAbstractButton> confirm_;
    std::function<bool()> dismissible_;
};

} // namespace kestrune

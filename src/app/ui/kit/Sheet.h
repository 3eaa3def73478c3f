#pragma once

#include <QDialog>
#include <QPointer>

class QScrollArea;

namespace kestrune {

// A dialog shown over its window, modal to that window only. Open it with open() (never exec(),
// which would block the main thread) and finish it with accept(), reject() or done(); every
// finish emits `finished` once.
//
// While it is open, an open sheet keeps the application from quitting: quitting asks each window
// to close, and the sheet refuses that request (a close that does not come from the person).
// AllowsQuitWhileOpen turns this off. Closes from the window manager keep the dialog's own
// handling. Its window's menus and keys are blocked meanwhile, so the sheet takes the Quit
// shortcut itself and passes it on as the application's Quit request.
class Sheet : public QDialog {
    Q_OBJECT

public:
    explicit Sheet(QWidget* parent = nullptr);
    ~Sheet() override;

    bool preventsQuitWhileOpen() const { return preventsQuitWhileOpen_; }
    void setPreventsQuitWhileOpen(bool prevents) { preventsQuitWhileOpen_ = prevents; }
    // Whether a sheet open anywhere in the application refuses the quit; the Quit command asks
    // before it stops anything.
    static bool anyPreventsQuit();

    // Shows `content` as the sheet's body, replacing any before it. The sheet takes the content's
    // size and follows it as it grows or shrinks, never wider than the screen nor higher than its
    // window (and the screen); beyond that a content made by SheetParts::column scrolls its column
    // above its commands, and any other scrolls inside the sheet. The sheet's title follows the
    // content's window title.
    void setContent(QWidget* content);
    QWidget* content() const;
    QScrollArea* contentArea() const { return area_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitContent();
    QSize room() const;

    bool preventsQuitWhileOpen_ = true;
    QScrollArea* area_ = nullptr;
    QPointer<QWidget> watchedWindow_;
};

} // namespace kestrune

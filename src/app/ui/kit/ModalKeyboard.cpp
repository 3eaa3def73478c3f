/*
 * Watches a dialog through event filters and asks for activation when it shows or when the window
 * behind it is activated. Show puts the filter on the parent's window and on the dialog's native
 * window; once that one is exposed, the X11 helper gets the dialog and the native window's filter
 * comes off. Hide lets go of the window behind, so each opening looks up its parent window afresh.
 */
#include "app/ui/kit/ModalKeyboard.h"

#include "app/platform/X11ModalFocus.h"

#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace kestrune {

namespace {

class KeyboardTaker final : public QObject {
public:
    explicit KeyboardTaker(QDialog& dialog) : QObject(&dialog), dialog_(dialog) {
        dialog.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &dialog_) {
            if (event->type() == QEvent::Show) {
                watchWindowBehind();
                takeKeyboard();
                if (QWindow* handle = dialog_.windowHandle()) {
                    // Installing the same filter again does not double it, so reopening before an
                    // expose arrived is harmless.
                    handle->installEventFilter(this);
                }
            } else if (event->type() == QEvent::Hide) {
                stopWatching();
            }
        } else if (watched == dialog_.windowHandle() && event->type() == QEvent::Expose) {
            // Mapped now, so the focus can be given to it.
            if (dialog_.windowHandle()->isExposed()) {
                // Taken off at the first real exposure, so the helper is called once for each
                // showing, not at every later repaint.
                dialog_.windowHandle()->removeEventFilter(this);
                keepX11KeyboardOnModal(dialog_);
            }
        } else if (watched == behind_ && event->type() == QEvent::WindowActivate &&
                   dialog_.isVisible()) {
            takeKeyboard();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void watchWindowBehind() {
        QWidget* behind = dialog_.parentWidget() ? dialog_.parentWidget()->window() : nullptr;
        if (behind == behind_) {
            return;
        }
        stopWatching();
        behind_ = behind;
        if (behind_) {
            behind_->installEventFilter(this);
        }
    }

    void stopWatching() {
        if (behind_) {
            behind_->removeEventFilter(this);
        }
        behind_ = nullptr;
    }

    // After the event that asked for it: the window manager's own activation of the window
    // behind, and Qt's of the shown dialog, are handled by then.
    void takeKeyboard() {
        QTimer::singleShot(0, this, [this] {
            // Asked again when the timer fires, since the dialog may have closed or become active
            // in between.
            if (!dialog_.isVisible() || dialog_.isActiveWindow()) {
                return;
            }
            dialog_.raise();
            dialog_.activateWindow();
        });
    }

    QDialog& dialog_;
    // Reads null once the window behind is destroyed, so `stopWatching` does not touch a dead
    // widget.
    QPointer<QWidget> behind_;
};

} // namespace

void takeKeyboardWhileOpen(QDialog& dialog) {
    // Owned by the dialog through the QObject parent, so `dialog_` stays valid for the filter's
    // working life.
    new KeyboardTaker(dialog);
}

} // namespace kestrune

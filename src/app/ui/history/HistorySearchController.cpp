#include "app/ui/history/HistorySearchController.h"

#include "app/model/AppModel.h"
#include "app/platform/GlobalShortcut.h"
#include "app/platform/Pasteboard.h"
#include "app/platform/Translated.h"
#include "app/platform/WhenIdle.h"
#include "app/ui/history/HistorySearchView.h"
#include "app/ui/kit/ApplicationRequests.h"
#include "app/ui/kit/PanelFrame.h"
#include "app/ui/kit/Typography.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <utility>

namespace kestrune {

HistorySearchController::HistorySearchController(AppModel& model,
                                                 std::unique_ptr<GlobalShortcut> shortcut,
                                                 std::unique_ptr<Pasteboard> pasteboard)
    : model_(model), shortcut_(shortcut ? std::move(shortcut) : desktopGlobalShortcut()),
      pasteboard_(pasteboard ? std::move(pasteboard) : std::make_unique<SystemPasteboard>()),
      openMain_([] { emit ApplicationRequests::shared().openMainWindow(); }) {
    connect(shortcut_.get(), &GlobalShortcut::activated, this, &HistorySearchController::show);
    connect(shortcut_.get(), &GlobalShortcut::availableChanged, this,
            &HistorySearch::shortcutAvailableChanged);
    connect(&ApplicationRequests::shared(), &ApplicationRequests::openSearch, this,
            &HistorySearchController::show);
    // Where the desktop takes the key for us, it never reaches our windows; elsewhere it does,
    // and would press the focused control (Shift+Space is a button's Space).
    qApp->installEventFilter(this);
    // Another application in front hides the panel.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state != Qt::ApplicationActive) {
                    hidePanel();
                }
            });
}

HistorySearchController::~HistorySearchController() {
    delete panel_;
}

bool HistorySearchController::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease &&
        type != QEvent::ShortcutOverride) {
        return HistorySearch::eventFilter(watched, event);
    }
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (key->key() != Qt::Key_Space ||
        (key->modifiers() & ~Qt::KeypadModifier) != (Qt::ControlModifier | Qt::ShiftModifier)) {
        return HistorySearch::eventFilter(watched, event);
    }
    // Taken where it first arrives (the window, before its focused control), so seen once.
    if (type == QEvent::KeyPress && !key->isAutoRepeat()) {
        show();
    }
    return true;
}

void HistorySearchController::registerShortcut() {
    if (std::exchange(registered_, true)) {
        return;
    }
    shortcut_->start();
}

bool HistorySearchController::shortcutAvailable() const {
    return shortcut_->available();
}

void HistorySearchController::stop() {
    shortcut_->stop();
    hidePanel();
}

void HistorySearchController::makePanel() {
    // Framed: without the desktop's frame it would merge with a light window under it.
    panel_ = new PanelFrame(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    panel_->setObjectName("searchPanel");
    panel_->setWindowTitle(translated("Search Kestrune"));
    panel_->setFont(Typography::body());
    panel_->setFixedSize(HistorySearchView::panelWidth, HistorySearchView::panelHeight);
}

void HistorySearchController::makeView() {
    delete view_;
    QPointer<HistorySearchController> self(this);
    view_ = new HistorySearchView(
        model_,
        [self](const Event& event) {
            if (self) {
                self->open(event);
            }
        },
        [self] {
            if (self) {
                self->hidePanel();
            }
        },
        *pasteboard_, panel_);
    view_->setPathActions(pathActions_);
    panel_->layout()->addWidget(view_);
}

void HistorySearchController::prepare() {
    if (panel_) {
        return;
    }
    makePanel();
    makeView();
    viewUnshown_ = true;
    // The native window and the first polish and layout, which the first showing paid before.
    panel_->winId();
    panel_->ensurePolished();
    panel_->layout()->activate();
}

void HistorySearchController::prepareWhenIdle(std::chrono::milliseconds delay) {
    whenIdle(this, delay, [this] { prepare(); });
}

void HistorySearchController::show() {
    if (!panel_) {
        makePanel();
    }
    // Every showing starts with an empty query: a view made ahead and never shown has one.
    if (!std::exchange(viewUnshown_, false) || !view_) {
        makeView();
    }
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen) {
        QRect frame = panel_->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        panel_->move(frame.topLeft());
    }
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
}

void HistorySearchController::open(const Event& event) {
    // A copy: the view that holds the event goes with the next showing.
    const Event chosen = event;
    model_.openEvent(chosen);
    hidePanel();
    if (openMain_) {
        openMain_();
    }
}

void HistorySearchController::hidePanel() {
    if (panel_) {
        panel_->hide();
    }
}

} // namespace kestrune

#include "app/ui/kit/Sheet.h"

#include "app/ui/kit/AllowsQuitWhileOpen.h"
#include "app/ui/kit/ApplicationRequests.h"
#include "app/ui/kit/ModalKeyboard.h"
#include "app/ui/kit/WindowFit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrune {

Sheet::Sheet(QWidget* parent) : QDialog(parent) {
    setWindowModality(Qt::WindowModal);
    // The window under the sheet takes no keys while it is open, so Quit is offered here too.
    offerQuit(*this);
    takeKeyboardWhileOpen(*this);
}

Sheet::~Sheet() {
    // The guards inside go after this destructor, when the sheet is no longer one; they let go
    // of it now.
    for (AllowsQuitWhileOpen* guard : findChildren<AllowsQuitWhileOpen*>()) {
        guard->restore();
    }
}

bool Sheet::anyPreventsQuit() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const auto* sheet = qobject_cast<const Sheet*>(window);
        if (sheet && sheet->isVisible() && sheet->preventsQuitWhileOpen()) {
            return true;
        }
    }
    return false;
}

void Sheet::setContent(QWidget* content) {
    if (!area_) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        area_ = new QScrollArea(this);
        area_->setFrameShape(QFrame::NoFrame);
        area_->setWidgetResizable(true);
        // Tab goes to the controls inside, never to the area around them.
        area_->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(area_);
    }
    delete area_->takeWidget();
    area_->setWidget(content);
    content->installEventFilter(this);
    // Named as its content is, for the window list and assistive tools.
    setWindowTitle(content->windowTitle());
    connect(content, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
    QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    if (window != watchedWindow_) {
        if (watchedWindow_) {
            watchedWindow_->removeEventFilter(this);
        }
        watchedWindow_ = window;
        if (window) {
            window->installEventFilter(this);
        }
    }
    fitContent();
}

QWidget* Sheet::content() const {
    return area_ ? area_->widget() : nullptr;
}

bool Sheet::eventFilter(QObject* watched, QEvent* event) {
    // The content's layout has taken the change in by the time its request gets here.
    const bool contentChanged = watched == content() && event->type() == QEvent::LayoutRequest;
    const bool windowResized = watched == watchedWindow_ && event->type() == QEvent::Resize;
    if (contentChanged || windowResized) {
        fitContent();
    }
    return QDialog::eventFilter(watched, event);
}

QSize Sheet::room() const {
    // As wide as the screen allows with the sheet's frame, whatever its window's width: a narrow
    // window (the settings) would hide the content's trailing part, and its buttons, behind a
    // sideways scroll.
    QSize room = windowRoom(*this);
    if (watchedWindow_) {
        room.setHeight(std::min(room.height(), watchedWindow_->height()));
    }
    return room;
}

void Sheet::fitContent() {
    QWidget* shown = content();
    if (!shown) {
        return;
    }
    if (shown->layout()) {
        shown->layout()->activate();
    }
    const QSize room = this->room();
    const QSize wanted =
        shown->sizeHint().expandedTo(shown->minimumSizeHint()).expandedTo(shown->minimumSize());
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area_);
    int width = std::min(wanted.width(), room.width());
    const int laidOut = std::max(width, shown->minimumWidth());
    int height = shown->hasHeightForWidth() ? shown->heightForWidth(laidOut) : wanted.height();
    height = std::max(height, shown->minimumHeight());
    if (width < wanted.width()) {
        // Too narrow: the content scrolls sideways, under a bar of its own.
        height += bar;
    }
    if (height > room.height()) {
        height = room.height();
        // A content that gives way (a column that scrolls above its commands) takes the room as
        // it is; else the sheet scrolls it, and the bar takes its width from the content's, which
        // the sheet gives back if it can.
        const bool givesWay =
            !shown->hasHeightForWidth() &&
            std::max(shown->minimumSizeHint().height(), shown->minimumHeight()) <= room.height();
        if (!givesWay) {
            width = std::min(width + bar, room.width());
        }
    }
    resize(width, height);
}

void Sheet::closeEvent(QCloseEvent* event) {
    if (preventsQuitWhileOpen_ && isVisible() && !event->spontaneous()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace kestrune

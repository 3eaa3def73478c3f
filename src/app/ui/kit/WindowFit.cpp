/*
 * Fits a new window to its screen in two passes. The first sizes it before it is shown, using
 * assumed margins if the real ones are unknown. The second runs from an event filter once the real
 * frame margins arrive, then corrects size and position a single time.
 */
#include "app/ui/kit/WindowFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace kestrune {

namespace {

const QScreen* screenOf(const QWidget& window) {
    return window.screen() ? window.screen() : QGuiApplication::primaryScreen();
}

QRect availableArea(const QWidget& window) {
    const QScreen* screen = screenOf(window);
    return screen ? screen->availableGeometry() : QRect();
}

// Refits a new window once its frame is known; gone after that.
class FrameWatch final : public QObject {
public:
    // The window is also the parent, so a watch that never sees a frame is deleted with it.
    explicit FrameWatch(QWidget& window) : QObject(&window), window_(window) {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched == &window_ &&
            (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show)) {
            refitWhenFramed();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void refitWhenFramed() {
        const QWindow* handle = window_.windowHandle();
        // Null margins count as not reported yet, so the filter stays installed and tries again at
        // the next event.
        if (!handle || !window_.isVisible() || handle->frameMargins().isNull()) {
            return;
        }
        // Comes before the resize and move below, whose events would otherwise re-enter this
        // filter. Deletion is deferred because the object is still handling an event.
        window_.removeEventFilter(this);
        deleteLater();
        const QRect area = availableArea(window_);
        if (area.isEmpty()) {
            return;
        }
        const QMargins frame = handle->frameMargins();
        const QSize fitted =
            fittedWindowSize(window_.size(), area.size(), frame).expandedTo(window_.minimumSize());
        if (fitted != window_.size()) {
            window_.resize(fitted);
        }
        const QSize framed = fitted.grownBy(frame);
        const QPoint corner = fittedFramePosition(window_.frameGeometry().topLeft(), framed, area);
        if (corner != window_.frameGeometry().topLeft()) {
            window_.move(corner);
        }
    }

    QWidget& window_;
};

} // namespace

QSize fittedWindowSize(QSize wanted, QSize available, QMargins frame) {
    // With 1920 × 1040 available and margins 6, 38, 6, 6, the room is 1908 × 996.
    const QSize room(std::max(0, available.width() - frame.left() - frame.right()),
                     std::max(0, available.height() - frame.top() - frame.bottom()));
    return wanted.boundedTo(room);
}

QPoint fittedFramePosition(QPoint position, QSize frame, const QRect& available) {
    // QRect::right() is the last pixel inside, hence the + 1. In an area from 0 to 999, a 300 wide
    // frame at 900 moves to 700. The outer max favours the left edge when the frame is too wide.
    const int x =
        std::max(available.left(), std::min(position.x(), available.right() + 1 - frame.width()));
    const int y =
        std::max(available.top(), std::min(position.y(), available.bottom() + 1 - frame.height()));
    return {x, y};
}

QMargins frameMarginsOf(const QWidget& window) {
    if (window.windowFlags() & Qt::FramelessWindowHint) {
        return {};
    }
    const QWindow* handle = window.windowHandle();
    if (handle && !handle->frameMargins().isNull()) {
        return handle->frameMargins();
    }
    return assumedFrameMargins;
}

QSize windowRoom(const QWidget& window) {
    const QRect area = availableArea(window);
    if (area.isEmpty()) {
        // With no known screen area, the size is effectively unbounded.
        return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    }
    return fittedWindowSize(area.size(), area.size(), frameMarginsOf(window));
}

void fitNewWindow(QWidget& window, QSize wanted) {
    // The minimum size is applied last, so it wins over the room on the screen.
    window.resize(wanted.boundedTo(windowRoom(window)).expandedTo(window.minimumSize()));
    new FrameWatch(window);
}

} // namespace kestrune

#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

namespace kestrune::bench {

// Notes that a widget or one inside it was painted; `painted` is set back by its reader.
class PaintSeen final : public QObject {
public:
    explicit PaintSeen(const QWidget& watched) : watched_(watched) {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool painted = false;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() == QEvent::Paint && receiver->isWidgetType()) {
            const auto* widget = static_cast<const QWidget*>(receiver);
            painted = painted || widget == &watched_ || watched_.isAncestorOf(widget);
        }
        return false;
    }

private:
    const QWidget& watched_;
};

} // namespace kestrune::bench

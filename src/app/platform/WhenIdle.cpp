#include "app/platform/WhenIdle.h"

#include <QAbstractEventDispatcher>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <utility>

namespace kestrune {

void whenIdle(QObject* context, std::chrono::milliseconds delay, std::function<void()> work) {
    QTimer::singleShot(delay, context, [context, work = std::move(work)]() mutable {
        QAbstractEventDispatcher* dispatcher =
            QAbstractEventDispatcher::instance(context->thread());
        if (dispatcher == nullptr) {
            work();
            return;
        }
        // The loop is about to wait for events: nothing is pending. The work runs in the turn
        // after, outside the dispatcher's own signal.
        auto waiting = std::make_shared<QMetaObject::Connection>();
        *waiting = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, context,
                                    [waiting, work = std::move(work), context]() mutable {
                                        QObject::disconnect(*waiting);
                                        QTimer::singleShot(0, context, std::move(work));
                                    });
    });
}

} // namespace kestrune

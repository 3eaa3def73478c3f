#include "app/platform/BackgroundWork.h"

namespace kestrune::BackgroundWork {

QThreadPool& utilityPool() {
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool();
        created->setThreadPriority(QThread::LowPriority);
        return created;
    }();
    return *pool;
}

} // namespace kestrune::BackgroundWork

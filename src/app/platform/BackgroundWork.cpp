#include "app/platform/BackgroundWork.h"

namespace kestrune::BackgroundWork {

namespace {

// Never destroyed: work may still run on them when the process ends.
QThreadPool* lowPriorityPool(int bound) {
    auto* created = new QThreadPool();
    created->setThreadPriority(QThread::LowPriority);
    if (bound > 0) {
        created->setMaxThreadCount(bound);
    }
    return created;
}

} // namespace

QThreadPool& utilityPool() {
    static QThreadPool* pool = lowPriorityPool(0);
    return *pool;
}

QThreadPool& capturePool() {
    static QThreadPool* pool = lowPriorityPool(captureThreads);
    return *pool;
}

QThreadPool& folderPool() {
    static QThreadPool* pool = lowPriorityPool(folderThreads);
    return *pool;
}

} // namespace kestrune::BackgroundWork

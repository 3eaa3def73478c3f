#include "app/platform/BackgroundWork.h"

#include <QThread>

#include <algorithm>
#include <cerrno>

#include <sys/resource.h>
#include <unistd.h>

namespace kestrune::BackgroundWork {

void lowerThisThread(QThreadPool& pool) {
    thread_local bool lowered = false;
    if (lowered || !pool.contains(QThread::currentThread())) {
        return;
    }
    lowered = true;
    lowerCurrentThread();
}

void lowerCurrentThread() {
    // On Linux a thread's nice value is its own, and the process's id names the main thread's. A
    // failure leaves the thread as it was.
    errno = 0;
    const int mainNice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
    if (errno == 0) {
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()),
                      std::min(mainNice + lowPriorityNiceIncrement, 19));
    }
}

namespace {

// Never destroyed: work may still run on them when the process ends.
QThreadPool* lowPriorityPool(int bound) {
    auto* created = new QThreadPool();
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

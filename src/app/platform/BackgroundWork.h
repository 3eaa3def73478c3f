#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

// Work that may block (opening folders, reading files, waiting on a hung mount) never runs on the
// main thread. A service starts it here and awaits the returned QFuture with co_await, then
// applies the result on the main thread:
//
//     QFuture<bool> check = BackgroundWork::run([probe, path] { return ...; });
//     const bool readable = co_await check;
//
// The work must own copies of everything it reads: it may outlive the object that started it.
// It must not throw; it returns failures as values.
//
// Start work (and any coroutine) in a statement of its own, never inside the co_await
// expression: GCC 12 destroys the temporaries of a co_await expression twice.
namespace kestrune::BackgroundWork {

// How far the pools' threads below sit under the main thread, in nice values, like the platform's
// utility tasks: a busy pool gives the processors to the main thread first.
inline constexpr int lowPriorityNiceIncrement = 10;

// Gives the calling thread the low priority once, if it is one of `pool`'s threads: Qt's
// LowPriority changes nothing in Linux's normal scheduling class, where pool threads at the main
// thread's priority took its processor at every tick. A thread that waits for a future may run
// its work itself, and keeps its own priority.
void lowerThisThread(QThreadPool& pool);

// Gives the calling thread the low priority.
void lowerCurrentThread();

// `work`, run at the pool's low priority.
template <class Work> auto atLowPriority(QThreadPool& pool, Work&& work) {
    return [&pool, work = std::forward<Work>(work)]() mutable -> decltype(auto) {
        lowerThisThread(pool);
        return work();
    };
}

// Threads at low priority.
QThreadPool& utilityPool();

template <class Work> auto run(Work&& work) {
    return QtConcurrent::run(&utilityPool(),
                             atLowPriority(utilityPool(), std::forward<Work>(work)));
}

// The captures' own threads, at low priority: a capture, the opening of its folders and its extra
// sources read folders that may never answer, and so never take a thread that other work needs.
// Captures run one at a time; one abandoned past its limit keeps its thread, so the pool is
// bounded, and work beyond the bound waits for a thread of its own pool only.
inline constexpr int captureThreads = 4;
QThreadPool& capturePool();

template <class Work> auto runCapture(Work&& work) {
    return QtConcurrent::run(&capturePool(),
                             atLowPriority(capturePool(), std::forward<Work>(work)));
}

// Threads for work that reads the person's own folders and files (readability checks, opening
// a granted folder, a preview, the recent files): a folder on a mount that stopped answering
// keeps such a thread for as long as it hangs, so this work never takes a thread of the utility
// pool, whose other work (memory events, search texts, images) must go on. It is I/O, so many
// threads cost little; the bound keeps a mount that hangs every check from growing it without end.
inline constexpr int folderThreads = 16;
QThreadPool& folderPool();

template <class Work> auto runOnFolders(Work&& work) {
    return QtConcurrent::run(&folderPool(), atLowPriority(folderPool(), std::forward<Work>(work)));
}

// Hands the work's result to `apply` on `receiver`'s thread once it is ready, and nothing once
// `receiver` is gone. Where a coroutine does not fit; QFuture::then with a context object must not
// be used, as it asserts when the context goes before the work ends.
template <class T, class Apply> void deliver(QFuture<T> future, QObject* receiver, Apply apply) {
    auto* watcher = new QFutureWatcher<T>(receiver);
    QObject::connect(watcher, &QFutureWatcherBase::finished, receiver,
                     [watcher, apply = std::move(apply)]() mutable {
                         watcher->deleteLater();
                         apply(watcher->result());
                     });
    watcher->setFuture(std::move(future));
}

} // namespace kestrune::BackgroundWork

#pragma once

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

// Threads at low priority, like the platform's utility tasks.
QThreadPool& utilityPool();

template <class Work> auto run(Work&& work) {
    return QtConcurrent::run(&utilityPool(), std::forward<Work>(work));
}

} // namespace kestrune::BackgroundWork

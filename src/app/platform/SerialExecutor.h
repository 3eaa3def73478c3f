#pragma once

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace kestrune {

// Runs work one item at a time, in the order given, on one thread of its own: the way the
// application calls a core store whose operations must never interleave. The owner awaits the
// returned QFuture with co_await; work submitted later starts only after earlier work ended, so
// awaiting a no-op waits for everything before it. Destroying the executor waits for what is
// queued.
class SerialExecutor {
public:
    SerialExecutor() { pool_.setMaxThreadCount(1); }
    ~SerialExecutor() { pool_.waitForDone(); }
    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;

    template <class Work> auto run(Work&& work) {
        return QtConcurrent::run(&pool_, std::forward<Work>(work));
    }

private:
    QThreadPool pool_;
};

} // namespace kestrune

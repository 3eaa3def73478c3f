#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <coroutine>
#include <type_traits>
#include <utility>

namespace kestrune {

// Awaits a future and moves its result out of it. co_await on the future itself copies the
// result, and then frees the future's own copy, both on the awaiting (main) thread: for a merged
// history of tens of thousands of events that is milliseconds of a turn. The future must come
// from work that is never cancelled and returns its failures as values (BackgroundWork.h). Keep the
// awaiter in a variable of its own and await that, as for any coroutine (see BackgroundWork.h):
//
//     TakenResult taking(std::move(saving));
//     SavedJournal saved = co_await taking;
template <class T> class TakenResult {
    // takeResult moves only what moves without throwing, and copies the rest.
    static_assert(std::is_nothrow_move_constructible_v<T>);

public:
    explicit TakenResult(QFuture<T> future) : future_(std::move(future)) {}

    bool await_ready() const { return future_.isFinished(); }

    void await_suspend(std::coroutine_handle<> waiting) {
        auto* watcher = new QFutureWatcher<T>();
        QObject::connect(watcher, &QFutureWatcherBase::finished, [watcher, waiting] {
            watcher->deleteLater();
            waiting.resume();
        });
        watcher->setFuture(future_);
    }

    T await_resume() { return future_.takeResult(); }

private:
    QFuture<T> future_;
};

} // namespace kestrune

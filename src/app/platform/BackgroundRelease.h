#pragma once

#include <QCoreApplication>

#include <functional>
#include <memory>
#include <utility>

// A large value shared between the main thread and workers (a journal, an export's events) is
// freed on a thread of its own, whichever holder lets it go last: freeing hundreds of megabytes
// takes the main thread longer than a frame.
namespace kestrune::BackgroundRelease {

// Runs `release` on the releasing thread, after what was handed over before it. The thread runs
// at the pools' low priority, and frees with the standard library's own lock: many values let go
// at once wait their turn there instead of each taking a pool thread.
void later(std::function<void()> release);

// Returns once everything handed over so far has been freed.
void waitUntilReleased();

template <class T> std::shared_ptr<const T> shared(T value) {
    return std::shared_ptr<const T>(new T(std::move(value)), [](const T* held) {
        if (QCoreApplication::instance() == nullptr) {
            delete held;
            return;
        }
        later([held] { delete held; });
    });
}

} // namespace kestrune::BackgroundRelease

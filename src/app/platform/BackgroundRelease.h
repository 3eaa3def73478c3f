#pragma once

#include "app/platform/BackgroundWork.h"

#include <QCoreApplication>

#include <memory>
#include <utility>

// A large value shared between the main thread and workers (a journal, an export's events) is
// freed on the background pool, whichever holder lets it go last: freeing hundreds of megabytes
// takes the main thread longer than a frame.
namespace kestrune::BackgroundRelease {

template <class T> std::shared_ptr<const T> shared(T value) {
    return std::shared_ptr<const T>(new T(std::move(value)), [](const T* held) {
        if (QCoreApplication::instance() == nullptr) {
            delete held;
            return;
        }
        QFuture<void> releasing = BackgroundWork::run([held] { delete held; });
    });
}

} // namespace kestrune::BackgroundRelease

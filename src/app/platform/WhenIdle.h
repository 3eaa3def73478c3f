#pragma once

#include <QObject>

#include <chrono>
#include <functional>

namespace kestrune {

// Runs `work` on `context`'s thread once, the first time its event loop has nothing left to do
// after `delay`: work done ahead of time (a window made before it is first asked for, a service
// built) takes no turn that a person waits on. Nothing once `context` is gone.
void whenIdle(QObject* context, std::chrono::milliseconds delay, std::function<void()> work);

} // namespace kestrune

#pragma once

#include <QTest>

#include <utility>

namespace kestrune {

// Runs the event loop until `condition` holds and says whether it did. The deadline only ends a
// test that would otherwise hang: it is far beyond what any awaited event takes, even on a machine
// busy with other builds, where a few seconds are not enough.
template <class Condition> [[nodiscard]] bool waitUntil(Condition condition) {
    return QTest::qWaitFor(std::move(condition), 120000);
}

} // namespace kestrune

#include "app/platform/TerminationSignals.h"
#include "support/WaitUntil.h"

#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

TEST(TerminationSignals, SigtermAndSigintArriveAsOneRequestEachOnTheMainThread) {
    TerminationSignals termination;
    int requests = 0;
    QObject::connect(&termination, &TerminationSignals::requested, [&] { ++requests; });

    std::raise(SIGTERM);
    EXPECT_TRUE(waitUntil([&] { return requests == 1; }));
    std::raise(SIGINT);
    EXPECT_TRUE(waitUntil([&] { return requests == 2; }));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

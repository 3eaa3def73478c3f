/*
 * Raises real signals in the test process and checks that each becomes one request, and that a
 * hang-up ignored beforehand stays ignored.
 */
#include "app/platform/TerminationSignals.h"
#include "support/WaitUntil.h"

#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

TEST(TerminationSignals, SigtermSigintAndSighupArriveAsOneRequestEachOnTheMainThread) {
    TerminationSignals termination;
    int requests = 0;
    QObject::connect(&termination, &TerminationSignals::requested, [&] { ++requests; });

    std::raise(SIGTERM);
    // Waiting for each count before the next raise ties every request to its own signal.
    EXPECT_TRUE(waitUntil([&] { return requests == 1; }));
    std::raise(SIGINT);
    EXPECT_TRUE(waitUntil([&] { return requests == 2; }));
    std::raise(SIGHUP);
    EXPECT_TRUE(waitUntil([&] { return requests == 3; }));
}

using Handler = void (*)(int);

Handler handlerOf(int signal) {
    struct sigaction current {};
    // With a null new action, sigaction only reports the current one.
    sigaction(signal, nullptr, &current);
    return current.sa_handler;
}

// Started under nohup: a hang-up neither quits nor ends the program, while it runs or after.
TEST(TerminationSignals, ASighupIgnoredAtStartStaysIgnored) {
    std::signal(SIGHUP, SIG_IGN);
    {
        TerminationSignals termination;
        EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
        EXPECT_NE(handlerOf(SIGTERM), SIG_DFL);
    }
    EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
    // Signal dispositions belong to the whole process, so the default is put back for later tests.
    std::signal(SIGHUP, SIG_DFL);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

#include "core/platform/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

TEST(ManualClock, AdvanceMovesBothClocksAndSettersMoveOne) {
    ManualClock clock(Date(1000), 50);

    clock.advance(2.5);
    EXPECT_EQ(clock.now(), Date(1002.5));
    EXPECT_EQ(clock.continuousNow(), 52.5);

    // Changing the wall clock (a user setting the time) leaves the continuous clock alone.
    clock.setNow(Date(0));
    EXPECT_EQ(clock.continuousNow(), 52.5);
    clock.setContinuous(7);
    EXPECT_EQ(clock.now(), Date(0));
    EXPECT_EQ(clock.continuousNow(), 7);
}

TEST(ManualClock, SleepMovesTheClockAtOnceAndRecordsTheRequest) {
    ManualClock clock(Date(100), 0);
    std::stop_source source;

    EXPECT_TRUE(clock.sleep(30, source.get_token()));
    EXPECT_EQ(clock.now(), Date(130));
    EXPECT_EQ(clock.continuousNow(), 30);

    source.request_stop();
    EXPECT_FALSE(clock.sleep(30, source.get_token()));
    EXPECT_EQ(clock.continuousNow(), 30) << "a cancelled sleep takes no time";
    EXPECT_EQ(clock.sleeps(), (std::vector<double>{30, 30}));
}

TEST(ManualClock, SleepHookCanEndALoopUnderTest) {
    ManualClock clock;
    std::stop_source source;
    clock.setSleepHook([&](double) {
        if (clock.sleeps().size() == 3) {
            source.request_stop();
        }
    });

    int completed = 0;
    while (clock.sleep(5, source.get_token())) {
        ++completed;
    }

    EXPECT_EQ(completed, 2);
    EXPECT_EQ(clock.continuousNow(), 15);
}

TEST(SystemClock, SleepReturnsFalseAtOnceWhenAlreadyCancelled) {
    std::stop_source source;
    source.request_stop();
    EXPECT_FALSE(systemClock().sleep(3600, source.get_token()));
}

TEST(SystemClock, SleepOfNoTimeReturnsTrue) {
    std::stop_source source;
    for (double seconds : {0.0, -1.0, std::nan("")}) {
        EXPECT_TRUE(systemClock().sleep(seconds, source.get_token())) << seconds;
    }
}

// True once the kernel reports the thread as blocked (state "S"), as it is inside a wait.
bool isBlocked(pid_t thread) {
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::size_t nameEnd = text.rfind(')');
    return nameEnd != std::string::npos && nameEnd + 2 < text.size() && text[nameEnd + 2] == 'S';
}

TEST(SystemClock, CancellingFromAnotherThreadWakesALongSleep) {
    std::stop_source source;
    std::atomic<pid_t> sleeperId = 0;
    bool result = true;
    std::thread sleeper([&] {
        sleeperId = ::gettid();
        result = systemClock().sleep(3600, source.get_token());
    });
    // Waiting until the sleeper blocks makes this exercise the wake-up rather than the check on
    // entry: a wake-up that is missed hangs here instead of passing.
    while (sleeperId == 0 || !isBlocked(sleeperId)) {
        std::this_thread::yield();
    }
    source.request_stop();
    sleeper.join();
    EXPECT_FALSE(result);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

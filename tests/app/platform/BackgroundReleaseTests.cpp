/*
 * Checks that a value held through BackgroundRelease is destroyed on another thread once its last
 * owner lets go on this one. A probe sends the id of its destroying thread through a promise, and
 * the test compares that id with its own.
 */
#include "app/platform/BackgroundRelease.h"

#include "support/BackgroundWorkEnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// Tells which thread destroyed it.
struct DestructionProbe {
    // Empty in a moved-from probe, so temporaries die silently and only the final holder reports.
    // A second set_value would throw out of the destructor and end the program.
    std::shared_ptr<std::promise<std::thread::id>> destroyedOn;
    ~DestructionProbe() {
        if (destroyedOn) {
            destroyedOn->set_value(std::this_thread::get_id());
        }
    }
    DestructionProbe(std::shared_ptr<std::promise<std::thread::id>> promise)
        : destroyedOn(std::move(promise)) {}
    DestructionProbe(DestructionProbe&& other) noexcept = default;
};

std::thread::id destructionThread(std::future<std::thread::id>& destroyed) {
    // A safety net only: the releasing thread frees it at once.
    if (destroyed.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
        // The default id returned after this matches no running thread, and the test rejects it
        // separately.
        ADD_FAILURE() << "never freed";
        return {};
    }
    return destroyed.get();
}

TEST(BackgroundReleaseTest, ALargeValueLetGoOnTheMainThreadIsFreedOnAnotherThread) {
    auto promise = std::make_shared<std::promise<std::thread::id>>();
    std::future<std::thread::id> destroyed = promise->get_future();
    std::shared_ptr<const DestructionProbe> shared =
        BackgroundRelease::shared(DestructionProbe(promise));
    std::shared_ptr<const DestructionProbe> second = shared;
    shared.reset();
    // Another owner remains: nothing is freed yet.
    EXPECT_NE(destroyed.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    second.reset();
    const std::thread::id thread = destructionThread(destroyed);
    EXPECT_NE(thread, std::thread::id());
    EXPECT_NE(thread, std::this_thread::get_id());
    // Lets the background work finish before the test ends.
    waitForBackgroundWork();
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

#include "app/platform/TakenResult.h"

#include "support/Gate.h"

#include <QCoroTask>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <memory>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// A result that counts its copies: awaiting must hand over the work's own value.
struct Counted {
    Counted() = default;
    Counted(const Counted& other) : copies(other.copies), value(other.value) { ++*copies; }
    Counted(Counted&&) noexcept = default;
    Counted& operator=(const Counted&) = delete;
    Counted& operator=(Counted&&) noexcept = default;

    std::shared_ptr<int> copies = std::make_shared<int>(0);
    int value = 0;
};

QCoro::Task<Counted> awaitTaken(QFuture<Counted> future) {
    TakenResult taking(std::move(future));
    Counted result = co_await taking;
    co_return result;
}

// Awaited while the work still runs and once it has ended, the result comes out uncopied.
TEST(TakenResultTest, MovesTheResultOutOfAPendingOrFinishedFuture) {
    for (const bool pending : {true, false}) {
        SCOPED_TRACE(pending ? "pending" : "finished");
        auto gate = std::make_shared<Gate>();
        if (pending) {
            gate->hold();
        }
        QFuture<Counted> work = QtConcurrent::run([gate] {
            gate->pass();
            Counted made;
            made.value = 7;
            return made;
        });
        if (!pending) {
            work.waitForFinished();
        }
        QCoro::Task<Counted> awaiting = awaitTaken(work);
        gate->release();
        const Counted result = QCoro::waitFor(awaiting);
        EXPECT_EQ(result.value, 7);
        EXPECT_EQ(*result.copies, 0);
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

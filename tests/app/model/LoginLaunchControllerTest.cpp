#include "app/model/LoginLaunchController.h"
#include "support/FakeLoginItems.h"
#include "support/WaitUntil.h"

#include <QCoroTask>
#include <QTest>

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Status = LoginItemStatus;

TEST(LoginLaunchController, ReadsTheStatusAtOnceAndCountsApprovalAsOn) {
    const struct {
        Status status;
        bool enabled;
    } cases[] = {{Status::notRegistered, false},
                 {Status::enabled, true},
                 {Status::requiresApproval, true},
                 {Status::notFound, false}};
    for (const auto& c : cases) {
        FakeLoginItems items;
        items.scripted = c.status;
        LoginLaunchController controller(items);
        EXPECT_EQ(controller.status(), c.status);
        EXPECT_EQ(controller.enabled(), c.enabled);
        EXPECT_FALSE(controller.busy());
        EXPECT_FALSE(controller.error());
    }
}

TEST(LoginLaunchController, ASuccessfulChangeEndsOnTheReportedStatus) {
    FakeLoginItems items;
    LoginLaunchController controller(items);
    QCoro::waitFor(controller.setEnabled(true));
    EXPECT_EQ(items.registers, 1);
    EXPECT_TRUE(controller.enabled());

    // An item awaiting approval is switched off by unregistering it.
    items.scripted = Status::requiresApproval;
    // The refresh is needed because the controller still holds the enabled status from the change
    // above.
    QCoro::waitFor(controller.refreshStatus());
    QCoro::waitFor(controller.setEnabled(false));
    EXPECT_EQ(items.unregisters, 1);
    EXPECT_EQ(controller.status(), Status::notRegistered);
    EXPECT_FALSE(controller.busy());
}

TEST(LoginLaunchController, ARefusalShowsThePrefixedErrorAndTheSystemsStatus) {
    FakeLoginItems items;
    items.refusal = "Not allowed.";
    LoginLaunchController controller(items);
    // Taken after construction, which does a reading of its own, so that the later count covers
    // only setEnabled. A refused change must still read the status exactly once.
    const int readsBefore = items.statusReads;
    QCoro::waitFor(controller.setEnabled(true));
    EXPECT_EQ(controller.error(), "Couldn’t change Open at Login. Not allowed.");
    EXPECT_FALSE(controller.enabled());
    EXPECT_EQ(items.statusReads, readsBefore + 1);
    EXPECT_FALSE(controller.busy());

    // The next change clears the old error when it starts.
    items.refusal.reset();
    QCoro::waitFor(controller.setEnabled(true));
    EXPECT_FALSE(controller.error());
    EXPECT_TRUE(controller.enabled());
}

TEST(LoginLaunchController, ARequestWhileAnUnregisterIsPendingIsDropped) {
    FakeLoginItems items;
    items.scripted = Status::enabled;
    items.holdUnregister = true;
    LoginLaunchController controller(items);
    // Kept rather than waited for: it cannot finish before finishUnregister is called, so waiting
    // here would block.
    QCoro::Task<> unregistering = controller.setEnabled(false);
    ASSERT_TRUE(items.unregisterPending());
    EXPECT_TRUE(controller.busy());

    // This wait returns while the unregister is still held, so the second request is neither
    // queued nor run later.
    QCoro::waitFor(controller.setEnabled(true));
    EXPECT_EQ(items.registers, 0);

    items.finishUnregister();
    EXPECT_TRUE(waitUntil([&] { return !controller.busy(); }));
    EXPECT_FALSE(controller.busy());
    EXPECT_EQ(controller.status(), Status::notRegistered);
}

TEST(LoginLaunchController, AReadingThatAnswersLateNeverOvertakesANewerOne) {
    FakeLoginItems items;
    items.holdStatus = true;
    LoginLaunchController controller(items);
    // Until the first reading answers, the switch reads off.
    ASSERT_EQ(items.statusReadsPending(), 1u);
    EXPECT_EQ(controller.status(), Status::notRegistered);

    // A second reading starts while the first still waits; the first answers last.
    items.scripted = Status::enabled;
    QCoro::Task<> second = controller.refreshStatus();
    ASSERT_EQ(items.statusReadsPending(), 2u);
    // Index 1 is the newer reading, so the answers arrive in reverse order.
    items.finishStatus(1);
    ASSERT_TRUE(waitUntil([&] { return controller.status() == Status::enabled; }));
    items.scripted = Status::notRegistered;
    items.finishStatus(0);
    // Waits for the second answer to be delivered; checking earlier would pass without the late
    // answer having had its chance to replace the status.
    ASSERT_TRUE(waitUntil([&] { return items.statusAnswers == 2; }));
    EXPECT_EQ(controller.status(), Status::enabled);
    QCoro::waitFor(std::move(second));
}

TEST(LoginLaunchController, TheSwitchStaysBusyUntilTheStatusAfterTheChangeIsRead) {
    FakeLoginItems items;
    LoginLaunchController controller(items);
    // Set after construction so that the constructor's reading goes through and the one pending
    // reading below belongs to the change.
    items.holdStatus = true;
    QCoro::Task<> changing = controller.setEnabled(true);
    EXPECT_EQ(items.registers, 1);
    ASSERT_EQ(items.statusReadsPending(), 1u);
    EXPECT_TRUE(controller.busy());
    // The item is registered already, yet the switch stays off: it follows the status read back,
    // not the request.
    EXPECT_FALSE(controller.enabled());
    items.finishStatus();
    EXPECT_TRUE(waitUntil([&] { return !controller.busy(); }));
    EXPECT_TRUE(controller.enabled());
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

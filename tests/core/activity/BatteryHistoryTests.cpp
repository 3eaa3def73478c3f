/*
 * Drives BatteryHistory with dated battery readings and checks which records come out, when, and
 * with what charging interval. A reading goes in through receive, waits out the delay, and becomes
 * records once settle is called late enough; the records come from comparing it with the reading
 * that settled before it. The history also remembers the open charging interval and whether the
 * low and full records were already given, so the outcome depends on the whole sequence. Feed
 * plays such sequences on a fixed clock, while the tests about timing call receive and settle
 * themselves.
 */
#include "core/activity/BatteryHistory.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Kind = BatteryActivity::Kind;
constexpr bool on = true;
constexpr bool off = false;
// An unknown value, which is not the same as off: a charging interval opens after charging off,
// but not after charging absent.
constexpr std::nullopt_t absent = std::nullopt;

// (external power, percentage, charging, fully charged)
BatteryObservation reading(bool externalPower, std::optional<std::int64_t> percentage,
                           std::optional<bool> charging, std::optional<bool> fullyCharged) {
    return BatteryObservation::make(externalPower, percentage, charging, fullyCharged);
}

// Keeps the order of the records, so comparing kinds also checks their order. The optional
// activity is dereferenced unchecked, so pass only records that carry one.
std::vector<Kind> kindsOf(const std::vector<SystemActivity>& records) {
    std::vector<Kind> kinds;
    for (const auto& record : records) {
        kinds.push_back(record.batteryActivity->kind);
    }
    return kinds;
}

// Feeds each reading ten seconds after the last, and settles two seconds after it.
struct Feed {
    BatteryHistory history;
    // Raised before each use, so the first reading arrives at 10, the second at 20 and the fourth
    // at 40; tests that compare dates rely on this.
    double time = 0;

    std::vector<SystemActivity> operator()(const std::optional<BatteryObservation>& next) {
        time += 10;
        history.receive(next, Date(time));
        // Settling exactly at the end of the delay must be enough. With readings ten seconds
        // apart, each one settles before the next arrives, so none is replaced while it waits.
        return history.settle(Date(time + BatteryHistory::delay));
    }
};

TEST(BatteryHistoryTest, SettledReadingsYieldTheirBatteryRecords) {
    struct Step {
        // Empty stands for no battery reading at all, which is fed to the history like any other
        // step.
        std::optional<BatteryObservation> reading;
        std::vector<Kind> recorded;
    };
    // The re-arming limits are tested from both sides. Once 19 has given a low record, 25 on
    // external power lets 18 give another, while 24 does not. After a full record at 100, going to
    // 95 and back gives nothing, but 94 allows a second one. Where one reading causes two records,
    // the switch to battery comes before low.
    const struct {
        const char* situation;
        std::vector<Step> steps;
    } cases[] = {
        {"a first reading that is low arms the low record",
         {{reading(off, 15, off, off), {}}, {reading(off, 12, off, off), {}}}},
        {"a drop below 20 on battery is low",
         {{reading(off, 21, off, off), {}}, {reading(off, 19, off, off), {Kind::low}}}},
        {"a recovery on battery does not re-arm low",
         {{reading(off, 21, off, off), {}},
          {reading(off, 19, off, off), {Kind::low}},
          {reading(off, 30, off, off), {}},
          {reading(off, 18, off, off), {}}}},
        {"25 % on external power re-arms low",
         {{reading(off, 21, off, off), {}},
          {reading(off, 19, off, off), {Kind::low}},
          {reading(on, 25, on, off), {Kind::powerConnected}},
          {reading(off, 22, off, off), {Kind::switchedToBattery}},
          {reading(off, 18, off, off), {Kind::low}}}},
        {"24 % on external power does not re-arm low",
         {{reading(off, 21, off, off), {}},
          {reading(off, 19, off, off), {Kind::low}},
          {reading(on, 24, on, off), {Kind::powerConnected}},
          {reading(off, 22, off, off), {Kind::switchedToBattery}},
          {reading(off, 18, off, off), {}}}},
        {"a drop below 20 on external power is not low",
         {{reading(on, 20, on, off), {}}, {reading(on, 19, on, off), {}}}},
        {"a drop without a percentage before it is not low",
         {{reading(off, absent, off, off), {}}, {reading(off, 10, off, off), {}}}},
        {"power connected, then switched to battery",
         {{reading(off, 50, off, off), {}},
          {reading(on, 50, on, off), {Kind::powerConnected}},
          {reading(off, 80, off, off), {Kind::switchedToBattery}}}},
        {"power removed at 19 % after 20 %: switched to battery, then low",
         {{reading(on, 20, on, off), {}},
          {reading(off, 19, off, off), {Kind::switchedToBattery, Kind::low}}}},
        {"a full charge after charging",
         {{reading(off, 90, off, off), {}},
          {reading(on, 99, on, off), {Kind::powerConnected}},
          {reading(on, 100, off, on), {Kind::fullyCharged}}}},
        {"an absent earlier fully-charged flag never qualifies",
         {{reading(on, 100, off, absent), {}}, {reading(on, 100, off, on), {}}}},
        {"a first reading that is fully charged arms the full record",
         {{reading(on, 100, off, on), {}},
          {reading(on, 96, on, off), {}},
          {reading(on, 100, off, on), {}}}},
        {"95 % does not re-arm the full record, 94 % does",
         {{reading(on, 90, on, off), {}},
          {reading(on, 100, off, on), {Kind::fullyCharged}},
          {reading(on, 95, on, off), {}},
          {reading(on, 100, off, on), {}},
          {reading(off, 94, off, off), {Kind::switchedToBattery}},
          {reading(on, 94, on, off), {Kind::powerConnected}},
          {reading(on, 100, off, on), {Kind::fullyCharged}}}},
        {"an absent reading forgets everything: the next reading is a new starting point",
         {{reading(off, 50, off, off), {}},
          {std::nullopt, {}},
          {reading(on, 50, on, off), {}},
          {reading(off, 50, off, off), {Kind::switchedToBattery}}}},
        {"a changed percentage alone is no record",
         {{reading(off, 60, off, off), {}}, {reading(off, 59, off, off), {}}}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.situation);
        // Each row needs a fresh history, since spent records and open intervals would otherwise
        // carry over into the next.
        Feed feed;
        for (std::size_t index = 0; index < testCase.steps.size(); ++index) {
            const auto records = feed(testCase.steps[index].reading);
            EXPECT_EQ(kindsOf(records), testCase.steps[index].recorded) << "step " << index;
        }
    }
}

TEST(BatteryHistoryTest, RecordsOfOneSettleShareTimeReadingsAndChargingInterval) {
    BatteryHistory history;
    const auto start = reading(off, 30, off, off);
    const auto charging = reading(on, 30, on, off);
    const auto unplugged = reading(off, 19, off, off);
    history.receive(start, Date(0));
    history.receive(charging, Date(10));
    // This settle makes charging the reading to compare with. The interval it opens starts at 10,
    // when the reading was received, not at 12.
    EXPECT_EQ(kindsOf(history.settle(Date(12))), std::vector<Kind>{Kind::powerConnected});

    history.receive(unplugged, Date(20));
    // Only 1.9 seconds have passed. The early call must leave the waiting reading in place,
    // because the next settle still has to deliver it.
    EXPECT_TRUE(history.settle(Date(21.9)).empty());
    // Settling later than necessary does not shift the records: they are dated 20, when the
    // reading arrived, and the interval ends then too.
    const auto records = history.settle(Date(22.5));
    ASSERT_EQ(kindsOf(records), (std::vector<Kind>{Kind::switchedToBattery, Kind::low}));
    const auto session = ObservedSession::make(Date(10), Date(20), charging, unplugged);
    for (const auto& record : records) {
        // Id and kind are taken from the record itself, since the kinds were checked above and the
        // ids are compared below. Everything else must match in full.
        auto expected =
            SystemActivity::make(record.id, Date(20), SystemActivity::Kind::batteryChanged);
        expected.batteryActivity =
            BatteryActivity{record.batteryActivity->kind, charging, session, unplugged};
        // In particular no power observation: the reading is in the activity.
        EXPECT_EQ(record, expected);
    }
    EXPECT_NE(records[0].id, records[1].id);
}

// Each row plays readings at 10, 20, 30 and 40. Charging at 20 opens an interval only if the
// reading at 10 said that charging was off. An unknown flag does not count as off, so the third
// row ends without a session.
TEST(BatteryHistoryTest, AChargingIntervalOpensOnlyAfterAReadingThatWasNotCharging) {
    const struct {
        const char* situation;
        BatteryObservation before;
        bool interval;
    } cases[] = {
        {"after battery power", reading(off, 50, off, off), true},
        {"after external power that was not charging", reading(on, 50, off, off), true},
        {"after external power whose charging was unknown", reading(on, 50, absent, off), false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.situation);
        Feed feed;
        feed(testCase.before);
        feed(reading(on, 60, on, off));
        feed(reading(on, 61, on, off));
        const auto records = feed(reading(off, 62, off, off));
        // The access to the first record below depends on this. A failure leaves the whole test,
        // including the rows still to come.
        ASSERT_EQ(kindsOf(records), std::vector<Kind>{Kind::switchedToBattery});
        const auto& session = records[0].batteryActivity->session;
        EXPECT_EQ(session.has_value(), testCase.interval);
        if (session) {
            // From the first charging reading, kept while charging went on.
            EXPECT_EQ(session->startedAt, Date(20));
            EXPECT_EQ(session->initialBattery, reading(on, 60, on, off));
            EXPECT_EQ(session->endedAt, Date(40));
        }
    }
}

// The readings arrive at 10, 20 and 30, so the interval runs from 20 to 30. Unplugging at 40 finds
// no open interval, and the full flag still being on does not give a second full record.
TEST(BatteryHistoryTest, AFullChargeCarriesTheIntervalAndEndsIt) {
    Feed feed;
    feed(reading(off, 90, off, off));
    feed(reading(on, 99, on, off));
    const auto full = feed(reading(on, 100, off, on));
    ASSERT_EQ(kindsOf(full), std::vector<Kind>{Kind::fullyCharged});
    EXPECT_EQ(full[0].batteryActivity->session,
              ObservedSession::make(Date(20), Date(30), reading(on, 99, on, off),
                                    reading(on, 100, off, on)));

    const auto unplugged = feed(reading(off, 100, off, on));
    ASSERT_EQ(kindsOf(unplugged), std::vector<Kind>{Kind::switchedToBattery});
    EXPECT_EQ(unplugged[0].batteryActivity->session, std::nullopt);
}

// Charging stops at 30 while external power stays, which ends the interval begun at 20. The switch
// to battery at 40 must not carry a session that counts the time without charging.
TEST(BatteryHistoryTest, NotChargingOnExternalPowerClosesTheIntervalSilently) {
    Feed feed;
    feed(reading(off, 50, off, off));
    feed(reading(on, 50, on, off));
    EXPECT_TRUE(feed(reading(on, 80, off, off)).empty());
    const auto records = feed(reading(off, 80, off, off));
    ASSERT_EQ(kindsOf(records), std::vector<Kind>{Kind::switchedToBattery});
    EXPECT_EQ(records[0].batteryActivity->session, std::nullopt);
}

// The result is true when a reading differs from the latest one received and false for a repeat.
// No reading on an empty history counts as a repeat.
TEST(BatteryHistoryTest, ReceiveSaysWhetherASettleIsDue) {
    BatteryHistory history;
    const auto a = reading(off, 50, off, off);
    const auto b = reading(on, 50, on, off);
    EXPECT_FALSE(history.receive(std::nullopt, Date(0)));
    EXPECT_TRUE(history.receive(a, Date(1)));
    EXPECT_FALSE(history.receive(a, Date(2)));

    // A repeat does not restart the wait.
    EXPECT_TRUE(history.receive(b, Date(10)));
    EXPECT_FALSE(history.receive(b, Date(11)));
    // No settle was called between a and b, yet b gives a record, so a already served as the
    // reading to compare with.
    const auto records = history.settle(Date(12));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].timestamp, Date(10));

    // A, B, A within the delay: nothing, and A stays the baseline.
    EXPECT_TRUE(history.receive(a, Date(20)));
    // Here b is the settled reading and a lasted one second, so the return to b leaves nothing to
    // report. It still differs from a, hence true.
    EXPECT_TRUE(history.receive(b, Date(21)));
    EXPECT_TRUE(history.settle(Date(30)).empty());
    EXPECT_TRUE(history.receive(a, Date(31)));
    EXPECT_EQ(kindsOf(history.settle(Date(40))), std::vector<Kind>{Kind::switchedToBattery});

    EXPECT_TRUE(history.receive(std::nullopt, Date(50)));
    EXPECT_FALSE(history.receive(std::nullopt, Date(51)));
}

TEST(BatteryHistoryTest, AResetMakesTheNextReadingAStartingPoint) {
    Feed feed;
    feed(reading(off, 21, off, off));
    // Without the reset, 21 followed by 19 would give a low record, as in the table above.
    feed.history.reset();
    EXPECT_TRUE(feed(reading(off, 19, off, off)).empty());
    // The starting point at 19 % armed the low record, and a recovery on battery keeps it armed.
    EXPECT_TRUE(feed(reading(off, 25, off, off)).empty());
    // Going from 25 to 18 does cross the limit, so it is the spent low record that keeps this step
    // silent.
    EXPECT_TRUE(feed(reading(off, 18, off, off)).empty());
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

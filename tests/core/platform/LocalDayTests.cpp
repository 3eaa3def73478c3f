#include "core/platform/LocalDay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// One DayStarts asked many times in a row answers each date as a fresh calendar does, whatever
// the order, also over clock changes at and near midnight and a day a zone skipped.
TEST(LocalDayTests, ReusedDayStartsAnswersAsAFreshOneInAnyOrder) {
    struct Case {
        const char* zone;
        double around; // a clock change, in Unix seconds
    };
    const Case cases[] = {
        {"America/Sao_Paulo", 1541300400},   // midnight skipped
        {"America/Havana", 1699156800},      // midnight repeated
        {"Europe/Berlin", 1711846800},       // 02:00 skipped
        {"Australia/Lord_Howe", 1712417400}, // half an hour repeated
        {"Pacific/Apia", 1325239200},        // 2011-12-30 skipped whole
        {"UTC", 1700000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(c.zone));
        std::vector<Date> dates;
        // Every 17 minutes over three days each side, with the instants around midnights.
        for (double at = c.around - 3 * 86'400; at <= c.around + 3 * 86'400; at += 17 * 60) {
            dates.push_back(Date::fromUnix(at));
        }
        const std::size_t spaced = dates.size();
        for (std::size_t index = 0; index < spaced; ++index) {
            const Date day = startOfDay(dates[index], *zone);
            dates.push_back(day);
            dates.push_back(day.addingSeconds(-0.001));
        }
        std::vector<Date> newestFirst = dates;
        std::sort(newestFirst.begin(), newestFirst.end(), std::greater<>());
        std::vector<Date> oldestFirst = dates;
        std::sort(oldestFirst.begin(), oldestFirst.end());
        std::vector<Date> shuffled = dates;
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
        for (const std::vector<Date>* order : {&newestFirst, &oldestFirst, &shuffled}) {
            DayStarts reused(*zone);
            for (Date date : *order) {
                ASSERT_EQ(reused.startOfDay(date), startOfDay(date, *zone))
                    << "at " << date.unixSeconds();
            }
        }
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

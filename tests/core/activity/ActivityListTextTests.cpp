/*
 * Checks that a list text built step by step equals what ActivityFile::encode gives for the whole
 * list. A plain vector is changed alongside the text, dropping records from the front and
 * appending one, and the two are compared after each step. A record that cannot be encoded must
 * fail both when it is appended and when it is in the starting list.
 */
#include "core/activity/ActivityListText.h"

#include "core/activity/ActivityFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

std::vector<SystemActivity> records(int count) {
    std::vector<SystemActivity> list;
    for (int number = 0; number < count; ++number) {
        auto record = SystemActivity::make(Uuid::random(), Date(number + 0.25),
                                           SystemActivity::Kind::volumeChanged);
        // Texts that need escaping or repair, so that each record's text is its own.
        record.environmentActivity =
            EnvironmentActivity::make("Disk \"" + std::to_string(number) + "\" \xff", "/Volumes/é");
        list.push_back(record);
    }
    return list;
}

TEST(ActivityListTextTest, DroppingAndAppendingGivesTheTextOfTheWholeNewList) {
    const struct {
        int count;
        std::size_t dropped;
    } cases[] = {{0, 0}, {1, 0}, {1, 1}, {3, 0}, {3, 1}, {3, 2}, {3, 3}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(::testing::Message() << testCase.count << " drop " << testCase.dropped);
        auto list = records(testCase.count);
        ActivityListText text(list);
        EXPECT_EQ(text.text(), ActivityFile::encode(list));

        // Several steps in a row, so that the positions carried forward are checked too.
        for (int step = 0; step < 3; ++step) {
            const auto added = records(1).front();
            // Later steps drop one record: 1 % (size + 1) is 1 for a list that holds something and
            // would be 0 for an empty one, which keeps the erase below in range.
            const std::size_t dropped = step == 0 ? testCase.dropped : 1 % (list.size() + 1);
            text = text.following(dropped, added);
            list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(dropped));
            list.push_back(added);
            EXPECT_EQ(text.text(), ActivityFile::encode(list)) << step;
        }
    }
}

TEST(ActivityListTextTest, ARecordThatCannotBeEncodedFails) {
    auto bad = records(1).front();
    // JSON has no number for NaN, so this timestamp cannot be written.
    bad.timestamp = Date(std::nan(""));
    const ActivityListText text(records(2));
    EXPECT_THROW(text.following(0, bad), EncodingError);
    EXPECT_THROW(ActivityListText(std::vector<SystemActivity>{bad}), EncodingError);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

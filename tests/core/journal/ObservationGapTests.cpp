/*
 * Checks the value type for one gap: how its identifier is derived, what equality covers and which
 * JSON it accepts.
 */
#include "core/journal/ObservationGap.h"

#include "core/journal/RecordJson.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using namespace recordjson;

TEST(ObservationGap, IdentifierIsBothEndsInSecondsSince1970) {
    // Both ends are shifted from 2001 to 1970 seconds: 978,307,200 + 3,600 = 978,310,800.
    EXPECT_EQ((ObservationGap{Date(0), Date(3600), false}.id()), "978307200.0-978310800.0");
    EXPECT_EQ((ObservationGap{Date(0.5), Date(1.125), true}.id()), "978307200.5-978307201.125");
}

TEST(ObservationGap, OngoingFlagCountsForEqualityButNotForTheIdentifier) {
    const ObservationGap open{Date(10), Date(20), true};
    const ObservationGap closed{Date(10), Date(20), false};
    EXPECT_NE(open, closed);
    // An ongoing gap keeps its identifier once it is closed with the same ends, so code that must
    // notice the change has to compare the values.
    EXPECT_EQ(open.id(), closed.id());
}

TEST(ObservationGap, JsonNeedsAllThreeKeys) {
    // The values are raw JSON text: true here is a boolean, while the quoted "true" below is a
    // string and is refused.
    const Members gap = {{"start", "10.5"}, {"end", "20"}, {"isOngoing", "true"}};
    EXPECT_EQ(decodeJson<ObservationGap>(object(gap)),
              (ObservationGap{Date(10.5), Date(20), true}));
    expectRoundTrip(ObservationGap{Date(10.5), Date(20), true});
    expectDecodeCases<ObservationGap>({
        {"isOngoing missing", without(gap, "isOngoing"), keyNotFound},
        {"end null", with(gap, "end", "null"), valueNotFound},
        {"isOngoing a text", with(gap, "isOngoing", R"("true")"), typeMismatch},
    });
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

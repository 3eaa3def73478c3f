/*
 * Checks how AppModel stores and applies the window settings: time range, custom days, listing
 * text size, search and export. The fixture selects one event, and the tests use that selection as
 * a probe, since a refresh of the time window drops it while text size and search leave it alone.
 * Preference write counts show whether an assignment was stored, and the rebuild counter shows
 * whether the history was recomputed.
 */
#include "AppModelTesting.h"

#include "app/model/ReadingCommands.h"

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

class WindowSettings : public ModelTest {
protected:
    void SetUp() override {
        make();
        Journal journal;
        journal.events = {selectedEvent};
        // The journal goes in before the selection so that the selected event is part of the
        // history. The signal is connected last, which keeps the setup's own revisions out of the
        // count.
        model->setJournal(journal);
        model->setSelected(selectedEvent);
        QObject::connect(model.get(), &AppModel::historyRevisionChanged, [this] { ++rebuilds; });
    }

    // One minute old, so it lies inside even the shortest window, and a lost selection cannot be
    // blamed on the event's age.
    const Event selectedEvent = event("e", testNow.addingSeconds(-60));
    int rebuilds = 0;
};

TEST_F(WindowSettings, CustomDaysAreClampedStoredOnceAndRefreshOnlyForTheCustomWindow) {
    struct Case {
        std::int64_t assigned;
        std::int64_t stored;
    };
    // The limits are 1 and 365, so 0 becomes 1 and 400 becomes 365. The repeated 30 shows that an
    // unchanged value is written again.
    for (const Case c : {Case{0, 1}, Case{400, 365}, Case{30, 30}, Case{30, 30}}) {
        const int writes = preferences.writes("historyCustomWindowDays");
        model->setCustomWindowDays(c.assigned);
        EXPECT_EQ(model->customWindowDays(), c.stored);
        EXPECT_EQ(preferences.integer("historyCustomWindowDays"), c.stored);
        // Exactly one more write per assignment: clamping must not store the raw value first and
        // the corrected one after it.
        EXPECT_EQ(preferences.writes("historyCustomWindowDays"), writes + 1);
    }
    EXPECT_TRUE(model->selected()) << "the window is not custom";

    model->setRange("custom");
    // Changing the range has dropped the selection, so it is set again before the next step.
    model->setSelected(selectedEvent);
    // The days are already 30 from the loop above, yet assigning them still refreshes, because the
    // window is now custom.
    model->setCustomWindowDays(30);
    EXPECT_FALSE(model->selected());
}

TEST_F(WindowSettings, CustomWindowFollowsTheDays) {
    model->setRange("custom");
    model->setCustomWindowDays(2);
    // Two days are 172800 seconds before the given time.
    EXPECT_EQ(model->timeWindowCutoff(testNow), testNow.addingSeconds(-2 * 86400));
    EXPECT_EQ(model->timeWindowOptions()[4].title, "Custom: 2 days");
    model->setCustomWindowDays(1000);
    EXPECT_EQ(model->timeWindowOptions()[4].title, "Custom: 365 days");
}

TEST_F(WindowSettings, RangeIgnoresAnUnchangedValue) {
    model->setRange("week");
    // The model starts on "week", so this assignment changes nothing, writes nothing and keeps the
    // selection.
    EXPECT_EQ(preferences.writes("historyTimeWindow"), 0);
    EXPECT_TRUE(model->selected());

    model->setRange("day");
    EXPECT_EQ(preferences.text("historyTimeWindow"), "day");
    EXPECT_FALSE(model->selected());
}

TEST_F(WindowSettings, CutoffOfEachWindowAndOfAnUnknownOne) {
    struct Case {
        const char* range;
        Date cutoff;
    };
    const Case cases[] = {
        {"day", testNow.addingSeconds(-86400)},
        {"threeDays", testNow.addingSeconds(-259200)},
        {"week", testNow.addingSeconds(-604800)},
        {"month", testNow.addingSeconds(-2592000)},
        {"custom", testNow.addingSeconds(-3 * 86400)},
        {"all", Date::distantPast()},
        // Read as "week" at construction, but as everything when assigned later.
        {"fortnight", Date::distantPast()},
    };
    // One model goes through all the ranges in turn. The custom row relies on the default of 3
    // days, as no test step has set another number.
    for (const Case& c : cases) {
        model->setRange(c.range);
        EXPECT_EQ(model->timeWindowCutoff(testNow), c.cutoff) << c.range;
    }
}

TEST_F(WindowSettings, TimeWindowOptionsInMenuOrder) {
    const std::vector<TimeWindowOption> expected = {
        {"day", "24 hours"},  {"threeDays", "3 days"},      {"week", "7 days"},
        {"month", "30 days"}, {"custom", "Custom: 3 days"}, {"all", "All history"},
    };
    EXPECT_EQ(model->timeWindowOptions(), expected);
}

TEST_F(WindowSettings, ListingTextSizeIsClampedStoredAndNeverRefreshes) {
    struct Case {
        std::int64_t assigned;
        std::int64_t size;
    };
    // Taken after setup, so the final comparison covers only the text size changes.
    const int before = rebuilds;
    // Sizes stay within 13 and 26: 40 is stored as 26, 5 as 13, and 20 unchanged.
    for (const Case c : {Case{40, 26}, Case{5, 13}, Case{20, 20}}) {
        const int writes = preferences.writes("listingTextSize");
        model->setListingTextSize(c.assigned);
        EXPECT_EQ(model->listingTextSize(), c.size);
        EXPECT_EQ(preferences.integer("listingTextSize"), c.size);
        EXPECT_EQ(preferences.writes("listingTextSize"), writes + 1);
    }
    model->setListingTextSize(24);
    // Relative changes are clamped too: 24 + 5 = 29 gives 26, then 26 - 40 = -14 gives 13.
    model->changeListingTextSize(5);
    EXPECT_EQ(model->listingTextSize(), 26);
    model->changeListingTextSize(-40);
    EXPECT_EQ(model->listingTextSize(), 13);
    EXPECT_TRUE(model->selected());
    EXPECT_EQ(rebuilds, before);
}

TEST_F(WindowSettings, SearchRefreshesOnChangeAndKeepsTheSelection) {
    int searches = 0;
    QObject::connect(model.get(), &AppModel::searchChanged, [&searches] { ++searches; });
    model->setSearch("nothing matches");
    EXPECT_TRUE(model->presentation().events.empty());
    // The selection survives even though the search hides the selected event.
    EXPECT_TRUE(model->selected());
    model->setSearch("nothing matches");
    // Two assignments of the same text give one signal.
    EXPECT_EQ(searches, 1);
    model->setSearch("");
    EXPECT_EQ(ids(model->presentation().events), std::vector<std::string>{"e"});
}

TEST_F(WindowSettings, BeginExportTakesTheVisibleHistory) {
    // Moving the clock after setup shows that the export is stamped when it is requested, not when
    // the model was made.
    clock.advance(5);
    QCoro::waitFor(model->beginExport());
    ASSERT_TRUE(model->exportReport());
    EXPECT_EQ(ids(model->exportReport()->events), std::vector<std::string>{"e"});
    EXPECT_EQ(model->exportReport()->mode, "Timeline");
    EXPECT_EQ(model->exportReport()->exportedAt, testNow.addingSeconds(5));

    // Without this the first report would still be there, and the check below could not tell
    // whether a new one was made.
    model->clearExportReport();
    model->setSearch("nothing matches");
    QCoro::waitFor(model->beginExport());
    EXPECT_FALSE(model->exportReport()) << "an empty presentation opens no sheet";
}

TEST_F(WindowSettings, AnExportPreparedWhileTheHistoryChangesKeepsWhatWasShown) {
    // A QCoro task starts running when it is called, so the export is already under way before the
    // history changes below.
    QCoro::Task<> exporting = model->beginExport();
    // The events are copied on a worker from the history's storage, which this frees on the main
    // thread's side.
    model->setSearch("nothing matches");
    model->setJournal(Journal{});
    QCoro::waitFor(std::move(exporting));
    ASSERT_TRUE(model->exportReport());
    EXPECT_EQ(ids(model->exportReport()->events), std::vector<std::string>{"e"});
}

TEST_F(WindowSettings, AnExportClearedWhilePreparedOpensNoSheet) {
    QCoro::Task<> exporting = model->beginExport();
    // A second request overlaps the first, so the clear has to cancel whatever is in preparation,
    // not just a finished report.
    QCoro::Task<> second = model->beginExport();
    model->clearExportReport();
    QCoro::waitFor(std::move(exporting));
    QCoro::waitFor(std::move(second));
    EXPECT_FALSE(model->exportReport());

    QCoro::waitFor(model->beginExport());
    EXPECT_TRUE(model->exportReport()) << "a later request is prepared again";
}

TEST_F(WindowSettings, ReadingCommandsFollowTheSize) {
    ReadingCommands commands(*model);
    // Asks for the items anew at each call, because the enabled flags depend on the current size.
    auto enabled = [&commands] {
        std::vector<bool> flags;
        for (const auto& item : commands.items()) {
            flags.push_back(item.enabled);
        }
        return flags;
    };
    const auto items = commands.items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].title, "Increase Listing Text");
    EXPECT_EQ(items[1].title, "Decrease Listing Text");
    EXPECT_EQ(items[2].title, "Reset Listing Text Size");
    // One increase item, on the key with and without Shift.
    EXPECT_EQ(items[0].shortcuts, (std::vector<std::string>{"Ctrl+=", "Ctrl+Shift+=", "Ctrl++"}));
    EXPECT_EQ(items[1].shortcuts, std::vector<std::string>{"Ctrl+-"});
    EXPECT_EQ(items[2].shortcuts, std::vector<std::string>{"Ctrl+0"});

    // At the smallest size, 13, only the decrease is disabled; reset stays enabled although it
    // would change nothing.
    EXPECT_EQ(enabled(), (std::vector<bool>{true, false, true}));
    commands.trigger(0);
    commands.trigger(0);
    // Each increase adds one point: 13, 14, 15.
    EXPECT_EQ(model->listingTextSize(), 15);
    commands.trigger(1);
    EXPECT_EQ(model->listingTextSize(), 14);
    model->setListingTextSize(26);
    EXPECT_EQ(enabled(), (std::vector<bool>{false, true, true}));
    commands.trigger(2);
    EXPECT_EQ(model->listingTextSize(), 13);
    commands.trigger(2);
    EXPECT_EQ(model->listingTextSize(), 13);
    // Index 3 is past the last of the three items and must be ignored.
    commands.trigger(3);
    EXPECT_EQ(model->listingTextSize(), 13);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing

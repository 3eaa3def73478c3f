/*
 * Tests the compact choice menu as plain functions for label, items and look, and then as a
 * widget. The owner sets the selection; the widget shows it in its label and rebuilds its menu
 * entries each time the menu is about to show. Choosing an entry only emits a signal with the
 * identifier, and the owner answers by setting the selection. Emitting aboutToShow by hand fills
 * the menu without opening a popup.
 */
#include "app/ui/kit/CompactChoiceMenu.h"

#include "support/RecordingIcons.h"
#include "support/WidgetEvents.h"

#include <QMenu>

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

const std::vector<ChoiceOption> windows = {
    {"day", "Last 24 Hours"}, {"week", "Last 7 Days"}, {"all", "All Time"}};

// An unknown identifier is shown as it is, so "month" gives "Time Window: month" and an empty one
// leaves nothing after the colon. No options at all counts as unknown too.
TEST(CompactChoiceMenuTest, LabelShowsTheChosenTitleElseTheRawSelection) {
    const struct {
        std::string selection;
        std::vector<ChoiceOption> options;
        std::string label;
    } cases[] = {
        {"week", windows, "Time Window: Last 7 Days"},
        {"month", windows, "Time Window: month"},
        {"", windows, "Time Window: "},
        {"week", {}, "Time Window: week"},
        // The first option with the identifier wins.
        {"a", {{"a", "First"}, {"a", "Second"}}, "Time Window: First"},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(choiceMenuLabel("Time Window", entry.selection, entry.options), entry.label);
    }
}

TEST(CompactChoiceMenuTest, ItemsKeepTheirOrderAndOnlyTheSelectedOneIsChecked) {
    EXPECT_EQ(choiceMenuItems("week", windows),
              (std::vector<ChoiceMenuItem>{{"day", "Last 24 Hours", false},
                                           {"week", "Last 7 Days", true},
                                           {"all", "All Time", false}}));
    // A selection that matches no option checks nothing; it doesn't fall back to the first entry.
    for (const ChoiceMenuItem& item : choiceMenuItems("month", windows)) {
        EXPECT_FALSE(item.checked);
    }
    EXPECT_TRUE(choiceMenuItems("week", {}).empty());
}

TEST(CompactChoiceMenuTest, HoveringRaisesFillAndBorder) {
    EXPECT_EQ(choiceMenuLook(false), (ChoiceMenuLook{0.55, 0.16}));
    EXPECT_EQ(choiceMenuLook(true), (ChoiceMenuLook{1.0, 0.32}));
}

TEST(CompactChoiceMenuTest, TheMenuIsRebuiltOnShowAndChoosingOnlyReportsTheChoice) {
    RecordingIcons icons;
    CompactChoiceMenu menu("Sort", {{"name", "Name & Size"}, {"date", "Date"}}, nullptr, icons);
    menu.setSelection("date");
    std::vector<std::string> chosen;
    QObject::connect(&menu, &CompactChoiceMenu::chosen,
                     [&chosen](const std::string& identifier) { chosen.push_back(identifier); });

    emit menu.menu()->aboutToShow();
    QList<QAction*> actions = menu.menu()->actions();
    ASSERT_EQ(actions.size(), 2);
    // Qt reads a single ampersand in menu and button text as a mnemonic marker, so it is doubled
    // to show as a real one. The label needs the same doubling.
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Name && Size"));
    EXPECT_TRUE(actions[0]->icon().isNull());
    EXPECT_FALSE(actions[1]->icon().isNull());
    // Only the selected entry gets a checkmark, so a single drawing is recorded for the two
    // entries.
    ASSERT_EQ(icons.drawn.size(), 1u);
    EXPECT_EQ(icons.drawn[0].name, "checkmark");

    actions[0]->trigger();
    EXPECT_EQ(chosen, std::vector<std::string>{"name"});
    // The selection lives with the owner; the label follows only when the owner says so.
    EXPECT_EQ(menu.selection(), "date");
    EXPECT_EQ(menu.text(), QStringLiteral("Sort: Date"));
    menu.setSelection("name");
    EXPECT_EQ(menu.text(), QStringLiteral("Sort: Name && Size"));

    // Shown again, the menu reflects the new selection once, not twice.
    emit menu.menu()->aboutToShow();
    // The actions are fetched again because showing the menu rebuilds them, so the earlier list no
    // longer describes it. Still counting two shows that the old entries were removed first.
    actions = menu.menu()->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_FALSE(actions[0]->icon().isNull());
    EXPECT_TRUE(actions[1]->icon().isNull());
}

TEST(CompactChoiceMenuTest, NewOptionTitlesShowInTheLabelAndTheNextMenu) {
    RecordingIcons icons;
    CompactChoiceMenu menu("Time Window", {{"7", "7 Days"}, {"custom", "Last 30 Days"}}, nullptr,
                           icons);
    menu.setSelection("custom");
    const int narrow = menu.sizeHint().width();
    // The selection "custom" stays while its title changes. The new title has one more digit, so a
    // width kept from the old label would fail the growth check.
    menu.setOptions({{"7", "7 Days"}, {"custom", "Last 120 Days"}});
    EXPECT_EQ(menu.text(), QStringLiteral("Time Window: Last 120 Days"));
    EXPECT_GT(menu.sizeHint().width(), narrow);
    emit menu.menu()->aboutToShow();
    ASSERT_EQ(menu.menu()->actions().size(), 2);
    EXPECT_EQ(menu.menu()->actions()[1]->text(), QStringLiteral("Last 120 Days"));
}

TEST(CompactChoiceMenuTest, IsAsWideAsItsLabelPlusInsetsAndTwentySixTall) {
    CompactChoiceMenu menu("Time Window", windows);
    menu.setSelection("all");
    const QFontMetricsF metrics(menu.font());
    EXPECT_NEAR(menu.sizeHint().width(),
                metrics.horizontalAdvance(QStringLiteral("Time Window: All Time")) + 16, 1);
    EXPECT_EQ(menu.sizeHint().height(), 26);
    // The widget is neither shown nor placed in a layout, so this height comes from the widget
    // itself and not only from its size hint.
    EXPECT_EQ(menu.height(), 26);
}

TEST(CompactChoiceMenuTest, HoverFollowsThePointer) {
    CompactChoiceMenu menu("Sort", windows);
    EXPECT_FALSE(menu.isHovered());
    enter(menu);
    EXPECT_TRUE(menu.isHovered());
    leave(menu);
    EXPECT_FALSE(menu.isHovered());
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

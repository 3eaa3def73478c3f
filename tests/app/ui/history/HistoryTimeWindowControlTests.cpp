/*
 * Drives a HistoryTimeWindowControl on top of a loaded model, through its menu, its edit button,
 * the day field and the two stepper arrows, and checks that control and model agree. Choosing
 * "custom" in the menu sets the model's range and opens the popover in one step; a test that sets
 * the range on the model has to open the popover itself. The fixture owns the control, which
 * refers to the model, so the control is released first.
 */
#include "app/model/AppModelTesting.h"
#include "app/ui/history/HistoryTimeWindowControl.h"
#include "app/ui/kit/CompactChoiceMenu.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

class HistoryTimeWindowControlTest : public ModelTest {
protected:
    HistoryTimeWindowControl& makeControl() {
        make().setLoaded(true);
        control = std::make_unique<HistoryTimeWindowControl>(*model);
        control->show();
        return *control;
    }

    // Chooses the menu's option with this identifier, as a click on it does.
    void choose(const std::string& identifier) {
        CompactChoiceMenu& menu = control->menu();
        // The menu is not popped up here, so the signal is sent by hand, giving the menu its
        // chance to update before its actions are read.
        emit menu.menu()->aboutToShow();
        const QList<QAction*> actions = menu.menu()->actions();
        // Options and actions are paired by position: the menu must hold its option actions first
        // and in the order of options().
        for (std::size_t i = 0; i < menu.options().size(); ++i) {
            if (menu.options()[i].first == identifier) {
                actions[static_cast<int>(i)]->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no option " << identifier;
    }

    void TearDown() override { control.reset(); }

    std::unique_ptr<HistoryTimeWindowControl> control;
};

TEST_F(HistoryTimeWindowControlTest, ChoosingTheCustomWindowOpensTheEditorEvenWhenAlreadyChosen) {
    makeControl();
    EXPECT_FALSE(control->editing()) << "a control made afresh never shows the popover";
    EXPECT_FALSE(control->editButton().isVisibleTo(control.get()));

    choose("custom");
    EXPECT_EQ(model->range(), "custom");
    EXPECT_TRUE(control->editing());
    EXPECT_TRUE(control->editButton().isVisibleTo(control.get()));

    control->setEditing(false);
    choose("custom");
    EXPECT_TRUE(control->editing()) << "chosen again, the popover opens again";

    control->setEditing(false);
    choose("week");
    EXPECT_FALSE(control->editing());
    EXPECT_FALSE(control->editButton().isVisibleTo(control.get()))
        << "Edit… goes as soon as another window is chosen";
    control->editButton().click();
}

TEST_F(HistoryTimeWindowControlTest, TypedDaysAreClampedAndReturnCloses) {
    makeControl();
    model->setRange("custom");
    control->editButton().click();
    ASSERT_TRUE(control->editing());

    // Out-of-range input is stored at the nearer limit: "0" and "-5" become 1, "999" becomes 365.
    // The case with 30 stays last because the title check after the loop expects it.
    const struct {
        const char* typed;
        std::int64_t stored;
    } cases[] = {{"0", 1}, {"999", 365}, {"-5", 1}, {"30", 30}};
    for (const auto& c : cases) {
        // Return closed the popover in the turn before, so it is opened again for this one.
        control->setEditing(true);
        QLineEdit& field = control->daysField();
        field.setText(QString::fromLatin1(c.typed));
        QTest::keyClick(&field, Qt::Key_Return);
        EXPECT_EQ(model->customWindowDays(), c.stored) << c.typed;
        EXPECT_EQ(preferences.integer(AppModel::customWindowDaysKey), c.stored) << c.typed;
        EXPECT_EQ(field.text(), QString::number(c.stored)) << "the field shows the clamped value";
        EXPECT_FALSE(control->editing()) << c.typed;
    }
    // The custom option's title follows at once.
    EXPECT_EQ(control->menu().options()[4].second, "Custom: 30 days");
}

TEST_F(HistoryTimeWindowControlTest, TheStepperStaysWithinOneToThreeHundredSixtyFiveDays) {
    makeControl();
    model->setRange("custom");
    model->setCustomWindowDays(365);
    control->setEditing(true);
    const QList<QToolButton*> arrows = control->popover().findChildren<QToolButton*>();
    ASSERT_EQ(arrows.size(), 2);
    // The first arrow steps up and the second down: 365 stays 365, then falls to 364, and 1 stays
    // 1.
    arrows[0]->click();
    EXPECT_EQ(model->customWindowDays(), 365);
    arrows[1]->click();
    EXPECT_EQ(model->customWindowDays(), 364);
    EXPECT_EQ(control->daysField().text(), "364");
    model->setCustomWindowDays(1);
    arrows[1]->click();
    EXPECT_EQ(model->customWindowDays(), 1);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing

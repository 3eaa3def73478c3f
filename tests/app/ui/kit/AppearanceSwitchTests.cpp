/*
 * Checks the light and dark switch from its pure parts up to the live widget. The geometry and
 * look tables are tested as plain functions, with no widget needed. The fixture tests then build a
 * real control on a scripted appearance and a recording icon source, send it clicks, and read back
 * its checked state, knob position, drawn symbols and accessibility interface. Knob position runs
 * from 0 (off) to 1 (on), and the geometry functions take the same two ends.
 */
#include "app/ui/kit/AppearanceSwitch.h"

#include "support/RecordingIcons.h"
#include "support/ScriptedAppearance.h"
#include "support/WidgetEvents.h"

#include <QAccessible>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

TEST(SwitchGeometryTest, CompactAndRegularSizes) {
    const struct {
        bool compact;
        QSizeF size;
        qreal trackRadius;
        QSizeF knob;
        qreal knobRadius;
        qreal offset;
        QSizeF symbolFrame;
        qreal rowWidth;
        qreal symbolSize;
    } cases[] = {
        {true, {60, 28}, 5, {26, 22}, 3, 14, {24, 22}, 52, 12},
        {false, {80, 36}, 8, {34, 28}, 6, 19, {34, 28}, 72, 17},
    };
    for (const auto& entry : cases) {
        const SwitchGeometry geometry = switchGeometry(entry.compact);
        EXPECT_EQ(geometry.size, entry.size);
        EXPECT_EQ(geometry.trackRadius, entry.trackRadius);
        EXPECT_EQ(geometry.knob, entry.knob);
        EXPECT_EQ(geometry.knobRadius, entry.knobRadius);
        EXPECT_EQ(geometry.knobOffset, entry.offset);
        EXPECT_EQ(geometry.symbolFrame, entry.symbolFrame);
        EXPECT_EQ(geometry.symbolRowWidth, entry.rowWidth);
        EXPECT_EQ(geometry.symbolSize, entry.symbolSize);

        // For the compact size the centre is 60 / 2 = 30, so the knob centres on 30 - 14 = 16 when
        // off and 30 + 14 = 44 when on. The regular size gives 40 - 19 = 21 and 40 + 19 = 59.
        const qreal centre = entry.size.width() / 2;
        EXPECT_EQ(geometry.knobRect(0).center().x(), centre - entry.offset);
        EXPECT_EQ(geometry.knobRect(1).center().x(), centre + entry.offset);
        // The knob sits exactly behind one symbol at each end.
        EXPECT_EQ(geometry.knobRect(0).center(), geometry.symbolRect(0).center());
        EXPECT_EQ(geometry.knobRect(1).center(), geometry.symbolRect(1).center());
        // The two frames together span the row width: compact symbols centred on 16 and 44 and 24
        // wide run from 4 to 56, which is 52. Changing the offset, frame width or row width alone
        // breaks this.
        EXPECT_EQ(geometry.symbolRect(1).right() - geometry.symbolRect(0).left(), entry.rowWidth);
    }
}

TEST(SwitchLookTest, TheLitSymbolIsTheOneUnderTheKnob) {
    // Off, the sun has full opacity on a white knob and the moon is dimmed. On, the knob turns
    // indigo, so the moon over it has to be white to show up, and the sun is the dimmed one.
    const SwitchLook off = switchLook(false);
    EXPECT_EQ(off.knob, fixedColour(0xFFFFFF));
    EXPECT_EQ(off.sun, Theme::systemOrange);
    EXPECT_EQ(off.sunOpacity, 1.0);
    EXPECT_EQ(off.moon, Theme::systemIndigo);
    EXPECT_EQ(off.moonOpacity, 0.6);

    const SwitchLook on = switchLook(true);
    EXPECT_EQ(on.knob, Theme::systemIndigo);
    EXPECT_EQ(on.sun, Theme::systemYellow);
    EXPECT_EQ(on.sunOpacity, 0.65);
    EXPECT_EQ(on.moon, fixedColour(0xFFFFFF));
    EXPECT_EQ(on.moonOpacity, 1.0);
}

class AppearanceSwitchTest : public ::testing::Test {
protected:
    QVariantAnimation* slide(AppearanceSwitch& control) {
        // Finds the animation as a QObject child of the control, so it must stay parented to the
        // control. The result is null when there is no such child.
        return control.findChild<QVariantAnimation*>();
    }

    // These belong to the fixture, so they outlive the control each test builds locally. Every
    // test gets a new fixture, so a changed setting or recorded drawing doesn't carry over.
    ScriptedAppearance appearance;
    RecordingIcons icons;
};

TEST_F(AppearanceSwitchTest, ClickingAnywhereOnTheTrackFlipsItButNotOutsideTheCorners) {
    AppearanceSwitch control(QStringLiteral("Dark Mode"), true, appearance, nullptr, icons);
    EXPECT_EQ(control.size(), QSize(60, 28));
    EXPECT_FALSE(control.isChecked());

    // Both clicks flip the state, whichever symbol they hit: the sun turns it on and the moon
    // turns it off again. The control doesn't pick the side that was clicked.
    click(control, QPointF(16, 14)); // on the sun
    EXPECT_TRUE(control.isChecked());
    click(control, QPointF(44, 14)); // on the moon
    EXPECT_FALSE(control.isChecked());
    // With a corner radius of 5 the arc is centred on (5, 5). This point lies about 6.8 away from
    // that centre, so it is inside the widget's rectangle but outside the track.
    click(control, QPointF(0.2, 0.2)); // outside the rounded corner
    EXPECT_FALSE(control.isChecked());
}

TEST_F(AppearanceSwitchTest, SlidesInAHundredAndEightyMillisecondsEasingInAndOut) {
    AppearanceSwitch control(QStringLiteral("Dark Mode"), true, appearance, nullptr, icons);
    control.show();
    click(control, QPointF(30, 14));

    QVariantAnimation* animation = slide(control);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->state(), QAbstractAnimation::Running);
    EXPECT_EQ(animation->duration(), 180);
    EXPECT_EQ(animation->easingCurve().type(), QEasingCurve::InOutQuad);
    EXPECT_LT(control.knobPosition(), 1.0);

    // Setting the animation's time by hand avoids waiting on a real clock. InOutQuad is symmetric,
    // so half the time (90 of 180) is also half the way, and the end lands on exactly 1.
    animation->setCurrentTime(90);
    EXPECT_NEAR(control.knobPosition(), 0.5, 0.01);
    animation->setCurrentTime(180);
    EXPECT_EQ(control.knobPosition(), 1.0);
}

TEST_F(AppearanceSwitchTest, WithReduceMotionTheKnobJumps) {
    appearance.setReduceMotion(true);
    AppearanceSwitch control(QStringLiteral("Dark Mode"), false, appearance, nullptr, icons);
    control.show();
    click(control, QPointF(40, 18));

    EXPECT_EQ(control.knobPosition(), 1.0);
    EXPECT_NE(slide(control)->state(), QAbstractAnimation::Running);
}

TEST_F(AppearanceSwitchTest, DrawsTheSunAndMoonButNeverItsTitle) {
    AppearanceSwitch control(QStringLiteral("Dark Mode"), true, appearance, nullptr, icons);
    control.setChecked(true);
    control.grab();
    ASSERT_EQ(icons.drawn.size(), 2u);
    EXPECT_EQ(icons.drawn[0].name, "sun.max.fill");
    EXPECT_EQ(icons.drawn[1].name, "moon.stars.fill");
    EXPECT_EQ(icons.drawn[1].colour, QColor(Qt::white));
    EXPECT_EQ(icons.drawn[1].size, 12);
    EXPECT_TRUE(control.text().isEmpty());
}

TEST_F(AppearanceSwitchTest, AssistiveTechnologiesSeeANamedCheckBox) {
    AppearanceSwitch control(QStringLiteral("Dark Mode"), true, appearance, nullptr, icons);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&control);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::CheckBox);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Dark Mode"));
    // Whether it is on can be told either way.
    EXPECT_TRUE(accessible->state().checkable);
    EXPECT_FALSE(accessible->state().checked);
    control.setChecked(true);
    EXPECT_TRUE(accessible->state().checkable);
    EXPECT_TRUE(accessible->state().checked);
    // Their toggle flips it as a click does.
    ASSERT_NE(accessible->actionInterface(), nullptr);
    // The toggle goes through the accessible action, not a mouse event. The switch was on after
    // setChecked, so one toggle must leave it off.
    accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(control.isChecked());
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

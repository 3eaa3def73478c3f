/*
 * Reads volumes, thermal state and screens through their platform sources and compares the results
 * with known input. The first two read files written into a fixture tree, so a test changes the
 * machine's state by rewriting a file; the screens are compared with what QGuiApplication reports
 * in the same process.
 */
#include "app/platform/MountInfoVolumes.h"
#include "app/platform/QtDisplays.h"
#include "app/platform/SysfsThermal.h"

#include "support/FixtureTree.h"
#include "support/WaitUntil.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <QCoroTask>

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

TEST(MountInfoVolumes, ListsTheVisibleVolumesOfTheMountTable) {
    FixtureTree tree;
    // The table writes a space in a mount point as the octal escape \040, which must come back
    // decoded. The root and the dot-named mount are left out of the result.
    const std::string table =
        tree.file("mountinfo", "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                               "90 22 8:17 / /media/ann/USB\\040STICK rw - vfat /dev/sdb1 rw\n"
                               "91 22 0:50 / /mnt/.hidden rw - tmpfs tmpfs rw\n");
    const MountInfoVolumes volumes(table);
    EXPECT_EQ(volumes.visiblePaths(), (std::vector<std::string>{"/media/ann/USB STICK"}));
    // A table that cannot be read gives nullopt, which differs from an empty list of volumes.
    EXPECT_EQ(MountInfoVolumes(tree.path("missing")).visiblePaths(), std::nullopt);
}

TEST(SysfsThermal, AnnouncesEveryChangeOfTheZonesState) {
    FixtureTree tree;
    tree.file("class/thermal/thermal_zone0/trip_point_0_type", "passive\n");
    // Sysfs gives millidegrees, so the passive trip point is at 90 °C and the first reading is 40
    // °C.
    tree.file("class/thermal/thermal_zone0/trip_point_0_temp", "90000\n");
    tree.file("class/thermal/thermal_zone0/temp", "40000\n");
    SysfsThermal thermal(tree.root());
    QCoro::waitFor(thermal.refresh());
    EXPECT_EQ(thermal.state(), "nominal");

    // The spy starts after the first reading, so it counts only the step to "serious". The second
    // refresh finds the same state and must not announce it again, which keeps the count at 1.
    QSignalSpy changes(&thermal, &Thermal::changed);
    tree.file("class/thermal/thermal_zone0/temp", "90000\n");
    QCoro::waitFor(thermal.refresh());
    EXPECT_EQ(thermal.state(), "serious");
    QCoro::waitFor(thermal.refresh());
    EXPECT_EQ(changes.size(), 1);

    tree.file("class/thermal/thermal_zone0/temp", "40000\n");
    thermal.readAgain();
    // Unknown until the new reading arrives, which a quick read does before readAgain returns.
    EXPECT_NE(thermal.state(), "serious") << "the state before is forgotten";
    EXPECT_TRUE(waitUntil([&] { return thermal.state() == "nominal"; }));
}

TEST(QtDisplays, ReadsEveryScreenInDeviceIndependentPixels) {
    const QtDisplays displays;
    const auto screens = displays.screens();
    // Both lists must have the same length and not be empty before their first entries are
    // compared.
    ASSERT_EQ(screens.size(), static_cast<std::size_t>(QGuiApplication::screens().size()));
    ASSERT_FALSE(screens.empty());
    const QScreen* first = QGuiApplication::screens().front();
    EXPECT_EQ(screens[0].name, first->name().toStdString());
    EXPECT_EQ(screens[0].width, first->geometry().width());
    EXPECT_EQ(screens[0].height, first->geometry().height());
    EXPECT_EQ(screens[0].devicePixelRatio, first->devicePixelRatio());
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

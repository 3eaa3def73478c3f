/*
 * Checks the arithmetic that fits a new window and its frame on a screen, as plain functions of
 * sizes and positions, without opening a window.
 */
#include "app/ui/kit/WindowFit.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// openbox's frame: a 22-pixel title bar and 1-pixel borders.
const QMargins openbox{1, 22, 1, 1};

TEST(WindowFit, AWindowsFirstSizeLeavesRoomForItsFrame) {
    struct Case {
        const char* name;
        QSize wanted;
        QSize available;
        QMargins frame;
        QSize fitted;
    };
    // The frame comes off the available size, and each side of the wanted size is cut to what is
    // left. On the small screen that is 800 - 1 - 1 = 798 by 600 - 22 - 1 = 577.
    const Case cases[] = {
        {"a small screen", {1280, 780}, {800, 600}, openbox, {798, 577}},
        {"a laptop's with a panel", {1280, 780}, {1366, 740}, openbox, {1280, 717}},
        {"room enough", {1280, 780}, {1920, 1050}, openbox, {1280, 780}},
        {"a frame not yet known", {1280, 780}, {1024, 640}, assumedFrameMargins, {1012, 596}},
        {"frameless", {1280, 780}, {1024, 640}, QMargins(), {1024, 640}},
        {"a frame larger than the screen", {600, 400}, {30, 30}, openbox, {28, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fittedWindowSize(c.wanted, c.available, c.frame), c.fitted);
    }
}

TEST(WindowFit, AFrameIsMovedBackInsideTheAvailableArea) {
    const QRect area(0, 24, 1024, 616);
    struct Case {
        const char* name;
        QPoint position;
        QSize frame;
        QPoint fitted;
    };
    // The area ends at x = 1024 and y = 24 + 616 = 640, so a frame of 800 by 500 can start at 224
    // and 140 at the latest. One too large for the area goes to its top left corner.
    const Case cases[] = {
        {"inside stays", {10, 40}, {800, 500}, {10, 40}},
        {"under the top panel", {10, 0}, {800, 500}, {10, 24}},
        {"past the bottom edge", {10, 200}, {800, 500}, {10, 140}},
        {"past the trailing edge", {400, 40}, {800, 500}, {224, 40}},
        {"larger than the area", {50, 50}, {1100, 700}, {0, 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fittedFramePosition(c.position, c.frame, area), c.fitted);
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

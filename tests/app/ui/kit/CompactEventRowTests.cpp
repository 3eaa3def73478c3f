/*
 * Checks a compact event row as a widget, from the texts it shows to the icon it asks for, and
 * then the drawing of an event's symbol on its own. The fixture pins the locale and supplies the
 * time zone and a recording icon source, which the rows take by reference. Layout checks call the
 * layout function directly with made-up text measures, so their numbers hold whatever font is
 * installed. Checks on real widgets compare two rows or two scales instead, apart from a few fixed
 * sizes.
 */
#include "app/ui/kit/CompactEventRow.h"
#include "app/ui/kit/EventSymbol.h"
#include "app/ui/kit/EventTint.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/kit/Typography.h"
#include "core/platform/Text.h"
#include "support/RecordingIcons.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// The tests need one hour later to fall on the same UTC day and 86,400 seconds later on the next.
constexpr Date noon = Date(800'000'000);

Event eventAt(Date timestamp) {
    Event made;
    made.id = "e";
    made.timestamp = timestamp;
    made.title = "Editor changed";
    made.subtitle = "/home/ada/notes.txt";
    made.category = EventCategory::files;
    made.symbol = "doc";
    return made;
}

class CompactEventRowWidgetTest : public ::testing::Test {
protected:
    // The locale is shared by the whole process, so it is saved before the switch and put back in
    // TearDown, which runs even after a failed assertion.
    void SetUp() override {
        saved_ = Text::locale();
        Text::setLocale("en_US");
    }
    void TearDown() override { Text::setLocale(saved_); }

    std::unique_ptr<icu::TimeZone> utc{icu::TimeZone::createTimeZone("UTC")};
    RecordingIcons icons;

private:
    std::string saved_;
};

TEST_F(CompactEventRowWidgetTest, ShowsTimeTodayMonthAndDayBeforeAndOneAccessibleText) {
    // A day later the same event shows its date.
    CompactEventRow today(eventAt(noon), noon.addingSeconds(3600), *utc, nullptr, icons);
    CompactEventRow earlier(eventAt(noon), noon.addingSeconds(86'400), *utc, nullptr, icons);
    EXPECT_TRUE(today.timeText().contains(":"));
    EXPECT_FALSE(earlier.timeText().contains(":"));
    // The tooltip depends on the event's own time and not on the current one, so both rows agree.
    EXPECT_EQ(today.timeToolTip(), earlier.timeToolTip());
    EXPECT_EQ(today.accessibleName(), today.timeText() + ", Editor changed, /home/ada/notes.txt");
}

TEST_F(CompactEventRowWidgetTest, OnlyTheTimeColumnAndTextScale) {
    CompactEventRow row(eventAt(noon), noon, *utc, nullptr, icons);
    row.resize(400, row.heightForWidth(400));
    const CompactEventRowLayout one = row.rowLayout();
    Typography::setListingTextScale(row, 2);
    // The scale reaches the layout without another resize: the time column doubles from 59 to 118
    // while the symbol stays at 20.
    const CompactEventRowLayout two = row.rowLayout();
    EXPECT_DOUBLE_EQ(one.time.width(), 59);
    EXPECT_DOUBLE_EQ(two.time.width(), 118);
    EXPECT_EQ(two.symbol.size(), one.symbol.size());
    EXPECT_DOUBLE_EQ(two.symbol.width(), 20);
    EXPECT_GT(two.height, one.height);
    EXPECT_DOUBLE_EQ(one.title.top(), 4);
    EXPECT_DOUBLE_EQ(one.time.top(), 6);

    QImage image(row.size(), QImage::Format_ARGB32_Premultiplied);
    row.render(&image);
    // This must stop the test on failure, because the next lines index the first entry.
    ASSERT_EQ(icons.drawn.size(), 1U);
    EXPECT_EQ(icons.drawn[0].name, "doc");
    EXPECT_DOUBLE_EQ(icons.drawn[0].size, 14);
    EXPECT_EQ(icons.drawn[0].colour, eventTint(EventCategory::files).resolve(row));
}

TEST_F(CompactEventRowWidgetTest, LongTextsTakeTwoLines) {
    Event wordy = eventAt(noon);
    wordy.title = std::string(80, 'W');
    wordy.subtitle = std::string(120, 'i');
    // The title column has at most 300 − 99 = 201 left, so an advance of 500 would need three
    // lines; the layout stops at two, 2 × 15 = 30 high.
    const CompactEventRowLayout layout = layoutCompactEventRow(1, 300, 13, 500, 15, 50, 13);
    EXPECT_EQ(layout.titleLines, 2);
    EXPECT_EQ(layout.subtitleLines, 1);
    EXPECT_DOUBLE_EQ(layout.title.left(), 59 + 10 + 20 + 10);
    EXPECT_DOUBLE_EQ(layout.height, 4 + 30 + 3 + 13 + 4);
    CompactEventRow row(wordy, noon, *utc, nullptr, icons);
    EXPECT_GT(row.heightForWidth(300),
              CompactEventRow(eventAt(noon), noon, *utc, nullptr, icons).heightForWidth(300));
}

TEST(EventSymbolTest, BluetoothActivitiesDrawTheRuneOthersTheirSymbol) {
    RecordingIcons icons;
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    const auto draw = [&](const Event& shown) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintEventSymbol(painter, QRectF(0, 0, 32, 32), shown, Qt::blue, 16, icons);
    };
    Event plain;
    plain.symbol = "doc";
    draw(plain);
    ASSERT_EQ(icons.drawn.size(), 1U);
    EXPECT_EQ(icons.drawn[0].name, "doc");

    for (const auto kind :
         {SystemActivity::Kind::bluetoothChanged, SystemActivity::Kind::bluetoothPowerChanged}) {
        Event bluetooth;
        bluetooth.symbol = "doc";
        bluetooth.systemActivity = SystemActivity::make(Uuid::random(), noon, kind);
        EXPECT_TRUE(drawsBluetoothRune(bluetooth));
        draw(bluetooth);
        // The count stays at the one icon from the plain event, because the rune is painted
        // without asking the icon source.
        EXPECT_EQ(icons.drawn.size(), 1U);
        // Ink on the stem, in the middle of the square, none in its corners.
        EXPECT_GT(image.pixelColor(16, 16).alpha(), 0);
        EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);
    }
    Event wifi;
    wifi.systemActivity =
        SystemActivity::make(Uuid::random(), noon, SystemActivity::Kind::wifiChanged);
    EXPECT_FALSE(drawsBluetoothRune(wifi));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

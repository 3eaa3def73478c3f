#include "app/ui/kit/KeptScrollBar.h"

#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QStyleOptionSlider>

#include <gtest/gtest.h>

#include <functional>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// A bar as a style paints one: an opaque groove, a line, a translucent rounded handle.
void paintBar(QPainter& painter, const QStyleOptionSlider& bar, const QRect& handle) {
    painter.fillRect(bar.rect, bar.palette.color(QPalette::Base));
    painter.setPen(bar.palette.color(QPalette::Mid));
    painter.drawLine(bar.rect.topLeft(), bar.rect.bottomLeft());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(125, 130, 140, 180));
    painter.drawRoundedRect(QRectF(handle).adjusted(2, 2, -2, -2), 3, 3);
}

QStyleOptionSlider tallBar() {
    QStyleOptionSlider bar;
    bar.rect = QRect(6, 4, 14, 700);
    bar.orientation = Qt::Vertical;
    bar.minimum = 0;
    bar.maximum = 5000;
    bar.state = QStyle::State_Enabled;
    bar.palette.setColor(QPalette::Base, QColor(240, 240, 242));
    bar.palette.setColor(QPalette::Mid, QColor(200, 200, 204));
    return bar;
}

// Every change of the bar's look paints it anew and shows what painting it at once shows; the
// same look again is painted from the kept picture.
TEST(KeptScrollBarTest, ANewLookIsPaintedAndTheSameLookIsKept) {
    QPixmapCache::clear();
    QStyleOptionSlider bar = tallBar();
    QRect handle(6, 4, 14, 40);
    qreal ratio = 1;
    int painted = 0;
    const auto paintedImage = [&](bool kept) {
        QImage image(QSize(30, 720) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        QPainter painter(&image);
        // As a bar's widget paints: what a stroke on its edge spills is not shown.
        painter.setClipRect(bar.rect);
        if (kept) {
            paintKeptScrollBar(painter, bar, nullptr, handle, [&](QPainter& onto) {
                ++painted;
                paintBar(onto, bar, handle);
            });
        } else {
            paintBar(painter, bar, handle);
        }
        return image;
    };
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"the first look", [] {}},
        {"the handle moved", [&] { handle.translate(0, 300); }},
        {"the handle grew", [&] { handle.setHeight(200); }},
        {"the pointer over it", [&] { bar.state |= QStyle::State_MouseOver; }},
        {"another palette", [&] { bar.palette.setColor(QPalette::Base, QColor(30, 30, 32)); }},
        {"a shorter bar", [&] { bar.rect.setHeight(500); }},
        {"on a doubled screen", [&] { ratio = 2; }},
    };
    const auto samePaint = [&](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(paintedImage(true), paintedImage(false));
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        c.change();
        painted = 0;
        EXPECT_EQ(paintedImage(true), paintedImage(false));
        EXPECT_GE(painted, 1);
        painted = 0;
        EXPECT_EQ(paintedImage(true), paintedImage(false)) << "from the kept picture";
        EXPECT_EQ(painted, 0);
    }
    // A picture would be resampled there: the bar is painted as it is.
    ratio = 1.5;
    painted = 0;
    samePaint("at a ratio of one and a half");
    EXPECT_EQ(painted, 1);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

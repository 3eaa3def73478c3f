#include "app/ui/kit/PaintBands.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// What a scroll bar's style paints: a gradient groove, its lines, a translucent rounded handle.
void paintBar(QPainter& painter, const QRect& rect) {
    QLinearGradient groove(rect.topLeft(), rect.topRight());
    groove.setColorAt(0, QColor(230, 230, 232));
    groove.setColorAt(1, QColor(244, 244, 246));
    painter.fillRect(rect, groove);
    painter.setPen(QColor(200, 200, 204));
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(125, 130, 140, 180));
    painter.drawRoundedRect(QRectF(rect).adjusted(2, 40.5, -2, -30), 3, 3);
}

// Painted in bands, a tall shape holds the pixels it holds painted at once: under a painter's own
// clip, where a band's edge falls inside its antialiased corners, and on screens that scale.
TEST(PaintBandsTest, PaintsWhatOneCallPaints) {
    const struct {
        const char* what;
        QRect rect;
        qreal ratio;
        QRect clip;
    } cases[] = {
        {"a tall bar", QRect(3, 0, 14, 700), 1, {}},
        {"shorter than a band", QRect(3, 5, 14, 50), 1, {}},
        {"on a doubled screen", QRect(3, 0, 14, 300), 2, {}},
        {"at a ratio of one and a half", QRect(3, 1, 14, 333), 1.5, {}},
        {"under a clip of its own", QRect(3, 0, 14, 700), 1, QRect(0, 100, 20, 450)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto painted = [&](bool banded) {
            QImage image(QSize(20, 720) * c.ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(c.ratio);
            image.fill(Qt::white);
            QPainter painter(&image);
            if (!c.clip.isNull()) {
                painter.setClipRect(c.clip);
            }
            if (banded) {
                paintInBands(painter, c.rect, [&] { paintBar(painter, c.rect); });
            } else {
                paintBar(painter, c.rect);
            }
            return image;
        };
        EXPECT_EQ(painted(true), painted(false));
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

#include "app/ui/kit/WrappedText.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// The rightmost column holding ink, or -1 for none.
int rightmostInk(const QImage& image) {
    for (int x = image.width() - 1; x >= 0; --x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qAlpha(image.pixel(x, y)) != 0) {
                return x;
            }
        }
    }
    return -1;
}

// A row title of one word far wider than its row (a hostile file name) is drawn inside the row:
// broken inside the word and elided on its last line, never cut off at the row's edge.
TEST(WrappedTextTest, AWordWiderThanTheRectStaysInsideItOnEveryLine) {
    const struct {
        QString text;
        int lines;
    } cases[] = {
        {QString(300, QLatin1Char('n')) + QStringLiteral(" Grew in Size"), 2},
        {QString(300, QLatin1Char('n')), 2},
        {QStringLiteral("Short ") + QString(300, QLatin1Char('w')), 2},
        {QString(300, QLatin1Char('n')), 1},
    };
    constexpr int rectWidth = 160;
    for (const auto& c : cases) {
        QImage image(400, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setPen(Qt::black);
            drawWrappedText(painter, QRectF(0, 0, rectWidth, 60), c.text, c.lines);
        }
        const int right = rightmostInk(image);
        EXPECT_GE(right, 0) << c.text.size();
        EXPECT_LT(right, rectWidth) << c.text.left(12).toStdString() << " in " << c.lines;
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

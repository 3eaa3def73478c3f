#include "app/ui/kit/WrappedText.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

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

// A name from outside is drawn isolated; when a row breaks inside the isolate, the next line's
// part of the name stays isolated: its reordering controls end with the name, and the text after
// it reads as it would on one line.
TEST(WrappedTextTest, AnIsolatedNameBrokenOverTwoLinesKeepsItsControlsInside) {
    const QString word = QStringLiteral("reportreportreport");
    const QString name = QStringLiteral("\u202Efdp.exe");
    const QString rest = QStringLiteral(" Installed");
    const QString isolatedName = QChar(0x2068) + name + QChar(0x2069);
    QFont font;
    font.setPixelSize(13);
    const QFontMetricsF metrics(font);
    // The first word fills the first line; the name and the rest of the title fit on the second.
    const qreal width = metrics.horizontalAdvance(word + QLatin1Char(' ')) + 2;
    ASSERT_GE(width, metrics.horizontalAdvance(isolatedName + rest));
    const auto drawn = [&](const QString& text) {
        QImage image(400, 3 * static_cast<int>(std::ceil(metrics.height())),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        drawWrappedText(painter, QRectF(0, 0, width, image.height()), text, 3);
        return image;
    };
    const QImage broken =
        drawn(QChar(0x2068) + word + QLatin1Char(' ') + name + QChar(0x2069) + rest);
    const QImage whole = drawn(isolatedName + rest);
    const int line = static_cast<int>(metrics.height());
    EXPECT_EQ(broken.copy(0, line, broken.width(), line), whole.copy(0, 0, whole.width(), line));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

#include "app/ui/kit/WrappedText.h"

#include "app/ui/kit/ElidingLabel.h"
#include "app/ui/kit/EventRowDelegate.h"
#include "app/ui/kit/InspectorField.h"
#include "app/ui/kit/PaintedText.h"
#include "app/ui/kit/ToolTips.h"
#include "core/journal/Event.h"

#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>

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

// A text from outside can be megabytes long: the kit keeps only a part of it far longer than any
// column shows, cut between characters, and says it was cut.
TEST(ShownPartTest, KeepsAtMostTheLimitAndNeverCutsACharacter) {
    const QString pair = QStringLiteral("\U0001F600");
    const struct {
        const char* situation;
        QString text;
        qsizetype characters;
        QString expected;
    } cases[] = {
        {"short", QStringLiteral("short"), 10, QStringLiteral("short")},
        {"exactly the limit", QStringLiteral("abc"), 3, QStringLiteral("abc")},
        {"longer", QStringLiteral("abcdef"), 3, QStringLiteral("abc…")},
        {"a pair across the cut", QStringLiteral("ab") + pair + QStringLiteral("cd"), 3,
         QStringLiteral("ab…")},
        {"a pair before the cut", QStringLiteral("a") + pair + QStringLiteral("cd"), 3,
         QStringLiteral("a") + pair + QStringLiteral("…")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shownPart(c.text, c.characters), c.expected) << c.situation;
    }
    EXPECT_EQ(shownPartUtf8("grüße", 10), "grüße");
    // Three bytes a unit at most: 6 bytes for 2 units, cut before the "ü" that would straddle.
    EXPECT_EQ(shownPartUtf8("aaaaaü and more", 2), "aaaaa…");
    const std::string huge(10'000'000, 'x');
    EXPECT_EQ(shownPartUtf8(huge).size(), 3 * maximumShownCharacters + std::string("…").size());
    EXPECT_EQ(shownPart(QString::fromStdString(huge)).size(), maximumShownCharacters + 1);
}

// Widgets that keep a text keep its shown part: every layout and paint costs what that part
// costs, whatever came in.
TEST(ShownPartTest, PaintedTextsKeepOnlyTheirShownPart) {
    const QString huge(10'000'000, QLatin1Char('n'));
    EXPECT_EQ(InspectorField(QStringLiteral("Name"), huge, false).valueText(), shownPart(huge));
    EXPECT_EQ(InspectorField(huge, QStringLiteral("v"), true).titleText().size(),
              maximumShownCharacters + 1);
    EXPECT_EQ(PaintedText(huge, QFont(), std::nullopt).text(), shownPart(huge));
    EXPECT_LT(plainToolTip(huge).size(), 2 * maximumShownCharacters);
    EXPECT_EQ(labelTextSize(QFont(), huge, 300), labelTextSize(QFont(), shownPart(huge), 300));

    ElidingLabel label;
    label.resize(200, 20);
    label.setFullText(huge);
    EXPECT_LT(label.text().size(), 200) << "one line's worth, elided";
    EXPECT_TRUE(label.text().endsWith(QChar(0x2026)));
}

// A title of megabytes (a hostile package name) draws exactly as the same title cut well past
// what its row shows: only what fits is laid out.
TEST(WrappedTextTest, AHugeTitleDrawsAsItsPartThatFits) {
    const QString huge = QStringLiteral("Installed ") + QString(10'000'000, QLatin1Char('n'));
    const auto drawn = [](const QString& text, int lines) {
        QImage image(300, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setPen(Qt::black);
            drawWrappedText(painter, QRectF(0, 0, 300, 60), text, lines);
        }
        return image;
    };
    for (const int lines : {1, 2}) {
        EXPECT_EQ(drawn(huge, lines), drawn(huge.left(5000), lines)) << lines;
    }

    // The history list's rows alike.
    Event event;
    event.id = "huge";
    event.title = std::string(10'000'000, 'w') + " Installation Recorded";
    event.subtitle = "Version 1.0";
    Event cut = event;
    cut.id = "cut";
    cut.title = event.title.substr(0, 40'000);
    EventRowDelegate delegate;
    delegate.setRowWidth(400);
    const auto row = [&](const Event& shown) {
        QStandardItemModel rows(1, 1);
        rows.setData(rows.index(0, 0), QVariant::fromValue(reinterpret_cast<quintptr>(&shown)),
                     EventRowRole::event);
        QStyleOptionViewItem option;
        option.rect = QRect(QPoint(0, 0), delegate.sizeHint(option, rows.index(0, 0)));
        QImage image(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            delegate.paint(&painter, option, rows.index(0, 0));
        }
        return image;
    };
    EXPECT_EQ(delegate.layoutFor(event).height, delegate.layoutFor(cut).height);
    EXPECT_EQ(row(event), row(cut));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

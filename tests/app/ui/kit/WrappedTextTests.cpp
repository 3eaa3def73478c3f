#include "app/ui/kit/WrappedText.h"

#include "app/ui/kit/ElidingLabel.h"
#include "app/ui/kit/EventRowDelegate.h"
#include "app/ui/kit/InspectorField.h"
#include "app/ui/kit/PaintedText.h"
#include "app/ui/kit/ToolTips.h"
#include "core/journal/Event.h"
#include "core/platform/ShownName.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTextLayout>
#include <QTextOption>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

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
    // No descender: the first line leaves the second's rows alone.
    const QString word = QStringLiteral("mountainmountainmountain");
    const QString name = QStringLiteral("\u202Efdp.exe");
    const QString rest = QStringLiteral(" Installed");
    // As it is drawn: the control shows as its mark.
    const QString isolatedName = QChar(0x2068) + withVisibleControls(name) + QChar(0x2069);
    QFont font;
    font.setPixelSize(13);
    const QFontMetricsF metrics(font);
    // The first word fills the first line; the name and the rest of the title fit on the second.
    const qreal width = metrics.horizontalAdvance(word + QLatin1Char(' ')) + 2;
    ASSERT_GE(width, metrics.horizontalAdvance(isolatedName + rest));
    const int height = 3 * static_cast<int>(std::ceil(metrics.height()));
    const auto drawn = [&](const QString& text, qreal top) {
        QImage image(400, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        drawWrappedText(painter, QRectF(0, top, width, height), text, 3);
        return image;
    };
    const QImage broken = drawn(QChar(0x2068) + word + QLatin1Char(' ') +
                                    withVisibleControls(name) + QChar(0x2069) + rest,
                                0);
    // Where the broken one's second line is.
    const QImage whole = drawn(isolatedName + rest, metrics.height());
    const int second = static_cast<int>(std::ceil(metrics.height()));
    EXPECT_EQ(broken.copy(0, second, broken.width(), height - second),
              whole.copy(0, second, whole.width(), height - second));
}

// The rows holding ink in `image`: first and last, or {-1, -1} for none.
std::pair<int, int> inkRows(const QImage& image) {
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

QImage blank(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QFont dejaVuSans(qreal pixels) {
    QFont font(QStringLiteral("DejaVu Sans"));
    if (pixels == std::floor(pixels)) {
        font.setPixelSize(static_cast<int>(pixels));
    } else {
        font.setPointSizeF(pixels * 0.75);
    }
    return font;
}

// DejaVu Sans, Debian's default, puts its underscore below its descent: the glyphs that reach
// lowest are drawn whole, and inside the box the kit lays out for them, at every size and at
// every fraction of a pixel a row can start at.
TEST(WrappedTextTest, NoGlyphIsClippedBelowItsLine) {
    ASSERT_EQ(QFontInfo(dejaVuSans(13)).family(), QStringLiteral("DejaVu Sans"));
    const QString texts[] = {QStringLiteral("_"), QStringLiteral("g"), QStringLiteral("\u00FF"),
                             QStringLiteral("setup-tool_1.2_amd64.deb"),
                             QStringLiteral("\u2068setup-tool_1.2_amd64.deb\u2069 Installed")};
    const qreal sizes[] = {9, 10, 11, 12, 12.5, 13, 14, 15, 15.5, 16, 18, 20, 24};
    const QSize room(640, 80);
    constexpr qreal left = 2;
    constexpr qreal top = 10;
    for (const qreal pixels : sizes) {
        const QFont font = dejaVuSans(pixels);
        for (const QString& text : texts) {
            for (const qreal fraction : {0.0, 0.25, 0.5, 0.75}) {
                SCOPED_TRACE(::testing::Message()
                             << text.toStdString() << " at " << pixels << " px, +" << fraction);
                const qreal y = top + fraction;
                // Unclipped, on the font's baseline.
                QImage reference = blank(room);
                {
                    QPainter painter(&reference);
                    painter.setFont(font);
                    painter.setPen(Qt::black);
                    painter.drawText(QPointF(left, y + QFontMetricsF(font).ascent()), text);
                }
                const auto [first, last] = inkRows(reference);
                ASSERT_GE(first, 0);

                for (const int lines : {1, 2}) {
                    QImage wrapped = blank(room);
                    {
                        QPainter painter(&wrapped);
                        painter.setFont(font);
                        painter.setPen(Qt::black);
                        drawWrappedText(painter, QRectF(left, y, 600, 60), text, lines);
                    }
                    EXPECT_EQ(wrapped, reference) << lines << " lines";
                    EXPECT_LT(last, y + linesHeight(font, 1)) << "below the lines' box";
                }

                QImage label = blank(room);
                {
                    QPainter painter(&label);
                    painter.setFont(font);
                    painter.setPen(Qt::black);
                    drawLabelText(painter, QRect(2, 10, 600, 60), text);
                }
                const int height = labelTextSize(font, text, 600).height();
                EXPECT_LT(inkRows(label).second, 10 + height) << "below the label's size";
            }
        }
    }
}

// Each text is laid out once and kept: a change of its text, font, width, line count or
// direction draws the new one, never what was kept for the last, one after the other at the
// same place as a list's row repaints.
TEST(WrappedTextTest, AKeptLineFollowsItsTextFontWidthAndDirection) {
    const struct {
        QString text;
        qreal pixels;
        qreal width;
        int lines;
        Qt::LayoutDirection direction;
    } cases[] = {
        {QStringLiteral("Alpha Installed"), 13, 300, 1, Qt::LeftToRight},
        {QStringLiteral("Alpha Installed"), 13, 300, 1, Qt::LeftToRight}, // kept
        {QStringLiteral("Beta Installed"), 13, 300, 1, Qt::LeftToRight},
        {QStringLiteral("Beta Installed"), 15, 300, 1, Qt::LeftToRight},
        {QStringLiteral("Beta Installed"), 15, 60, 1, Qt::LeftToRight},
        {QStringLiteral("Beta Installed"), 15, 60, 2, Qt::LeftToRight},
        {QStringLiteral("Beta Installed"), 15, 300, 1, Qt::RightToLeft},
    };
    const QSize room(320, 60);
    constexpr qreal left = 4;
    constexpr qreal top = 6;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.text.toStdString() << " at " << c.pixels << " px in " << c.width << ", "
                     << c.lines << " lines, " << c.direction);
        const QFont font = dejaVuSans(c.pixels);
        const QFontMetricsF metrics(font);
        // The lines as drawText draws them: broken after the first word, the last elided.
        const QString first = c.lines == 1 ? metrics.elidedText(c.text, Qt::ElideRight, c.width)
                                           : c.text.left(c.text.indexOf(QLatin1Char(' ')) + 1);
        QImage reference = blank(room);
        {
            QPainter painter(&reference);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.setLayoutDirection(c.direction);
            const qreal x = c.direction == Qt::RightToLeft
                                ? left + c.width - metrics.horizontalAdvance(first)
                                : left;
            painter.drawText(QPointF(x, top + metrics.ascent()), first);
            if (c.lines == 2) {
                const QString second =
                    metrics.elidedText(c.text.mid(first.size()), Qt::ElideRight, c.width);
                painter.drawText(QPointF(left, top + metrics.height() + metrics.ascent()), second);
            }
        }
        QImage wrapped = blank(room);
        {
            QPainter painter(&wrapped);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.setLayoutDirection(c.direction);
            drawWrappedText(painter, QRectF(left, top, c.width, 50), c.text, c.lines);
        }
        EXPECT_EQ(wrapped, reference);
    }
}

// A painted paragraph is as high as its lowest glyph: the widget shows it whole.
TEST(WrappedTextTest, APaintedTextShowsItsLowestGlyphs) {
    for (const qreal pixels : {11.0, 13.0, 15.0, 20.0}) {
        SCOPED_TRACE(pixels);
        const QString text = QStringLiteral("setup-tool_1.2_amd64.deb gy\u00FF");
        PaintedText painted(text, dejaVuSans(pixels), std::nullopt);
        painted.resize(painted.sizeHint());
        QImage shown = blank(painted.size() + QSize(0, 20));
        painted.render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
        QImage whole = blank(shown.size());
        {
            QPainter painter(&whole);
            painter.setFont(dejaVuSans(pixels));
            painter.setPen(painted.colour());
            drawLabelText(painter, QRect(QPoint(), painted.size() + QSize(0, 20)), text);
        }
        EXPECT_EQ(shown, whole);
    }
}

// A name holding a reordering control draws with the control's mark in its place, whichever way
// the kit draws it, so that "a<RLO>evil.txt.desktop" never reads as "apotksed.txt.live".
TEST(WrappedTextTest, ANamesReorderingControlsShowAsTheirMarks) {
    const struct {
        char16_t control;
        const char* mark;
    } controls[] = {{u'\u202A', "LRE"}, {u'\u202B', "RLE"}, {u'\u202C', "PDF"},
                    {u'\u202D', "LRO"}, {u'\u202E', "RLO"}, {u'\u2066', "LRI"},
                    {u'\u2067', "RLI"}, {u'\u2068', "FSI"}, {u'\u2069', "PDI"}};
    QFont font;
    font.setPixelSize(13);
    const auto drawn = [&](const QString& text, bool wrapped) {
        QImage image = blank(QSize(400, 40));
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        if (wrapped) {
            drawWrappedText(painter, QRectF(0, 0, 400, 40), text, 2);
        } else {
            drawLabelText(painter, QRect(0, 0, 400, 40), text);
        }
        return image;
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.mark);
        const QString name =
            QStringLiteral("a") + QChar(c.control) + QStringLiteral("evil.txt.desktop");
        const QString marked = QStringLiteral("a\u27E8") + QLatin1String(c.mark) +
                               QStringLiteral("\u27E9evil.txt.desktop");
        EXPECT_EQ(withVisibleControls(name), marked);
        EXPECT_EQ(QString::fromStdString(isolated(name.toStdString())),
                  QChar(0x2068) + marked + QChar(0x2069));
        for (const bool wrapped : {false, true}) {
            EXPECT_EQ(drawn(name, wrapped), drawn(marked, wrapped)) << wrapped;
        }
        const std::unique_ptr<QLabel> label(plainLabel(name, font, nullptr));
        EXPECT_EQ(label->text(), marked);
    }
    // The isolate a shown name is wrapped in stays one; one with a control inside, or left open,
    // does not.
    const QString wrappedName = QStringLiteral("Copied \u2068a\u27E8RLO\u27E9b\u2069 today");
    EXPECT_EQ(withVisibleControls(wrappedName), wrappedName);
    EXPECT_EQ(withVisibleControls(QStringLiteral("\u2068a\u202Eb\u2069")),
              QStringLiteral("\u27E8FSI\u27E9a\u27E8RLO\u27E9b\u27E8PDI\u27E9"));
    EXPECT_EQ(withVisibleControls(QStringLiteral("a\u2068b")), QStringLiteral("a\u27E8FSI\u27E9b"));
}

// A text from outside can be megabytes long: the kit keeps only a part of it far longer than any
// column shows, cut between characters, and says it was cut.
// Lines are counted as they break, at words and inside a word wider than the line, up to the
// limit; the end is that of the last counted line.
TEST(WrappedTextTest, WrappedLinesCountsTheLinesUpToItsLimitAndEndsAtTheLast) {
    QFont font;
    font.setPixelSize(12);
    const QFontMetricsF metrics(font);
    const QString word = QStringLiteral("word ");
    // Three words fit on a line, a fourth does not.
    const int width = int(std::ceil(metrics.horizontalAdvance(word.repeated(3)))) + 1;
    const QString wide =
        QStringLiteral("w").repeated(int(width / metrics.horizontalAdvance('w')) + 5);
    struct Case {
        const char* name;
        QString text;
        int limit;
        WrappedLines expected;
    };
    const Case cases[] = {
        {"empty", QString(), 3, {0, 0, false}},
        {"one line", word.repeated(2), 3, {1, 10, false}},
        {"two lines of three", word.repeated(5), 3, {2, 25, false}},
        {"cut at the limit", word.repeated(12), 2, {2, 30, true}},
        {"exactly the limit", word.repeated(6), 2, {2, 30, false}},
        {"a word wider than the line", wide, 3, {2, wide.size(), false}},
    };
    for (const Case& shown : cases) {
        const WrappedLines lines = wrappedLines(shown.text, font, width, shown.limit);
        EXPECT_EQ(lines.count, shown.expected.count) << shown.name;
        EXPECT_EQ(lines.end, shown.expected.end) << shown.name;
        EXPECT_EQ(lines.more, shown.expected.more) << shown.name;
    }
}

// Only a part of a long text is laid out; its lines must be those of the whole text, also where
// the part a line of average characters suggests is too short (narrow letters, marks of no
// width).
TEST(WrappedTextTest, WrappedLinesOfALongTextAreThoseOfTheWholeText) {
    QFont font;
    font.setPixelSize(12);
    const auto wholeText = [&font](const QString& text, int width, int limit) {
        QTextLayout layout(text, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        WrappedLines lines;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            if (lines.count == limit) {
                lines.more = true;
                break;
            }
            line.setLineWidth(width);
            ++lines.count;
            lines.end = line.textStart() + line.textLength();
        }
        layout.endLayout();
        return lines;
    };
    const QString prose = QStringLiteral("The meeting notes follow up on what we agreed, and who "
                                         "owns each item before Friday. ")
                              .repeated(400);
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"prose", prose},
        {"narrow letters", QStringLiteral("il ").repeated(8000)},
        {"one long word", QStringLiteral("w").repeated(30000)},
        {"marks of no width", QStringLiteral("e\u0301\u0301\u0301 ").repeated(6000)},
    };
    for (const auto& shown : cases) {
        for (const int width : {40, 300, 900}) {
            for (const int limit : {1, 3}) {
                const WrappedLines expected = wholeText(shown.text, width, limit);
                const WrappedLines lines = wrappedLines(shown.text, font, width, limit);
                EXPECT_EQ(lines.count, expected.count) << shown.name << " at " << width;
                EXPECT_EQ(lines.end, expected.end) << shown.name << " at " << width;
                EXPECT_TRUE(lines.more) << shown.name << " at " << width;
            }
        }
    }
}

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

// A label's text longer than its kept layouts may hold is drawn from a layout of its own, which
// lives through the drawing, and draws as the part of it that is shown.
TEST(WrappedTextTest, ALabelTooLongToKeepDrawsAsItsShownPart) {
    const QString huge(200'000, QLatin1Char('n'));
    const auto drawn = [](const QString& text) {
        QImage image(300, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setPen(Qt::black);
            drawLabelText(painter, QRect(0, 0, 300, 60), text);
        }
        return image;
    };
    EXPECT_EQ(drawn(huge), drawn(shownPart(huge)));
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

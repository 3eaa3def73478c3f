#include "app/ui/kit/WrappedText.h"

#include "core/platform/ShownName.h"

#include <QCache>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QTextLayout>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace kestrune {

namespace {

// Lays `layout` out in lines `width` wide from the top; returns the size of the lines, without the
// room under the last one.
QSizeF layOutLines(QTextLayout& layout, int width, Qt::LayoutDirection direction) {
    QTextOption option(Qt::AlignLeading);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(direction);
    layout.setTextOption(option);
    const QFontMetricsF metrics(layout.font());
    qreal widest = 0;
    qreal top = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(width, 1));
        line.setPosition(QPointF(0, top));
        // Line by line as QPainter::drawText steps: the font's height, leading included.
        top += std::max(line.height(), metrics.height());
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return {widest, top};
}

// Lines break where the text does, as QPainter::drawText breaks them. The text is isolated
// (U+2068 … U+2069): a text from outside that begins with a right-to-left letter keeps its own
// direction without turning the line's, so it starts at the leading edge like every other, and
// bidirectional controls in it end with it.
QString shownLines(QString text) {
    text = withVisibleControls(text);
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return QChar(0x2068) + text + QChar(0x2069);
}

bool isBidiControl(QChar c) {
    return (c.unicode() >= 0x202A && c.unicode() <= 0x202E) ||
           (c.unicode() >= 0x2066 && c.unicode() <= 0x2069);
}

QString markOf(QChar control) {
    const std::string_view mark = control.unicode() <= 0x202E
                                      ? embeddingControlMarks[control.unicode() - 0x202A]
                                      : isolateControlMarks[control.unicode() - 0x2066];
    return QString::fromUtf8(mark.data(), static_cast<qsizetype>(mark.size()));
}

constexpr QChar isolateStart(0x2068);

// How many isolates (U+2066 to U+2068) `text` opens and does not close (U+2069).
int openIsolates(const QString& text) {
    int open = 0;
    for (const QChar c : text) {
        if (c.unicode() >= 0x2066 && c.unicode() <= 0x2068) {
            ++open;
        } else if (c.unicode() == 0x2069 && open > 0) {
            --open;
        }
    }
    return open;
}

// Where `text` is cut to keep at most `characters` units: its size when it is not longer.
qsizetype cutAt(const QString& text, qsizetype characters) {
    if (text.size() <= characters) {
        return text.size();
    }
    const qsizetype end = std::max<qsizetype>(characters, 0);
    return end > 0 && text.at(end - 1).isHighSurrogate() ? end - 1 : end;
}

// A character that can show is at least a pixel wide: a line of `width` holds no more.
qsizetype charactersThatFit(qreal width, int lines) {
    const qreal perLine = std::clamp(std::ceil(width), qreal(0), qreal(maximumShownCharacters)) + 1;
    return std::min<qsizetype>(maximumShownCharacters,
                               static_cast<qsizetype>(perLine) * std::max(lines, 1));
}

// The glyphs that reach lowest in common fonts.
const QString& deepGlyphs() {
    static const QString glyphs = QStringLiteral("_gjpqy,;\u00FF\u00E7");
    return glyphs;
}

} // namespace

QString withVisibleControls(const QString& text) {
    qsizetype at = 0;
    while (at < text.size() && !isBidiControl(text.at(at))) {
        ++at;
    }
    if (at == text.size()) {
        return text;
    }
    QString shown = text.left(at);
    for (; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (!isBidiControl(c)) {
            shown += c;
            continue;
        }
        if (c.unicode() == 0x2068) {
            qsizetype next = at + 1;
            while (next < text.size() && !isBidiControl(text.at(next))) {
                ++next;
            }
            if (next < text.size() && text.at(next).unicode() == 0x2069) {
                shown += QStringView(text).mid(at, next - at + 1);
                at = next;
                continue;
            }
        }
        shown += markOf(c);
    }
    return shown;
}

qreal depthBelowDescent(const QFont& font) {
    // Asked for every text a layout measures: the last few fonts are kept.
    struct Kept {
        QFont font;
        qreal depth;
    };
    thread_local std::vector<Kept> kept;
    for (const Kept& k : kept) {
        if (k.font == font) {
            return k.depth;
        }
    }
    const QFontMetricsF metrics(font);
    qreal lowest = 0;
    for (const QChar glyph : deepGlyphs()) {
        lowest = std::max(lowest, metrics.boundingRect(glyph).bottom());
    }
    const qreal depth = std::max<qreal>(0, lowest + 0.5 - metrics.descent());
    if (kept.size() == 8) {
        kept.erase(kept.begin());
    }
    kept.push_back({font, depth});
    return depth;
}

qreal linesHeight(const QFont& font, int lines) {
    return lines > 0 ? lines * QFontMetricsF(font).height() + depthBelowDescent(font) : 0;
}

QString shownPart(const QString& text, qsizetype characters) {
    const qsizetype end = cutAt(text, characters);
    if (end == text.size()) {
        return text;
    }
    return text.left(end) + QChar(0x2026);
}

std::string shownPartUtf8(std::string text, qsizetype characters) {
    const std::size_t bytes = 3 * static_cast<std::size_t>(std::max<qsizetype>(characters, 0));
    if (text.size() > bytes) {
        std::size_t end = bytes;
        // Never inside a character.
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            --end;
        }
        text.resize(end);
        text += "…";
        return text;
    }
    return text;
}

namespace {

// How many times the application's fonts changed (one added or removed): a font described alike
// may then be drawn with other glyphs, so what was measured or laid out with it is stale.
int fontChanges() {
    static std::atomic<int> changes{0};
    static const bool watched = [] {
        if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QObject::connect(application, &QGuiApplication::fontDatabaseChanged,
                             [] { changes.fetch_add(1, std::memory_order_relaxed); });
        }
        return true;
    }();
    static_cast<void>(watched);
    return changes.load(std::memory_order_relaxed);
}

// labelTextSize's answers, for each text, font and width. An inspector's fields repeat their
// titles and many of their values, every field is asked its size when it is made and again at
// each width the layouts try, and each answer is a whole text layout. Held up to a bound on the
// characters kept, then started afresh.
class MeasuredLabelTexts {
public:
    std::optional<QSize> find(const QFont& font, const QString& text, int width) {
        if (const int fonts = fontChanges(); fonts != fonts_) {
            sizes_.clear();
            characters_ = 0;
            fonts_ = fonts;
        }
        const auto found = sizes_.constFind(Key{font, text, width});
        return found == sizes_.cend() ? std::nullopt : std::optional<QSize>(*found);
    }

    void keep(const QFont& font, const QString& text, int width, QSize size) {
        if (characters_ + text.size() > mostCharacters || sizes_.size() >= mostTexts) {
            sizes_.clear();
            characters_ = 0;
        }
        sizes_.insert(Key{font, text, width}, size);
        characters_ += text.size();
    }

private:
    struct Key {
        QFont font;
        QString text;
        int width;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed) {
        return qHashMulti(seed, key.font, key.text, key.width);
    }

    static constexpr qsizetype mostCharacters = 2'000'000;
    static constexpr qsizetype mostTexts = 40'000;
    QHash<Key, QSize> sizes_;
    qsizetype characters_ = 0;
    int fonts_ = 0;
};

QSize measuredLabelTextSize(const QFont& font, const QString& text, int width) {
    QTextLayout layout(shownLines(shownPart(text)), font);
    const QSizeF size = layOutLines(layout, width, Qt::LeftToRight);
    return {static_cast<int>(std::ceil(size.width())),
            static_cast<int>(std::ceil(size.height() + depthBelowDescent(font)))};
}

} // namespace

QSize labelTextSize(const QFont& font, const QString& text, int width) {
    if (text.isEmpty()) {
        return {0, 0};
    }
    thread_local MeasuredLabelTexts measured;
    if (const std::optional<QSize> known = measured.find(font, text, width)) {
        return *known;
    }
    const QSize size = measuredLabelTextSize(font, text, width);
    measured.keep(font, text, width, size);
    return size;
}

namespace {

// What a paint laid out last, for each text, font, width, line count, direction and screen: the
// fields of an inspector and the rows of a list draw the same texts again at each repaint. Held up
// to a bound costed by length, so that a long text keeps fewer others, and started afresh when the
// application's fonts change.
template <typename Drawing> class KeptDrawings {
public:
    explicit KeptDrawings(qsizetype bound) : drawings_(bound) {}

    // The drawing kept for these, or the one `make` returns, kept until the next call at least.
    template <typename Make>
    const Drawing& find(QPainter& painter, const QString& text, qreal width, int lines, Make make) {
        if (const int fonts = fontChanges(); fonts != fonts_) {
            drawings_.clear();
            fonts_ = fonts;
        }
        const QPaintDevice* device = painter.device();
        Key key{painter.font(),
                text,
                width,
                lines,
                painter.layoutDirection(),
                device ? device->logicalDpiY() : 0,
                device ? device->devicePixelRatio() : 1};
        if (const Drawing* kept = drawings_.object(key)) {
            return *kept;
        }
        std::unique_ptr<Drawing> made = make();
        const Drawing& drawing = *made;
        // A text too long for the bound is not kept, and the cache would delete it at once.
        if (const qsizetype cost = 1 + text.size() / 100; cost > drawings_.maxCost()) {
            unkept_ = std::move(made);
        } else {
            drawings_.insert(key, made.release(), cost);
        }
        return drawing;
    }

private:
    struct Key {
        QFont font;
        QString text;
        qreal width;
        int lines;
        Qt::LayoutDirection direction;
        int dpi;
        qreal pixelRatio;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed) {
        return qHashMulti(seed, key.font, key.text, key.width, key.lines, key.direction, key.dpi,
                          key.pixelRatio);
    }

    QCache<Key, Drawing> drawings_;
    std::unique_ptr<Drawing> unkept_;
    int fonts_ = 0;
};

} // namespace

void drawLabelText(QPainter& painter, const QRect& rect, const QString& text) {
    if (text.isEmpty()) {
        return;
    }
    thread_local KeptDrawings<QTextLayout> drawn(1000);
    const int width = rect.width();
    drawn
        .find(painter, text, width, 0,
              [&] {
                  auto layout = std::make_unique<QTextLayout>(shownLines(shownPart(text)),
                                                              painter.font(), painter.device());
                  layOutLines(*layout, width, painter.layoutDirection());
                  return layout;
              })
        .draw(&painter, rect.topLeft());
}

bool fitsAtWords(const QFont& font, const QString& text, int width) {
    return text.isEmpty() || QFontMetrics(font)
                                     .boundingRect(QRect(0, 0, std::max(width, 0), QWIDGETSIZE_MAX),
                                                   labelTextFlags, shownPart(text))
                                     .width() <= width;
}

namespace {

// naturalLabelWidth's limit: about 80 characters.
int widestNatural(const QFontMetrics& metrics) {
    constexpr int characters = 80;
    return characters * metrics.averageCharWidth();
}

// The least width at which `unwrapped` (the text's size on one line) stays on one line: a line
// wraps once its last glyph's overhang passes the edge, not only its advance.
int unwrappedLineWidth(const QFontMetrics& metrics, QSize unwrapped) {
    return unwrapped.width() + std::max(0, -metrics.minRightBearing());
}

} // namespace

int naturalLabelWidth(const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    const int widest = widestNatural(metrics);
    if (metrics.horizontalAdvance(shownPart(text)) >= widest) {
        return widest;
    }
    // Measured as it is drawn, isolated and letter-spaced, which the advance leaves out, with the
    // overhang past which a line wraps: at any less it would not stay on one line.
    return std::min(widest,
                    unwrappedLineWidth(metrics, labelTextSize(font, text, QWIDGETSIZE_MAX)));
}

void WrappedTextHeight::measure(const QFont& font, const QString& text) {
    if (unwrappedWidth_ >= 0 && text == text_ && font == font_) {
        return;
    }
    font_ = font;
    text_ = text;
    width_ = -1;
    const QFontMetrics metrics(font);
    const QSize unwrapped = labelTextSize(font, text, QWIDGETSIZE_MAX);
    unwrappedWidth_ = unwrappedLineWidth(metrics, unwrapped);
    unwrappedHeight_ = unwrapped.height();
    widest_ = widestNatural(metrics);
}

int WrappedTextHeight::at(const QFont& font, const QString& text, int width) {
    measure(font, text);
    if (width >= unwrappedWidth_) {
        return unwrappedHeight_;
    }
    if (width != width_) {
        width_ = width;
        height_ = labelTextSize(font, text, width).height();
    }
    return height_;
}

int WrappedTextHeight::naturalWidth(const QFont& font, const QString& text) {
    measure(font, text);
    return std::min(widest_, unwrappedWidth_);
}

namespace {

// wrappedLines of the first `characters` of `text`, and whether text followed the lines inside
// that part, so that they are as the whole text's.
struct LinesOfPart {
    WrappedLines lines;
    bool whole = false;
};
LinesOfPart wrappedLinesOf(const QString& text, const QFont& font, int width, int limit,
                           qsizetype characters) {
    const qsizetype cut = cutAt(text, characters);
    QTextLayout layout(cut < text.size() ? text.left(cut) : text, font);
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
        line.setLineWidth(std::max(1, width));
        ++lines.count;
        lines.end = line.textStart() + line.textLength();
    }
    layout.endLayout();
    const bool whole = lines.more || cut == text.size();
    lines.more = lines.more || cut < text.size();
    return {lines, whole};
}

} // namespace

WrappedLines wrappedLines(const QString& text, const QFont& font, int width, int limit) {
    // A layout of no text still makes one empty line.
    if (text.isEmpty()) {
        return {};
    }
    // Only what can fit is laid out: a clip's text can run to megabytes, and shaping it whole
    // held the window at every estimate of a row's height. First twice what lines of the font's
    // average character hold, which serves nearly every text; a text of narrower characters
    // takes the part that holds for any.
    const qsizetype likely = static_cast<qsizetype>(std::max(limit, 1)) *
                             (2 * static_cast<qsizetype>(std::max(width, 1)) /
                                  std::max(1, QFontMetrics(font).averageCharWidth()) +
                              2);
    const qsizetype bound = charactersThatFit(width, limit);
    if (likely < bound) {
        if (const LinesOfPart part = wrappedLinesOf(text, font, width, limit, likely); part.whole) {
            return part.lines;
        }
    }
    return wrappedLinesOf(text, font, width, limit, bound).lines;
}

namespace {

// The lines drawWrappedText draws for one text, font, width, line count, direction and screen,
// each laid out once: a list repaints its rows' titles at every change, and shaping them again
// was most of a row's paint.
struct WrappedDrawing {
    struct Line {
        std::unique_ptr<QTextLayout> layout;
        QPointF at; // the line's top left, from the rect's
    };
    std::vector<Line> lines;
};

// One line laid out as QPainter::drawText(QPointF, …) shapes it: in the painter's direction,
// unwrapped, from its left.
std::unique_ptr<QTextLayout> lineLayout(const QString& text, const QFont& font,
                                        QPaintDevice* device, Qt::LayoutDirection direction) {
    auto layout = std::make_unique<QTextLayout>(text, font, device);
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(direction);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    layout->createLine();
    layout->endLayout();
    return layout;
}

std::unique_ptr<WrappedDrawing> wrappedDrawing(QPainter& painter, qreal width, QString rest,
                                               int lines) {
    auto drawing = std::make_unique<WrappedDrawing>();
    const QFontMetricsF metrics(painter.font());
    // One line each, as a single-line text shows a line break.
    for (const QChar lineBreak :
         {QChar(u'\n'), QChar(QChar::LineSeparator), QChar(QChar::ParagraphSeparator)}) {
        rest.replace(lineBreak, QLatin1Char(' '));
    }
    // Right to left, each line ends at the rectangle's right edge.
    const Qt::LayoutDirection direction = painter.layoutDirection();
    const auto addLine = [&](qreal baseline, const QString& shown) {
        auto layout = lineLayout(shown, painter.font(), painter.device(), direction);
        const qreal left =
            direction == Qt::RightToLeft ? width - metrics.horizontalAdvance(shown) : 0;
        const QTextLine line = layout->lineAt(0);
        const qreal top = baseline - (line.isValid() ? line.ascent() : metrics.ascent());
        drawing->lines.push_back({std::move(layout), QPointF(left, top)});
    };
    for (int line = 0; line < lines && !rest.isEmpty(); ++line) {
        // Each line on the font's baseline, never clipped: a character from a fallback font can
        // make a laid-out line taller and move its baseline down, and a glyph can reach below the
        // descent; either way a line clipped to the font's height lost its lowest part (an
        // underscore, whole).
        const qreal baseline = line * metrics.height() + metrics.ascent();
        if (line + 1 == lines) {
            addLine(baseline, metrics.elidedText(rest, Qt::ElideRight, width));
            break;
        }
        QTextLayout layout(rest, painter.font());
        // A word wider than the line breaks inside, so the line never runs past the rect.
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine first = layout.createLine();
        if (!first.isValid()) {
            layout.endLayout();
            break;
        }
        first.setLineWidth(width);
        layout.endLayout();
        const QString shown = rest.left(first.textLength());
        addLine(baseline, shown);
        // Each line is drawn as a paragraph of its own: an isolated name broken here is isolated
        // again on the next line, so that its reordering controls still end with it.
        rest = QString(openIsolates(shown), isolateStart) + rest.mid(first.textLength());
    }
    return drawing;
}

} // namespace

void drawWrappedText(QPainter& painter, const QRectF& rect, const QString& text, int lines) {
    thread_local KeptDrawings<WrappedDrawing> drawn(2000);
    // What lies past the part that fits only moves the ellipsis: it is never laid out.
    const QString part = shownPart(text, charactersThatFit(rect.width(), lines));
    const WrappedDrawing& drawing = drawn.find(painter, part, rect.width(), lines, [&] {
        return wrappedDrawing(painter, rect.width(), withVisibleControls(part), lines);
    });
    for (const WrappedDrawing::Line& line : drawing.lines) {
        line.layout->draw(&painter, rect.topLeft() + line.at);
    }
}

} // namespace kestrune

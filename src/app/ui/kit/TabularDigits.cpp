#include "app/ui/kit/TabularDigits.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>

namespace kestrune {

namespace {

#if QT_VERSION < QT_VERSION_CHECK(6, 7, 0)
// Whether the ten digits of `font` share one advance; measured once per font.
bool digitsShareAdvance(const QFont& font) {
    static QHash<QString, bool> known;
    const QString key = font.key();
    if (const auto found = known.constFind(key); found != known.constEnd()) {
        return *found;
    }
    const QFontMetricsF metrics(font);
    const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
    bool same = true;
    for (char digit = '1'; digit <= '9' && same; ++digit) {
        same = metrics.horizontalAdvance(QLatin1Char(digit)) == zero;
    }
    known.insert(key, same);
    return same;
}
#endif

} // namespace

QFont tabularDigits(QFont font) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    font.setFeature(QFont::Tag("tnum"), 1);
    return font;
#else
    if (digitsShareAdvance(font)) {
        return font;
    }
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (font.pixelSize() > 0) {
        fixed.setPixelSize(font.pixelSize());
    } else {
        fixed.setPointSizeF(font.pointSizeF());
    }
    fixed.setWeight(font.weight());
    fixed.setItalic(font.italic());
    return fixed;
#endif
}

} // namespace kestrune

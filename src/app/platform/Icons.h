#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRectF>
#include <QString>

#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

class QPainter;

namespace kestrune {

// The symbols the views draw, asked for by their system-symbol names ("clock", "folder.fill").
// Main thread only, like every painter.
class Icons {
public:
    Icons() = default;
    virtual ~Icons() = default;
    Icons(const Icons&) = delete;
    Icons& operator=(const Icons&) = delete;

    // Draws the symbol centred in `rect` in `colour`, its body about `size` pixels tall. A name
    // with no symbol draws a plain placeholder, never text.
    virtual void paint(QPainter& painter, const QRectF& rect, std::string_view name,
                       const QColor& colour, qreal size) const = 0;

    // The symbol alone on a transparent square of side `size`, for menus and other Qt icons.
    virtual QPixmap pixmap(std::string_view name, const QColor& colour, qreal size,
                           qreal devicePixelRatio = 1.0) const;
};

// Symbols from the "Material Icons" font (Debian's fonts-material-design-icons-iconfont), drawn by
// their ligature names. The font is loaded once from its installed file.
class MaterialIcons final : public Icons {
public:
    MaterialIcons();

    void paint(QPainter& painter, const QRectF& rect, std::string_view name, const QColor& colour,
               qreal size) const override;
    // Kept once drawn: every inspector and menu asks for the same few symbols again.
    QPixmap pixmap(std::string_view name, const QColor& colour, qreal size,
                   qreal devicePixelRatio = 1.0) const override;

    // The ligature drawn for a symbol name; "radio_button_unchecked" for names it does not know.
    static QString ligature(std::string_view name);
    // Every known symbol name with its ligature.
    static const std::vector<std::pair<std::string_view, std::string_view>>& symbols();

    // The font at the pixel size that makes a glyph's body about `size` tall. It never falls back
    // to another font, so a missing symbol font draws nothing rather than letters.
    QFont font(qreal size) const;

private:
    void drawSymbol(QPainter& painter, const QRectF& rect, std::string_view name,
                    const QColor& colour, qreal size) const;

    // Symbol name, colour, size and device pixel ratio.
    using PixmapKey = std::tuple<std::string, quint64, qreal, qreal>;
    QString family_;
    mutable std::map<PixmapKey, QPixmap> pixmaps_;
};

// The symbols every view uses unless a test hands it others. First called once the application
// object exists, since the font is loaded then.
const Icons& standardIcons();

} // namespace kestrune

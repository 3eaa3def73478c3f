/*
 * Draws symbols by name as ligatures of an icon font: a table maps the name to a word, and shaping
 * that word with the font gives a single glyph. paint() copies a cached pixmap while the painter
 * is at most translated, and otherwise draws the text itself through drawSymbol().
 * MaterialIcons::pixmap() fills that cache with drawSymbol() as well, whereas Icons::pixmap()
 * makes a new image through paint() at each call. Sizes are in logical units throughout; the
 * device pixel ratio only decides how many pixels stand behind them.
 */
#include "app/platform/Icons.h"

#include "app/platform/ScreenUnits.h"

#include <QFontDatabase>
#include <QLoggingCategory>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrune {
namespace {

Q_LOGGING_CATEGORY(logIcons, "Icons")

const char* const fontFile =
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";
const char* const fontFamily = "Material Icons";
const char* const placeholder = "radio_button_unchecked";

// The glyphs of this font fill 20 of every 24 pixels of their em box.
constexpr qreal emPerBody = 1.2;

// A transparent square of side `size` at the ratio given.
QPixmap emptySquare(qreal size, qreal devicePixelRatio) {
    // Rounded up so that the last partial pixel has room: size 15 at ratio 1.25 needs 18.75 pixels
    // and gets 19.
    const int side = static_cast<int>(std::ceil(size * devicePixelRatio));
    QPixmap image(side, side);
    // With the ratio set, a painter on the image works in logical units, so callers draw into 0 to
    // size whatever the ratio is.
    image.setDevicePixelRatio(devicePixelRatio);
    // A new QPixmap has undefined contents; without the fill, leftovers would show around the
    // glyph.
    image.fill(Qt::transparent);
    return image;
}

} // namespace

// Only the first column is searched, so a word may stand in both with different meanings: "power"
// gives power_settings_new, while "powerplug" gives the ligature "power". Several names may share
// a ligature, as "sun.max" and "sun.max.fill" do. The views point at string literals and stay
// valid for the whole run.
const std::vector<std::pair<std::string_view, std::string_view>>& MaterialIcons::symbols() {
    // Where the font has no exact counterpart, the nearest shape stands in (storage for an
    // internal drive, usb for an external one, lan for a network, ...).
    static const std::vector<std::pair<std::string_view, std::string_view>> table = {
        {"clock", "schedule"},
        {"doc.on.doc", "file_copy"},
        {"arrow.down.to.line", "vertical_align_bottom"},
        {"clipboard", "content_paste"},
        {"square.stack.3d.up", "layers"},
        {"internaldrive", "storage"},
        {"gearshape.2", "miscellaneous_services"},
        {"moon.zzz", "bedtime"},
        {"externaldrive", "usb"},
        {"network", "lan"},
        {"plus.app", "add_box"},
        {"minus.circle", "remove_circle_outline"},
        {"arrow.triangle.2.circlepath", "sync"},
        {"desktopcomputer", "desktop_windows"},
        {"trash", "delete_outline"},
        {"shippingbox", "inventory_2"},
        {"doc.text", "description"},
        {"doc.text.magnifyingglass", "find_in_page"},
        {"clock.badge.checkmark", "alarm_on"},
        {"sun.max", "light_mode"},
        {"power", "power_settings_new"},
        {"display", "monitor"},
        {"thermometer.medium", "thermostat"},
        {"wifi.slash", "wifi_off"},
        {"antenna.radiowaves.left.and.right", "settings_input_antenna"},
        {"powerplug", "power"},
        {"battery.50percent", "battery_3_bar"},
        {"leaf", "eco"},
        {"doc", "insert_drive_file"},
        {"pencil", "edit"},
        {"doc.badge.plus", "note_add"},
        {"play", "play_arrow"},
        {"chevron.right", "chevron_right"},
        {"chevron.down", "expand_more"},
        {"checkmark", "check"},
        {"checkmark.circle.fill", "check_circle"},
        {"clock.arrow.circlepath", "history"},
        {"sun.max.fill", "light_mode"},
        {"moon.stars.fill", "dark_mode"},
        {"arrow.clockwise", "refresh"},
        {"arrow.right", "arrow_forward"},
        {"pause.circle", "pause_circle_outline"},
        {"square.and.arrow.up", "ios_share"},
        {"magnifyingglass", "search"},
        {"xmark", "close"},
        {"xmark.circle.fill", "cancel"},
        {"gearshape", "settings"},
        {"plus", "add"},
        {"info.circle", "info_outline"},
        {"exclamationmark.circle", "error_outline"},
        {"pin.fill", "push_pin"},
        {"macwindow", "web_asset"},
        {"camera.viewfinder", "center_focus_weak"},
        {"app", "crop_square"},
        {"folder.fill", "folder"},
        {"folder.badge.gearshape", "folder"},
        {"flag", "flag"},
        {"folder", "folder"},
        {"eye", "visibility"},
        {"wifi", "wifi"},
        {"pause", "pause"},
        {"stop", "stop"},
    };
    return table;
}

QString MaterialIcons::ligature(std::string_view name) {
    const auto& table = symbols();
    const auto found = std::find_if(table.begin(), table.end(),
                                    [name](const auto& symbol) { return symbol.first == name; });
    // An unknown name gives the placeholder's ligature, so a glyph appears instead of the name
    // spelt out as text.
    const std::string_view chosen = found == table.end() ? placeholder : found->second;
    return QString::fromLatin1(chosen.data(), static_cast<qsizetype>(chosen.size()));
}

// Needs a running QGuiApplication, as the font database does. When loading fails, the id is -1 and
// the list of families is empty; family_ then keeps the default name, which still works if the
// font is installed on the system.
MaterialIcons::MaterialIcons() : family_(QString::fromLatin1(fontFamily)) {
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(fontFile));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        qCWarning(logIcons) << "The symbol font could not be loaded from" << fontFile;
    } else {
        family_ = families.front();
    }
}

QFont MaterialIcons::font(qreal size) const {
    QFont font(family_);
    // Without this, Qt would take characters the font lacks from other fonts.
    font.setStyleStrategy(QFont::NoFontMerging);
    // Enlarges the em box so that the visible body has the size asked for: 20 becomes an em of 24,
    // of which the glyph fills 20.
    setFontPixelSize(font, size * emPerBody);
    return font;
}

void MaterialIcons::paint(QPainter& painter, const QRectF& rect, std::string_view name,
                          const QColor& colour, qreal size) const {
    // Shaping a ligature costs far more than copying its pixels, and every list row and sidebar
    // button draws one at each paint. Drawn scaled or turned, the pixels would blur: drawn anew.
    const QPaintDevice* device = painter.device();
    // Transform types are ordered by complexity, so whatever lies above TxTranslate scales, turns,
    // shears or projects. Without a device there is no pixel ratio to make a pixmap for.
    if (device == nullptr || painter.transform().type() > QTransform::TxTranslate) {
        drawSymbol(painter, rect, name, colour, size);
        return;
    }
    const QPixmap symbol = pixmap(name, colour, size, device->devicePixelRatioF());
    // Centres the square and moves it to whole logical coordinates. In a rectangle of 41 by 30 at
    // the origin, size 20 gives the corner (10.5, 5), drawn at (11, 5).
    const QPointF corner = rect.center() - QPointF(size, size) / 2;
    painter.drawPixmap(QPointF(std::round(corner.x()), std::round(corner.y())), symbol);
}

void MaterialIcons::drawSymbol(QPainter& painter, const QRectF& rect, std::string_view name,
                               const QColor& colour, qreal size) const {
    // Saved and restored because the painter belongs to the caller, whose font and pen must
    // survive.
    painter.save();
    painter.setFont(font(size));
    painter.setPen(colour);
    painter.drawText(rect, Qt::AlignCenter, ligature(name));
    painter.restore();
}

QPixmap Icons::pixmap(std::string_view name, const QColor& colour, qreal size,
                      qreal devicePixelRatio) const {
    QPixmap image = emptySquare(size, devicePixelRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paint(painter, QRectF(0, 0, size, size), name, colour, size);
    return image;
}

QPixmap MaterialIcons::pixmap(std::string_view name, const QColor& colour, qreal size,
                              qreal devicePixelRatio) const {
    // A few dozen symbols in a few colours and sizes; a bound all the same.
    constexpr std::size_t most = 256;
    // The key holds all that changes the pixels, the ratio included, since the same symbol needs
    // another image on a screen of another density. The name is copied, as the view may not
    // outlive this call.
    PixmapKey key{std::string(name), colour.rgba64(), size, devicePixelRatio};
    if (const auto found = pixmaps_.find(key); found != pixmaps_.end()) {
        return found->second;
    }
    // At 256 entries the whole cache is emptied and fills again as symbols are drawn. Pixmaps
    // handed out earlier stay valid, because QPixmap shares its data by reference count.
    if (pixmaps_.size() >= most) {
        pixmaps_.clear();
    }
    QPixmap image = emptySquare(size, devicePixelRatio);
    {
        // The inner block ends the painter before the image is moved into the cache.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // Must not go through paint(): that would call pixmap() again for a key not yet stored,
        // without end.
        drawSymbol(painter, QRectF(0, 0, size, size), name, colour, size);
    }
    return pixmaps_.emplace(std::move(key), std::move(image)).first->second;
}

// Built at the first call, which must therefore come after the QGuiApplication exists.
const Icons& standardIcons() {
    static const MaterialIcons icons;
    return icons;
}

} // namespace kestrune

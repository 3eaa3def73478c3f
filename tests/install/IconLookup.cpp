// Looks up the application's icon as the program does (applicationIcon() under the desktop file
// name given) and says on stdout where it came from: "installed icon" when the icon theme found it
// (and its 48-pixel image is the given PNG's, when one is given), "another icon" when the theme's
// image differs, "the drawing" when the program fell back to its own artwork.
// Needs a display: the icon theme and its search paths come from the desktop platform (xcb), the
// offscreen platform has none.
// Usage: kestrune_icon_lookup DESKTOP-FILE-NAME [EXPECTED-48-PIXEL-PNG]

#include "app/ui/kit/BrandIcon.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DESKTOP-FILE-NAME [EXPECTED-48-PIXEL-PNG]\n", argv[0]);
        return 2;
    }
    QGuiApplication application(argc, argv);
    const QString name = QString::fromLocal8Bit(argv[1]);
    QGuiApplication::setDesktopFileName(name);
    const QIcon icon = kestrune::applicationIcon();
    const char* found = "the drawing";
    if (icon.name() == name) {
        found = "installed icon";
        if (argc > 2) {
            const auto pixels = [](const QImage& image) {
                return image.convertToFormat(QImage::Format_ARGB32);
            };
            if (pixels(icon.pixmap(48, 48).toImage()) !=
                pixels(QImage(QString::fromLocal8Bit(argv[2])))) {
                found = "another icon";
            }
        }
    }
    std::puts(found);
    return 0;
}

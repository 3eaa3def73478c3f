// Build-time tool: renders the brand drawing into the PNG files of the hicolor icon theme with the
// same SVG renderer the program draws it with, so every size matches what the windows show.
// Usage: kestrune_render_icons OUTPUT-FOLDER ICON-NAME SIDE...
// Writes OUTPUT-FOLDER/<SIDE>x<SIDE>/apps/ICON-NAME.png for each side; exit code 1 on a failure.

#include "app/ui/kit/BrandIcon.h"

#include <QDir>
#include <QImage>
#include <QString>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER ICON-NAME SIDE...\n", argv[0]);
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    for (int index = 3; index < argc; ++index) {
        bool isNumber = false;
        const int side = QString::fromLatin1(argv[index]).toInt(&isNumber);
        const QImage image = isNumber && side > 0 ? kestrune::brandArtworkAt(side) : QImage();
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(output).arg(side);
        const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        if (image.isNull() || !QDir().mkpath(folder) || !image.save(file, "PNG")) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(file));
            return 1;
        }
    }
    return 0;
}

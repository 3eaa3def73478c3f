#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

#include <zlib.h>

namespace kestrune {

// A PNG file of one colour: what a copied image carries.
inline QByteArray pngOf(QSize size, QColor colour = Qt::red) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// A one-pixel PNG whose header claims `size`: a few bytes that declare a huge canvas.
inline QByteArray pngClaiming(QSize size) {
    QByteArray data = pngOf({1, 1});
    // The header chunk's fields follow the signature (8 bytes), its length and its type (8).
    const auto putBigEndian = [&data](int at, quint32 value) {
        for (int i = 0; i < 4; ++i) {
            data[at + i] = char(value >> (24 - 8 * i));
        }
    };
    putBigEndian(16, quint32(size.width()));
    putBigEndian(20, quint32(size.height()));
    // The chunk's CRC covers its type and fields (17 bytes).
    putBigEndian(29, quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData() + 12), 17)));
    return data;
}

} // namespace kestrune

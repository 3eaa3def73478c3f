#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace kestrune {

// What the preview window shows of one file, read off the main thread: a picture, the start of
// a text, or else the file's name, type, size and date.
struct PreviewContent {
    bool exists = false;
    QString name;
    QString type;
    std::optional<std::int64_t> size; // files only
    QString modified;
    QImage image;
    std::optional<QString> text;
    bool truncated = false;

    // Pictures are scaled down to fit this square; texts are read up to this many bytes.
    static constexpr int imageLimit = 2048;
    static constexpr std::int64_t textLimit = 256 * 1024;
};

// Blocks on the file system: call it from BackgroundWork only. Never runs or opens the file
// with another program: a downloaded file is outside input.
PreviewContent readPreviewContent(const std::string& path);

} // namespace kestrune

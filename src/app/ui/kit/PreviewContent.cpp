/*
 * Gathers what can be shown of one path, returning at the first step that settles it: a missing
 * item, a folder, a picture that decodes, then plain text or bare details. What was filled in
 * before stays, so a picture or text also carries its name, type, size and date.
 */
#include "app/ui/kit/PreviewContent.h"

#include "app/platform/Translated.h"
#include "app/ui/kit/Formats.h"
#include "core/platform/Text.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>

namespace kestrune {

PreviewContent readPreviewContent(const std::string& path) {
    PreviewContent content;
    const QString file = QString::fromStdString(path);
    const QFileInfo info(file);
    // A symbolic link whose target is gone counts as missing too.
    content.exists = info.exists();
    if (!content.exists) {
        return content;
    }
    // A path ending in a slash, such as "/", has no file name, so the whole path stands in.
    content.name = info.fileName().isEmpty() ? file : info.fileName();
    content.modified = QString::fromStdString(Formats::abbreviatedDateTime(
        Date::fromUnix(static_cast<double>(info.lastModified().toSecsSinceEpoch()))));
    if (info.isDir()) {
        content.type = translated("Folder");
        return content;
    }
    content.size = info.size();
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info);
    content.type = mime.comment().isEmpty() ? mime.name() : mime.comment();

    QImageReader reader(file);
    if (reader.canRead()) {
        const QSize size = reader.size();
        if (size.isValid() && (size.width() > PreviewContent::imageLimit ||
                               size.height() > PreviewContent::imageLimit)) {
            // Set before `read`, so the picture comes out already reduced: 4000 by 3000 becomes
            // 2048 by 1536. A format that cannot tell its size beforehand is read unscaled.
            reader.setScaledSize(size.scaled(PreviewContent::imageLimit, PreviewContent::imageLimit,
                                             Qt::KeepAspectRatio));
        }
        content.image = reader.read();
        // `canRead` does not promise a full decode; a damaged picture comes out null and goes on
        // to the text check.
        if (!content.image.isNull()) {
            return content;
        }
    }
    if (mime.inherits("text/plain")) {
        QFile text(file);
        if (text.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = text.read(PreviewContent::textLimit);
            // A text of 300 KiB gives 262144 of its 307200 bytes, so it is marked as truncated.
            // The cut can fall inside a multi-byte character, one reason the bytes are repaired
            // before conversion.
            content.truncated = text.size() > bytes.size();
            content.text = QString::fromStdString(
                Text::repairedUtf8(std::string_view(bytes.constData(), bytes.size())));
        }
    }
    return content;
}

} // namespace kestrune

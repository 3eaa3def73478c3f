#include "app/ui/kit/ToolTips.h"

#include "app/ui/kit/WrappedText.h"

#include <QStringList>
#include <QWidget>

namespace kestrune {

QString plainToolTip(const QString& text) {
    if (text.isEmpty()) {
        return text;
    }
    // Each line isolated (U+2068 … U+2069): a path or name on one line, with its right-to-left
    // letters or bidirectional controls, cannot reorder the lines after it.
    QStringList lines = shownPart(text).split(QLatin1Char('\n'));
    for (QString& line : lines) {
        line = QChar(0x2068) + line + QChar(0x2069);
    }
    // <qt> makes Qt take it as rich text always, so the escaped characters come back as written;
    // "pre" keeps each line whole, where Qt would wrap a rich tooltip into a narrow column.
    return QStringLiteral("<qt style=\"white-space:pre\">") +
           lines.join(QLatin1Char('\n')).toHtmlEscaped() + QStringLiteral("</qt>");
}

void setPlainToolTip(QWidget& widget, const QString& text) {
    widget.setToolTip(plainToolTip(text));
    widget.setAccessibleDescription(shownPart(text));
}

} // namespace kestrune

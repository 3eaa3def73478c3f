#include "app/ui/kit/ToolTips.h"

namespace kestrune {

QString plainToolTip(const QString& text) {
    if (text.isEmpty()) {
        return text;
    }
    // <qt> makes Qt take it as rich text always, so the escaped characters come back as written;
    // "pre" keeps each line whole, where Qt would wrap a rich tooltip into a narrow column.
    return QStringLiteral("<qt style=\"white-space:pre\">") + text.toHtmlEscaped() +
           QStringLiteral("</qt>");
}

} // namespace kestrune

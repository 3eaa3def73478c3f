#include "app/ui/kit/ToolTips.h"

namespace kestrune {

QString plainToolTip(const QString& text) {
    if (text.isEmpty()) {
        return text;
    }
    // <qt> makes Qt take it as rich text always, so the escaped characters come back as written.
    return QStringLiteral("<qt style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() +
           QStringLiteral("</qt>");
}

} // namespace kestrune

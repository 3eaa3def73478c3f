/*
 * Joins the phrases with a spaced middle dot in the order given; a single phrase stays bare.
 */
#include "app/ui/menubar/CountList.h"

#include <QStringList>

namespace kestrune {

QString countList(std::initializer_list<std::string> phrases) {
    QStringList shown;
    for (const std::string& phrase : phrases) {
        shown << QString::fromStdString(phrase);
    }
    return shown.join(QStringLiteral(" · "));
}

} // namespace kestrune

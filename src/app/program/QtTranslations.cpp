/*
 * Loads Qt's own catalogue into a translator that is the application's child and installs it; when
 * either step fails the translator is deleted at once, so a null result leaves nothing behind on
 * the application.
 */
#include "app/program/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace kestrune {

QTranslator* installQtTranslations(QCoreApplication& application, const QLocale& locale) {
    auto* translator = new QTranslator(&application);
    // Tries "qtbase_de_DE", then "qtbase_de", for each UI language in turn.
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

} // namespace kestrune

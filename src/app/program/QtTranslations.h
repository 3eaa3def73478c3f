#pragma once

#include <QLocale>

class QCoreApplication;
class QTranslator;

namespace kestrune {

// Qt's own texts (file dialogs, standard buttons, context menus of text fields) in the person's
// language: Qt's "qtbase" catalogue for the first of `locale`'s UI languages that has one (the
// system locale reads them from LANGUAGE, LC_ALL, LC_MESSAGES and LANG), installed on
// `application`, which owns it. Without one (a language Qt has none for, or Debian's
// qt6-translations-l10n absent) Qt keeps its English and this returns null. Called once the
// application object exists.
QTranslator* installQtTranslations(QCoreApplication& application,
                                   const QLocale& locale = QLocale::system());

} // namespace kestrune

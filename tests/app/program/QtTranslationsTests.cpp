#include "app/program/QtTranslations.h"

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// Qt's standard buttons as a dialog names them.
QString cancel() {
    return QCoreApplication::translate("QPlatformTheme", "Cancel");
}

// Taken out again, so that the other tests keep Qt's English.
struct Installed {
    std::unique_ptr<QTranslator> translator;
    explicit Installed(const QLocale& locale)
        : translator(installQtTranslations(*QCoreApplication::instance(), locale)) {}
    ~Installed() {
        if (translator) {
            QCoreApplication::removeTranslator(translator.get());
        }
    }
};

TEST(QtTranslations, GermanInstallsQtsCatalogueAndEnglishKeepsQtsWords) {
    {
        const Installed german(QLocale(QLocale::German, QLocale::Germany));
        ASSERT_NE(german.translator, nullptr) << "Debian's qt6-translations-l10n is missing";
        EXPECT_EQ(cancel(), "Abbrechen");
    }
    EXPECT_EQ(cancel(), "Cancel");
    // Qt's English catalogue, where there is one, says its words as they are.
    const Installed english(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(cancel(), "Cancel");
    const Installed unknown(QLocale(QLocale::Welsh, QLocale::UnitedKingdom));
    EXPECT_EQ(unknown.translator, nullptr);
    EXPECT_EQ(cancel(), "Cancel");
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

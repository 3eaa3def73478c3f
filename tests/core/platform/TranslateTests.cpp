#include "core/platform/Translate.h"

#include "core/platform/LanguageState.h"

#include <gtest/gtest.h>
#include <libintl.h>
#include <unicode/locid.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

TEST(TranslateTest, FillInPutsEachValueInOnceAndNeverReadsAValueAsAPattern) {
    struct Case {
        const char* pattern;
        std::string expected;
    };
    const Case cases[] = {
        {"{name} Installed", "Firefox Installed"},
        {"{count} of {total}", "3 of 12"},
        // A translation may put the values in another order, or one twice.
        {"{total}: {count}, {count}", "12: 3, 3"},
        // A value's own braces stay as they are.
        {"{value}", "{name}"},
        // An unknown key and an unclosed brace stay visible.
        {"{unknown} {name", "{unknown} {name"},
        {"no values", "no values"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fillIn(c.pattern, {{"name", "Firefox"},
                                     {"count", "3"},
                                     {"total", "12"},
                                     {"value", "{name}"}}),
                  c.expected)
            << c.pattern;
    }
}

TEST(TranslateTest, WithoutACatalogueEveryTextStaysEnglish) {
    EXPECT_EQ(translate("Check Now"), "Check Now");
    EXPECT_EQ(translateInContext("verb", "Open"), "Open");
    EXPECT_EQ(translatePlural("{count} app", "{count} apps", 1), "{count} app");
    EXPECT_EQ(translatePlural("{count} app", "{count} apps", 0), "{count} apps");
    EXPECT_EQ(translatePluralInContext("storage", "{count} item", "{count} items", 2),
              "{count} items");
    EXPECT_FALSE(languageIsRightToLeft());
}

// The process's language for one test, from the catalogues compiled for the tests: LANGUAGE as
// given, under the suite's LANG. The language variables, the C library's locale and the
// catalogues' folder are put back when it ends, so that the process's other tests stay English.
class CataloguesInLanguage {
public:
    explicit CataloguesInLanguage(const char* language)
        : messages_(std::setlocale(LC_MESSAGES, nullptr)), ctype_(std::setlocale(LC_CTYPE, nullptr)),
          folder_(bindtextdomain(textDomain, nullptr)) {
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* value = std::getenv(name);
            saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
        }
        ::unsetenv("LC_ALL");
        ::unsetenv("LC_MESSAGES");
        ::setenv("LANG", "C.UTF-8", 1);
        ::setenv("LANGUAGE", language, 1);
        useCatalogues(KESTRUNE_TEST_CATALOGUES);
    }
    CataloguesInLanguage(const CataloguesInLanguage&) = delete;
    CataloguesInLanguage& operator=(const CataloguesInLanguage&) = delete;
    ~CataloguesInLanguage() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name, value->c_str(), 1);
            } else {
                ::unsetenv(name);
            }
        }
        std::setlocale(LC_MESSAGES, messages_.c_str());
        std::setlocale(LC_CTYPE, ctype_.c_str());
        bindtextdomain(textDomain, folder_.c_str());
    }

private:
    struct Variable {
        const char* name;
        std::optional<std::string> value;
    };
    std::string messages_;
    std::string ctype_;
    std::string folder_;
    std::vector<Variable> saved_;
};

TEST(TranslateCatalogueTest, GermanTranslatesTextsContextsAndBothPluralFormsAndLeavesTheRestEnglish) {
    const CataloguesInLanguage german("de");
    struct Case {
        std::string translated;
        std::string expected;
    };
    const Case cases[] = {
        {translate("Check Now"), "Jetzt prüfen"},
        {fillIn(translate("{name} Installed"), {{"name", "Firefox"}}), "„Firefox“ installiert"},
        // Untranslated, fuzzy, or not in the catalogue at all: the English.
        {translate("Left in English"), "Left in English"},
        {translate("Quit"), "Quit"},
        {translate("Not in the catalogue"), "Not in the catalogue"},
        // Each context its own translation; the bare text and an unknown context have none.
        {translateInContext("verb", "Open"), "Öffnen"},
        {translateInContext("state", "Open"), "Geöffnet"},
        {translate("Open"), "Open"},
        {translateInContext("noun", "Open"), "Open"},
        {translatePlural("{count} app", "{count} apps", 0), "{count} Anwendungen"},
        {translatePlural("{count} app", "{count} apps", 1), "{count} Anwendung"},
        {translatePlural("{count} app", "{count} apps", 2), "{count} Anwendungen"},
        {translatePlural("{count} file", "{count} files", 1), "{count} file"},
        {translatePlural("{count} file", "{count} files", 7), "{count} files"},
        {translatePluralInContext("storage", "{count} item", "{count} items", 1), "{count} Objekt"},
        {translatePluralInContext("storage", "{count} item", "{count} items", 5),
         "{count} Objekte"},
        {translatePluralInContext("list", "{count} item", "{count} items", 1), "{count} item"},
        {translatePluralInContext("list", "{count} item", "{count} items", 5), "{count} items"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].translated, cases[i].expected) << "case " << i;
    }
    EXPECT_FALSE(languageIsRightToLeft());
}

TEST(TranslateCatalogueTest, ALanguageOfSixPluralFormsGetsTheFormItsRuleChoosesAndIsRightToLeft) {
    const CataloguesInLanguage arabic("ar");
    const std::pair<unsigned long long, const char*> cases[] = {
        {0, "0: {count} تطبيق"},     {1, "1: {count} تطبيق"},     {2, "2: {count} تطبيق"},
        {3, "3: {count} تطبيقات"},   {10, "3: {count} تطبيقات"},  {11, "4: {count} تطبيقًا"},
        {99, "4: {count} تطبيقًا"},  {100, "5: {count} تطبيق"},   {102, "5: {count} تطبيق"},
        {103, "3: {count} تطبيقات"}, {111, "4: {count} تطبيقًا"}, {5'000'000'000ULL, "5: {count} تطبيق"},
    };
    for (const auto& [count, expected] : cases) {
        EXPECT_EQ(translatePlural("{count} app", "{count} apps", count), expected) << count;
    }
    EXPECT_EQ(translate("Check Now"), "تحقق الآن");
    EXPECT_TRUE(languageIsRightToLeft());
}

TEST(TranslateCatalogueTest, LanguageListFallsToTheFirstLanguageWithACatalogue) {
    {
        const CataloguesInLanguage listed("xx:de");
        EXPECT_EQ(translate("Check Now"), "Jetzt prüfen");
        EXPECT_FALSE(languageIsRightToLeft());
        EXPECT_TRUE(cataloguesInUse());
    }
    {
        const CataloguesInLanguage none("xx");
        EXPECT_FALSE(cataloguesInUse());
        EXPECT_EQ(translate("Check Now"), "Check Now");
        EXPECT_EQ(translatePlural("{count} app", "{count} apps", 1), "{count} app");
        EXPECT_FALSE(languageIsRightToLeft());
    }
    // Put back: the process is English again.
    EXPECT_EQ(translate("Check Now"), "Check Now");
}

// In a process of its own, since ICU keeps the default locale it first finds: LANGUAGE chooses
// the texts even where LANG names a locale the system has not generated, and ICU's default, which
// dates and numbers follow, is LANG's all the same.
void startInLanguage(const char* lang) {
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    ::setenv("LANG", lang, 1);
    ::setenv("LANGUAGE", "de", 1);
    useCatalogues(KESTRUNE_TEST_CATALOGUES);
    std::fprintf(stderr, "%s, ICU %s\n", translate("Check Now") == "Jetzt prüfen" ? "German" : "English",
                 icu::Locale::getDefault().getName());
    std::exit(0);
}

TEST(TranslateCatalogueDeathTest, LanguageIsHeardAndIcuFollowsLangWhereTheLocaleIsNotGenerated) {
    // A child started afresh, not forked from this process, whose ICU may have its default.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(startInLanguage("xx_YY.UTF-8"), testing::ExitedWithCode(0), "German, ICU xx_YY");
    EXPECT_EXIT(startInLanguage("de_DE.UTF-8"), testing::ExitedWithCode(0), "German, ICU de_DE");
    EXPECT_EXIT(startInLanguage("C.UTF-8"), testing::ExitedWithCode(0), "German, ICU en_US_POSIX");
    GTEST_FLAG_SET(death_test_style, style);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

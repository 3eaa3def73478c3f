/*
 * Checks that the journal's events are stored and exported in the same wording whatever the
 * process's language, while the shown texts and the search follow the user's language. One helper
 * builds a fixed list of events through the producers; the tests hand it to the JSON and CSV
 * writers and to the functions that make titles and subtitles. Scope objects switch the process's
 * language, catalogue folder and number locale and switch things back when they close, so the
 * order of the blocks matters. Each test ends by comparing in English once more, after those
 * scopes have closed.
 */
#include "core/activity/ActivityEventBuilder.h"
#include "core/history/HistoryExport.h"
#include "core/history/HistorySearchMatch.h"
#include "core/journal/EventBuilder.h"
#include "core/journal/EventSearchTexts.h"
#include "core/journal/ShownTitles.h"
#include "core/journal/TimelinePresentation.h"
#include "core/platform/Text.h"
#include "core/platform/LanguageState.h"
#include "core/platform/Translate.h"

#include "ChangeDetectionFixtures.h"
#include "support/EnvironmentGuard.h"

#include <gtest/gtest.h>

#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using fixtures::app;
using fixtures::folder;

// A fixed moment, in seconds, that the events are timed from. The first test builds the events
// twice and compares them, so a time read from the clock would make the two lists differ.
constexpr double start = 700'000'000;

// The process in German for one scope: the test catalogue (tests/core/journal/fixtures/de.po,
// built with the tests), and German numbers. gettext's language is the whole process's, so the
// scope puts back the environment and has the C library read it again.
class InGerman {
public:
    // The number locale is read in the initialiser, before the body changes it.
    InGerman() : savedLocale_(Text::locale()) {
        language_.emplace("LANGUAGE", "de");
        useCatalogues(KESTRUNE_EVENT_CATALOGUES);
        Text::setLocale("de_DE");
    }
    // The catalogue folder is not put back here: the test catalogue stays bound after the scope,
    // and the English texts return because the language does.
    ~InGerman() {
        // The guard has to end before the next line. Left to the destruction of members, it would
        // put LANGUAGE back only after the C library had been told to look at the environment
        // again.
        language_.reset();
        std::setlocale(LC_MESSAGES, "");
        Text::setLocale(savedLocale_);
    }
    // A copy would put the same state back a second time, perhaps in the middle of another scope.
    InGerman(const InGerman&) = delete;
    InGerman& operator=(const InGerman&) = delete;

private:
    std::string savedLocale_;
    // Optional so that the destructor can end the guard at a chosen point instead of after its
    // body.
    std::optional<EnvironmentGuard> language_;
};

// One event of each producer: differences between captures (an installation, a folder that grew,
// the Trash emptied, less free space), a capture gap, an imported installation, a wake and a
// launch.
std::vector<Event> eventsOfEveryProducer() {
    // The two snapshots are a day apart. Each difference set below leads to one event, and its
    // numbers come back in the expected texts, so a changed value here needs the same change in
    // the lists of the tests.
    Snapshot from = fixtures::snapshot(fixtures::fromID, start);
    Snapshot to = fixtures::snapshot(fixtures::toID, start + 86'400);
    // Captures are expected hourly but lie 86,400 seconds apart, 24 times the interval, which is
    // what makes a gap between them.
    from.expectedCaptureInterval = to.expectedCaptureInterval = 3600;
    to.applications = {app("Tool", "2:1.5")};
    FolderSize trash = folder("/home/me/.Trash", 3'000'000'000);
    trash.itemCount = 12;
    FolderSize emptied = folder("/home/me/.Trash", 0);
    emptied.itemCount = 0;
    // Downloads goes from 1 GB to 2.5 GB, all of it in Movies, so the folder and its child are
    // both shown as +1.5 GB.
    from.folders = {folder("/home/me/Downloads", 1'000'000'000, {{"Movies", 1'000'000'000}}),
                    trash};
    to.folders = {folder("/home/me/Downloads", 2'500'000'000, {{"Movies", 2'500'000'000}}),
                  emptied};
    VolumeContext data;
    data.name = "Data";
    to.volumeContext = data;
    from.volumeID = to.volumeID = "V";
    // 126.5 GB less 120 GB gives the 6.5 GB decrease, with 120 GB remaining.
    from.freeBytes = 126'500'000'000;
    to.freeBytes = 120'000'000'000;

    // Gives four events in this order: the installation, Downloads, the Trash, the free space. The
    // tests take events[0] and events[2] by position, so a difference that adds an event before
    // them would shift what they check.
    std::vector<Event> events = EventBuilder::build(from, to);
    // Dereferenced without a check, so the snapshots must stay far enough apart for a gap to be
    // found.
    events.push_back(*ObservationGap::completedEvent(from, to));
    events.push_back(InstallationRecord{"firefox-esr", "128.5.0esr-1", Date(start),
                                        "package_source_apt", Date(start + 10)}
                         .event());
    events.push_back(SystemActivity::make(fixtures::uuid(fixtures::fromID), Date(start),
                                          SystemActivity::Kind::woke)
                         .event());
    MemoryRecord launch = MemoryRecord::make(MemoryRecord::Kind::appLaunched, Date(start), "Tool");
    launch.id = "launch";
    launch.observedAt = Date(start);
    events.push_back(launch.event());
    return events;
}

// What the journal stores and the exports write.
std::string storedBytes(const std::vector<Event>& events) {
    // The export gets a fixed date too, 90,000 seconds after the start and so after both captures.
    // The journal's JSON and the two export formats are joined into one string, so that a single
    // comparison covers all three.
    HistoryExport request{events, "Timeline", Date(start + 90'000)};
    return encodeJson(events) + "\n" + request.data(HistoryExport::Format::csv, false) + "\n" +
           request.data(HistoryExport::Format::json, true);
}

// One string for each event, in the order of the list, so a failed comparison shows which event's
// title or subtitle differs.
std::vector<std::string> shown(const std::vector<Event>& events) {
    std::vector<std::string> texts;
    for (const Event& event : events) {
        texts.push_back(event.displayTitle() + " | " + event.displaySubtitle());
    }
    return texts;
}

class EventLanguageTest : public fixtures::EnglishLocale {};

TEST_F(EventLanguageTest, WhatIsStoredAndExportedIsTheSameInEveryLanguage) {
    const std::vector<Event> english = eventsOfEveryProducer();
    const std::string englishBytes = storedBytes(english);
    {
        const InGerman german;
        // Built again inside the scope: a producer that put a translated text into an event would
        // make this list differ from the English one.
        const std::vector<Event> inGerman = eventsOfEveryProducer();
        EXPECT_EQ(inGerman, english) << "made in German, the events hold the same texts";
        EXPECT_EQ(storedBytes(inGerman), englishBytes);
        EXPECT_EQ(storedBytes(english), englishBytes) << "written again in German";
    }
    // The same list once more after the scope, to see that the German one left nothing behind in
    // what is written.
    EXPECT_EQ(storedBytes(english), englishBytes);
}

TEST_F(EventLanguageTest, WindowsShowTheTextsInTheUsersLanguageAndTheSearchFindsBoth) {
    // Made once, before any German scope. The German texts below therefore come from making the
    // text anew when it is shown, not from the titles stored in the events.
    const std::vector<Event> events = eventsOfEveryProducer();
    const std::vector<std::string> english = {
        "Tool Installed | 1.5",
        "Downloads Grew in Size | +1.5 GB · Movies +1.5 GB",
        "Trash Is Now Empty | Previously 12 items · 3 GB · Observed empty",
        "Less Space Available | Data · 6.5 GB decrease in free space · 120 GB remaining",
        "Captures Resumed | An extended interval without saved captures",
        "firefox-esr Installation Recorded | Version 128.5.0esr-1",
        "Computer Woke Up | Recorded while Kestrune was running",
        "Tool | Launched",
    };
    EXPECT_EQ(shown(events), english);
    {
        const InGerman german;
        // Texts the test catalogue leaves out stay English; numbers follow the locale.
        const std::vector<std::string> inGerman = {
            "Tool installiert | 1.5",
            "Downloads ist gewachsen | +1,5 GB · Movies +1,5 GB",
            "Papierkorb ist jetzt leer | Zuvor 12 Objekte · 3 GB · Leer vorgefunden",
            "Weniger Speicherplatz verfügbar | Data · 6,5 GB weniger freier Speicherplatz · 120 "
            "GB verbleibend",
            "Erfassungen fortgesetzt | An extended interval without saved captures",
            "firefox-esr Installation Recorded | Fassung 128.5.0esr-1",
            "Computer ist aufgewacht | Aufgezeichnet, während Kestrune lief",
            "Tool | Gestartet",
        };
        EXPECT_EQ(shown(events), inGerman);
        // The isolated form puts the name between U+2068 and U+2069, so that a name's writing
        // direction cannot reorder the words around it. The program's own words stay outside the
        // pair.
        EXPECT_EQ(displayTitle(events[0], NameForm::isolated), "\u2068Tool\u2069 installiert");

        const Event& trash = events[2];
        // The event's stored words are English and its shown ones German; a search in either has
        // to find it, whatever the case of the letters.
        EXPECT_TRUE(TimelinePresentation::matchesSearch(trash, "leer vorgefunden"));
        EXPECT_TRUE(TimelinePresentation::matchesSearch(trash, "observed empty"));
        const Event& installed = events[0];
        // This word is in neither the title nor the subtitle shown for the event, so the search
        // text has to hold more than those two. The searched words are in lower case because the
        // search text is folded.
        EXPECT_NE(historySearchText(installed).find("anwendungen"), std::string::npos);
        EXPECT_NE(historySearchText(installed).find("installiert"), std::string::npos);
        EXPECT_NE(historySearchText(installed).find("installed"), std::string::npos);
    }
    EXPECT_EQ(shown(events), english) << "back in English";
}

// The process without the program's catalogues for one scope: its texts are the English ones.
class WithoutCatalogues {
public:
    // With a null folder, bindtextdomain only reports the current one. The answer is copied into a
    // string before the body binds another folder, since the C library may then release the old
    // name.
    WithoutCatalogues() : folder_(bindtextdomain(textDomain, nullptr)) {
        useCatalogues("/nonexistent/catalogues");
    }
    // Puts back whichever folder was bound when the scope began, which after a German scope is the
    // test catalogue's.
    ~WithoutCatalogues() { useCatalogues(folder_); }
    WithoutCatalogues(const WithoutCatalogues&) = delete;
    WithoutCatalogues& operator=(const WithoutCatalogues&) = delete;

private:
    std::string folder_;
};

// The producers' events beside texts the texts are not made from again: an older journal's own
// words, and names with a bidirectional control (shown as a mark where isolated).
std::vector<Event> eventsWithStoredWords() {
    std::vector<Event> events = eventsOfEveryProducer();
    // Only the subtitle is changed. The title can still be made anew and translated, while the
    // subtitle is shown as stored in every language, and is isolated as a whole.
    Event older = events[2];
    older.subtitle = "Emptied by hand";
    events.push_back(older);
    MemoryRecord launch =
        MemoryRecord::make(MemoryRecord::Kind::appLaunched, Date(start), "a\u202Eevil");
    launch.id = "controlled";
    launch.observedAt = Date(start);
    events.push_back(launch.event());
    // The event's title no longer agrees with the one in its memory record. The stored title is
    // the one shown, while the subtitle is still translated.
    Event renamed = launch.event();
    renamed.title = "Tool";
    events.push_back(renamed);
    return events;
}

// Every shown text, plain and isolated.
std::vector<std::string> shownInBothForms(const std::vector<Event>& events) {
    std::vector<std::string> texts;
    for (const Event& event : events) {
        // Event n fills places 2n (plain) and 2n + 1 (isolated) of the result; the test below
        // replaces single texts by these places.
        for (const NameForm form : {NameForm::plain, NameForm::isolated}) {
            texts.push_back(displayTitle(event, form) + " | " + displaySubtitle(event, form));
        }
    }
    return texts;
}

// Compares the same events without a catalogue, with the German one, and with German numbers but
// no catalogue. The texts must come out alike whether they are made once as English or translated.
TEST_F(EventLanguageTest, ShownTextsAreTheSameWhicheverWayTheyAreMade) {
    const std::vector<Event> events = eventsWithStoredWords();
    // Eleven events in two forms make 22 texts. Titles made only of the program's words, as for
    // the Trash, are the same in both forms. The control character stays as it is in the plain
    // form and becomes a visible mark in the isolated one.
    const std::vector<std::string> english = {
        "Tool Installed | 1.5",
        "\u2068Tool\u2069 Installed | 1.5",
        "Downloads Grew in Size | +1.5 GB · Movies +1.5 GB",
        "\u2068Downloads\u2069 Grew in Size | +1.5 GB · \u2068Movies\u2069 +1.5 GB",
        "Trash Is Now Empty | Previously 12 items · 3 GB · Observed empty",
        "Trash Is Now Empty | Previously 12 items · 3 GB · Observed empty",
        "Less Space Available | Data · 6.5 GB decrease in free space · 120 GB remaining",
        "Less Space Available | \u2068Data\u2069 · 6.5 GB decrease in free space · 120 GB "
        "remaining",
        "Captures Resumed | An extended interval without saved captures",
        "Captures Resumed | An extended interval without saved captures",
        "firefox-esr Installation Recorded | Version 128.5.0esr-1",
        "\u2068firefox-esr\u2069 Installation Recorded | Version 128.5.0esr-1",
        "Computer Woke Up | Recorded while Kestrune was running",
        "Computer Woke Up | Recorded while Kestrune was running",
        "Tool | Launched",
        "\u2068Tool\u2069 | Launched",
        "Trash Is Now Empty | Emptied by hand",
        "Trash Is Now Empty | \u2068Emptied by hand\u2069",
        "a\u202Eevil | Launched",
        "\u2068a\u27E8RLO\u27E9evil\u2069 | Launched",
        "Tool | Launched",
        "\u2068Tool\u2069 | Launched",
    };
    {
        // Made once, as English.
        const WithoutCatalogues none;
        // Stops the test if a catalogue is still found, since the comparison would then not cover
        // the way without one.
        ASSERT_FALSE(cataloguesInUse());
        EXPECT_EQ(shownInBothForms(events), english);
    }
    {
        const InGerman german;
        const std::vector<std::string> inGerman = {
            "Tool installiert | 1.5",
            "\u2068Tool\u2069 installiert | 1.5",
            "Downloads ist gewachsen | +1,5 GB · Movies +1,5 GB",
            "\u2068Downloads\u2069 ist gewachsen | +1,5 GB · \u2068Movies\u2069 +1,5 GB",
            "Papierkorb ist jetzt leer | Zuvor 12 Objekte · 3 GB · Leer vorgefunden",
            "Papierkorb ist jetzt leer | Zuvor 12 Objekte · 3 GB · Leer vorgefunden",
            "Weniger Speicherplatz verfügbar | Data · 6,5 GB weniger freier Speicherplatz · 120 GB "
            "verbleibend",
            "Weniger Speicherplatz verfügbar | \u2068Data\u2069 · 6,5 GB weniger freier "
            "Speicherplatz · 120 GB verbleibend",
            "Erfassungen fortgesetzt | An extended interval without saved captures",
            "Erfassungen fortgesetzt | An extended interval without saved captures",
            "firefox-esr Installation Recorded | Fassung 128.5.0esr-1",
            "\u2068firefox-esr\u2069 Installation Recorded | Fassung 128.5.0esr-1",
            "Computer ist aufgewacht | Aufgezeichnet, während Kestrune lief",
            "Computer ist aufgewacht | Aufgezeichnet, während Kestrune lief",
            "Tool | Gestartet",
            "\u2068Tool\u2069 | Gestartet",
            "Papierkorb ist jetzt leer | Emptied by hand",
            "Papierkorb ist jetzt leer | \u2068Emptied by hand\u2069",
            "a\u202Eevil | Gestartet",
            "\u2068a\u27E8RLO\u27E9evil\u2069 | Gestartet",
            "Tool | Gestartet",
            "\u2068Tool\u2069 | Gestartet",
        };
        EXPECT_EQ(shownInBothForms(events), inGerman);
    }
    {
        // German numbers without a catalogue: the texts are English, their sizes are not.
        const WithoutCatalogues none;
        // The scope above handles only the catalogues, so the number locale is saved and put back
        // by hand.
        const std::string saved = Text::locale();
        Text::setLocale("de_DE");
        // Only the sizes change.
        std::vector<std::string> germanNumbers = english;
        // Places 2 and 3 belong to Downloads, 6 and 7 to the free space. The Trash's 3 GB and the
        // remaining 120 GB have no decimals, so they read the same in both locales.
        germanNumbers[2] = "Downloads Grew in Size | +1,5 GB · Movies +1,5 GB";
        germanNumbers[3] =
            "\u2068Downloads\u2069 Grew in Size | +1,5 GB · \u2068Movies\u2069 +1,5 GB";
        germanNumbers[6] =
            "Less Space Available | Data · 6,5 GB decrease in free space · 120 GB remaining";
        germanNumbers[7] = "Less Space Available | \u2068Data\u2069 · 6,5 GB decrease in free "
                           "space · 120 GB remaining";
        // A failed EXPECT lets the test go on, so the locale is put back on the next line either
        // way.
        EXPECT_EQ(shownInBothForms(events), germanNumbers);
        Text::setLocale(saved);
    }
    EXPECT_EQ(shownInBothForms(events), english) << "back in English, the catalogues bound";
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

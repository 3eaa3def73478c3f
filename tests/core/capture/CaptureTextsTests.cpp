#include "core/capture/CaptureTexts.h"

#include "core/capture/StorageMeasurementFailure.h"
#include "core/platform/Files.h"

#include "support/MessageCatalogue.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <libintl.h>
#include <string>
#include <vector>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using namespace CaptureTexts;

// Without a catalogue a stored text reads as it was stored, once its pattern has read it back:
// values that look like the pattern's own words or braces do not lead the reading astray.
TEST(CaptureTextsTest, AStoredTextReadsAsStoredInEnglish) {
    const std::string stored[] = {
        fillIn(storageNotCompared,
               {{"folder", "Projects"}, {"failure", toRaw(StorageMeasurementFailure::timeLimit)}}),
        fillIn(storageNotCompared, {{"folder", "Music"}, {"failure", budgetSpent}}),
        fillIn(storageKept, {{"folder", "a: b"}, {"failure", notMeasured}}),
        fillIn(storageNotAnswering, {{"folder", "NAS"}, {"time", "14:02"}}),
        fillIn(storageAwaitingRefresh, {{"folder", "{folder}"}}),
        fillIn(storagePartly, {{"folder", "3 of 4: x"}, {"measured", "3"}, {"count", "12"}}),
        fillIn(measurementsKeptAside, {{"name", "storage-measurements 2026-12-17.json"}}),
        fillIn(bundlesPartly, {{"matching", "0"}, {"count", "7"}}),
        fillIn(bundleHistoryFailed,
               {{"failure", "Couldn’t save “/home/me/.local/x”: No space left on device."}}),
        fillIn(applicationsIncomplete, {{"folder", "/usr/share/applications"}}),
        fillIn(applicationsUnreadable, {{"count", "0"}}),
        fillIn(applicationsTooDeep, {{"count", "2"}}),
        fillIn(backgroundUnusable, {{"count", "5"}}),
        fillIn(backgroundUnreadable, {{"folder", "/etc/xdg/autostart"}}),
        fillIn(additionalIncomplete, {{"scope", "/var/crash"}}),
        fillIn(selectedTooLarge, {{"path", "/home/me/.bashrc"}}),
        unknownVersion,
        "Some text no capture writes, {count}: {folder}.",
    };
    for (const std::string& text : stored) {
        EXPECT_EQ(shownCaptureText(text), text);
    }
}

// A count is read back to choose the language's form: English says one thing in the singular.
TEST(CaptureTextsTest, ACountOfOneReadsInTheSingular) {
    struct Case {
        std::string stored;
        std::string shown;
    };
    const Case cases[] = {
        {fillIn(applicationsLinksSkipped, {{"count", "1"}}),
         "Applications: 1 symbolic link was skipped. Link targets are not followed outside the "
         "selected folder."},
        {fillIn(backgroundLinksSkipped, {{"count", "1"}}),
         "Background items: 1 symbolic link was skipped; its target is not followed."},
        {fillIn(storagePartly, {{"folder", "Documents"}, {"measured", "0"}, {"count", "1"}}),
         "Storage · Documents: 0 of 1 child folder measured. Completed measurements are retained; "
         "unfinished work continues on later checks."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shownCaptureText(c.stored), c.shown);
    }
}

// Read back in another language, each value goes where that language's pattern puts it: a folder
// whose name holds the pattern's own words stays whole, a count picks the form, a root's failure
// and a file's failure are said again in their own words.
TEST(CaptureTextsTest, AStoredTextIsSaidAgainInThePersonsLanguage) {
    const std::string partly = "Storage · {folder}: {measured} of {count} child folders "
                               "measured. Completed measurements are retained; unfinished work "
                               "continues on later checks.";
    const InALanguage language(messageCatalogue({
        {storageKept, "<{folder}> KEPT {failure}"},
        {notMeasured, "NOT MEASURED"},
        {std::string("Storage · {folder}: {measured} of {count} child folder measured. Completed "
                     "measurements are retained; unfinished work continues on later checks.") +
             '\0' + partly,
         std::string("ONE {measured}/{count} <{folder}>") + '\0' +
             "MANY {measured}/{count} <{folder}>"},
        {bundleHistoryFailed, "HISTORY: {failure}"},
        {"Couldn’t save “{path}”: {reason}.", "SAVE [{path}] {reason}"},
        {"Crash report", "CRASH"},
    }));
    if (translate("Crash report") != "CRASH") {
        GTEST_SKIP() << "gettext reads no catalogue in the C.UTF-8 locale here";
    }
    struct Case {
        std::string stored;
        std::string shown;
    };
    const Case cases[] = {
        {fillIn(storageKept, {{"folder", "a: b"}, {"failure", notMeasured}}),
         "<a: b> KEPT NOT MEASURED"},
        {fillIn(storagePartly, {{"folder", "Docs: 5"}, {"measured", "0"}, {"count", "1"}}),
         "ONE 0/1 <Docs: 5>"},
        {fillIn(storagePartly, {{"folder", "Docs"}, {"measured", "3"}, {"count", "12"}}),
         "MANY 3/12 <Docs>"},
        {fillIn(bundleHistoryFailed,
                {{"failure", "Couldn’t save “/home/me/x: y”: No space left on device."}}),
         std::string("HISTORY: SAVE [/home/me/x: y] ") +
             dgettext("libc", "No space left on device")},
        {"Crash report", "CRASH"},
        {"Not a text any capture stores", "Not a text any capture stores"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shownCaptureText(c.stored), c.shown) << c.stored;
    }
}

// The program's own coverage issues (folder access, a capture given up on) are read back too; a
// capture's step is said again in its own words, a path whatever it holds stays whole.
TEST(CaptureTextsTest, TheProgramsOwnIssuesAreSaidAgainInThePersonsLanguage) {
    const std::string abandoned =
        "An observation was abandoned after {seconds} seconds: “{stage}” didn’t finish.";
    const InALanguage language(messageCatalogue({
        {folderNotAnswering, "FOLDER [{path}] SINCE {time}"},
        {std::string("An observation was abandoned after {seconds} second: “{stage}” didn’t "
                     "finish.") +
             '\0' + abandoned,
         std::string("ONE {seconds} ({stage})") + '\0' + "MANY {seconds} ({stage})"},
        {"Checking…", "CHECKING"},
        {scanningFolder, "SCANNING {folder}"},
    }));
    if (translate("Checking…") != "CHECKING") {
        GTEST_SKIP() << "gettext reads no catalogue in the C.UTF-8 locale here";
    }
    struct Case {
        std::string stored;
        std::string shown;
    };
    const Case cases[] = {
        {fillIn(folderNotAnswering, {{"path", "/mnt/nas: not answering"}, {"time", "14:02"}}),
         "FOLDER [/mnt/nas: not answering] SINCE 14:02"},
        {fillIn(captureAbandoned, {{"seconds", "1"}, {"stage", "Checking…"}}), "ONE 1 (CHECKING)"},
        // A stage as the capture reports it, in English: stored so, and said again.
        {fillIn(captureAbandoned,
                {{"seconds", "600"}, {"stage", fillIn(scanningFolder, {{"folder", "Music"}})}}),
         "MANY 600 (SCANNING Music)"},
        {fillIn(scanningFolder, {{"folder", "a “b”…"}}), "SCANNING a “b”…"},
        // Not in this catalogue: said in English, as stored.
        {fillIn(folderUnavailable, {{"path", "/media/usb"}}),
         "Folder access is unavailable for /media/usb. Recheck access in Monitored Folders."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shownCaptureText(c.stored), c.shown) << c.stored;
    }
}

// Without a catalogue they read as stored; a capture given up on after one second reads as one.
TEST(CaptureTextsTest, TheProgramsOwnIssuesReadAsStoredInEnglish) {
    const std::string stored[] = {
        fillIn(folderNotRestored, {{"path", "/home/me/Music. Choose"}}),
        fillIn(folderUnavailable, {{"path", "/media/usb"}}),
        fillIn(folderNotAnswering, {{"path", "/mnt/nas"}, {"time", "9:41"}}),
        fillIn(captureAbandoned, {{"seconds", "600"}, {"stage", "Scanning Trash…"}}),
    };
    for (const std::string& text : stored) {
        EXPECT_EQ(shownCaptureText(text), text);
    }
    EXPECT_EQ(shownCaptureText(fillIn(captureAbandoned, {{"seconds", "1"}, {"stage", "x"}})),
              "An observation was abandoned after 1 second: “x” didn’t finish.");
}

// What a store keeps or a log says of a failure stays English while the person reads their own
// language, down to the system's description.
TEST(CaptureTextsTest, AFailureIsShownInThePersonsLanguageAndKeptInEnglish) {
    const InALanguage language(
        messageCatalogue({{"Couldn’t save “{path}”: {reason}.", "SAVE [{path}] {reason}"}}));
    const FileError error = FileError::fromCode(ENOSPC, "/home/me/x", "Couldn’t save");
    if (std::string(error.what()).starts_with("Couldn’t")) {
        GTEST_SKIP() << "gettext reads no catalogue in the C.UTF-8 locale here";
    }
    EXPECT_EQ(error.what(),
              std::string("SAVE [/home/me/x] ") + dgettext("libc", "No space left on device"));
    EXPECT_EQ(error.english(), "Couldn’t save “/home/me/x”: No space left on device.");
    const std::string stored = fillIn(bundleHistoryFailed, {{"failure", englishMessage(error)}});
    EXPECT_EQ(stored, "Application size history could not be read or saved. Existing data was "
                      "preserved. Couldn’t save “/home/me/x”: No space left on device.");
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

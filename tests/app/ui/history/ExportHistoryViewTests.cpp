/*
 * Drives the export sheet as a user would, from choosing a format to the file on disk. A click on
 * the export button asks the scripted panel for a path; with a path the view writes through
 * FaultyFiles and emits saveEnded, without one it returns to its idle state. Tests therefore
 * script the panel's answer and the file faults before they click, then run the event loop until
 * the outcome shows. Success closes the sheet, failure keeps it open with a message, and the files
 * left in a temporary folder are compared with what the report renders.
 */
#include "app/ui/history/ExportHistoryView.h"
#include "app/ui/kit/Sheet.h"
#include "support/FaultyFiles.h"
#include "support/Gate.h"
#include "support/ScriptedFilePanels.h"
#include "support/SheetHost.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Format = HistoryExport::Format;

// Fixed times and texts, so the same report renders the same bytes each time and can be compared
// with a written file.
Event exported(std::string id) {
    Event made;
    made.id = std::move(id);
    made.timestamp = Date(800000000);
    made.intervalStart = made.timestamp;
    made.title = "Firefox Updated";
    made.category = EventCategory::applications;
    made.path = "/home/ada/.local/share/applications/firefox.desktop";
    return made;
}

// Reads the file back as raw bytes, so the comparison covers every character the export wrote.
std::string contents(const std::string& path) {
    const Bytes bytes = Files::readFile(path);
    return {bytes.begin(), bytes.end()};
}

// Waits for the event, not for a time: the limit only ends a test that is already failing.
bool eventually(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, 60000);
}

class ExportSheetTest : public ::testing::Test, public SheetHost {
protected:
    void SetUp() override {
        report.events = {exported("a")};
        report.mode = "Timeline";
        report.exportedAt = Date(800000100);
        open();
    }

    // The view gets its own constant copy of the report: a change to `report` after this call does
    // not reach the open sheet. The panels and files, in contrast, are scripted after opening.
    void open() {
        view = new ExportHistoryView(std::make_shared<const HistoryExport>(report), *sheet, panels,
                                     files);
        sheet->open();
    }

    // Chooses `path` in the next panel and waits for the write to end.
    void exportTo(const std::string& path) {
        // The answer and the listener have to be in place before the click, as the click sets the
        // whole export going.
        panels.answerSave(path);
        bool ended = false;
        QObject::connect(view, &ExportHistoryView::saveEnded, [&ended] { ended = true; });
        view->exportButton()->click();
        ASSERT_TRUE(eventually([&] { return ended; }));
    }

    std::string folder() const { return dir.path().toStdString(); }

    HistoryExport report;
    QTemporaryDir dir;
    ScriptedFilePanels panels;
    FaultyFiles files;
    // Turns null when the view is destroyed, which one test brings about itself.
    QPointer<ExportHistoryView> view;
};

TEST_F(ExportSheetTest, OpensOnCsvWithPrivateDetailsAndCountsInThePlural) {
    EXPECT_EQ(view->format(), Format::csv);
    EXPECT_TRUE(view->formatButton(Format::csv)->isChecked());
    EXPECT_TRUE(view->privateDetailsToggle()->isChecked());
    EXPECT_FALSE(view->errorLabel()->isVisibleTo(view));
    EXPECT_EQ(view->exportButton()->text(), QStringLiteral("Export…"));
    // The report holds a single event, so this also pins that the sentence keeps "events" for a
    // count of one.
    bool counted = false;
    for (const QLabel* label : view->findChildren<QLabel*>()) {
        counted |= label->text() == QStringLiteral("1 events from your current view. Your filters "
                                                   "and comparison mode are preserved.");
    }
    EXPECT_TRUE(counted);
}

TEST_F(ExportSheetTest, ThePanelProposesTheNameAndTypeOfTheChosenFormat) {
    // JSON comes first because the sheet opens on CSV: both rounds then really change the format,
    // and the second shows that going back works too.
    const struct {
        Format format;
        std::string name;
        std::string suffix;
        std::string filter;
    } cases[] = {
        {Format::json, "Kestrune-History.json", "json", "JSON (*.json)"},
        {Format::csv, "Kestrune-History.csv", "csv", "Comma-separated text (*.csv)"},
    };
    for (const auto& c : cases) {
        view->formatButton(c.format)->click();
        view->exportButton()->click();
        ASSERT_TRUE(eventually([&] { return !panels.saveRequests.empty(); }));
        const SavePanelRequest& asked = panels.saveRequests.back();
        EXPECT_EQ(asked.title, "Export History");
        EXPECT_EQ(asked.proposedName, c.name);
        EXPECT_EQ(asked.defaultSuffix, c.suffix);
        EXPECT_EQ(asked.nameFilter, c.filter);
        EXPECT_EQ(panels.saveOwners.back(), view.data()) << "modal to the sheet";
        // Without this the next round's wait would be met at once by the old request. `asked`
        // refers into this list and must not be used past here.
        panels.saveRequests.clear();
        // The cancelled panel changes nothing.
        EXPECT_TRUE(eventually([&] { return view->exportButton()->isEnabled(); }));
        EXPECT_TRUE(sheet->isVisible());
    }
}

TEST_F(ExportSheetTest, AWrittenFileHoldsTheRenderedExportAndClosesTheSheet) {
    view->formatButton(Format::json)->click();
    view->privateDetailsToggle()->setChecked(false);
    const std::string path = folder() + "/Kestrune-History.json";
    exportTo(path);
    // The `false` mirrors the switch turned off above: the file must equal the report rendered
    // without private details.
    EXPECT_EQ(contents(path), report.data(Format::json, false));
    EXPECT_EQ(files.calls("rename"), 1) << "written beside the target, then moved over it";
    // Octal 0600: the owner may read and write, nobody else may do anything.
    EXPECT_EQ(FileSystem::real().status(path, true)->permissions, 0600u);
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(ExportSheetTest, AFailedWriteLeavesTheTargetAndNoTemporaryFileAndKeepsTheChoices) {
    // One fault for each stage of the write: opening the temporary file, filling it, and moving it
    // over the target.
    const struct {
        const char* name;
        std::function<void(FaultyFiles&, const std::string& folder)> fault;
    } cases[] = {
        {"unwritable folder",
         [](FaultyFiles& f, const std::string& folder) { f.failPath("open", folder, EACCES); }},
        {"full disk", [](FaultyFiles& f, const std::string&) { f.failCall("write", 1, ENOSPC); }},
        {"failed rename", [](FaultyFiles& f, const std::string&) { f.failCall("rename", 1, EIO); }},
    };
    const std::string path = folder() + "/Kestrune-History.json";
    // Put there without `files`, so the injected faults and call counts do not touch it.
    Files::writeAtomically(path, std::string_view("earlier export"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults would otherwise add up, and a later case could fail for an earlier case's reason.
        files.clearFaults();
        c.fault(files, folder());
        view->formatButton(Format::json)->click();
        exportTo(path);
        ASSERT_TRUE(view->error());
        EXPECT_TRUE(view->error()->starts_with("Couldn’t save the export. "));
        EXPECT_TRUE(view->errorLabel()->isVisibleTo(view));
        EXPECT_EQ(contents(path), "earlier export");
        // The listing must hold the target and nothing else, which is how a leftover temporary
        // file would show.
        EXPECT_EQ(FileSystem::real().list(folder()),
                  std::vector<std::string>{"Kestrune-History.json"});
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(view->format(), Format::json);
        EXPECT_TRUE(view->exportButton()->isEnabled());
        EXPECT_EQ(view->exportButton()->text(), QStringLiteral("Export…"));
    }
    // A cancelled panel keeps the message; the next confirmed one clears it.
    view->exportButton()->click();
    ASSERT_TRUE(eventually([&] { return view->exportButton()->isEnabled(); }));
    EXPECT_TRUE(view->error());
    files.clearFaults();
    exportTo(path);
    // The switch for private details was never touched, so after three failures the export still
    // includes them.
    EXPECT_EQ(contents(path), report.data(Format::json, true));
}

TEST_F(ExportSheetTest, WhileWritingNothingRespondsAndNothingDismissesTheSheet) {
    Gate gate;
    gate.hold();
    // Stops the writer just before it opens the file. The checks below run on the main thread
    // meanwhile, so the write has to happen on another one.
    files.beforeNext("open", [&gate] { gate.pass(); });
    panels.answerSave(folder() + "/out.csv");
    bool ended = false;
    QObject::connect(view, &ExportHistoryView::saveEnded, [&ended] { ended = true; });
    view->exportButton()->click();
    ASSERT_TRUE(eventually([&] { return view->saving(); }));
    // From here on the writer is known to stand at the gate, so the state checked below cannot end
    // by itself.
    gate.waitForArrivals(1);
    EXPECT_EQ(view->exportButton()->text(), QStringLiteral("Exporting…"));
    EXPECT_FALSE(view->cancelButton()->isEnabled());
    EXPECT_FALSE(view->privateDetailsToggle()->isEnabled());
    EXPECT_FALSE(view->formatButton(Format::json)->isEnabled());
    // Escape and closing the window are two separate ways out, and both must be refused while the
    // write runs.
    pressKey(Qt::Key_Escape);
    sheet->close();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(Sheet::anyPreventsQuit());
    // Has to come before the wait for `ended`, as the held write could never finish otherwise.
    gate.release();
    ASSERT_TRUE(eventually([&] { return ended; }));
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(ExportSheetTest, OnePanelAtATimeAndItsAnswerIsDroppedWhenTheSheetHasGone) {
    // Keeps the panel open without an answer until finishSave is called.
    panels.holdSaves = true;
    view->exportButton()->click();
    view->exportButton()->click();
    ASSERT_TRUE(eventually([&] { return panels.saveOpen(); }));
    EXPECT_EQ(panels.saveRequests.size(), 1u);
    // Return while the panel is open does not ask again.
    pressKey(Qt::Key_Return);
    EXPECT_EQ(panels.saveRequests.size(), 1u);

    sheet->reject();
    // Deletes the view at once, so the answer below arrives when nothing is left to receive it.
    delete view.data();
    const std::string path = folder() + "/late.csv";
    panels.finishSave(path);
    // Two turns of the event loop, so that work queued during the first also gets its chance
    // before the checks that nothing happened.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(Files::exists(path));
    EXPECT_EQ(files.calls("open"), 0);
}

TEST_F(ExportSheetTest, EscapeCancelsAndReturnAsksForTheFile) {
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(eventually([&] { return panels.saveRequests.size() == 1; }));
    // The unanswered panel has to be over before Escape is pressed, so that the key acts on the
    // sheet.
    ASSERT_TRUE(eventually([&] { return view->exportButton()->isEnabled(); }));
    pressKey(Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

/*
 * Measures the main window, the settings and the sheets as they are laid out on screen. The tests
 * build real views on a test model, show them at a given size or appearance, and check geometry,
 * pixel colours and the contrast of text. Sheets open over the fixture's window, either directly
 * or through a HostedSheet, and are cleared away before the model goes. Layout can settle late, so
 * tests wait for a condition or process events before they measure. The palette is the
 * application's, so tests that change it put the light one back.
 */
#include "app/model/CaptureTesting.h"

#include "app/access/RecommendedFolder.h"
#include "app/storage/StorageHistoryService.h"
#include "app/ui/folders/FolderManagerView.h"
#include "app/ui/folders/MonitoredFolderRow.h"
#include "app/ui/history/ExportHistoryView.h"
#include "app/ui/history/ImportHistoryView.h"
#include "app/ui/kit/ActionButton.h"
#include "app/ui/kit/CompactToolbarButton.h"
#include "app/ui/kit/Sheet.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/kit/WindowFit.h"
#include "app/ui/menubar/ObservationCoverageView.h"
#include "app/ui/menubar/SaveSnapshotView.h"
#include "app/ui/scenes/KestruneApp.h"
#include "app/ui/settings/PreferencesView.h"
#include "app/ui/storage/StorageChartView.h"
#include "app/ui/storage/StorageOverviewPane.h"
#include "app/ui/workspace/ContentPane.h"
#include "app/ui/workspace/HostedSheet.h"
#include "app/ui/workspace/InspectorPane.h"
#include "app/ui/workspace/Sidebar.h"
#include "app/ui/workspace/SidebarScanStatus.h"
#include "app/ui/workspace/WorkspaceView.h"
#include "core/history/InstallationHistory.h"
#include "core/journal/Journal.h"
#include "core/storage/StorageHistory.h"
#include "support/FakeLoginItems.h"
#include "support/LayoutChecks.h"
#include "support/RecordingPathServices.h"
#include "support/ScriptedAppearance.h"
#include "support/ScriptedFilePanels.h"
#include "support/TestHostedViews.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

// The sheets of the main window at its default size, shown as the window shows them.
class SheetLayoutTest : public CaptureModelTest {
protected:
    void SetUp() override {
        make();
        window.resize(KestruneApp::mainDefaultWidth, KestruneApp::mainDefaultHeight);
        window.show();
    }

    // The content is built with the sheet already there, since the views take it as their host or
    // parent. The window owns the sheet, which stays until TearDown unless a test deletes it, so
    // several can be there at once and pointers into them stay good.
    Sheet& open(const std::function<QWidget*(Sheet&)>& content) {
        auto* sheet = new Sheet(&window);
        sheet->setContent(content(*sheet));
        sheet->open();
        EXPECT_TRUE(waitUntil([sheet] { return sheet->isVisible(); }));
        return *sheet;
    }

    // `count` recommended folders that exist, none of them granted yet.
    std::vector<RecommendedFolder> folders(int count) {
        std::vector<RecommendedFolder> made;
        const char* titles[] = {"Applications",
                                "Your applications",
                                "Downloads",
                                "Trash",
                                "Your background agents",
                                "Your user services",
                                "System background agents",
                                "System background daemons"};
        for (int index = 0; index < count; ++index) {
            // Indexes from 8 on have no title in the table: folders(16) ends with "More 8" to
            // "More 15".
            const std::string title = index < 8 ? titles[index] : "More " + std::to_string(index);
            made.push_back({title, FolderPurpose::storage, tree.folder("home/" + title)});
        }
        return made;
    }

    // The first-run sheet on `recommended`, in a sheet hosted by the window as its sheets are.
    FolderManagerView& openFolderSetup() {
        hosted = std::make_unique<HostedSheet>(
            window,
            [this](Sheet& sheet) -> QWidget* {
                FolderManagerView::Inputs inputs{panels, recommended, tree.folder("home"), [] {},
                                                 nullptr};
                return new FolderManagerView(*model, std::move(inputs), &sheet);
            },
            [] {});
        hosted->setPresented(true);
        auto* view = qobject_cast<FolderManagerView*>(hosted->content());
        EXPECT_NE(view, nullptr);
        // The list of missing folders may be filled only some time after the view is made;
        // returning sooner would let a test measure a list without its rows.
        EXPECT_TRUE(waitUntil([&] { return view->missing().size() == recommended.size(); }));
        return *view;
    }

    // The import preview offers `names` at version `version`, each an apt package.
    void offerPackages(const std::vector<std::string>& names, const std::string& version) {
        InstallationPreview preview;
        for (const std::string& name : names) {
            InstallationRecord record;
            record.name = name;
            record.version = version;
            record.recordedAt = testNow;
            record.packageSource = std::string(InstallationRecord::packageSourceApt);
            preview.records.push_back(record);
        }
        // The captured preview is const in the lambda, so each call copies it and the source can
        // be asked again with the same result.
        services.preview = [preview]() -> QCoro::Task<InstallationPreview> {
            InstallationPreview copy = preview;
            co_return copy;
        };
        // Holds on until the preview has been loaded, as an import sheet opened later is built on
        // the model.
        QCoro::waitFor(model->previewImport());
    }

    // The sheets and their contents go while the model they show is there.
    void TearDown() override {
        hosted.reset();
        // Direct children alone: a deep search would also list the widgets inside the sheets,
        // which go with their parents and would then be deleted twice.
        qDeleteAll(window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    }

    ScriptedFilePanels panels;
    RecordingPathServices paths;
    ScriptedAppearance appearance;
    std::vector<RecommendedFolder> recommended;
    QWidget window;
    std::unique_ptr<HostedSheet> hosted;
};

// Whether `widget` is seen whole in the folder list and in the sheet around it.
bool seenWhole(const QWidget& widget, const FolderManagerView& view, const Sheet& sheet) {
    // A widget can lie inside the list's viewport while the list itself is scrolled partly out of
    // the sheet, so it must fit in both. Its rectangle is worked out in each viewport's
    // coordinates: a row 40 high at y = 180 in a viewport 200 high ends at 220 and isn't seen
    // whole.
    const QWidget* list = view.folderList().viewport();
    const QWidget* around = sheet.contentArea()->viewport();
    for (const QWidget* viewport : {list, around}) {
        const QRect inViewport(widget.mapTo(viewport, QPoint(0, 0)), widget.size());
        if (!viewport->rect().contains(inViewport)) {
            return false;
        }
    }
    // Geometry says nothing about hidden widgets, so visibility is asked as well, relative to the
    // view.
    return widget.isVisibleTo(&view);
}

std::vector<QPushButton*> allowButtons(const FolderManagerView& view) {
    std::vector<QPushButton*> found;
    for (QPushButton* button : view.findChildren<QPushButton*>()) {
        if (button->text() == "Allow Folder" && button->isVisibleTo(&view)) {
            found.push_back(button);
        }
    }
    return found;
}

// The colour a button is filled with, beside its title.
QColor fillOf(QPushButton& button) {
    const QImage image = button.grab().toImage();
    // Four pixels in from the left and half-way down, to stay clear of the title. The height is
    // the image's, which is larger than the button's on a screen with scaling.
    return image.pixelColor(4, image.height() / 2);
}

// The sum of the differences of the three channels, from 0 to 765, with alpha left out. Greys of
// 255 and 225 are 3 × 30 = 90 apart, which just misses the tests' demand for more than 90.
int distance(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
}

TEST_F(SheetLayoutTest, EverySheetsConfirmingCommandLooksUnlikeItsCancel) {
    offerPackages({"gimp"}, "2.10");
    HistoryExport report;
    report.mode = "Timeline";

    struct Commands {
        const char* sheet;
        QPushButton* cancel;
        QPushButton* confirm;
    };
    // The buttons are kept by pointer and looked at once the three sheets have been opened, which
    // works because none of the sheets is deleted before the test ends.
    std::vector<Commands> sheets;
    open([&](Sheet& sheet) {
        auto* view = new ImportHistoryView(*model, sheet);
        sheets.push_back({"import", view->cancelButton(), view->importButton()});
        return view;
    });
    open([&](Sheet& sheet) {
        auto* view = new ExportHistoryView(std::make_shared<const HistoryExport>(report), sheet,
                                           panels, files);
        sheets.push_back({"export", view->cancelButton(), view->exportButton()});
        return view;
    });
    open([&](Sheet& sheet) {
        auto* view = new SaveSnapshotView(*model, sheet);
        sheets.push_back({"save snapshot", view->cancelButton(), view->saveButton()});
        return view;
    });
    for (const Commands& each : sheets) {
        SCOPED_TRACE(each.sheet);
        EXPECT_EQ(each.cancel->text(), "Cancel");
        // Both the class and the painted colour are checked: the class alone wouldn't show up a
        // style that draws the two kinds alike.
        EXPECT_NE(qobject_cast<ActionPushButton*>(each.confirm), nullptr);
        EXPECT_EQ(qobject_cast<ActionPushButton*>(each.cancel), nullptr);
        EXPECT_GT(distance(fillOf(*each.cancel), fillOf(*each.confirm)), 90);
    }
}

TEST_F(SheetLayoutTest, TheExportSheetsChosenFormatStandsOutInBothAppearances) {
    HistoryExport report;
    report.mode = "Timeline";
    ExportHistoryView* view = nullptr;
    open([&](Sheet& sheet) {
        return view = new ExportHistoryView(std::make_shared<const HistoryExport>(report), sheet,
                                            panels, files);
    });
    QAbstractButton& chosen = *view->formatButton(HistoryExport::Format::csv);
    ASSERT_TRUE(chosen.isChecked());
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
        QApplication::setPalette(Theme::palette(scheme));
        EXPECT_GE(choiceContrast(*view, chosen, *view->formatButton(HistoryExport::Format::json),
                                 Theme::canvas.resolve(scheme)),
                  3.0);
    }
    QApplication::setPalette(Theme::palette(ColorScheme::light));
}

TEST_F(SheetLayoutTest, TheImportSheetsDatesAndLocalNoteStayOnOneLine) {
    InstallationPreview preview;
    // Seven days back, 604800 seconds. offerPackages leaves these two dates unset, and the date
    // range tested here comes from them, so the preview is built by hand.
    preview.from = testNow.addingSeconds(-7 * 86400);
    preview.through = testNow;
    InstallationRecord record;
    record.name = "libreoffice-calc";
    record.version = "4:7.4.7-1";
    record.recordedAt = testNow;
    record.packageSource = std::string(InstallationRecord::packageSourceApt);
    preview.records = {record};
    services.preview = [preview]() -> QCoro::Task<InstallationPreview> {
        InstallationPreview copy = preview;
        co_return copy;
    };
    QCoro::waitFor(model->previewImport());
    ImportHistoryView* view = nullptr;
    open([&](Sheet& sheet) { return view = new ImportHistoryView(*model, sheet); });

    std::vector<QLabel*> shortTexts;
    // The texts are found by what they say: the range by its spaced en dash, the note by its
    // wording.
    for (QLabel* label : view->findChildren<QLabel*>()) {
        if (label->text().contains(QStringLiteral(" – ")) ||
            label->text() == QStringLiteral("Local to this computer")) {
            shortTexts.push_back(label);
        }
    }
    // Were a label missing or its text changed, the loop below would pass with less to check, so
    // the number is fixed first.
    ASSERT_EQ(shortTexts.size(), 2u);
    for (QLabel* label : shortTexts) {
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_TRUE(label->isVisible());
        // As wide as the text set on one line, and lower than two lines: together these rule out
        // cutting as well as wrapping.
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
        EXPECT_LT(label->height(), 2 * label->fontMetrics().lineSpacing());
    }
}

TEST_F(SheetLayoutTest, TheFirstRunSheetOverTheDefaultWindowShowsSixRowsEachOnOneLine) {
    recommended = folders(8);
    FolderManagerView& view = openFolderSetup();
    const Sheet& sheet = hosted->sheet();
    // Counted afresh at each call, as the layout may still be moving while the wait goes on.
    const auto rowsSeen = [&] {
        int seen = 0;
        for (QPushButton* allow : allowButtons(view)) {
            // The button's parent is the row, so the whole row has to be in view and not just its
            // button.
            seen += seenWhole(*allow->parentWidget(), view, sheet) ? 1 : 0;
        }
        return seen;
    };
    EXPECT_TRUE(waitUntil([&] { return rowsSeen() >= 6; })) << rowsSeen();
    EXPECT_LE(sheet.height(), window.height());
    for (QPushButton* allow : allowButtons(view)) {
        for (QLabel* title : allow->parentWidget()->findChildren<QLabel*>()) {
            SCOPED_TRACE(title->text().toStdString());
            EXPECT_GE(title->width(), title->fontMetrics().horizontalAdvance(title->text()));
            EXPECT_LT(title->height(), 2 * title->fontMetrics().lineSpacing());
        }
    }
}

TEST_F(SheetLayoutTest, AllowFolderScrollsTheNewlyAllowedFolderIntoView) {
    // Sixteen folders are more than the list can show at once, which the wait for a scroll range
    // confirms.
    recommended = folders(16);
    FolderManagerView& view = openFolderSetup();
    QScrollBar& bar = *view.folderList().verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar.maximum() > 0; }));
    bar.setValue(bar.maximum());
    const std::vector<QPushButton*> offered = allowButtons(view);
    ASSERT_EQ(offered.size(), recommended.size());
    QPushButton* last = offered.back();
    ASSERT_TRUE(waitUntil([&] { return seenWhole(*last->parentWidget(), view, hosted->sheet()); }));

    panels.answer({recommended.back().path});
    last->click();
    // No folder was allowed before, so the first entry of rows() is the new one.
    ASSERT_TRUE(waitUntil([&] { return view.rows().size() == 1; }));
    QWidget* allowed = view.rows().begin()->second;
    // The allowed folder gets a row of its own in rows(), apart from the offered one that was
    // clicked, and it is this new row that must come into view.
    EXPECT_TRUE(waitUntil([&] { return seenWhole(*allowed, view, hosted->sheet()); }))
        << "scrolled to " << bar.value() << " of " << bar.maximum();
}

// A stage too long for one line of the sidebar shows two whole lines, its help the whole text.
TEST_F(SheetLayoutTest, TheSidebarsCaptureStageShowsTwoWholeLines) {
    WorkspaceView view(*model, WorkspaceServices{paths.services(), appearance, hostedViews()});
    view.resize(KestruneApp::mainDefaultWidth, KestruneApp::mainDefaultHeight);
    view.show();
    const std::string stage = "Measuring the folders of Your background agents, Your user services "
                              "and System background daemons, then Additional History";
    model->scanProgress().setStage(stage);
    SidebarScanStatus& status = *view.sidebar()->scanStatus();
    ASSERT_TRUE(waitUntil([&] { return status.shown(); }));
    QCoreApplication::processEvents();
    const QFontMetrics metrics = status.fontMetrics();
    // The height the whole stage needs when wrapped at the label's width; the 1000 is ample room
    // for it.
    const QRect twoLines = metrics.boundingRect(QRect(0, 0, status.width(), 1000), Qt::TextWordWrap,
                                                QString::fromStdString(stage));
    // A wider sidebar or a smaller font could make the stage fit, and then the checks below would
    // prove nothing.
    ASSERT_GT(twoLines.height(), 2 * metrics.height()) << "the stage needs more than two lines";
    EXPECT_GE(status.contentsRect().height(), 2 * metrics.lineSpacing());
    EXPECT_LE(status.mapTo(&view, QPoint(0, status.height())).y(), view.height());
    // The end of the stage doesn't fit in two lines, so finding it in the tooltip shows that the
    // help isn't cut as well.
    EXPECT_TRUE(status.toolTip().contains(QStringLiteral("Additional History")));
}

// The text typed into any field of the main window, the settings and the sheets with fields
// stands out 4.5:1 from the field, light and dark, whichever appearance the field was made in.
TEST_F(SheetLayoutTest, EveryInputsTypedTextStandsOutInBothAppearances) {
    FakeLoginItems loginItems;
    PreferencesInputs inputs;
    inputs.loginItems = &loginItems;
    inputs.systemEvents = &events;
    // Builds the windows while the given palette is in force, so that a field which keeps a colour
    // from its making is caught when the other palette comes. Two palettes to make them in and two
    // to show them in give four combinations.
    const auto made = [&](ColorScheme scheme) {
        QApplication::setPalette(Theme::palette(scheme));
        std::vector<std::unique_ptr<QWidget>> windows;
        auto workspace = std::make_unique<WorkspaceView>(
            *model, WorkspaceServices{paths.services(), appearance, hostedViews()});
        workspace->resize(KestruneApp::mainDefaultWidth, KestruneApp::mainDefaultHeight);
        windows.push_back(std::move(workspace));
        auto settings = std::make_unique<PreferencesView>(*model, inputs);
        settings->resize(KestruneApp::settingsWidth, settings->sizeHint().height());
        windows.push_back(std::move(settings));
        for (const auto& each : windows) {
            each->show();
        }
        return windows;
    };
    // This sheet is made once, before the loops, and is looked at again in each combination.
    open([&](Sheet& sheet) { return new SaveSnapshotView(*model, sheet); });
    for (const ColorScheme madeIn : {ColorScheme::light, ColorScheme::dark}) {
        const std::vector<std::unique_ptr<QWidget>> windows = made(madeIn);
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            SCOPED_TRACE(::testing::Message()
                         << (madeIn == ColorScheme::dark ? "made dark" : "made light")
                         << (scheme == ColorScheme::dark ? ", shown dark" : ", shown light"));
            QApplication::setPalette(Theme::palette(scheme));
            QCoreApplication::processEvents();
            for (const auto& each : windows) {
                EXPECT_EQ(faintInputTexts(*each), std::vector<QString>{})
                    << each->metaObject()->className();
            }
            for (Sheet* sheet : window.findChildren<Sheet*>()) {
                EXPECT_EQ(faintInputTexts(*sheet), std::vector<QString>{});
            }
        }
    }
    QApplication::setPalette(Theme::palette(ColorScheme::light));
}

// The sidebar's "+" looks disabled while no snapshot can be saved.
TEST_F(SheetLayoutTest, TheSidebarsSaveButtonLooksDisabledWhenItIs) {
    WorkspaceView view(*model, WorkspaceServices{paths.services(), appearance, hostedViews()});
    view.show();
    QAbstractButton& save = *view.sidebar()->saveButton();
    // Sets the state by hand, whatever the model would say. Each call sets it before taking the
    // picture, so the result doesn't depend on which argument of distance is worked out first.
    const auto fill = [&save](bool enabled) {
        save.setEnabled(enabled);
        const QImage image = save.grab().toImage();
        return image.pixelColor(4, image.height() / 2);
    };
    EXPECT_GT(distance(fill(true), fill(false)), 90);
}

// A sheet's content made by `make`, with its confirming command, `command`.
template <typename Make, typename View>
std::function<QWidget*(Sheet&, QPushButton*&)> confirming(Make make,
                                                          QPushButton* (View::*command)() const) {
    // View is deduced from the pointer to the member function, so make must return that class or
    // one derived from it. Both are captured by value since they are parameters, gone by the time
    // the returned function is called; what make itself holds by reference must still live then.
    return [make, command](Sheet& sheet, QPushButton*& confirm) -> QWidget* {
        View* view = make(sheet);
        confirm = (view->*command)();
        return view;
    };
}

// The screens of small laptops and of a 1366-px one at 125 %.
const QSize smallScreens[] = {{800, 600}, {1024, 640}};

// On a small screen, light and dark, the main window keeps every control within reach and every
// typed text readable; an event's inspector lies over the list and can be closed.
TEST_F(SheetLayoutTest, TheMainWindowKeepsEveryControlInReachOnSmallScreens) {
    Event changed = event("c", testNow);
    changed.changes = {Change::trashBecameEmpty("/home/ada/.local/share/Trash", 3)};
    changed.path = "/home/ada/Downloads/setup-tool_1.2_amd64.deb";
    for (const QSize& screen : smallScreens) {
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            SCOPED_TRACE(::testing::Message()
                         << screen.width() << "×" << screen.height()
                         << (scheme == ColorScheme::dark ? " dark" : " light"));
            QApplication::setPalette(Theme::palette(scheme));
            // The model is shared by the rounds, and the one before left an event selected;
            // cleared here, the view starts without a selection.
            model->setSelected(std::nullopt);
            WorkspaceView view(*model,
                               WorkspaceServices{paths.services(), appearance, hostedViews()});
            // The layout's own least width and one set by hand can each stop the window from
            // narrowing, so both are held to the limit.
            EXPECT_LE(view.minimumSizeHint().width(), KestruneApp::mainMinimumWidth);
            EXPECT_LE(view.minimumSize().width(), KestruneApp::mainMinimumWidth);
            // The window with its frame and the desktop's panels.
            const QSize size = screen - QSize(0, 80);
            view.resize(size);
            view.show();
            QCoreApplication::processEvents();
            // A layout that needed more room could have grown the window past the size asked for.
            EXPECT_EQ(view.size(), size);
            EXPECT_EQ(unreachableControls(view), std::vector<QString>{});
            EXPECT_EQ(faintInputTexts(view), std::vector<QString>{});

            model->setSelected(changed);
            QCoreApplication::processEvents();
            const QWidget& inspector = *view.inspectorPane();
            ASSERT_TRUE(inspector.isVisible());
            const QRect shown(inspector.mapTo(&view, QPoint()), inspector.size());
            EXPECT_TRUE(view.rect().contains(shown));
            EXPECT_GE(inspector.width(), 300);
            EXPECT_EQ(unreachableControls(view), std::vector<QString>{});
            // Some of the list stays in view beside it.
            const QWidget& content = *view.contentPane();
            // More than 40 pixels: with the list starting at x = 200, the inspector may begin at
            // 241 or further right.
            EXPECT_LT(content.mapTo(&view, QPoint()).x() + 40, shown.left());
        }
    }
    QApplication::setPalette(Theme::palette(ColorScheme::light));
}

// At the main window's least size the Storage view keeps its chart whole and every folder of
// "Grew the most" within reach at its full height: the pane scrolls rather than squeezing them.
TEST_F(SheetLayoutTest, TheStorageViewAtTheLeastSizeKeepsItsFoldersInReach) {
    StorageHistory history;
    // Three readings, dated three, two and one day before testNow. Each folder grows at its own
    // pace, folder 0 from 1,000,000 to 3,000,000 and folder 9 from 10,000,000 to 30,000,000, so
    // all ten have grown and no two by the same amount.
    for (int day = 0; day < 3; ++day) {
        StorageReading reading;
        reading.date = testNow.addingSeconds((day - 3) * 86400.0);
        reading.day = day;
        for (int folder = 0; folder < 10; ++folder) {
            reading.folders.push_back({"/home/ada/folder-" + std::to_string(folder),
                                       (folder + 1) * (day + 1) * 1'000'000});
        }
        history.add(reading);
    }
    // Written before the update below, since the service takes its saved history from here. The
    // journal handed over is empty, so the three captures can come from the file alone.
    tree.file("data/storage-history.json", encodeStorageHistory(history));
    StorageHistoryService& service = storageHistoryOf(*model);
    service.update(std::make_shared<const Journal>());
    ASSERT_TRUE(waitUntil([&] { return service.history()->captures.size() == 3; }));
    model->navigate(WorkspaceDestination::storage, false);

    WorkspaceView view(*model, WorkspaceServices{paths.services(), appearance, hostedViews()});
    view.resize(KestruneApp::mainMinimumWidth, KestruneApp::mainMinimumHeight);
    view.show();
    StorageOverviewPane& pane = *view.contentPane()->storageOverview();
    QList<QAbstractButton*> rows;
    // The rows are looked up again at each try, as the ranking may fill late; ten is the number of
    // folders in the history.
    ASSERT_TRUE(waitUntil([&] {
        rows = pane.ranking()->findChildren<QAbstractButton*>();
        return pane.isVisible() && rows.size() == 10;
    }));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.size(), QSize(KestruneApp::mainMinimumWidth, KestruneApp::mainMinimumHeight));
    EXPECT_EQ(unreachableControls(view), std::vector<QString>{});
    const QWidget& canvas = *pane.chart()->canvas();
    // Not squeezed below its least height, and its upper and lower edges both inside the window.
    EXPECT_GE(canvas.height(), canvas.minimumSizeHint().height());
    EXPECT_GE(canvas.mapTo(&view, QPoint()).y(), 0);
    EXPECT_LE(canvas.mapTo(&view, QPoint(0, canvas.height())).y(), view.height());
    for (QAbstractButton* row : rows) {
        // Full height first, then reach: a row squeezed to fit could pass the second check by
        // itself.
        EXPECT_EQ(row->height(), row->sizeHint().height()) << row->accessibleName().toStdString();
        pane.scrollArea()->ensureWidgetVisible(row, 0, 0);
        const QWidget* viewport = pane.scrollArea()->viewport();
        EXPECT_TRUE(viewport->rect().contains(QRect(row->mapTo(viewport, QPoint()), row->size())))
            << row->accessibleName().toStdString();
    }
}

// On a small screen, light and dark, every sheet of the main window and of the settings window
// stays within the room its window leaves and keeps its confirming command in view, however long
// its content: the content scrolls above the commands, and each of its controls can be reached.
TEST_F(SheetLayoutTest, EverySheetKeepsItsConfirmingCommandInViewOnSmallScreens) {
    std::vector<std::string> packages;
    for (int index = 0; index < 40; ++index) {
        packages.push_back("package-" + std::to_string(index));
    }
    offerPackages(packages, "1.0-1");
    HistoryExport report;
    report.mode = "Timeline";
    recommended = folders(16);
    struct Made {
        const char* name;
        std::function<QWidget*(Sheet&, QPushButton*&)> make;
    };
    // Each entry builds its content anew and hands back the command to be watched. The lambdas
    // hold the locals above by reference, so the table must not outlive this test.
    const Made sheets[] = {
        {"import", confirming([&](Sheet& sheet) { return new ImportHistoryView(*model, sheet); },
                              &ImportHistoryView::importButton)},
        {"export", confirming(
                       [&](Sheet& sheet) {
                           return new ExportHistoryView(
                               std::make_shared<const HistoryExport>(report), sheet, panels, files);
                       },
                       &ExportHistoryView::exportButton)},
        {"save snapshot",
         confirming([&](Sheet& sheet) { return new SaveSnapshotView(*model, sheet); },
                    &SaveSnapshotView::saveButton)},
        {"coverage",
         confirming([&](Sheet& sheet) { return new ObservationCoverageView(*model, sheet); },
                    &ObservationCoverageView::doneButton)},
        {"folders", confirming(
                        [&](Sheet& sheet) {
                            FolderManagerView::Inputs inputs{panels, recommended,
                                                             tree.folder("home"), [] {}, nullptr};
                            return new FolderManagerView(*model, std::move(inputs), &sheet);
                        },
                        &FolderManagerView::endButton)},
    };
    for (const QSize& screen : smallScreens) {
        // The main window, and the settings window, each on the screen beside the desktop's panels.
        const QSize windows[] = {
            screen - QSize(0, 80),
            {KestruneApp::settingsWidth,
             std::min(KestruneApp::settingsDefaultHeight, screen.height() - 80)}};
        for (const QSize& size : windows) {
            for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
                QApplication::setPalette(Theme::palette(scheme));
                window.resize(size);
                // Two screens, two windows, two palettes and five sheets give forty openings.
                for (const Made& made : sheets) {
                    SCOPED_TRACE(::testing::Message()
                                 << made.name << " over " << size.width() << "×" << size.height()
                                 << (scheme == ColorScheme::dark ? " dark" : " light"));
                    // Filled in while open() builds the content, so it is set by the time it is
                    // first read.
                    QPushButton* confirm = nullptr;
                    Sheet& sheet = open([&](Sheet& host) { return made.make(host, confirm); });
                    EXPECT_TRUE(waitUntil([&] { return shownWhole(*confirm, sheet); }))
                        << sheet.height() << " high over " << window.height();
                    EXPECT_LE(sheet.height(), window.height());
                    // Held to the screen and not to the window, since a sheet may be wider than
                    // the settings window it opens from.
                    EXPECT_LE(sheet.width(), screen.width());
                    EXPECT_EQ(unreachableControls(sheet), std::vector<QString>{});
                    EXPECT_EQ(faintInputTexts(sheet), std::vector<QString>{});
                    sheet.reject();
                    // Deleted in each round, so that the next sheet opens over the window alone
                    // and not over those before it. The reference is dead from here on.
                    delete &sheet;
                }
            }
        }
    }
    QApplication::setPalette(Theme::palette(ColorScheme::light));
}

// A sheet opened from the narrow settings window takes the width its content asks for, so its
// commands never hide behind a sideways scroll.
TEST_F(SheetLayoutTest, ASheetFromTheSettingsWindowIsNotCutToItsWidth) {
    offerPackages({"libreoffice-calc-with-a-rather-long-package-name", "setup-tool_1.2"},
                  "4:7.4.7-1+deb12u1");
    window.resize(KestruneApp::settingsWidth, 560);
    ImportHistoryView* view = nullptr;
    Sheet& sheet = open([&](Sheet& made) { return view = new ImportHistoryView(*model, made); });
    QCoreApplication::processEvents();
    // The sheet can't be wider than the room there is, so the smaller of the two is asked of it:
    // content wanting 900 where 800 is left needs 800.
    const int wanted = std::min(view->sizeHint().width(), windowRoom(sheet).width());
    EXPECT_GE(sheet.width(), wanted);
    EXPECT_FALSE(sheet.contentArea()->horizontalScrollBar()->isVisible());
    EXPECT_EQ(unreachableControls(sheet), std::vector<QString>{});
    QPushButton& confirm = *view->importButton();
    // The command's right edge in the viewport's coordinates; past the viewport's width it would
    // be cut off or need scrolling sideways.
    EXPECT_LE(confirm.mapTo(sheet.contentArea()->viewport(), QPoint(confirm.width(), 0)).x(),
              sheet.contentArea()->viewport()->width());
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing

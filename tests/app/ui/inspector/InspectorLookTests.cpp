/*
 * Builds the inspector's Qt widgets and checks what they draw and where they place it: names that
 * carry text direction marks, digit widths, row spacing, scroll position and the edges of the size
 * columns. Two fixtures prepare the heavier cases, one around a single event's detail, the other
 * around a model with two granted folders captured twice. Widgets fill and lay out over later
 * turns of the event loop, so the tests wait for a settled state before they measure geometry, and
 * positions are mapped into a common ancestor before they are compared. A fixture holds one widget
 * at a time, so opening another destroys the former one together with every child pointer taken
 * from it.
 */
#include "app/access/FolderAccessTesting.h"
#include "app/model/AppModelTesting.h"
#include "app/ui/inspector/EventDetail.h"
#include "app/ui/inspector/FolderEventComparison.h"
#include "app/ui/inspector/FolderInspectorView.h"
#include "app/ui/inspector/FolderSizeRow.h"
#include "app/ui/inspector/StorageMeasurementsView.h"
#include "app/ui/kit/ActionButton.h"
#include "app/ui/kit/DisclosureGroup.h"
#include "app/ui/kit/Formats.h"
#include "app/ui/kit/InspectorField.h"
#include "app/ui/kit/TabularDigits.h"
#include "app/ui/kit/Typography.h"
#include "app/ui/workspace/InspectorPane.h"
#include "app/ui/workspace/WorkspaceViewState.h"
#include "core/journal/ShownTitles.h"
#include "core/platform/Paths.h"
#include "support/InkedColumns.h"
#include "support/RecordingIcons.h"
#include "support/RecordingPathServices.h"
#include "support/TestHostedViews.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

// A name whose right-to-left override, left open, would turn everything after it around.
const std::string hostile = "a\u202Eevil.txt";
// Drawn isolated, its override shown as a mark.
const std::string isolatedHostile = "\u2068a\u27E8RLO\u27E9evil.txt\u2069";
// A right-to-left name: Hebrew "shalom".
const QString rightToLeft = QString::fromUtf8("\u05E9\u05DC\u05D5\u05DD");

// The name also becomes the file name in the path, so two names give two paths: "app7" is placed
// at /usr/share/applications/app7.desktop.
Application application(const std::string& name) {
    Application made;
    made.name = name;
    made.path = "/usr/share/applications/" + name + ".desktop";
    made.version = "1";
    return made;
}

// The shown name is cut from the path, so a folder at "/srv/" plus the hostile name carries that
// name. Callers here keep the breakdown adding up to the bytes. Leaving out the files passes no
// file sizes at all, which is different from passing an empty map.
FolderSize folder(const std::string& path, std::int64_t bytes,
                  std::map<std::string, std::int64_t> breakdown,
                  std::optional<std::map<std::string, std::int64_t>> files = std::nullopt) {
    return FolderSize::make(path, Paths::lastComponent(path), bytes, std::move(breakdown),
                            std::nullopt, false, std::nullopt, std::nullopt,
                            files ? std::optional(Shared<FileSizes>(FileSizes(*files)))
                                  : std::nullopt);
}

TEST(ShownNamesTest, DrawnTitlesIsolateEachOutsideNameAndStoredOnesKeepItAsItIs) {
    struct Case {
        const char* situation;
        Event event;
        std::string drawn;
    };
    // Puts one change into an otherwise plain event, replacing whatever changes it had, so that
    // the title under test can come from that change alone.
    const auto withChange = [](Change change) {
        Event made = event("e", testNow);
        made.changes = {std::move(change)};
        return made;
    };
    Event installation = event("i", testNow);
    installation.installationRecord = InstallationRecord{hostile, "1", testNow, "", testNow};
    Event device = event("d", testNow, EventCategory::system);
    device.systemActivity = activity(SystemActivity::Kind::bluetoothChanged, testNow);
    device.systemActivity->bluetoothChange = BluetoothConnectionChange::make(hostile, true);
    // The volume's name is expected in the subtitle rather than the title, so this event stays out
    // of the table and is checked after the loop.
    Event freeSpace = withChange(Change::freeDiskSpaceChanged(2000, 1000));
    freeSpace.volumeContext = VolumeContext{};
    freeSpace.volumeContext->name = hostile;
    Event stored = event("s", testNow);
    stored.title = hostile;
    const Case cases[] = {
        {"installed", withChange(Change::applicationInstalled(application(hostile))),
         isolatedHostile + " Installed"},
        {"removed", withChange(Change::applicationRemoved(application(hostile))),
         isolatedHostile + " Removed"},
        {"folder grew",
         withChange(Change::folderSizeChanged(folder("/srv/" + hostile, 1, {{"x", 1}}),
                                              folder("/srv/" + hostile, 2, {{"x", 2}}))),
         isolatedHostile + " Grew in Size"},
        {"installation record", installation, isolatedHostile + " Installation Recorded"},
        {"paired device", device, isolatedHostile + " Connected"},
        {"stored title", stored, isolatedHostile},
    };
    for (const Case& shown : cases) {
        SCOPED_TRACE(shown.situation);
        EXPECT_EQ(displayTitle(shown.event, NameForm::isolated), shown.drawn);
        // Stored, copied and searched texts keep the name exactly as recorded.
        std::string plain = shown.drawn;
        for (const std::string& mark : {std::string("\u2068"), std::string("\u2069")}) {
            for (auto at = plain.find(mark); at != std::string::npos; at = plain.find(mark)) {
                plain.erase(at, mark.size());
            }
        }
        const std::string override = "\u27E8RLO\u27E9";
        // Each drawn title in the table must contain the visible mark exactly once: without it
        // find() gives npos and replace() throws, and a second one would stay behind and fail the
        // comparison.
        plain.replace(plain.find(override), override.size(), "\u202E");
        EXPECT_EQ(shown.event.displayTitle(), plain);
    }
    // Searching backwards from position 0 can match at the very start and nowhere else, so this is
    // a prefix test; what follows the separator is left open.
    EXPECT_EQ(displaySubtitle(freeSpace, NameForm::isolated).rfind(isolatedHostile + " · ", 0), 0u);
}

TEST(ShownNamesTest, TheInspectorDrawsTheTitleWithItsNameIsolated) {
    RecordingIcons icons;
    Event installed = event("i", testNow);
    installed.changes = {Change::applicationInstalled(application(hostile))};
    // The detail is neither shown nor given a turn of the event loop before its labels are read,
    // so the title label has to exist as soon as the constructor returns.
    EventDetail detail(EventDetail::Inputs{installed, nullptr, false}, nullptr, icons);
    std::vector<QString> texts;
    for (const QLabel* label : detail.findChildren<QLabel*>()) {
        texts.push_back(label->text());
    }
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        QString::fromStdString(isolatedHostile + " Installed")),
              texts.end());
}

TEST(ShownNamesTest, ARightToLeftNameStartsAtTheLeadingEdgeAwayFromItsSize) {
    StorageMeasurementReport report;
    StorageMeasurementRecord record;
    record.item.edit().path = "/srv/x";
    record.item.edit().name = rightToLeft.toStdString();
    record.bytes = 123'456'789;
    report.records = {record};
    StorageMeasurementsView view(QStringLiteral("Downloads"), report, 0);
    view.resize(420, 300);
    view.measurements()->setExpanded(true);
    view.show();
    QLabel* name = nullptr;
    // The match is on the exact text, so the label must hold the bare name without isolating
    // marks. The ink measured below is then the name's own.
    for (QLabel* label : view.measurements()->content()->findChildren<QLabel*>()) {
        if (label->text() == rightToLeft) {
            name = label;
        }
    }
    ASSERT_NE(name, nullptr);
    // The label has to be stretched well past its short text before the ink says anything. In a
    // label just as wide as the name, the ink would reach across both halves whichever edge the
    // text was aligned to.
    ASSERT_TRUE(waitUntil([&] { return name->width() > 200; }));
    const auto [first, last] = inkedColumns(*name);
    EXPECT_LE(first, 2);
    EXPECT_LT(last, name->width() / 2) << "drawn against the size at the trailing edge";
}

// The advances of the ten digits in `font`.
std::vector<qreal> digitAdvances(const QFont& font) {
    const QFontMetricsF metrics(font);
    // The advances are stored in digit order, so index 7 holds the width of "7" and a failing
    // index in the tests names the digit.
    std::vector<qreal> advances;
    for (char digit = '0'; digit <= '9'; ++digit) {
        advances.push_back(metrics.horizontalAdvance(QLatin1Char(digit)));
    }
    return advances;
}

// The fixture font: ten digits of ten widths, and a "tnum" feature that gives them one.
QFont proportionalFigures(qreal pixels) {
    // The static makes the font register once per process, however many tests ask for it. The
    // result is kept and checked on each call, so a missing file (-1) is reported in every test
    // that uses the font and not just in the first.
    static const int loaded = QFontDatabase::addApplicationFont(
        qEnvironmentVariable("KESTRUNE_TEST_FONTS") + QStringLiteral("/FiguresTest.ttf"));
    EXPECT_NE(loaded, -1) << "FiguresTest.ttf";
    QFont font(QStringLiteral("Kestrune Figures Test"));
    font.setPixelSize(int(pixels));
    return font;
}

TEST(SizeDigitsTest, SizeTextsHaveDigitsOfOneWidth) {
    for (const QFont& font : {Typography::secondary(), Typography::heading(), QFont()}) {
        const std::vector<qreal> advances = digitAdvances(tabularDigits(font));
        for (std::size_t digit = 1; digit < advances.size(); ++digit) {
            EXPECT_EQ(advances[digit], advances[0]) << digit;
        }
    }
}

// A font whose own figures differ keeps its typeface: its tabular figures where Qt can ask for
// them, else its own figures, never another family's.
TEST(SizeDigitsTest, DigitsLineUpInTheFontsOwnTypeface) {
    const QFont font = proportionalFigures(20);
    // QFontInfo tells which family Qt really resolved. If the fixture font were replaced by a
    // fallback, the rest would measure the wrong typeface, so the test stops here.
    ASSERT_EQ(QFontInfo(font).family(), QStringLiteral("Kestrune Figures Test"));
    const std::vector<qreal> own = digitAdvances(font);
    // A set keeps one entry per distinct width. If it held a single one, the digits would line up
    // without any help and the checks below would prove nothing.
    ASSERT_NE(std::set<qreal>(own.begin(), own.end()).size(), 1u) << "the fixture's digits differ";

    for (const QFont& shown : {font, Typography::secondary(), Typography::heading()}) {
        const QFont tabular = tabularDigits(shown);
        EXPECT_EQ(QFontInfo(tabular).family(), QFontInfo(shown).family());
        EXPECT_EQ(tabular.family(), shown.family());
        // Both units are compared because a QFont is sized in either pixels or points and reports
        // -1 for the other. Equal values in both show that the size and its unit were kept.
        EXPECT_EQ(tabular.pixelSize(), shown.pixelSize());
        EXPECT_EQ(tabular.pointSizeF(), shown.pointSizeF());
        EXPECT_EQ(tabular.weight(), shown.weight());
        EXPECT_EQ(tabular.italic(), shown.italic());
    }
    const std::vector<qreal> tabular = digitAdvances(tabularDigits(font));
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    // "tnum" puts every digit at the widest one's advance.
    const qreal widest = *std::max_element(own.begin(), own.end());
    // The expected vector repeats the widest advance ten times: if the font's own digits ran from
    // 5 to 14, all ten would have to measure 14.
    EXPECT_EQ(tabular, std::vector<qreal>(own.size(), widest));
#else
    // QFont can be asked for a font feature from Qt 6.7 on. Before that the digits are expected to
    // keep their own, differing widths.
    EXPECT_EQ(tabular, own);
#endif
}

class InspectorLookTest : public ModelTest {
protected:
    // Replaces the detail held by the fixture, so a reference or child pointer from an earlier
    // call dangles after the next one; copy out what is needed first, as the coverage test does
    // with its font. The wait uses EXPECT because ASSERT can't be used in a function that returns
    // a value, so after a timeout the caller still gets the unfinished detail.
    EventDetail& detailOf(Event shown) {
        EventDetail::Inputs inputs{std::move(shown), nullptr, false};
        inputs.inspectFolder = [](FolderSize, FolderSize) {};
        inputs.services.emplace(paths.services());
        detail = std::make_unique<EventDetail>(std::move(inputs), nullptr, icons);
        detail->resize(400, 900);
        detail->show();
        EXPECT_TRUE(waitUntil([&] { return detail->isComplete(); }));
        return *detail;
    }

    // Declared before the detail, which is built with both the path services and the icons.
    // Members are destroyed in reverse order, so the detail goes first and they outlive it.
    RecordingPathServices paths;
    RecordingIcons icons;
    std::unique_ptr<EventDetail> detail;
};

// The folder grows from 1000 to 3000 bytes, and a.iso, present in both measurements, accounts for
// all of it. Both sides carry file sizes, which gives the detail a file to list under "File
// Changes".
Event storageEvent() {
    Event made = event("folder", testNow, EventCategory::storage);
    made.path = "/srv/data";
    made.changes = {Change::folderSizeChanged(
        folder("/srv/data", 1000, {{"Files in folder", 1000}}, {{{"a.iso", 1000}}}),
        folder("/srv/data", 3000, {{"Files in folder", 3000}}, {{{"a.iso", 3000}}}))};
    return made;
}

TEST_F(InspectorLookTest, ActivityRowsStandWithoutSpaceBetweenThem) {
    Event battery = event("battery", testNow, EventCategory::system);
    battery.systemActivity = activity(SystemActivity::Kind::batteryChanged, testNow);
    battery.systemActivity->powerObservation = BatteryObservation::make(false, 80, true);
    EventDetail& shown = detailOf(battery);
    std::vector<const InspectorField*> rows;
    for (const InspectorField* field : shown.findChildren<InspectorField*>()) {
        if (field->titleText() == "Power source" || field->titleText() == "Battery level" ||
            field->titleText() == "Charging") {
            rows.push_back(field);
        }
    }
    ASSERT_EQ(rows.size(), 3u);
    // Positions are mapped into the detail because a widget's own y is relative to its parent, and
    // the rows need not share one.
    const auto top = [&](const QWidget* widget) { return widget->mapTo(&shown, QPoint()).y(); };
    // Sorts again on every poll, as the rows may still move between turns. Each row must begin
    // exactly where the one above ends: a row at 100 that is 24 high puts the next at 124. The
    // loop starts at the second row, so the first one's visibility is checked at the end.
    const auto together = [&] {
        std::sort(rows.begin(), rows.end(),
                  [&](const QWidget* a, const QWidget* b) { return top(a) < top(b); });
        for (std::size_t i = 1; i < rows.size(); ++i) {
            if (!rows[i]->isVisible() || top(rows[i]) != top(rows[i - 1]) + rows[i - 1]->height()) {
                return false;
            }
        }
        return rows[0]->isVisible();
    };
    // The rows of the last step show and are placed in the turns after it.
    EXPECT_TRUE(waitUntil(together));
    // The same condition once more, row by row, so that a failure names the row that stands apart
    // instead of just reporting a timed-out wait.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_EQ(top(rows[i]), top(rows[i - 1]) + rows[i - 1]->height())
            << rows[i]->titleText().toStdString();
    }
}

TEST_F(InspectorLookTest, OnlyTheCoverageGroupTakesTheSmallSecondaryTitle) {
    Event woke = event("woke", testNow, EventCategory::system);
    woke.systemActivity = activity(SystemActivity::Kind::woke, testNow);
    EventDetail& coverage = detailOf(woke);
    // The font is copied here because the next call to detailOf destroys this toggle.
    const QFont small = coverage.findChild<DisclosureGroup*>()->toggle()->font();
    // Sizes are compared through QFontInfo, which gives the resolved pixels whether a font was set
    // in points or in pixels.
    EXPECT_EQ(QFontInfo(small).pixelSize(), QFontInfo(Typography::font(11)).pixelSize());
    EXPECT_LT(QFontInfo(small).pixelSize(), QFontInfo(Typography::body()).pixelSize());
    EXPECT_EQ(small.weight(), QFont::DemiBold);

    EventDetail& storage = detailOf(storageEvent());
    const auto groups = storage.findChildren<DisclosureGroup*>();
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0]->toggle()->text(), "File Changes");
    const QFont files = groups[0]->toggle()->font();
    EXPECT_EQ(QFontInfo(files).pixelSize(), QFontInfo(Typography::body()).pixelSize());
    EXPECT_NE(files.weight(), QFont::DemiBold);
}

TEST_F(InspectorLookTest, InspectFolderSizesLeadsWithTheFolderSymbol) {
    EventDetail& shown = detailOf(storageEvent());
    ActionButton* inspect = nullptr;
    for (ActionButton* button : shown.findChildren<ActionButton*>()) {
        if (button->text() == "Inspect Folder Sizes") {
            inspect = button;
        }
    }
    ASSERT_NE(inspect, nullptr);
    EXPECT_EQ(inspect->symbol(), "folder");
    // Drops the icons recorded while the detail was built and shown, so that the last entry below
    // comes from this render.
    icons.drawn.clear();
    QImage image(inspect->size(), QImage::Format_ARGB32);
    inspect->render(&image);
    ASSERT_FALSE(icons.drawn.empty());
    EXPECT_EQ(icons.drawn.back().name, "folder");
    // The button must ask for more than 20 pixels beyond its text, which leaves room for the
    // symbol: a text 130 wide needs a hint above 150.
    EXPECT_GT(inspect->sizeHint().width(),
              QFontMetrics(inspect->font()).horizontalAdvance(inspect->text()) + 20);
}

// A capture makes the detail of the selected event again: it keeps its place, whether its
// rows come at once or in steps.
TEST_F(InspectorLookTest, ACaptureKeepsTheOpenInspectorWhereItWasScrolled) {
    make();
    WorkspaceViewState state;
    InspectorPane pane(*model, state, hostedViews(), nullptr, standardIcons(), paths.services());
    pane.resize(380, 260);
    pane.show();
    Event many = event("many", testNow);
    for (int i = 0; i < 100; ++i) {
        many.changes.push_back(
            Change::applicationInstalled(application("app" + std::to_string(i))));
    }
    struct Case {
        const char* situation;
        Event event;
    };
    const Case cases[] = {{"built at once", storageEvent()}, {"built in steps", many}};
    Journal journal;
    journal.snapshots = {snapshot(testNow)};
    model->setJournal(journal);
    for (const Case& shown : cases) {
        SCOPED_TRACE(shown.situation);
        model->setSelected(shown.event);
        auto* first = qobject_cast<EventDetail*>(pane.contentWidget());
        ASSERT_NE(first, nullptr);
        QScrollBar* bar = first->scrollArea()->verticalScrollBar();
        // Complete rows alone are not enough. Until the column's height matches what its width
        // calls for, the scroll range can still change, and a place taken from it would not hold.
        const auto settled = [](EventDetail& detail) {
            QWidget* column = detail.scrollArea()->widget();
            return detail.isComplete() &&
                   column->height() == column->heightForWidth(column->width());
        };
        ASSERT_TRUE(waitUntil([&] { return settled(*first) && bar->maximum() > 200; }));
        // Near the end but not at it. With a maximum of 600 the place is 580, which a rebuilt
        // column that is still missing rows cannot reach, as a scroll bar limits its value to its
        // maximum. The 20 pixels left over also tell a kept place from a jump to the end.
        const int place = bar->maximum() - 20;
        bar->setValue(place);

        // The time grows with the number of snapshots, so each capture is later than the last: 60
        // seconds after the start for the first case, 120 for the second.
        journal.snapshots.push_back(
            snapshot(testNow.addingSeconds(60.0 * static_cast<double>(journal.snapshots.size()))));
        model->setJournal(journal);
        auto* remade = qobject_cast<EventDetail*>(pane.contentWidget());
        ASSERT_NE(remade, nullptr);
        // The detail must really have been made again; the old widget would keep its scroll
        // position without any work.
        ASSERT_NE(remade, first);
        QScrollBar* remadeBar = remade->scrollArea()->verticalScrollBar();
        EXPECT_TRUE(waitUntil([&] { return settled(*remade) && remadeBar->value() == place; }))
            << "at " << remadeBar->value() << " of " << remadeBar->maximum();
        // Closes the event so that the next case opens its own from an empty selection and not as
        // a change from this one.
        model->setSelected(std::nullopt);
    }
}

class FolderLookTest : public ModelTest {
protected:
    void SetUp() override {
        // The grants are stored before make() builds the model, and the journal is set afterwards
        // because it needs the model. The captures are appended oldest first, an hour apart,
        // taking both folders from 1000 to 2,000,000 bytes. The one breakdown entry in each gives
        // a root something to show when it is expanded.
        preferences.setData(FolderAccess::grantsKey,
                            grantsData({grantOf("/srv/data", {FolderPurpose::storage}),
                                        grantOf("/srv/more", {FolderPurpose::storage})}));
        make();
        Journal journal;
        for (const auto& [seconds, bytes] : {std::pair{-3600, 1000}, std::pair{0, 2'000'000}}) {
            Snapshot capture = snapshot(testNow.addingSeconds(seconds));
            capture.folders = {folder("/srv/data", bytes, {{"a", bytes}}),
                               folder("/srv/more", bytes, {{"b", bytes}})};
            journal.append(capture, false);
        }
        model->setJournal(journal);
    }

    // Replaces the fixture's view, so rows and labels found in an earlier one are gone after the
    // call. The direction and width are set before the view is shown, and the call returns once
    // the list is built and laid out, or after a reported timeout.
    FolderInspectorView& open(int width, const FolderEventComparison* event = nullptr,
                              Qt::LayoutDirection direction = Qt::LeftToRight) {
        view = std::make_unique<FolderInspectorView>(
            *model, event, [] {}, [] {});
        view->setLayoutDirection(direction);
        view->resize(width, 700);
        view->show();
        // The trees are built off the main thread.
        EXPECT_TRUE(waitUntil([&] { return !view->listPending() && laidOut(); }));
        return *view;
    }

    // The list as wide as its view, and every row of every root shown across it: a widget added
    // to a shown layout shows a turn later.
    bool laidOut() const {
        const QWidget* list = view->list();
        const std::vector<std::string> paths = view->listedPaths();
        // all_of is true for an empty range, so an empty list is ruled out first. A listed path
        // without rows would still pass, which is why callers that expand a root also wait for it
        // to have more than one row.
        return list->width() == list->parentWidget()->width() && !paths.empty() &&
               std::ranges::all_of(paths, [&](const std::string& path) {
                   return std::ranges::all_of(view->rowsOf(path), [&](const FolderSizeRow* row) {
                       return row->isVisible() && row->mapTo(list, QPoint()).x() == 0 &&
                              row->width() == list->width();
                   });
               });
    }

    std::unique_ptr<FolderInspectorView> view;
};

TEST_F(FolderLookTest, ClickingARootKeepsTheFocusOnIt) {
    open(560);
    // Qt reports a focus widget just while one of the application's windows is active, so the
    // focus checks below depend on this.
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    FolderSizeRow* root = view->rowsOf("/srv/data")[0];
    QTest::mouseClick(root, Qt::LeftButton, {}, QPoint(40, root->height() / 2));
    ASSERT_TRUE(waitUntil([&] {
        return view->expanded().contains("/srv/data") && view->rowsOf("/srv/data").size() > 1 &&
               laidOut();
    }));
    // The root must be the same widget as before the click. A row built anew in its place would
    // not hold the focus the click gave.
    EXPECT_EQ(view->rowsOf("/srv/data")[0], root);
    EXPECT_EQ(root->look().disclosure, true);
    EXPECT_EQ(QApplication::focusWidget(), root);
    // And closed again with the keyboard, where the focus is.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return !view->expanded().contains("/srv/data"); }));
    EXPECT_EQ(QApplication::focusWidget(), root);
    EXPECT_EQ(root->look().disclosure, false);
}

TEST_F(FolderLookTest, TheSizeColumnsEndBeforeTheScrollBarUnderTheirHeads) {
    for (const int width : {360, 440, 560}) {
        SCOPED_TRACE(width);
        open(width);
        // Expanding the root brings in its child rows, so their columns are measured along with
        // the root's own.
        view->toggleExpanded("/srv/data");
        ASSERT_TRUE(waitUntil([&] { return view->rowsOf("/srv/data").size() > 1 && laidOut(); }));
        // A scroll area puts its widget inside a viewport, so the area is two parents above the
        // list.
        auto* area = qobject_cast<QScrollArea*>(view->list()->parentWidget()->parentWidget());
        ASSERT_NE(area, nullptr);
        const int barLeft = area->verticalScrollBar()->mapTo(view.get(), QPoint()).x();
        QLabel* change = nullptr;
        for (QLabel* label : view->findChildren<QLabel*>()) {
            if (label->text() == "Change") {
                change = label;
            }
        }
        ASSERT_NE(change, nullptr);
        // Mapping the point at x = width gives the first column past the label. An edge equal to
        // the bar's left therefore touches it without overlapping: a head ending at 540 fits a bar
        // starting at 540.
        const int headRight = change->mapTo(view.get(), QPoint(change->width(), 0)).x();
        EXPECT_LE(headRight, barLeft);
        for (FolderSizeRow* row : view->rowsOf("/srv/data")) {
            const int right = row->mapTo(view.get(), QPoint(row->width(), 0)).x();
            EXPECT_LE(right, barLeft) << row->look().name.toStdString();
            EXPECT_EQ(right, headRight) << row->look().name.toStdString();
        }
    }
}

// Right to left, the scroll bar stands at the list's left: the rows' size cells begin after it,
// each under its head.
TEST_F(FolderLookTest, RightToLeftTheSizeColumnsBeginAfterTheScrollBarUnderTheirHeads) {
    open(440, nullptr, Qt::RightToLeft);
    view->toggleExpanded("/srv/data");
    ASSERT_TRUE(waitUntil([&] { return view->rowsOf("/srv/data").size() > 1 && laidOut(); }));
    auto* area = qobject_cast<QScrollArea*>(view->list()->parentWidget()->parentWidget());
    ASSERT_NE(area, nullptr);
    const QScrollBar* bar = area->verticalScrollBar();
    const int barRight = bar->mapTo(view.get(), QPoint(bar->width(), 0)).x();
    QLabel* change = nullptr;
    for (QLabel* label : view->findChildren<QLabel*>()) {
        if (label->text() == "Change") {
            change = label;
        }
    }
    ASSERT_NE(change, nullptr);
    const int headLeft = change->mapTo(view.get(), QPoint()).x();
    EXPECT_GE(headLeft, barRight);
    for (FolderSizeRow* row : view->rowsOf("/srv/data")) {
        // The rows span the whole list, so their outer edge says nothing about a single column
        // here. The last cell is the one compared with the "Change" head, its rectangle mapped
        // from the row into the view.
        const FolderRowLayout layout = row->rowLayout();
        ASSERT_FALSE(layout.cells.empty());
        const int left = row->mapTo(view.get(), layout.cells.back().rect.topLeft()).x();
        EXPECT_EQ(left, headLeft) << row->look().name.toStdString();
    }
}

TEST_F(FolderLookTest, TheEventBarStaysOnOneLineBesideAllFolders) {
    const FolderEventComparison event{folder("/srv/data", 1000, {{"a", 1000}}),
                                      folder("/srv/data", 2000, {{"a", 2000}})};
    for (const int width : {360, 560}) {
        SCOPED_TRACE(width);
        open(width, &event);
        QLabel* text = nullptr;
        for (QLabel* label : view->findChildren<QLabel*>()) {
            if (label->text() == QStringLiteral("This event’s measurements")) {
                text = label;
            }
        }
        ASSERT_NE(text, nullptr);
        // Less than two line heights rules out wrapping, and a width of at least the full text
        // rules out a label squeezed narrower than its words. Both must hold at the narrow width
        // as well as the wide one.
        EXPECT_LT(text->height(), 2 * QFontMetrics(text->font()).height()) << "one line";
        EXPECT_GE(text->width(), QFontMetrics(text->font()).horizontalAdvance(text->text()));
    }
}

// The overview counts the whole recorded history, from the list the model keeps of it, as the
// history changes: journal events, then live activity; it says so, as the list beside it counts
// only the events it shows. It is made again in the turn after a change.
TEST_F(InspectorLookTest, TheOverviewCountsTheHistoryTheModelHolds) {
    make();
    WorkspaceViewState state;
    InspectorPane pane(*model, state, hostedViews(), nullptr, standardIcons(), paths.services());
    // Looks the field up in the pane's current content on every call, because the overview is made
    // again after a change and a kept pointer would go stale. Without the field it returns an
    // empty string, which lets a wait go on polling.
    const auto shownCount = [&]() -> QString {
        for (const InspectorField* field : pane.contentWidget()->findChildren<InspectorField*>()) {
            if (field->titleText() == "Whole history") {
                return field->valueText();
            }
        }
        return {};
    };
    const auto expected = [&] {
        return QString::fromStdString(
            Formats::groupedInteger(static_cast<std::int64_t>(model->historyEvents().size())) +
            " recorded events");
    };
    EXPECT_EQ(shownCount(), expected());
    Journal journal;
    journal.events = {event("a", testNow), event("b", testNow.addingSeconds(-60))};
    model->setJournal(journal);
    // Made again in the turn after the change.
    EXPECT_TRUE(waitUntil([&] { return shownCount() == "2 recorded events"; }))
        << shownCount().toStdString();
    // One live activity on top of the two journal events makes three, so the count must add both
    // sources and not replace one with the other.
    model->setSystemActivity({activity(SystemActivity::Kind::woke, testNow)});
    EXPECT_TRUE(waitUntil([&] { return shownCount() == "3 recorded events"; }))
        << shownCount().toStdString();
    // Ties the literal 3 back to the model: the number shown must also be the size of the history
    // the model holds.
    EXPECT_EQ(shownCount(), expected());
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing

/*
 * Drives the program's scenes on a model with a controllable capture: the main, settings and About
 * windows, the tray, the menus with their shortcuts and the appearance. Most tests get the scenes
 * from makeApp(), which starts nothing, and then start them, open a window or press keys. Some
 * effects are checked at once and others after waiting, depending on whether they need the event
 * loop. The application's palette is shared by the whole process, so changes to it outlast a test
 * unless they are undone.
 */
#include "app/model/CaptureTesting.h"
#include "app/ui/kit/AllowsQuitWhileOpen.h"
#include "app/ui/kit/ApplicationRequests.h"
#include "app/ui/kit/Sheet.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/kit/WindowFit.h"
#include "app/ui/scenes/AboutKestrune.h"
#include "app/ui/scenes/KestruneApp.h"
#include "core/journal/JournalStore.h"
#include "core/platform/Paths.h"
#include "support/FakeLoginItems.h"
#include "support/LayoutChecks.h"
#include "support/ScriptedAppearance.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

class KestruneAppTest : public CaptureModelTest {
protected:
    // Returns the scenes unstarted. A test goes on with start(), startInTurns() or
    // openMainWindow(), and until then there is no main window.
    KestruneApp& makeApp() {
        make();
        SceneInputs inputs;
        inputs.preferences.loginItems = &loginItems;
        // With a tray, a closed main window only hides.
        inputs.trayAvailable = [] { return true; };
        app = std::make_unique<KestruneApp>(*model, appearance, std::move(inputs));
        return *app;
    }

    // The scenes use the model, the login items and the appearance by reference or pointer, so
    // they are destroyed while all of these still exist.
    void TearDown() override { app.reset(); }

    // Presses the keys in the main window, made the active one.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
        // This also makes the window or shows it again after a close, so a test need not open it
        // first. The assertion below ends only this helper when it fails; the calling test goes
        // on.
        QMainWindow& window = app->openMainWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, key, modifiers);
    }

    // Counts hidden windows too, as topLevelWidgets() lists them. A count of 1 after a close
    // therefore means that the window was kept and no second one was made.
    static int mainWindows() {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            count += widget->objectName() == "main" ? 1 : 0;
        }
        return count;
    }

    FakeLoginItems loginItems;
    ScriptedAppearance appearance;
    std::unique_ptr<KestruneApp> app;
};

TEST_F(KestruneAppTest, TheTrayFollowsTheEndOfLoading) {
    // The model is left unloaded, which makeApp() cannot do, so this test puts its inputs together
    // itself.
    make(false);
    SceneInputs inputs;
    inputs.preferences.loginItems = &loginItems;
    inputs.trayAvailable = [] { return true; };
    app = std::make_unique<KestruneApp>(*model, appearance, std::move(inputs));
    app->start();
    ASSERT_NE(app->trayIcon(), nullptr);
    EXPECT_EQ(app->trayIcon()->toolTip(), "Kestrune · Starting…");
    // No event loop runs before the next check: the tooltip has to change within this call.
    model->setLoaded(true);
    EXPECT_EQ(app->trayIcon()->toolTip(), "Kestrune · Recording");
}

TEST_F(KestruneAppTest, StartingInTurnsMakesNothingInTheCallersTurnAndEndsWithTheWindowShown) {
    KestruneApp& scenes = makeApp();
    // The call only schedules the steps. With no turn of the event loop in between, neither the
    // window nor the tray icon may exist right after it.
    scenes.startInTurns();
    EXPECT_EQ(scenes.mainWindow(), nullptr);
    EXPECT_EQ(scenes.trayIcon(), nullptr);
    // Each step waits for the loop to be idle, which only a loop that waits for events is.
    while (!scenes.mainWindow() || !scenes.mainWindow()->isVisible()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    EXPECT_NE(scenes.trayIcon(), nullptr);
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    EXPECT_EQ(mainWindows(), 1);
}

TEST_F(KestruneAppTest, OpeningTheMainWindowAgainRaisesTheSameOne) {
    KestruneApp& scenes = makeApp();
    QMainWindow& first = scenes.openMainWindow();
    // At most the screen's room less the frame the window manager will add, and small enough
    // for an 800 × 600 screen.
    const QSize area = first.screen()->availableGeometry().size();
    // boundedTo() takes the smaller value of each dimension by itself: a room of 1000 × 900 would
    // give 1000 × 780, and a larger room in both directions gives the full 1280 × 780.
    EXPECT_EQ(first.size(),
              QSize(1280, 780).boundedTo(fittedWindowSize(area, area, assumedFrameMargins)));
    EXPECT_TRUE(first.frameGeometry().width() <= area.width() &&
                first.frameGeometry().height() <= area.height());
    // A minimum above these values would keep the window from shrinking to fit the small screen,
    // however its first size was chosen.
    EXPECT_LE(first.minimumSizeHint().width(), 800);
    EXPECT_LE(first.minimumSize().width(), 800);
    EXPECT_LE(first.minimumSize().height(), 600);
    EXPECT_EQ(first.windowTitle(), "Kestrune");

    // The tray is reported as available, so this hides the window without destroying it, and the
    // reference stays valid for the checks below.
    first.close();
    emit ApplicationRequests::shared().openMainWindow();
    EXPECT_EQ(scenes.mainWindow(), &first);
    EXPECT_TRUE(first.isVisible());
    EXPECT_EQ(&scenes.openMainWindow(), &first);
    EXPECT_EQ(mainWindows(), 1);

    QStringList menus;
    for (QAction* menu : first.menuBar()->actions()) {
        menus << menu->text();
    }
    EXPECT_EQ(menus, (QStringList{"&File", "&View", "&Help"}));
}

// The texts of a menu's items, separators as empty texts.
QStringList itemsOf(const QMainWindow& window, int menu) {
    QStringList items;
    for (QAction* action : window.menuBar()->actions().at(menu)->menu()->actions()) {
        items << action->text();
    }
    return items;
}

TEST_F(KestruneAppTest, TheMenusFollowTheDesktopsConventions) {
    // The ampersand stands before the access letter. The File menu uses F, S, E, C, T, W and Q: S
    // belongs to Save Snapshot, so Settings takes T. A new item needs a letter that is still free
    // in its menu, or the key no longer chooses one item.
    QMainWindow& window = makeApp().openMainWindow();
    // Each item with an access key of its own in its menu.
    EXPECT_EQ(itemsOf(window, 0),
              (QStringList{"&Find in History", "Save &Snapshot", "&Export History…",
                           "&Check for Changes", "", "Se&ttings…", "", "Close &Window",
                           "&Quit Kestrune"}));
    EXPECT_EQ(itemsOf(window, 1), (QStringList{"&Increase Listing Text", "&Decrease Listing Text",
                                               "&Reset Listing Text Size"}));
    EXPECT_EQ(itemsOf(window, 2), QStringList{"&About Kestrune"});
}

// Alt and a menu's letter open it, and F10 the first; its items' letters choose them.
TEST_F(KestruneAppTest, TheMenusOpenFromTheKeyboard) {
    QMainWindow& window = makeApp().openMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QMenu* file = window.menuBar()->actions().at(0)->menu();
    QMenu* help = window.menuBar()->actions().at(2)->menu();
    // Sent to the native window and not to the widget, so that the key goes through Qt's own
    // handling of window input, where access keys are matched.
    QTest::keyClick(window.windowHandle(), Qt::Key_H, Qt::AltModifier);
    ASSERT_TRUE(waitUntil([&] { return help->isVisible(); }));
    QTest::keyClick(help, Qt::Key_Escape);
    QTest::keyClick(help, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !help->isVisible(); }));

    QTest::keyClick(window.windowHandle(), Qt::Key_F10);
    ASSERT_TRUE(waitUntil([&] { return file->isVisible(); }));
    // T for Settings.
    QTest::keyClick(file, Qt::Key_T);
    EXPECT_TRUE(waitUntil(
        [&] { return app->settingsWindow() && app->settingsWindow()->isVisible(); }));
    // Choosing an item by its letter also closes the menu.
    EXPECT_FALSE(file->isVisible());
}

TEST_F(KestruneAppTest, CtrlPlusAndCtrlEqualsBothIncreaseTheListingText) {
    makeApp();
    // Taken from the model, so the test does not depend on the default size. Three presses must
    // add exactly 3: a key that acts twice would fail just as one that does nothing.
    const std::int64_t before = model->listingTextSize();
    press(Qt::Key_Equal, Qt::ControlModifier);
    press(Qt::Key_Equal, Qt::ControlModifier | Qt::ShiftModifier);
    press(Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(model->listingTextSize(), before + 3);
}

TEST_F(KestruneAppTest, CtrlCommaOpensTheSettingsAndCtrlWClosesTheMainWindowToTheTray) {
    KestruneApp& scenes = makeApp();
    press(Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_NE(scenes.settingsWindow(), nullptr);
    EXPECT_TRUE(scenes.settingsWindow()->isVisible());
    // Closed here so that only the main window is left for Ctrl+W.
    scenes.settingsWindow()->close();

    press(Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(scenes.mainWindow()->isVisible());
    EXPECT_EQ(mainWindows(), 1);
}

TEST_F(KestruneAppTest, F1ShowsAboutKestruneWithTheVersionTheDataFolderAndTheReadme) {
    KestruneApp& scenes = makeApp();
    // The search for the README ends some time after the scenes are made. The labels are read only
    // once below, so the window is opened after the search has finished.
    ASSERT_TRUE(waitUntil([&] { return scenes.readmeLookedFor(); }));
    press(Qt::Key_F1, Qt::NoModifier);
    QWidget* about = scenes.aboutWindow();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->windowTitle(), "About Kestrune");
    QStringList shown;
    for (const QLabel* label : about->findChildren<QLabel*>()) {
        shown << label->text();
    }
    // The tests run where they were built: the README is the one beside the sources, unless
    // this is a package's build, which does not know them.
    const std::optional<std::string> readme =
        findReadme([](const std::string& path) {
            // A plain file check on the real disk, so the expected README is found by the same
            // search as the application's but independently of its result.
            return QFileInfo(QString::fromStdString(path)).isFile();
        });
    ASSERT_EQ(readme.has_value(), readmeBesideSourcesKnown());
    // The window is compared with the facts worked out by the same functions. The checks at the
    // end then hold the facts themselves against other sources: a version that is not empty and
    // the folder of the journal's path.
    const AboutFacts facts = aboutFacts(Paths::parent(model->store().url()), readme);
    EXPECT_TRUE(shown.contains(QString::fromStdString("Version " + facts.version)));
    EXPECT_TRUE(shown.contains(QString::fromStdString(facts.dataFolder)));
    if (readme) {
        EXPECT_TRUE(readme->ends_with("/README.md"));
        EXPECT_TRUE(shown.contains(QString::fromStdString(*readme)));
    }
    EXPECT_FALSE(facts.version.empty());
    EXPECT_EQ(facts.dataFolder, Paths::parent(journalPath()));

    ASSERT_TRUE(QTest::qWaitForWindowActive(about));
    QTest::keyClick(about, Qt::Key_Escape);
    // A closed About window is gone and not just hidden, but only after the event loop has run,
    // hence the wait.
    EXPECT_TRUE(waitUntil([&] { return scenes.aboutWindow() == nullptr; }));
}

// The README named is one that is there: the installed one first, else the sources' one; none
// without either.
TEST(AboutKestrune, NamesTheReadmeWhereItIsOrNone) {
    const auto installed = [](const std::string& path) {
        return path.find("/doc/kestrune/") != std::string::npos;
    };
    const auto inSources = [&installed](const std::string& path) { return !installed(path); };
    // A check that accepts every path makes findReadme() return its first candidate, which shows
    // the order of the search without any file on the disk.
    const std::optional<std::string> first = findReadme([](const std::string&) { return true; });
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(first->ends_with("/doc/kestrune/README.md.gz"));
    // Refusing the installed paths makes the search move on to the README beside the sources. A
    // build that does not know its sources has no such candidate and finds nothing.
    const std::optional<std::string> sources = findReadme(inSources);
    ASSERT_EQ(sources.has_value(), readmeBesideSourcesKnown());
    if (sources) {
        EXPECT_TRUE(sources->ends_with("/README.md"));
        EXPECT_FALSE(installed(*sources));
    }
    EXPECT_EQ(findReadme([](const std::string&) { return false; }), std::nullopt);

    // Without a README its heading is left out together with its path, so three lines remain: the
    // version, the folder's heading and the folder.
    const AboutFacts without = aboutFacts("/home/ada/.local/share/Kestrune", std::nullopt);
    EXPECT_EQ(aboutLines(without),
              (std::vector<std::string>{"Version " + without.version, "Data folder",
                                        "/home/ada/.local/share/Kestrune"}));
}

TEST_F(KestruneAppTest, CtrlRChecksForChanges) {
    makeApp();
    press(Qt::Key_R, Qt::ControlModifier);
    // The capture stays pending until the test ends it, which gives a steady moment in which the
    // model is scanning.
    ASSERT_TRUE(waitUntil([&] { return capture.pending() == 1; }));
    EXPECT_TRUE(model->isScanning());
    // Ends the scan, so that in the second half the pause alone keeps the command disabled.
    capture.fail("ended by the test");
    EXPECT_TRUE(waitUntil([&] { return !model->isScanning(); }));

    // Paused, the command is disabled and its shortcut does nothing.
    model->setRecordingMode(RecordingMode::paused);
    press(Qt::Key_R, Qt::ControlModifier);
    ControllableCapture::deliver();
    // The 1 is the capture from the first press; a shortcut that still worked while paused would
    // make it 2.
    EXPECT_EQ(capture.started, 1);
}

TEST_F(KestruneAppTest, CtrlShiftSOpensTheSaveSnapshotSheet) {
    makeApp();
    press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&] { return model->saveSnapshotPresented(); }));
    // Opening the sheet starts a capture by itself. It is ended and the snapshot cancelled, so
    // that nothing is left pending when the fixture goes.
    EXPECT_TRUE(waitUntil([&] { return capture.pending() == 1; }));
    capture.fail("ended by the test");
    model->cancelSavedSnapshot();
}

TEST_F(KestruneAppTest, SettingsOpenOnRequestAtAFixedWidthAndOnlyOnce) {
    KestruneApp& scenes = makeApp();
    emit ApplicationRequests::shared().openSettings();
    QWidget* settings = scenes.settingsWindow();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    // Equal minimum and maximum widths are what keep the user from changing the width; the height
    // is not fixed in this way.
    EXPECT_EQ(settings->width(), 600);
    EXPECT_EQ(settings->minimumWidth(), 600);
    EXPECT_EQ(settings->maximumWidth(), 600);
    // Never taller than the screen's room with the window's frame.
    EXPECT_EQ(settings->height(), std::min(720, windowRoom(*settings).height()));
    // Asking again while the window is open returns the same one.
    EXPECT_EQ(&scenes.openSettings(), settings);
}

// On the screen of a small laptop and on an 800 × 600 one, light and dark, every control of the
// settings window can be scrolled to.
TEST_F(KestruneAppTest, TheSettingsKeepEveryControlInReachOnSmallScreens) {
    KestruneApp& scenes = makeApp();
    for (const QSize screen : {QSize(800, 600), QSize(1024, 640)}) {
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            SCOPED_TRACE(::testing::Message() << screen.width() << "×" << screen.height()
                                              << (scheme == ColorScheme::dark ? " dark" : " light"));
            // Set for the whole application, as the window takes its colours from there. The last
            // line of the test puts the light palette back for the tests that follow.
            QApplication::setPalette(Theme::palette(scheme));
            QWidget& settings = scenes.openSettings();
            // Beside the desktop's panels.
            const int height = std::min(KestruneApp::settingsDefaultHeight, screen.height() - 80);
            // The height is at most 600 - 80 = 520 on the first screen and 640 - 80 = 560 on the
            // second, or the default height where that is smaller.
            settings.resize(KestruneApp::settingsWidth, height);
            QCoreApplication::processEvents();
            // Checked because a minimum size of the content could override the resize, and the
            // search for unreachable controls would then run on a larger window than intended.
            EXPECT_EQ(settings.size(), QSize(KestruneApp::settingsWidth, height));
            EXPECT_EQ(unreachableControls(settings), std::vector<QString>{});
        }
    }
    QApplication::setPalette(Theme::palette(ColorScheme::light));
}

TEST_F(KestruneAppTest, EscapeAndCtrlWCloseTheSettingsWindow) {
    KestruneApp& scenes = makeApp();
    for (const QKeyCombination key :
         {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::ControlModifier, Qt::Key_W)}) {
        // Each round opens the window anew, since the key of the round before has made
        // settingsWindow() null.
        QWidget& settings = scenes.openSettings();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
        QTest::keyClick(&settings, key.key(), key.keyboardModifiers());
        EXPECT_TRUE(waitUntil([&] { return scenes.settingsWindow() == nullptr; }));
    }
}

TEST_F(KestruneAppTest, CtrlQInAnOpenSheetQuitsUnlessASheetRefuses) {
    make();
    int quits = 0;
    SceneInputs inputs;
    // Stands in for the program's quit, so the key can be tested without ending the test run. The
    // counter shows both a refused quit and a single accepted one.
    inputs.quit = [&] { ++quits; };
    inputs.trayAvailable = [] { return false; };
    app = std::make_unique<KestruneApp>(*model, appearance, std::move(inputs));
    QMainWindow& window = app->openMainWindow();
    // Over the main window, which takes no keys while it is open.
    auto* sheet = new Sheet(&window);
    sheet->open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    QTest::keyClick(sheet, Qt::Key_Q, Qt::ControlModifier);
    // An open sheet refuses by default. The same key on the same sheet is accepted below, once the
    // marker has been added.
    EXPECT_EQ(quits, 0);

    // The marker has the sheet as its parent, which therefore owns it. Its presence is all that
    // changes between the two key presses.
    new AllowsQuitWhileOpen(sheet);
    QTest::keyClick(sheet, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1);
    sheet->reject();
}

TEST_F(KestruneAppTest, TheStoredAppearanceAppliesToTheWholeApplicationAtOnce) {
    makeApp().start();
    EXPECT_TRUE(app->mainWindow()->isVisible());
    EXPECT_FALSE(QApplication::windowIcon().isNull()); // the brand's, on every window
    // Reads the application's palette anew on each call, so every check sees what widgets would be
    // given at that moment.
    const auto scheme = [] { return schemeOf(QApplication::palette()); };
    EXPECT_EQ(scheme(), ColorScheme::light);
    preferences.set("appearanceMode", {std::string("dark")});
    EXPECT_EQ(scheme(), ColorScheme::dark);
    preferences.set("appearanceMode", {std::string("light")});
    // The desktop turns dark while "light" is stored: the stored choice must win.
    appearance.setSystemScheme(ColorScheme::dark);
    EXPECT_EQ(scheme(), ColorScheme::light);
    // Any other text follows the desktop.
    preferences.set("appearanceMode", {std::string("sepia")});
    // The text is unknown, so the desktop's dark scheme from above now shows. The next change of
    // the desktop is followed as well, without the preference being written again.
    EXPECT_EQ(scheme(), ColorScheme::dark);
    appearance.setSystemScheme(ColorScheme::light);
    EXPECT_EQ(scheme(), ColorScheme::light);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing

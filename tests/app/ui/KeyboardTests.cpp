/*
 * Checks that the interface can be worked by keyboard and read by assistive tools. The tests show
 * real widgets, then walk their tab stops and accessible interfaces: the order and spoken names of
 * the stops, the contrast of the focus with the canvas in light and dark, and faults in names,
 * titles and tooltips. The palette and the style belong to the whole application, so the tests
 * that change the palette set it to light again at the end.
 */
#include "app/activity/ConnectionMonitorFixture.h"
#include "app/model/CaptureTesting.h"

#include "app/access/RecommendedFolder.h"
#include "app/ui/folders/FolderManagerView.h"
#include "app/ui/kit/ActionButton.h"
#include "app/ui/kit/KitStyle.h"
#include "app/ui/kit/Sheet.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/kit/ToolTips.h"
#include "app/ui/settings/ConnectionHistorySettings.h"
#include "support/KeyboardChecks.h"
#include "support/ScriptedFilePanels.h"
#include "support/WaitUntil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

// The first-run sheet over a window, with one folder monitored and two offered.
class WelcomeSheetTest : public CaptureModelTest {
protected:
    void SetUp() override {
        // As the application draws every window.
        if (!qobject_cast<KitStyle*>(QApplication::style())) {
            // The application takes ownership of the style and keeps it between tests, hence the
            // check before making another.
            QApplication::setStyle(new KitStyle);
        }
        make();
        recommended = {{"Downloads", FolderPurpose::storage, tree.folder("home/Downloads")},
                       {"Trash", FolderPurpose::storage, tree.folder("home/Trash")},
                       {"Music", FolderPurpose::storage, tree.folder("home/Music")}};
        window.resize(1280, 780);
        window.show();
        sheet = new Sheet(&window);
        FolderManagerView::Inputs inputs{panels, recommended, tree.folder("home"), [] {}, nullptr};
        view = new FolderManagerView(*model, std::move(inputs), sheet);
        // Listens before the view is put into the sheet and the sheet is opened, so the signal
        // can't come unheard.
        QSignalSpy found(view, &FolderManagerView::existingFoldersFound);
        sheet->setContent(view);
        sheet->open();
        EXPECT_TRUE(waitUntil([&] { return found.count() > 0; }));
        // The answer is set before the approval that asks for it, since waitFor doesn't return
        // until the approval is over. Approving Downloads leaves Trash and Music on offer.
        panels.answer({recommended[0].path});
        QCoro::waitFor(view->approve(view->missing()[0]));
        // Qt gives keyboard focus within the active window, which the checks of focus rely on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(sheet));
    }

    // Deleted while the model and the file panels are still there. The destructor takes the sheet
    // out of the window's children, so the window doesn't delete it a second time.
    void TearDown() override { delete sheet; }

    ScriptedFilePanels panels;
    std::vector<RecommendedFolder> recommended;
    QWidget window;
    Sheet* sheet = nullptr;
    FolderManagerView* view = nullptr;
};

TEST_F(WelcomeSheetTest, TabFollowsTheReadingOrderAndEndsOnContinue) {
    const std::vector<QWidget*> stops = tabStops(*sheet);
    // Downloads, being monitored, has a control for its details and one to stop; the two folders
    // still on offer have one button each.
    EXPECT_EQ(spokenNames(stops),
              (std::vector<std::string>{"Developer Folders", "Details of Downloads",
                                        "Stop monitoring " + recommended[0].path,
                                        "Allow Folder: Trash", "Allow Folder: Music",
                                        "Add Additional Folders", "Check Access", "Continue"}));
    // A scroll area that took focus would be one more stop at which there is nothing to press.
    for (QWidget* stop : stops) {
        EXPECT_EQ(qobject_cast<QScrollArea*>(stop), nullptr);
    }
}

TEST_F(WelcomeSheetTest, AssistiveToolsFindTheSheetAndEveryControlNamed) {
    EXPECT_EQ(accessibilityFaults(*sheet), std::vector<std::string>{});
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(sheet);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(QAccessible::Name), "Welcome to Kestrune");
}

TEST_F(WelcomeSheetTest, EveryControlShowsItsFocusInBothAppearances) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        QApplication::setPalette(Theme::palette(scheme));
        for (QWidget* stop : tabStops(*sheet)) {
            SCOPED_TRACE(::testing::Message()
                         << spokenName(*stop).toStdString()
                         << (scheme == ColorScheme::dark ? " dark" : " light"));
            EXPECT_GE(focusContrast(*stop, Theme::canvas.resolve(scheme)), 3.0);
        }
    }
    QApplication::setPalette(Theme::palette(ColorScheme::light));
}

TEST(FocusRingTest, EveryKindOfControlShowsItsFocusInBothAppearances) {
    if (!qobject_cast<KitStyle*>(QApplication::style())) {
        QApplication::setStyle(new KitStyle);
    }
    using Make = std::function<QWidget*(QWidget*)>;
    // Makers rather than widgets, because each control is built anew for each appearance, in a
    // window of its own that deletes it.
    const std::pair<const char*, Make> controls[] = {
        {"filled action button", [](QWidget* in) { return new ActionButton("Done", in); }},
        {"filled push button", [](QWidget* in) { return new ActionPushButton("Continue", in); }},
        {"push button", [](QWidget* in) { return new QPushButton("Cancel", in); }},
        {"check box", [](QWidget* in) { return new QCheckBox("Open at Login", in); }},
        {"text field", [](QWidget* in) { return new QLineEdit(in); }},
        {"spin box", [](QWidget* in) { return new QSpinBox(in); }},
        {"choice box",
         [](QWidget* in) {
             auto* box = new QComboBox(in);
             box->addItem("Every hour");
             return box;
         }},
    };
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        QApplication::setPalette(Theme::palette(scheme));
        for (const auto& [name, make] : controls) {
            SCOPED_TRACE(::testing::Message()
                         << name << (scheme == ColorScheme::dark ? " dark" : " light"));
            QWidget window;
            auto* layout = new QVBoxLayout(&window);
            layout->addWidget(make(&window));
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            const std::vector<QWidget*> stops = tabStops(window);
            // The control is alone in its window, so exactly one stop shows that the walk found it
            // and nothing else.
            ASSERT_EQ(stops.size(), 1U);
            EXPECT_GE(focusContrast(*stops[0], Theme::canvas.resolve(scheme)), 3.0);
        }
    }
    QApplication::setPalette(Theme::palette(ColorScheme::light));
}

// The walk itself finds what it looks for: an untitled window, an arrow without a name, and a
// tooltip that reaches assistive tools as markup.
TEST(AccessibilityWalkTest, FindsAnUntitledWindowANamelessArrowAndATooltipAsMarkup) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* arrow = new QToolButton(&window);
    arrow->setArrowType(Qt::RightArrow);
    layout->addWidget(arrow);
    auto* button = new QPushButton("Copy Path", &window);
    // Set this way, the tooltip reaches assistive tools as markup; setPlainToolTip below also
    // leaves them the bare path as the button's description.
    button->setToolTip(plainToolTip("/tmp/a"));
    layout->addWidget(button);
    window.show();
    // One fault each for the window, the arrow and the tooltip; the button has its name from its
    // text.
    EXPECT_EQ(accessibilityFaults(window).size(), 3U);

    window.setWindowTitle("Kestrune");
    arrow->setAccessibleName("Details of Downloads");
    setPlainToolTip(*button, "/tmp/a");
    EXPECT_EQ(accessibilityFaults(window), std::vector<std::string>{});
    EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Description),
              "/tmp/a");
}

class ConnectionSettingsOrderTest : public ConnectionMonitorTest {};

TEST_F(ConnectionSettingsOrderTest, TheWiFiNamesComeBeforeTheBluetoothSwitchBelowThem) {
    start();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // The Wi-Fi option is handed in as a function that makes a widget, so a plain check box will
    // do here. Where the settings place it among their own two options is what the test is about.
    layout->addWidget(new ConnectionHistorySettings(*monitor, &events, [](QWidget* parent) {
        return new QCheckBox(QStringLiteral("Include Wi-Fi network names"), parent);
    }));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(spokenNames(tabStops(window)),
              (std::vector<std::string>{"Network connection changes", "Include Wi-Fi network names",
                                        "Bluetooth activity"}));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing

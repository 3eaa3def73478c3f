/*
 * Exercises the whole preferences view on a real model with faked login items and system events.
 * Controls are found by object name, operated as a user would, and checked against the model and
 * the stored preferences; other steps change the model or a fake and expect the controls to
 * follow. The fixture builds the view through makeView, so fakes and callbacks whose first reading
 * matters are set before that call. Optional parts, such as the search line and the import sheet,
 * come from factories passed in the inputs.
 */
#include "app/model/AppModelTesting.h"
#include "app/model/LoginLaunchController.h"
#include "app/ui/kit/Sheet.h"
#include "app/ui/settings/PreferencesLogic.h"
#include "app/ui/settings/PreferencesView.h"
#include "app/ui/settings/SearchShortcutStatus.h"
#include "support/FakeLoginItems.h"
#include "support/FakeSystemEvents.h"
#include "support/WaitUntil.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QTest>

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

class PreferencesViewTest : public ModelTest {
protected:
    // Makes a loaded model and then the view on it. The login items and events in the given inputs
    // are replaced by the fixture's own fakes, so a test passes just the callbacks it cares about.
    PreferencesView& makeView(PreferencesInputs inputs = {}) {
        make().setLoaded(true);
        inputs.loginItems = &loginItems;
        inputs.systemEvents = &events;
        view = std::make_unique<PreferencesView>(*model, std::move(inputs));
        return *view;
    }

    // Looks a control up by object name and type together, so a control that keeps its name but
    // changes its class is reported as not found.
    template <class T> T& child(const char* name) {
        T* found = view->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    // The view follows the model, so it goes before the base fixture is torn down.
    void TearDown() override { view.reset(); }

    FakeLoginItems loginItems;
    FakeSystemEvents events;
    std::unique_ptr<PreferencesView> view;
};

TEST_F(PreferencesViewTest, TheStepperWritesTheListingTextSize) {
    makeView();
    auto& stepper = child<QSpinBox>("listingTextSize");
    EXPECT_EQ(stepper.minimum(), 13);
    EXPECT_EQ(stepper.maximum(), 26);
    // One step must reach three places: the model, the stored preference and the label. 14 against
    // the minimum of 13 is shown as 108%.
    stepper.stepUp();
    EXPECT_EQ(model->listingTextSize(), 14);
    EXPECT_EQ(preferences.integer(AppModel::listingTextSizeKey), 14);
    EXPECT_EQ(child<QLabel>("listingTextLabel").text(), "Listing text: 108%");
    // The stepper shows what its label says, not the size in points.
    EXPECT_EQ(stepper.text(), "108%");

    // The other direction: a size set on the model moves the stepper and its label. 26 is twice
    // 13, hence 200%.
    model->setListingTextSize(26);
    EXPECT_EQ(stepper.value(), 26);
    EXPECT_EQ(child<QLabel>("listingTextLabel").text(), "Listing text: 200%");
}

TEST_F(PreferencesViewTest, ThePickerWritesTheCaptureSchedule) {
    makeView();
    auto& picker = child<QComboBox>("captureSchedule");
    // Guards the fixed positions read below; item 6 exists only if there are seven.
    ASSERT_EQ(picker.count(), 7);
    EXPECT_EQ(picker.itemText(0), "Manual only");
    EXPECT_EQ(picker.itemText(6), "Every day (24 hours)");
    EXPECT_EQ(picker.currentText(), "Every 30 minutes");

    picker.setCurrentIndex(0);
    EXPECT_EQ(model->captureSchedule(), CaptureSchedule::manual);
    EXPECT_EQ(preferences.text(AppModel::captureScheduleKey), "manual");
    EXPECT_EQ(child<QLabel>("scheduleFooter").text(), "Use Check Now to capture manually.");

    // Set on the model this time, so the picker has to follow a change it did not make.
    model->setCaptureSchedule(CaptureSchedule::daily);
    EXPECT_EQ(picker.currentText(), "Every day (24 hours)");
}

TEST_F(PreferencesViewTest, ImportRoutesHereBeforeThePreviewAndFollowsBusy) {
    std::vector<std::string> calls;
    PreferencesInputs inputs;
    inputs.routeImportHere = [&] { calls.push_back("route"); };
    inputs.previewImport = [&] { calls.push_back("preview"); };
    makeView(std::move(inputs));
    auto& import = child<QAbstractButton>("importRecentHistory");
    auto& folders = child<QAbstractButton>("monitoredFolders");
    import.click();
    // The order matters as much as the calls: the import is routed to this window first, so that
    // the preview has its place when it begins.
    EXPECT_EQ(calls, (std::vector<std::string>{"route", "preview"}));

    // Managing folders makes the model busy, which turns import off but leaves the folder button
    // usable. Reading an import, set next, turns off the folder button too.
    model->setIsManagingFolders(true);
    EXPECT_FALSE(import.isEnabled());
    EXPECT_TRUE(folders.isEnabled());
    model->setIsReadingImport(true);
    EXPECT_FALSE(folders.isEnabled());
}

TEST_F(PreferencesViewTest, TheLoginSwitchAndActivationFollowTheSystem) {
    std::vector<std::string> calls;
    PreferencesInputs inputs;
    // The text records what the fake was scripted to report when the callback ran. A call during
    // construction would add "resume before read", so the single entry expected below also shows
    // that building the view does not resume the setup.
    inputs.resumePermissionSetup = [&] {
        calls.push_back(loginItems.scripted == LoginItemStatus::enabled ? "resume after read"
                                                                        : "resume before read");
    };
    makeView(std::move(inputs));
    auto& toggle = child<QCheckBox>("openAtLogin");
    EXPECT_FALSE(toggle.isChecked());

    // Approved elsewhere: the next activation shows it before resuming the setup.
    loginItems.scripted = LoginItemStatus::enabled;
    events.postApplicationBecameActive();
    EXPECT_TRUE(toggle.isChecked());
    EXPECT_EQ(calls, std::vector<std::string>{"resume after read"});

    // The click asks to unregister and the fake refuses. The system still reports the item as
    // enabled, so the switch must end up checked again, with the refusal's text inside the error.
    loginItems.refusal = "Denied.";
    toggle.click();
    // The change finishes later than the click, so the results are read once the controller is no
    // longer busy.
    EXPECT_TRUE(waitUntil([&] { return !view->loginLaunch().busy(); }));
    EXPECT_EQ(loginItems.unregisters, 1);
    EXPECT_TRUE(toggle.isChecked());
    EXPECT_EQ(view->loginLaunch().error(), "Couldn’t change Open at Login. Denied.");
}

TEST_F(PreferencesViewTest, NoStatusOffersLoginItemsApproval) {
    // Linux asks for no approval: no status shows a text or button about it, whatever the
    // login items report.
    for (const LoginItemStatus status :
         {LoginItemStatus::requiresApproval, LoginItemStatus::enabled,
          LoginItemStatus::notRegistered, LoginItemStatus::notFound}) {
        // Set before the view is built, because the view's first reading has to see it.
        loginItems.scripted = status;
        makeView();
        view->show();
        for (const QLabel* label : view->findChildren<QLabel*>()) {
            EXPECT_FALSE(label->text().contains("Login Items")) << label->text().toStdString();
        }
        for (const QAbstractButton* button : view->findChildren<QAbstractButton*>()) {
            EXPECT_FALSE(button->text().contains("Login Items")) << button->text().toStdString();
        }
        // An item waiting for approval counts as on, the same as an enabled one; the other two
        // statuses leave the switch off.
        EXPECT_EQ(child<QCheckBox>("openAtLogin").isChecked(),
                  status == LoginItemStatus::requiresApproval ||
                      status == LoginItemStatus::enabled);
        // The next pass calls make() again, so the view on the present model is destroyed first.
        view.reset();
    }
}

TEST_F(PreferencesViewTest, TheLoginSwitchFollowsAReadingThatAnswersLate) {
    // Holds back the answer to the view's first reading. The switch starts unchecked although the
    // script says enabled, and changes once finishStatus lets the answer through.
    loginItems.holdStatus = true;
    loginItems.scripted = LoginItemStatus::enabled;
    makeView();
    auto& toggle = child<QCheckBox>("openAtLogin");
    EXPECT_FALSE(toggle.isChecked());
    loginItems.finishStatus();
    EXPECT_TRUE(waitUntil([&] { return toggle.isChecked(); }));
    loginItems.holdStatus = false;
}

TEST_F(PreferencesViewTest, TheSearchLineAppearsOnlyWithASearchController) {
    makeView();
    // Without a factory in the inputs the line is not created at all, as opposed to being created
    // and hidden.
    EXPECT_EQ(view->findChild<SearchShortcutStatus*>(), nullptr);
    view.reset();

    PreferencesInputs inputs;
    inputs.searchShortcutStatus = [](QWidget* parent) {
        return new SearchShortcutStatus(false, parent);
    };
    makeView(std::move(inputs));
    auto* line = view->findChild<SearchShortcutStatus*>();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->value(), "Shortcut unavailable; use the tray icon or Search History…");
    // The text follows availability while the line exists, without a new view.
    line->setShortcutAvailable(true);
    EXPECT_EQ(line->value(), "Ctrl+Shift+Space");
}

TEST_F(PreferencesViewTest, TheImportSheetOpensHereAndAHandCloseWritesOnlyItsPresentation) {
    int closes = 0;
    PreferencesInputs inputs;
    inputs.importSheet = [](QWidget* parent) { return new QLabel("preview", parent); };
    inputs.importClosed = [&] { ++closes; };
    makeView(std::move(inputs));
    // The sheet belongs here only when both conditions hold; either one alone is not enough.
    EXPECT_FALSE(importSheetShownHere(true, false));
    EXPECT_FALSE(importSheetShownHere(false, true));
    ASSERT_TRUE(importSheetShownHere(true, true));

    view->showImportSheet(true);
    auto* sheet = view->findChild<Sheet*>();
    ASSERT_NE(sheet, nullptr);
    // Asking again while the sheet is open must keep the one already there, not stack a second.
    view->showImportSheet(true);
    EXPECT_EQ(view->findChildren<Sheet*>().size(), 1);
    // Rejecting the sheet stands for the user closing it by hand, and that is reported once. A
    // close through showImportSheet(false) is not reported, so the count stays at 1 below.
    sheet->reject();
    EXPECT_EQ(closes, 1);

    // Closed by the model, the sheet reports nothing back.
    view->showImportSheet(true);
    view->showImportSheet(false);
    EXPECT_EQ(closes, 1);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing

/*
 * Takes folder setup from opening the manager to finishing it, and runs the check of recommended
 * folders both directly and through resumePermissionSetupOnActivation(). The fixture's grants and
 * preferences outlive a model, so a test that loops over cases resets the model each round and
 * sets up its state again. A capture started on the way stays pending until the test hands it a
 * snapshot, and a task waiting for that capture cannot be awaited before then. Outcomes are read
 * from the preferences, the grants and the journal.
 */
#include "CaptureTesting.h"

#include "app/access/RecommendedFolder.h"
#include "support/WaitUntil.h"

#include <QTest>

#include <atomic>
#include <functional>

namespace kestrune::testing {
namespace {
namespace KESTRUNE_THIS_FILE {

class FolderSetupTest : public CaptureModelTest {
protected:
    // The callback answers with the same purposes whatever path it is asked about. Waiting here
    // means the grant is in place when the next line of a test runs.
    void grant(const std::string& path, std::set<FolderPurpose> purposes) {
        QCoro::waitFor(access.add({path}, [purposes](const std::string&) { return purposes; }));
    }

    // Finishes setup, ending the capture it starts (if any); true when one started.
    bool finishSetup() {
        // Compared with the count afterwards, so that a capture begun before this call is not
        // taken for one of its own.
        const int before = capture.started;
        // Held and not awaited yet: the capture it may start ends only through capture.finish()
        // below, so waiting here would not return.
        auto finishing = model->finishFolderManagement();
        // Either outcome ends the wait. Without the second condition, a setup that needs no
        // capture would run into the timeout.
        EXPECT_TRUE(waitUntil([&] { return capture.pending() > 0 || finishing.isReady(); }));
        const bool captured = capture.started > before;
        if (capture.pending() > 0) {
            capture.finish(snapshot(clock.now()));
        }
        QCoro::waitFor(std::move(finishing));
        return captured;
    }

    // Gives the model a journal with one snapshot, a minute older than testNow. Call it before
    // beginFolderManagement(), so that the setup starts from a history that already has a capture.
    void withSnapshot(AppModel& m) {
        Journal journal;
        journal.append(snapshot(testNow.addingSeconds(-60)), false);
        m.setJournal(journal);
    }
};

TEST_F(FolderSetupTest, FirstSetupImportsCapturesAndCompletes) {
    grant(tree.folder("apps"), {FolderPurpose::applications});
    AppModel& m = make();
    m.setFolderManagerPresented(true);
    m.beginFolderManagement();
    EXPECT_TRUE(m.busy());

    EXPECT_TRUE(finishSetup());
    EXPECT_EQ(preferences.boolValue(FolderAccess::folderSetupCompletedKey), true);
    EXPECT_EQ(preferences.boolValue(FolderAccess::diskAccessSetupPendingKey), false);
    EXPECT_EQ(preferences.boolValue(FolderAccess::diskAccessCheckRequestedKey), false);
    EXPECT_FALSE(m.folderManagerPresented());
    EXPECT_FALSE(m.isManagingFolders());
    EXPECT_TRUE(m.journal().initialHistoryImportCompletedAt);
    // The one snapshot is the one finishSetup() handed to the capture.
    EXPECT_EQ(m.journal().snapshots.size(), 1u);
}

TEST_F(FolderSetupTest, FinishingAgainCapturesOnlyWhenTheSelectionChanged) {
    const std::string apps = tree.folder("apps");
    const std::string data = tree.folder("data-folder");
    struct Case {
        std::string name;
        std::function<void()> change;
        bool captures;
    };
    // Each change runs between opening and finishing. The identifiers are looked up when the
    // lambda runs, because the grants are made anew in each round.
    const std::vector<Case> cases = {
        {"unchanged", [] {}, false},
        {"folder added", [&] { grant(data, {FolderPurpose::storage}); }, true},
        {"purpose changed",
         [&] { access.setTracking(FolderPurpose::storage, true, access.grants().front().id); },
         true},
        {"folder removed", [&] { access.remove(access.grants().front().id); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        preferences.setBool(FolderAccess::folderSetupCompletedKey, true);
        grant(apps, {FolderPurpose::applications});
        // A second folder keeps the selection from becoming empty when the first is removed. With
        // no grant left there would be no capture, and the last case would fail.
        grant(tree.folder("other"), {FolderPurpose::applications});
        AppModel& m = make();
        withSnapshot(m);
        m.beginFolderManagement();
        c.change();
        EXPECT_EQ(finishSetup(), c.captures);
        // The model goes first, so that it does not follow the removal of the grants below.
        model.reset();
        // The front is looked up again on each pass because every removal shortens the list. The
        // round that adds a folder leaves three grants to remove.
        while (!access.grants().empty()) {
            access.remove(access.grants().front().id);
        }
    }
}

TEST_F(FolderSetupTest, NoGrantedFolderMeansNoCaptureEvenOnFirstSetup) {
    AppModel& m = make();
    m.beginFolderManagement();
    // Setup without a folder still counts as completed, and the history import is marked as done
    // too.
    EXPECT_FALSE(finishSetup());
    EXPECT_EQ(preferences.boolValue(FolderAccess::folderSetupCompletedKey), true);
    EXPECT_TRUE(m.journal().initialHistoryImportCompletedAt);
}

TEST_F(FolderSetupTest, ASecondOpeningKeepsTheFirstSelection) {
    preferences.setBool(FolderAccess::folderSetupCompletedKey, true);
    grant(tree.folder("apps"), {FolderPurpose::applications});
    AppModel& m = make();
    withSnapshot(m);
    m.beginFolderManagement();
    grant(tree.folder("more"), {FolderPurpose::applications});
    // The selection remembered is still the one with "apps" alone. Were it taken again here, it
    // would include "more", finishing would see no change and no capture would start.
    m.beginFolderManagement();
    EXPECT_TRUE(finishSetup());
}

TEST_F(FolderSetupTest, ClosingWithoutFinishingLetsTheNextOpeningRememberAnew) {
    preferences.setBool(FolderAccess::folderSetupCompletedKey, true);
    grant(tree.folder("apps"), {FolderPurpose::applications});
    AppModel& m = make();
    withSnapshot(m);
    m.beginFolderManagement();
    grant(tree.folder("more"), {FolderPurpose::applications});
    // Closing forgets the selection with "apps" alone. The next opening remembers both folders, so
    // finishing finds nothing changed.
    m.setIsManagingFolders(false);
    EXPECT_FALSE(m.busy());
    m.beginFolderManagement();
    EXPECT_FALSE(finishSetup());
}

TEST_F(FolderSetupTest, TheRecommendedCheckClearsTheRequestAndGrantsReadableFolders) {
    preferences.setBool(FolderAccess::diskAccessCheckRequestedKey, true);
    AppModel& m = make();
    // Holds the value read at each signal, so a missing or repeated change shows as a different
    // list.
    std::vector<bool> checking;
    QObject::connect(&m, &AppModel::isCheckingRecommendedAccessChanged,
                     [&] { checking.push_back(m.isCheckingRecommendedAccess()); });
    QCoro::waitFor(m.checkRecommendedAccess([](const std::string&) { return true; }));

    EXPECT_EQ(checking, (std::vector{true, false}));
    EXPECT_EQ(preferences.boolValue(FolderAccess::diskAccessCheckRequestedKey), false);
    // The probe says yes to every path, which gives one grant for each recommended folder.
    EXPECT_EQ(access.grants().size(), RecommendedFolder::current().size());
}

TEST_F(FolderSetupTest, TheRecommendedCheckIsRefusedWhileACaptureRuns) {
    preferences.setBool(FolderAccess::diskAccessCheckRequestedKey, true);
    AppModel& m = make();
    auto scanning = startScan();
    QCoro::waitFor(m.checkRecommendedAccess([](const std::string&) { return true; }));
    // The refused check leaves the request standing, so a later one can still serve it.
    EXPECT_EQ(preferences.boolValue(FolderAccess::diskAccessCheckRequestedKey), true);
    EXPECT_TRUE(access.grants().empty());
    // The scan's task ends only once its capture does, so this has to come before the wait.
    capture.finish(snapshot(testNow));
    QCoro::waitFor(std::move(scanning));
}

TEST_F(FolderSetupTest, ResumeServesARequestOnceAndReopensTheSheet) {
    preferences.setBool(FolderAccess::diskAccessCheckRequestedKey, true);
    AppModel& m = make();
    // Atomic, so that the probe may also be called off the main thread.
    std::atomic<int> checks = 0;
    const auto check = [&checks](const std::string&) {
        ++checks;
        return false;
    };
    QCoro::waitFor(m.resumePermissionSetupOnActivation(check));
    EXPECT_GT(checks, 0);
    EXPECT_TRUE(m.folderManagerPresented());

    m.setFolderManagerPresented(false);
    // Zeroed to tell the second activation from the first. The request was used up although the
    // probe refused every folder, so nothing is probed and the sheet stays closed.
    checks = 0;
    QCoro::waitFor(m.resumePermissionSetupOnActivation(check));
    EXPECT_EQ(checks, 0);
    EXPECT_FALSE(m.folderManagerPresented());
}

TEST_F(FolderSetupTest, ResumeNeverGrantsARemovedRecommendedFolderAgain) {
    const std::vector<RecommendedFolder> all = RecommendedFolder::current();
    // With a single recommended folder the expected count would be zero, and a resume that grants
    // nothing would pass.
    ASSERT_GT(all.size(), 1u);
    preferences.setTextList(FolderAccess::removedRecommendedPathsKey, {all.front().path});
    preferences.setBool(FolderAccess::diskAccessCheckRequestedKey, true);
    AppModel& m = make();
    QCoro::waitFor(m.resumePermissionSetupOnActivation([](const std::string&) { return true; }));
    EXPECT_EQ(access.grants().size(), all.size() - 1);
    for (const FolderGrant& grant : access.grants()) {
        EXPECT_NE(grant.path, all.front().path);
    }
    // The user's own check offers it again.
    QCoro::waitFor(m.checkRecommendedAccess([](const std::string&) { return true; }));
    EXPECT_EQ(access.grants().size(), all.size());
}

TEST_F(FolderSetupTest, ResumeLeavesARequestPendingWhileWorkRunsOrBeforeLoading) {
    const std::vector<std::pair<std::string, std::function<void(AppModel&)>>> blocks = {
        {"not loaded", [](AppModel& m) { m.setLoaded(false); }},
        {"checking", [](AppModel& m) { AppModelProbe::setIsCheckingRecommendedAccess(m, true); }},
        {"reading an import", [](AppModel& m) { m.setIsReadingImport(true); }},
        {"snapshot sheet", [](AppModel& m) { m.setSaveSnapshotPresented(true); }},
    };
    for (const auto& [name, block] : blocks) {
        SCOPED_TRACE(name);
        // Set again for each block, as the preferences are shared by all rounds.
        preferences.setBool(FolderAccess::diskAccessCheckRequestedKey, true);
        AppModel& m = make();
        block(m);
        QCoro::waitFor(
            m.resumePermissionSetupOnActivation([](const std::string&) { return true; }));
        EXPECT_EQ(preferences.boolValue(FolderAccess::diskAccessCheckRequestedKey), true);
        EXPECT_FALSE(m.folderManagerPresented());
        model.reset();
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune::testing

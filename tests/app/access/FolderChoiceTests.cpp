/*
 * Checks the path from asking the user for folders to saved grants. Scripted panels record every
 * request and return the queued answer, while the FolderAccess under test works on in-memory
 * preferences, a scripted probe and scripted bookmarks. Some tests look at what the panel was
 * asked to show, others at the grants, statuses and messages that an answer leaves behind. Answers
 * and failures must be queued before choosing, because the choice is run to its end in one call.
 */
#include "app/access/FolderAccess.h"

#include "FolderAccessTesting.h"
#include "core/platform/Paths.h"
#include "support/EnvironmentGuard.h"
#include "support/ScriptedFilePanels.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using enum FolderPurpose;

class FolderChoiceTest : public ::testing::Test {
protected:
    // The result tells whether access was saved. A cancelled panel, a wrong folder and a failed
    // bookmark all give false.
    bool choose(std::optional<FolderPurpose> purpose, std::optional<std::string> suggested) {
        return QCoro::waitFor(access->choose(panels, purpose, std::move(suggested)));
    }

    FolderAccessWorld world;
    ScriptedFilePanels panels;
    // Made from world, so it has to be declared after it. Tests with stored grants replace it,
    // because this one was made from empty preferences.
    std::unique_ptr<FolderAccess> access = world.makeAccess();
};

TEST_F(FolderChoiceTest, PanelsAskForWhatTheChoiceNeeds) {
    // Must be set before the first choice: the Trash folder is recognized from the data home, here
    // /home/u/.local/share/Trash.
    const EnvironmentGuard dataHome("XDG_DATA_HOME", "/home/u/.local/share");
    // No answer is queued, so each of the four panels counts as cancelled. The requests are
    // recorded all the same, in the order of these calls.
    choose(std::nullopt, std::nullopt);
    choose(applications, std::nullopt);
    choose(std::nullopt, "/home/u/.local/share/Trash");
    choose(storage, "/home/u/Library/Developer");
    ASSERT_EQ(panels.requests.size(), 4u);

    const OpenPanelRequest& many = panels.requests[0];
    EXPECT_EQ(many.choose, OpenPanelRequest::Choose::folders);
    EXPECT_TRUE(many.allowsMultiple);
    EXPECT_FALSE(many.showsHidden);
    EXPECT_EQ(many.title, "Choose Folders to Monitor");
    EXPECT_EQ(many.prompt, "Allow Selected Folders");
    EXPECT_EQ(many.message, "Ctrl-click to select multiple folders.");
    EXPECT_EQ(many.directory, Paths::home()) << "not wherever the panel was used last";
    // Without a suggested folder any selection is acceptable, so the request has no check.
    EXPECT_FALSE(many.validate);
    // A purpose alone also picks the starting folder, even though no folder was suggested.
    EXPECT_EQ(panels.requests[1].directory, "/usr/share/applications");

    const OpenPanelRequest& trash = panels.requests[2];
    EXPECT_FALSE(trash.allowsMultiple);
    // Trash lies in a hidden folder, .local, and could not be reached in the panel without this.
    EXPECT_TRUE(trash.showsHidden);
    EXPECT_EQ(trash.title, "Allow Trash Access");
    EXPECT_EQ(trash.prompt, "Allow Trash");
    EXPECT_EQ(trash.message, "Select Trash. Hidden folders are shown.");
    EXPECT_EQ(trash.accessoryText,
              "If the panel opens another folder, select Trash in /home/u/.local/share.\nOr type "
              "/home/u/.local/share/Trash in the Directory field.");
    EXPECT_EQ(trash.directory, "/home/u/.local/share/Trash");
    // No value means accepted. The trailing slash must not matter, so the check compares
    // normalized paths.
    EXPECT_EQ(trash.validate("/home/u/.local/share/Trash/"), std::nullopt);
    EXPECT_EQ(trash.validate("/home/u"),
              "Select the Trash folder, not another folder. Hidden folders are visible. You can "
              "also type /home/u/.local/share/Trash in the Directory field.");

    const OpenPanelRequest& one = panels.requests[3];
    EXPECT_FALSE(one.showsHidden);
    EXPECT_EQ(one.title, "Allow Folder Access");
    EXPECT_EQ(one.prompt, "Allow Access");
    EXPECT_EQ(one.message, "Kestrune will read this folder to observe changes.");
    // An ordinary suggestion gets the same kind of check with a shorter text, and a parent of the
    // suggested folder is refused as well.
    EXPECT_EQ(one.validate("/home/u/Library"),
              "Select /home/u/Library/Developer to approve this recommended folder.");
}

TEST_F(FolderChoiceTest, CancellingSavesNothing) {
    // With no queued answer the panel counts as cancelled. The grants key must then stay absent,
    // not hold an empty list.
    EXPECT_FALSE(choose(std::nullopt, std::nullopt));
    EXPECT_TRUE(access->grants().empty());
    EXPECT_EQ(world.preferences.data(FolderAccess::grantsKey), std::nullopt);
}

TEST_F(FolderChoiceTest, ChosenFoldersBecomeGrantsWithTheirSuggestedPurposes) {
    // Four answers but two folders: /Applications/ and /data/../Applications both normalize to
    // /Applications, and the order of first appearance is kept.
    panels.answer({"/Applications", "/home/u/.Trash", "/Applications/", "/data/../Applications"});
    EXPECT_TRUE(choose(std::nullopt, std::nullopt));
    ASSERT_EQ(pathsOf(access->grants()),
              (std::vector<std::string>{"/Applications", "/home/u/.Trash"}));
    EXPECT_EQ(access->grants()[0].purposes, (std::set{applications, storage}));
    EXPECT_EQ(access->grants()[1].purposes, std::set{storage});
    EXPECT_EQ(access->grants()[1].availablePurposes, std::set{storage});
    EXPECT_EQ(world.storedGrants(), access->grants());
    EXPECT_FALSE(world.probe.probedOnMainThread());
}

TEST_F(FolderChoiceTest, ChosenFoldersShowWhetherTheyCanBeReadAtOnce) {
    // A folder that cannot be read is still granted, so the choice below succeeds and the problem
    // shows in its status and failure text.
    world.probe.fail("/locked", EACCES);
    panels.answer({"/data/", "/locked"});
    EXPECT_TRUE(choose(std::nullopt, std::nullopt));
    // Statuses are present without any capture having run, and their keys are normalized: /data/
    // appears as /data.
    EXPECT_EQ(access->accessStatus(),
              (std::map<std::string, FolderAccess::AccessStatus>{
                  {"/data", FolderAccess::AccessStatus::readable},
                  {"/locked", FolderAccess::AccessStatus::unavailable}}));
    EXPECT_EQ(access->accessFailures(),
              (std::map<std::string, std::string>{
                  {"/locked", "The system denied folder access to this running copy of Kestrune."}}));
    EXPECT_FALSE(world.probe.probedOnMainThread());

    // Once the folder opens, choosing it again clears its failure.
    world.probe.open("/locked");
    panels.answer({"/locked"});
    EXPECT_TRUE(choose(std::nullopt, std::nullopt));
    EXPECT_EQ(access->accessStatus().at("/locked"), FolderAccess::AccessStatus::readable);
    EXPECT_TRUE(access->accessFailures().empty());
}

TEST_F(FolderChoiceTest, ChoosingAGrantedFolderAgainRenewsItAndAddsThePurpose) {
    // The two grants need different ids, 1 by default and 2, because the test checks that the id
    // survives.
    world.storeGrants({grantOf("/data", {storage}), grantOf("/Applications", {applications}, 2)});
    access = world.makeAccess();
    const Uuid id = access->grants()[0].id;
    panels.answer({"/data"});

    // The purpose asked for joins the stored ones: storage alone becomes launchAgents and storage.
    // Replacing the set would silently stop tracking storage.
    EXPECT_TRUE(choose(launchAgents, std::nullopt));

    // The grant is renewed in place, so there are still two, and the renewed one keeps its
    // position and id.
    ASSERT_EQ(access->grants().size(), 2u);
    EXPECT_EQ(access->grants()[0].id, id);
    EXPECT_EQ(access->grants()[0].purposes, (std::set{launchAgents, storage}));
    EXPECT_TRUE(access->grants()[0].availablePurposes.contains(launchAgents));
}

TEST_F(FolderChoiceTest, AnotherFolderThanTheSuggestedOneIsRefused) {
    panels.answer({"/home/u"});
    // The refusal holds even if the panel lets another folder through, as the scripted one does
    // here: the answer is compared with the suggestion again.
    EXPECT_FALSE(choose(std::nullopt, "/home/u/.Trash"));
    EXPECT_EQ(access->message(), "Please select /home/u/.Trash, or deselect that folder from "
                                 "setup. No access was saved for the different folder.");
    EXPECT_TRUE(access->grants().empty());
}

TEST_F(FolderChoiceTest, OneBookmarkFailureSavesNoneOfTheChosenFolders) {
    panels.answer({"/a", "/b", "/c"});
    // The second of three folders fails. The grant for /a is then dropped too, and /c is not
    // reached, which is why it is missing from the stopped folders below.
    world.bookmarks.failCreating("/b");
    EXPECT_FALSE(choose(std::nullopt, std::nullopt));
    EXPECT_TRUE(access->grants().empty());
    EXPECT_EQ(world.preferences.data(FolderAccess::grantsKey), std::nullopt);
    EXPECT_EQ(access->message(), "Couldn’t remember the selected folders. No new folders were "
                                 "saved. No bookmark for /b.");
    // What was opened for the bookmarks is closed again.
    EXPECT_EQ(world.bookmarks.stopped(), (std::vector<std::string>{"/a", "/b"}));
}

TEST_F(FolderChoiceTest, AddingNothingLeavesTheMessage) {
    panels.answer({"/elsewhere"});
    // The refused choice serves to leave a message behind, which the empty addition must not
    // clear.
    choose(std::nullopt, "/data");
    const auto before = access->message();
    // Stops the test here if there is no message, since the comparison below would also hold for
    // two missing ones.
    ASSERT_TRUE(before);
    QCoro::waitFor(access->add({}, FolderGrant::suggestedPurposes));
    EXPECT_EQ(access->message(), before);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

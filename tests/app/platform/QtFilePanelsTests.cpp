/*
 * Drives the real Qt file dialogs behind QtFilePanels without a user. Each test starts a panel,
 * which yields a task, finds the visible dialog among the application's windows, accepts or
 * rejects it in code and then waits for the task's result. The dialog must be finished before that
 * wait, since otherwise nothing would end it.
 */
#include "app/platform/FilePanels.h"

#include "core/platform/Paths.h"
#include "support/EnvironmentGuard.h"
#include "support/FixtureTree.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

QFileDialog* openDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Qt also lists hidden top-level widgets, so a dialog that has been closed but not yet
        // deleted must be passed over.
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

TEST(QtFilePanels, ARefusedSelectionKeepsThePanelOpenUntilTheRightFolderIsChosen) {
    FixtureTree tree;
    const std::string target = tree.folder(".Trash");
    tree.folder("Other");
    QtFilePanels panels;
    OpenPanelRequest request;
    request.title = "Allow Trash Access";
    request.prompt = "Allow Trash";
    request.showsHidden = true;
    request.directory = tree.root();
    // An empty result accepts the path; a text refuses it and is shown to the user.
    request.validate = [target](const std::string& path) -> std::optional<std::string> {
        if (path == target) {
            return std::nullopt;
        }
        return "Select " + target + ".";
    };

    auto task = panels.choose(request);
    // No event loop has run yet, so choose() must have shown its dialog before returning the task.
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Allow Trash Access");
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Allow Trash");
    EXPECT_LE(dialog->width(), 720);

    dialog->selectFile(QString::fromStdString(tree.path("Other")));
    // QFileDialog declares accept() protected, while it is public in QDialog. The call through the
    // base class still reaches the override, as it is virtual.
    static_cast<QDialog*>(dialog)->accept();
    EXPECT_TRUE(dialog->isVisible());
    // The refusal appears as a message box belonging to the panel. It is closed before the next
    // attempt, as a user would have to do.
    auto* refusal = dialog->findChild<QMessageBox*>();
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->text().toStdString(), "Select " + target + ".");
    refusal->close();

    dialog->selectFile(QString::fromStdString(target));
    static_cast<QDialog*>(dialog)->accept();
    EXPECT_EQ(QCoro::waitFor(std::move(task)), std::vector<std::string>{target});
}

TEST(QtFilePanels, ACancelledPanelChoosesNothing) {
    QtFilePanels panels;
    auto task = panels.choose(OpenPanelRequest{});
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    EXPECT_TRUE(QCoro::waitFor(std::move(task)).empty());
}

// A save panel opens in the documents folder, else in the home folder, never in the folder the
// program was started from.
TEST(QtFilePanels, ASavePanelOpensInTheDocumentsFolderElseHome) {
    FixtureTree tree;
    const std::string home = tree.folder("ada");
    // An empty configuration folder keeps the user directory settings of whoever runs the test
    // from moving the documents folder.
    const EnvironmentGuard config("XDG_CONFIG_HOME", tree.folder("config"));
    Paths::setHomeForTesting(home);
    QtFilePanels panels;
    SavePanelRequest request{.title = "Export History", .proposedName = "Kestrune-History.csv"};
    // The pass without the folder must come first, because a Documents folder once created stays
    // for the rest of the test.
    for (const bool documents : {false, true}) {
        SCOPED_TRACE(documents ? "with Documents" : "without Documents");
        if (documents) {
            tree.folder("ada/Documents");
        }
        auto task = panels.save(request, nullptr);
        // Waits for the dialog, so the test does not depend on save() showing it before it
        // returns.
        ASSERT_TRUE(waitUntil([] { return openDialog() != nullptr; }));
        QFileDialog* dialog = openDialog();
        EXPECT_EQ(QFile::encodeName(dialog->directory().absolutePath()).toStdString(),
                  documents ? Paths::appending(home, "Documents") : home);
        dialog->reject();
        EXPECT_EQ(QCoro::waitFor(std::move(task)), std::nullopt);
    }
    // The home override would otherwise outlast this test and point later ones at a fixture folder
    // that is gone.
    Paths::setHomeForTesting(std::nullopt);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

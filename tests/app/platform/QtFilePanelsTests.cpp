#include "app/platform/FilePanels.h"

#include "support/FixtureTree.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

QFileDialog* openDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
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
    request.validate = [target](const std::string& path) -> std::optional<std::string> {
        if (path == target) {
            return std::nullopt;
        }
        return "Select " + target + ".";
    };

    auto task = panels.choose(request);
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Allow Trash Access");
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Allow Trash");
    EXPECT_LE(dialog->width(), 720);

    dialog->selectFile(QString::fromStdString(tree.path("Other")));
    static_cast<QDialog*>(dialog)->accept();
    EXPECT_TRUE(dialog->isVisible());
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

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

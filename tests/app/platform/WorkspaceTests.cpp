/*
 * Checks how an item is shown: by a D-Bus call when a file manager answers, otherwise by opening
 * its holding folder through a callback. The fixture supplies a private bus and a callback that
 * only records the folder, so no real window opens.
 */
#include "app/platform/Workspace.h"

#include "support/FixtureTree.h"
#include "support/PrivateSessionBus.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

const QString fileManager = QStringLiteral("org.freedesktop.FileManager1");
const QString fileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");

class WorkspaceTest : public ::testing::Test {
protected:
    DesktopWorkspace workspace() {
        // Captures the fixture, so a workspace must not outlive its test.
        return DesktopWorkspace(bus.connection(), [this](const QUrl& folder) {
            opened.push_back(folder);
            return true;
        });
    }

    PrivateSessionBus bus;
    FixtureTree tree;
    std::vector<QUrl> opened;
};

TEST_F(WorkspaceTest, AsksTheFileManagerToShowTheItem) {
    bus.startMock(fileManager, fileManagerPath, fileManager);
    bus.addMethod(fileManager, fileManagerPath, fileManager, QStringLiteral("ShowItems"),
                  QStringLiteral("ass"), QString());
    const std::string file = tree.file("Downloads/report 1%.pdf", "x");

    // The temporary workspace lives until the full expression ends, after waitFor has returned.
    QCoro::waitFor(workspace().showInFileManager(file));

    const auto calls = bus.methodCalls(fileManager, fileManagerPath, QStringLiteral("ShowItems"));
    ASSERT_EQ(calls.size(), 1u);
    // The URI must arrive percent-encoded: "report 1%.pdf" ends as report%201%25.pdf.
    EXPECT_EQ(calls[0].at(0).toStringList(),
              QStringList{
                  QUrl::fromLocalFile(QString::fromStdString(file)).toString(QUrl::FullyEncoded)});
    EXPECT_TRUE(opened.empty());
}

TEST_F(WorkspaceTest, WithoutAFileManagerOpensTheHoldingFolderNeverTheFile) {
    const std::string file = tree.file("Downloads/setup.sh", "#!/bin/sh\n");

    // No mock was started, so nothing on the bus answers for the file manager.
    QCoro::waitFor(workspace().showInFileManager(file));

    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toLocalFile().toStdString(), tree.path("Downloads"));
}

TEST_F(WorkspaceTest, OpensNothingWhenTheHoldingFolderIsGone) {
    // The folder "gone" is never created in the tree.
    QCoro::waitFor(workspace().showInFileManager(tree.path("gone/file")));
    EXPECT_TRUE(opened.empty());
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

#include "app/ui/workspace/SidebarRowButtons.h"

#include "support/WidgetEvents.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// The sidebar sets every row at each change of the model (each keystroke of a search): a row set
// to what it already shows is not painted again, and a changed one is.
TEST(SidebarRowButtonsTest, ARowSetToWhatItShowsIsNotPaintedAgain) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* destination = new DestinationRowButton(&window);
    auto* snapshot = new SnapshotRowButton(&window);
    layout->addWidget(destination);
    layout->addWidget(snapshot);
    DestinationRow row{WorkspaceDestination::clipboard, "Clipboard", false, false, "12", "tip"};
    SnapshotRow saved{Uuid::random(), "Before the update", Date(800000000), false};
    destination->setRow(row);
    snapshot->setRow(saved);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    paintNow();

    PaintCounter counter;
    destination->installEventFilter(&counter);
    snapshot->installEventFilter(&counter);
    destination->setRow(row);
    snapshot->setRow(saved);
    paintNow();
    EXPECT_EQ(counter.paints, 0);

    row.badge = "13";
    saved.active = true;
    destination->setRow(row);
    snapshot->setRow(saved);
    paintNow();
    EXPECT_EQ(counter.paints, 2);
    EXPECT_EQ(destination->row(), row);
    EXPECT_EQ(snapshot->row(), saved);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

#include "app/ui/kit/AllowsQuitWhileOpen.h"
#include "app/ui/kit/Sheet.h"
#include "app/ui/kit/SheetBinding.h"
#include "app/ui/kit/SheetKeys.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

constexpr int quitRefused = 7;

// Asks the application to quit from inside its event loop; returns exec()'s result: 0 when the
// quit went through, quitRefused when the loop had to be ended by hand.
int quitFromEventLoop() {
    QTimer ask;
    ask.setSingleShot(true);
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&ask, &QTimer::timeout, [&giveUp] {
        QCoreApplication::quit();
        giveUp.start(0);
    });
    QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(quitRefused); });
    ask.start(0);
    return QApplication::exec();
}

class SheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(400, 300);
        window.show();
        sheet = new Sheet(&window);
    }

    QWidget window;
    Sheet* sheet = nullptr;
};

TEST_F(SheetTest, OpensModalToItsWindowOnly) {
    sheet->open();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    sheet->reject();
}

TEST_F(SheetTest, AnOpenSheetKeepsTheApplicationFromQuitting) {
    sheet->open();
    EXPECT_EQ(quitFromEventLoop(), quitRefused);
    EXPECT_TRUE(sheet->isVisible());
    sheet->reject();
}

TEST_F(SheetTest, WithTheGuardInsideQuittingClosesTheSheet) {
    new AllowsQuitWhileOpen(sheet);
    sheet->open();
    EXPECT_EQ(quitFromEventLoop(), 0);
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(SheetTest, TheGuardGivesBackWhatItFoundWhenItLeaves) {
    auto* guard = new AllowsQuitWhileOpen(sheet);
    EXPECT_FALSE(sheet->preventsQuitWhileOpen());
    delete guard;
    EXPECT_TRUE(sheet->preventsQuitWhileOpen());
    sheet->open();
    EXPECT_EQ(quitFromEventLoop(), quitRefused);
    sheet->reject();

    // A sheet that already allowed quitting gets that back, not the default.
    sheet->setPreventsQuitWhileOpen(false);
    guard = new AllowsQuitWhileOpen(sheet);
    delete guard;
    EXPECT_FALSE(sheet->preventsQuitWhileOpen());
}

TEST_F(SheetTest, TheGuardMovedToAnotherSheetRestoresTheFirstBeforeChangingTheSecond) {
    Sheet other(&window);
    auto* guard = new AllowsQuitWhileOpen(sheet);
    guard->setParent(&other);
    EXPECT_TRUE(sheet->preventsQuitWhileOpen());
    EXPECT_FALSE(other.preventsQuitWhileOpen());

    guard->setParent(nullptr);
    EXPECT_TRUE(other.preventsQuitWhileOpen());
    guard->restore(); // a second restore finds nothing to do
    EXPECT_TRUE(other.preventsQuitWhileOpen());
    delete guard;
}

TEST_F(SheetTest, ASheetDestroyedWithItsGuardInsideIsLeftAlone) {
    QPointer<AllowsQuitWhileOpen> guard = new AllowsQuitWhileOpen(new QWidget(sheet));
    EXPECT_FALSE(sheet->preventsQuitWhileOpen());
    delete sheet;
    sheet = nullptr;
    EXPECT_TRUE(guard.isNull());
}

TEST_F(SheetTest, BindingOpensAndClosesTheSheetByTheFlagWithoutWritingBack) {
    std::vector<bool> written;
    SheetBinding binding(*sheet, [&written](bool value) { written.push_back(value); });

    binding.setPresented(true);
    EXPECT_TRUE(sheet->isVisible());
    binding.setPresented(false);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(written.empty());
}

TEST_F(SheetTest, FinishingTheSheetWritesFalseBackOnce) {
    std::vector<bool> written;
    SheetBinding binding(*sheet, [&written](bool value) { written.push_back(value); });

    binding.setPresented(true);
    sheet->accept();
    EXPECT_EQ(written, std::vector<bool>{false});
    binding.setPresented(false); // the owner's flag follows; nothing more is written
    EXPECT_EQ(written, std::vector<bool>{false});

    binding.setPresented(true);
    sheet->reject();
    sheet->reject();
    EXPECT_EQ(written, (std::vector<bool>{false, false}));
}

// Content that says when its destruction has begun. Its sheet is told meanwhile that the window
// went inactive, as a desktop may tell it when the focus leaves with the content.
class DyingContent final : public QWidget {
public:
    DyingContent(bool& dying, QWidget& sheet) : dying_(dying), sheet_(sheet) {}
    ~DyingContent() override {
        dying_ = true;
        QEvent inactive(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(&sheet_, &inactive);
    }

private:
    bool& dying_;
    QWidget& sheet_;
};

TEST_F(SheetTest, TheKeysAskNothingOfTheirContentOnceItIsBeingDestroyed) {
    bool dying = false;
    bool askedWhileDying = false;
    QPointer<QWidget> content = new DyingContent(dying, *sheet);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), content);
    new SheetKeys(*sheet, *content, cancel, cancel, [&] {
        askedWhileDying = askedWhileDying || dying;
        return true;
    });
    sheet->setContent(content);
    sheet->open();
    ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
    cancel->setFocus();

    // As a hosted sheet ends: finished, then its content goes later.
    sheet->reject();
    content->deleteLater();
    ASSERT_TRUE(waitUntil([&] { return content.isNull(); }));
    EXPECT_TRUE(dying);
    EXPECT_FALSE(askedWhileDying);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

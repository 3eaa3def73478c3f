#include "support/LayoutChecks.h"

#include "app/ui/kit/ElidingLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

const QString longTitle = QStringLiteral("Ĉĥéçķ Ñöŵ ·········· ĉöɱþļéţéļý");

// A label or button narrower than its text is cut short; a wrapping label, one that elides a
// name on purpose, and a text with room are not.
TEST(LayoutChecksTest, TextsNarrowerThanTheyNeedAreCutShort) {
    QWidget window;
    window.resize(600, 200);
    auto* squeezed = new QLabel(longTitle, &window);
    squeezed->setGeometry(0, 0, 40, squeezed->sizeHint().height());
    auto* button = new QPushButton(longTitle, &window);
    button->setGeometry(0, 40, 50, button->sizeHint().height());
    auto* wrapping = new QLabel(longTitle, &window);
    wrapping->setWordWrap(true);
    wrapping->setGeometry(0, 80, 60, wrapping->heightForWidth(60));
    auto* path = new ElidingLabel(&window, Qt::ElideMiddle);
    path->setFullText(QStringLiteral("/home/ada/a/very/long/path/to/somewhere/deep"));
    path->setGeometry(100, 0, 40, 20);
    auto* roomy = new QLabel(QStringLiteral("OK"), &window);
    roomy->setGeometry(300, 0, 200, 40);
    auto* hidden = new QLabel(longTitle, &window);
    hidden->setGeometry(300, 50, 10, 10);
    hidden->hide();
    window.show();

    const std::vector<QString> cut = cutShortTexts(window);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_TRUE(cut[0].contains(QStringLiteral("QLabel"))) << cut[0].toStdString();
    EXPECT_TRUE(cut[1].contains(QStringLiteral("QPushButton"))) << cut[1].toStdString();
}

// Texts drawn over a sibling text overlap; texts side by side in a layout, or touching at an
// edge, do not.
TEST(LayoutChecksTest, SiblingTextsDrawnOverEachOtherOverlap) {
    QWidget window;
    window.resize(600, 200);
    auto* first = new QLabel(QStringLiteral("Free space"), &window);
    first->setGeometry(0, 0, 100, 20);
    auto* second = new QLabel(QStringLiteral("Capacity"), &window);
    second->setGeometry(60, 5, 100, 20);
    auto* touching = new QLabel(QStringLiteral("Touching"), &window);
    touching->setGeometry(0, 20, 50, 20);
    auto* row = new QWidget(&window);
    row->setGeometry(0, 100, 600, 40);
    auto* layout = new QHBoxLayout(row);
    layout->addWidget(new QLabel(QStringLiteral("Left"), row));
    layout->addWidget(new QPushButton(QStringLiteral("Right"), row));
    window.show();

    const std::vector<QString> overlapping = overlappingTexts(window);
    ASSERT_EQ(overlapping.size(), 1u);
    EXPECT_TRUE(overlapping[0].contains(QStringLiteral("Free space")));
    EXPECT_TRUE(overlapping[0].contains(QStringLiteral("Capacity")));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

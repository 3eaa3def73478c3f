#include "app/ui/kit/ActionButton.h"
#include "app/ui/kit/Alert.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/kit/Typography.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// An alert looks like the kit's sheets beside it, not like Qt's own box, light and dark: the
// canvas, the body font, the kit's symbol, its confirming command an action button, and texts
// from outside shown as written.
TEST(AlertTest, AnAlertHasTheKitsLookInBothAppearances) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
        QApplication::setPalette(Theme::palette(scheme));
        QWidget window;
        const std::unique_ptr<QMessageBox> alert(makeAlert(
            QMessageBox::Warning, QStringLiteral("Stop"), QStringLiteral("Stop <b>a</b>?"),
            &window));
        QPushButton* cancel = addAlertButton(*alert, QStringLiteral("Cancel"),
                                             QMessageBox::RejectRole);
        QPushButton* stop = addAlertButton(*alert, QStringLiteral("Stop Monitoring"),
                                           QMessageBox::DestructiveRole);
        EXPECT_EQ(qobject_cast<ActionPushButton*>(cancel), nullptr);
        EXPECT_NE(qobject_cast<ActionPushButton*>(stop), nullptr);
        EXPECT_EQ(alert->buttons().size(), 2);
        EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
        EXPECT_EQ(alert->textFormat(), Qt::PlainText);
        EXPECT_EQ(alert->font(), Typography::body());
        EXPECT_EQ(alert->palette().color(QPalette::Window), Theme::canvas.resolve(scheme));
        EXPECT_FALSE(alert->iconPixmap().isNull());
        alert->open();
        QLabel* text = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->textFormat(), Qt::PlainText);
        alert->done(0);
    }
    QApplication::setPalette(Theme::palette(ColorScheme::light));
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

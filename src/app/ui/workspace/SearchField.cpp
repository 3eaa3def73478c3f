/*
 * A search box that follows the model: typing goes to the model, and its searchChanged signal
 * comes back through showModelText, so a search set elsewhere appears here too. The line edit is
 * frameless with a transparent base, and the surrounding widget paints the background, the border
 * and the focus ring. It learns of the edit's focus through an event filter, since the focus lies
 * on the child and not on itself.
 */
#include "app/ui/workspace/SearchField.h"

#include "app/model/AppModel.h"
#include "app/platform/Translated.h"
#include "app/ui/kit/FocusRing.h"
#include "app/ui/kit/SymbolView.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/kit/ToolTips.h"
#include "app/ui/kit/Typography.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QToolButton>

namespace kestrune {

SearchField::SearchField(AppModel& model, QWidget* parent, const Icons& icons)
    : QWidget(parent), model_(model), edit_(new QLineEdit(this)), clear_(new QToolButton(this)),
      icons_(icons) {
    setObjectName("searchField");
    setFixedHeight(28);
    setMinimumWidth(120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(5);
    row->addWidget(new SymbolView("magnifyingglass", 13, Theme::secondaryText, this, icons));
    edit_->setFrame(false);
    edit_->setFont(Typography::font(12));
    edit_->setPlaceholderText(translated("Search"));
    edit_->setAccessibleName(translated("Search"));
    edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Drawn on the field's own background. Only the base is set, so every other colour, the
    // text's among them, keeps following the appearance: a style sheet here drew the typed text
    // near black in the dark appearance.
    QPalette transparentBase;
    transparentBase.setBrush(QPalette::Base, Qt::transparent);
    edit_->setPalette(transparentBase);
    edit_->installEventFilter(this);
    row->addWidget(edit_, 1);
    clear_->setAutoRaise(true);
    paintClearIcon();
    setPlainToolTip(*clear_, translated("Clear search"));
    clear_->setAccessibleName(translated("Clear search"));
    // A click on the button does not take the keyboard focus from the line edit, so typing can go
    // on.
    clear_->setFocusPolicy(Qt::NoFocus);
    row->addWidget(clear_);

    // Qt sends textEdited for the person's edits but not for setText, so showModelText does not
    // send the model's text back to it.
    connect(edit_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_.setSearch(text.toStdString()); });
    // The edit is not emptied here; that follows when searchChanged reaches showModelText.
    connect(clear_, &QToolButton::clicked, this, [this] { model_.setSearch(""); });
    connect(&model_, &AppModel::searchChanged, this, &SearchField::showModelText);
    showModelText();
}

void SearchField::showModelText() {
    const QString text = QString::fromStdString(model_.search());
    // Set only when it differs, so typing keeps the cursor where it is.
    if (edit_->text() != text) {
        edit_->setText(text);
    }
    clear_->setVisible(!text.isEmpty());
}

void SearchField::paintClearIcon() {
    clear_->setIcon(icons_.pixmap("xmark.circle.fill", Theme::secondaryText.resolve(*this), 13,
                                  devicePixelRatio()));
}

void SearchField::changeEvent(QEvent* event) {
    // The window's appearance changed: the icon is a picture, so it is drawn again.
    if (event->type() == QEvent::PaletteChange) {
        paintClearIcon();
    }
    QWidget::changeEvent(event);
}

void SearchField::focusSearch() {
    edit_->setFocus(Qt::ShortcutFocusReason);
}

QSize SearchField::sizeHint() const {
    return {240, 28};
}

QSize SearchField::minimumSizeHint() const {
    return {120, 28};
}

bool SearchField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const bool focused = event->type() == QEvent::FocusIn;
        // A repeated event with the same state causes no second repaint or signal.
        if (focused != focused_) {
            focused_ = focused;
            update();
            emit searchFocusedChanged(focused);
        }
    }
    // Focus events are watched, not consumed: the line edit still has to receive them to work as
    // usual.
    return QWidget::eventFilter(watched, event);
}

void SearchField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = schemeOf(*this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawRoundedRect(QRectF(rect()), 5, 5);
    // The ring stands in for the border, so the two are not drawn over each other.
    if (focused_) {
        paintFocusRing(painter, QRectF(rect()), 5, scheme);
        return;
    }
    const QColor primary = scheme == ColorScheme::dark ? QColor(Qt::white) : QColor(Qt::black);
    painter.setPen(QPen(withOpacity(primary, 0.25), 1));
    painter.setBrush(Qt::NoBrush);
    // A line of width 1 is centred on its path, so the rectangle is pulled in by half a unit on
    // each side to keep the whole stroke inside the widget: 240 by 28 becomes 239 by 27, starting
    // at 0.5. The corner radius shrinks by the same half, from 5 to 4.5.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4.5, 4.5);
}

} // namespace kestrune

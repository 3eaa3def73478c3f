/*
 * Draws a small button that reads as a title with its current choice and opens a menu of the
 * options. Title, options and selection are the only state: the label and the menu items are
 * derived from them by free functions that touch no widget. Picking an item only reports its
 * identifier; the stored selection, and with it the label, changes when setSelection is called.
 */
#include "app/ui/kit/CompactChoiceMenu.h"

#include "app/ui/kit/FocusRing.h"
#include "app/ui/kit/KitButton.h"
#include "app/ui/kit/Layer.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/kit/Typography.h"
#include "core/platform/Translate.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrune {
namespace {

constexpr qreal cornerRadius = 5;
constexpr qreal horizontalInset = 8;
constexpr int menuHeight = 26;

} // namespace

std::string choiceMenuLabel(const std::string& title, const std::string& selection,
                            const std::vector<ChoiceOption>& options) {
    const auto found =
        std::find_if(options.begin(), options.end(),
                     [&](const ChoiceOption& option) { return option.first == selection; });
    // TRANSLATORS: a menu's label: {title} is what it chooses ("Sort"), {choice} the chosen option.
    return fillIn(
        translate("{title}: {choice}"),
        {{"title", title}, {"choice", found == options.end() ? selection : found->second}});
}

std::vector<ChoiceMenuItem> choiceMenuItems(const std::string& selection,
                                            const std::vector<ChoiceOption>& options) {
    std::vector<ChoiceMenuItem> items;
    items.reserve(options.size());
    for (const auto& [identifier, title] : options) {
        // This marks every match while the label takes the first one, so the two agree only as
        // long as identifiers are unique.
        items.push_back({identifier, title, identifier == selection});
    }
    return items;
}

ChoiceMenuLook choiceMenuLook(bool hovered) {
    // Hovering raises the fill from 0.55 to full opacity and doubles the border from 0.16 to 0.32.
    return hovered ? ChoiceMenuLook{1.0, 0.32} : ChoiceMenuLook{0.55, 0.16};
}

QString withoutShortcutMarkers(const std::string& text) {
    // "R&D" becomes "R&&D", which Qt's own button and menu drawing shows as "R&D" again.
    return QString::fromStdString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

CompactChoiceMenu::CompactChoiceMenu(std::string title, std::vector<ChoiceOption> options,
                                     QWidget* parent, const Icons& icons)
    : QToolButton(parent), title_(std::move(title)), options_(std::move(options)), icons_(icons) {
    setFont(Typography::font(11, QFont::Medium));
    setFixedHeight(menuHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(this);
    // aboutToShow comes before the menu is on screen, so items built here are current, and changes
    // made in between need no menu update.
    connect(menu, &QMenu::aboutToShow, this, &CompactChoiceMenu::rebuildMenu);
    setMenu(menu);
    setText(withoutShortcutMarkers(choiceMenuLabel(title_, selection_, options_)));
}

void CompactChoiceMenu::setSelection(std::string selection) {
    selection_ = std::move(selection);
    showLabel();
}

void CompactChoiceMenu::setOptions(std::vector<ChoiceOption> options) {
    if (options != options_) {
        options_ = std::move(options);
        showLabel();
    }
}

void CompactChoiceMenu::showLabel() {
    setText(withoutShortcutMarkers(choiceMenuLabel(title_, selection_, options_)));
    // The size policy is fixed, so the width follows the size hint; the layout has to ask for it
    // again when the label changes.
    updateGeometry();
    update();
}

QString CompactChoiceMenu::label() const {
    return QString::fromStdString(choiceMenuLabel(title_, selection_, options_));
}

void CompactChoiceMenu::rebuildMenu() {
    // Clearing deletes the actions the menu owns, and their connections with them, so reopening
    // does not pile up handlers.
    menu()->clear();
    const QColor checkColour = menu()->palette().color(QPalette::Text);
    for (const ChoiceMenuItem& item : choiceMenuItems(selection_, options_)) {
        QAction* action = menu()->addAction(withoutShortcutMarkers(item.title));
        if (item.checked) {
            action->setIcon(
                QIcon(icons_.pixmap("checkmark", checkColour, 12, devicePixelRatioF())));
        }
        // The identifier is captured by value because the item list is gone by the time the user
        // picks something.
        connect(action, &QAction::triggered, this,
                [this, identifier = item.identifier] { emit chosen(identifier); });
    }
}

QSize CompactChoiceMenu::sizeHint() const {
    // Measures label() and not text(), whose doubled "&" would make the button too wide. Rounded
    // up: 80.2 plus 16 of inset gives 97.
    const qreal width = QFontMetricsF(font()).horizontalAdvance(label()) + 2 * horizontalInset;
    return QSize(static_cast<int>(std::ceil(width)), menuHeight);
}

bool CompactChoiceMenu::event(QEvent* event) {
    const auto hovered = hoverAfter(*event);
    // An event without a hover answer leaves the flag alone, and only a real change repaints. The
    // base class still gets the event, which it needs to open the menu.
    if (hovered && *hovered != hovered_) {
        hovered_ = *hovered;
        update();
    }
    return QToolButton::event(event);
}

// Replaces the tool button's drawing altogether, so the style adds no frame or menu arrow. The
// text drawn is label(), as plain painter text does not treat "&" as a marker.
void CompactChoiceMenu::paintEvent(QPaintEvent*) {
    const ChoiceMenuLook look = choiceMenuLook(hovered_);
    const QColor foreground = Theme::rangeForeground.resolve(*this);
    const QRectF bounds(rect());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedRect(bounds, cornerRadius),
                     withOpacity(Theme::rangeBackground.resolve(*this), look.fillOpacity));
    painter.setPen(QPen(withOpacity(foreground, look.borderOpacity), 1));
    painter.drawPath(borderInside(bounds, cornerRadius, 1));
    painter.setPen(foreground);
    painter.setFont(font());
    painter.drawText(bounds.adjusted(horizontalInset, 0, -horizontalInset, 0), Qt::AlignCenter,
                     label());
    paintFocusRing(painter, *this, bounds, cornerRadius);
}

} // namespace kestrune

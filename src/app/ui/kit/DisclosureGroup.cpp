/*
 * Joins a toggle button and content made on demand into one collapsible column. Clicks and callers
 * alike go through setExpanded, which keeps flag, arrow and visibility in step.
 */
#include "app/ui/kit/DisclosureGroup.h"

#include "app/ui/kit/Mirroring.h"

#include <QEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrune {

DisclosureGroup::DisclosureGroup(const QString& title, ContentMaker makeContent, QWidget* parent)
    : QWidget(parent), makeContent_(std::move(makeContent)), toggle_(new QToolButton(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toggle_->setText(title);
    toggle_->setAutoRaise(true);
    toggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle_->setArrowType(disclosureArrow(false, layoutDirection()));
    toggle_->setCursor(Qt::PointingHandCursor);
    toggle_->setAccessibleName(title);
    layout->addWidget(toggle_, 0, Qt::AlignLeft);
    // Not checkable: a checked tool button draws as pressed, and an open group is not pressed.
    connect(toggle_, &QToolButton::clicked, this, [this] { setExpanded(!expanded_); });
}

void DisclosureGroup::setExpanded(bool expanded) {
    // Setting the current state emits nothing, so groups kept in sync by the signal do not loop.
    if (expanded == expanded_) {
        return;
    }
    expanded_ = expanded;
    toggle_->setArrowType(disclosureArrow(expanded, layoutDirection()));
    if (expanded && !content_ && makeContent_) {
        // The widget is kept: closing only hides it, and reopening shows it as it was left.
        content_ = makeContent_(this);
        layout()->addWidget(content_);
    }
    if (content_) {
        content_->setVisible(expanded);
    }
    // Emitted last, so listeners find the content already made.
    emit expandedChanged(expanded);
}

void DisclosureGroup::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LayoutDirectionChange) {
        // The arrow type is set explicitly and depends on the direction, so it must be chosen
        // again.
        toggle_->setArrowType(disclosureArrow(expanded_, layoutDirection()));
    }
    QWidget::changeEvent(event);
}

} // namespace kestrune

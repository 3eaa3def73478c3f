#include "app/ui/kit/DisclosureGroup.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace kestrune {

DisclosureGroup::DisclosureGroup(const QString& title,
                                 std::function<QWidget*(QWidget* parent)> content, QWidget* parent)
    : QWidget(parent), toggle_(new QToolButton(this)), make_(std::move(content)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    toggle_->setText(title);
    toggle_->setCheckable(true);
    toggle_->setAutoRaise(true);
    toggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle_->setArrowType(Qt::RightArrow);
    column->addWidget(toggle_, 0, Qt::AlignLeft);
    connect(toggle_, &QToolButton::toggled, this, &DisclosureGroup::setExpanded);
}

bool DisclosureGroup::isExpanded() const {
    return toggle_->isChecked();
}

void DisclosureGroup::setExpanded(bool expanded) {
    toggle_->setChecked(expanded);
    toggle_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    if (expanded && !content_ && make_) {
        content_ = make_(this);
        layout()->addWidget(content_);
    }
    if (content_) {
        content_->setVisible(expanded);
    }
}

} // namespace kestrune

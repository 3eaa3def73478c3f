/*
 * Follows one boolean: turning it on makes the content, puts it into the sheet and lets the
 * binding show it; QDialog::finished turns it off and schedules the content for deletion, however
 * the sheet was finished.
 */
#include "app/ui/workspace/HostedSheet.h"

#include "app/ui/kit/Sheet.h"
#include "app/ui/kit/SheetBinding.h"
#include "app/ui/kit/Typography.h"

namespace kestrune {

HostedSheet::HostedSheet(QWidget& window, std::function<QWidget*(Sheet&)> content,
                         std::function<void()> dismissed, QObject* parent)
    : QObject(parent), sheet_(new Sheet(&window)), make_(std::move(content)),
      dismissed_(std::move(dismissed)) {
    Typography::setListingTextScale(*sheet_, 1.0);
    binding_ = new SheetBinding(
        *sheet_, [this](bool) { dismissed_(); }, this);
    connect(sheet_, &QDialog::finished, this, &HostedSheet::finished);
}

void HostedSheet::setPresented(bool presented) {
    // Once finished() has cleared presented_, an owner writing false back ends here without
    // touching the binding.
    if (presented == presented_) {
        return;
    }
    presented_ = presented;
    if (presented) {
        content_ = make_(*sheet_);
        sheet_->setContent(content_);
    }
    binding_->setPresented(presented);
}

void HostedSheet::finished() {
    presented_ = false;
    if (content_) {
        // Later: the content may be running the action that finished the sheet.
        content_->deleteLater();
    }
}

} // namespace kestrune

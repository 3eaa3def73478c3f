/*
 * Runs three actions on one path and enables two of them only once the path is known to exist.
 * Setting a path disables those two, starts an existence check and returns; the answer comes back
 * through a coroutine and counts only if no later path was set. Apart from that, each resize picks
 * titles or bare symbols by comparing the width with a size measured once in the constructor.
 */
#include "app/ui/kit/InspectorPathActions.h"

#include "app/platform/BackgroundWork.h"
#include "app/ui/kit/CompactToolbarButton.h"
#include "app/ui/kit/ToolTips.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>

namespace kestrune {

namespace {

const CompactButtonStyle pathButtonStyle{Theme::exportForeground, Theme::exportBackground, true,
                                         false};

// The arguments are taken by value so that they live in the coroutine while it waits. `apply` may
// hold a bare pointer to the owner, so it runs only if the owner still exists.
QCoro::Task<> awaitCheck(QPointer<QObject> owner, QFuture<bool> check,
                         std::function<void(bool)> apply) {
    const bool exists = co_await check;
    if (owner) {
        apply(exists);
    }
}

} // namespace

InspectorPathActions::InspectorPathActions(PathActionServices services, ExistenceCheck exists,
                                           QWidget* parent, const Icons& icons)
    : QWidget(parent), services_(services), exists_(std::move(exists)) {
    if (!exists_) {
        exists_ = [](std::string path) {
            return BackgroundWork::runOnFolders([path = std::move(path)] {
                return QFileInfo::exists(QString::fromStdString(path));
            });
        };
    }
    const std::vector<EventActionItem> items = pathActionItems();
    // Matched to the items by index; the members set below rely on the same order and on there
    // being three items.
    const char* symbols[] = {"folder", "eye", "doc.on.doc"};
    CompactToolbarButton* buttons[3] = {};
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (std::size_t i = 0; i < items.size(); ++i) {
        titles_.push_back(QString::fromStdString(items[i].title));
        buttons[i] =
            new CompactToolbarButton(titles_.back(), symbols[i], pathButtonStyle, this, icons);
        buttons[i]->setAccessibleName(titles_.back());
        // path_ is read at the click, so the button acts on the latest path.
        connect(buttons[i], &CompactToolbarButton::clicked, this,
                [this, action = items[i].action] { runPathAction(action, path_, services_); });
        row->addWidget(buttons[i]);
    }
    row->addStretch(1);
    reveal_ = buttons[0];
    preview_ = buttons[1];
    copy_ = buttons[2];
    // Both sizes are measured here, by switching the titles off and on again.
    titledSize_ = row->sizeHint();
    showTitles(false);
    compactSize_ = row->sizeHint();
    showTitles(true);
    setAvailablePath(std::nullopt);
}

QSize InspectorPathActions::sizeHint() const {
    return titledSize_;
}

QSize InspectorPathActions::minimumSizeHint() const {
    return compactSize_;
}

bool InspectorPathActions::isCompact() const {
    return copy_->text().isEmpty();
}

void InspectorPathActions::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Compared with the stored size, as the row's own hint shrinks once the titles go. At a titled
    // width of 260, 259 shows symbols and 260 titles.
    showTitles(width() >= titledSize_.width());
}

void InspectorPathActions::showTitles(bool shown) {
    // Shown and compact are opposites, so unequal values mean nothing has to change.
    if (shown != isCompact()) {
        return;
    }
    CompactToolbarButton* buttons[] = {reveal_, preview_, copy_};
    for (std::size_t i = 0; i < titles_.size(); ++i) {
        buttons[i]->setText(shown ? titles_[i] : QString());
        setPlainToolTip(*buttons[i], shown ? QString() : titles_[i]);
    }
    layout()->invalidate();
}

void InspectorPathActions::setPath(std::string path) {
    path_ = std::move(path);
    // Setting A, then B gives generations 1 and 2; A's late answer carries 1 and is dropped.
    // Comparing paths would not tell apart two checks of the same path.
    const std::uint64_t generation = ++generation_;
    setAvailablePath(std::nullopt);
    QFuture<bool> check = exists_(path_);
    QCoro::Task<> run = awaitCheck(this, check, [this, generation, asked = path_](bool exists) {
        if (generation == generation_) {
            setAvailablePath(exists ? std::optional<std::string>(asked) : std::nullopt);
        }
    });
}

void InspectorPathActions::setAvailablePath(std::optional<std::string> path) {
    availablePath_ = std::move(path);
    // An empty optional equals no string, so an unanswered or failed check leaves both buttons
    // disabled. Copying needs no existing item.
    const bool available = availablePath_ == path_ && availablePath_.has_value();
    reveal_->setEnabled(available);
    preview_->setEnabled(available);
    copy_->setEnabled(true);
    emit availabilityChanged();
}

} // namespace kestrune

#include "app/ui/kit/InspectorPathActions.h"

#include "app/platform/BackgroundWork.h"
#include "app/ui/kit/CompactToolbarButton.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>

namespace kestrune {

namespace {

const CompactButtonStyle pathButtonStyle{Theme::exportForeground, Theme::exportBackground, true,
                                         false};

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
            return BackgroundWork::run([path = std::move(path)] {
                return QFileInfo::exists(QString::fromStdString(path));
            });
        };
    }
    const std::vector<EventActionItem> items = pathActionItems();
    const char* symbols[] = {"folder", "eye", "doc.on.doc"};
    CompactToolbarButton* buttons[3] = {};
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (std::size_t i = 0; i < items.size(); ++i) {
        buttons[i] = new CompactToolbarButton(QString::fromStdString(items[i].title), symbols[i],
                                              pathButtonStyle, this, icons);
        connect(buttons[i], &CompactToolbarButton::clicked, this,
                [this, action = items[i].action] { runPathAction(action, path_, services_); });
        row->addWidget(buttons[i]);
    }
    row->addStretch(1);
    reveal_ = buttons[0];
    preview_ = buttons[1];
    copy_ = buttons[2];
    setAvailablePath(std::nullopt);
}

void InspectorPathActions::setPath(std::string path) {
    path_ = std::move(path);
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
    const bool available = availablePath_ == path_ && availablePath_.has_value();
    reveal_->setEnabled(available);
    preview_->setEnabled(available);
    copy_->setEnabled(true);
    emit availabilityChanged();
}

} // namespace kestrune

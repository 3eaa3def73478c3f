#include "app/ui/kit/PreviewPanel.h"

#include "app/platform/BackgroundWork.h"
#include "app/ui/kit/Formats.h"
#include "core/journal/ByteCountFormat.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kestrune {

namespace {

QCoro::Task<> awaitPreview(QPointer<PreviewPanel> panel, QFuture<PreviewContent> reading,
                           std::function<void(const PreviewContent&)> apply) {
    const PreviewContent content = co_await reading;
    if (panel) {
        apply(content);
    }
}

} // namespace

PreviewPanel::PreviewPanel(Reader reader, QWidget* parent)
    : QWidget(parent, Qt::Window), reader_(std::move(reader)), pages_(new QStackedWidget(this)),
      image_(new QLabel), text_(new QPlainTextEdit), details_(new QLabel) {
    if (!reader_) {
        reader_ = [](std::string path) {
            return BackgroundWork::run(
                [path = std::move(path)] { return readPreviewContent(path); });
        };
    }
    setWindowTitle("Preview");
    resize(640, 480);
    image_->setAlignment(Qt::AlignCenter);
    image_->setScaledContents(false);
    text_->setReadOnly(true);
    details_->setAlignment(Qt::AlignCenter);
    details_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pages_->addWidget(image_);
    pages_->addWidget(text_);
    pages_->addWidget(details_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages_);
}

void PreviewPanel::show(const std::string& path) {
    const std::uint64_t generation = ++generation_;
    QFuture<PreviewContent> reading = reader_(path);
    QCoro::Task<> run =
        awaitPreview(this, reading, [this, generation, path](const PreviewContent& content) {
            if (generation == generation_ && content.exists) {
                apply(path, content);
            }
        });
}

QWidget* PreviewPanel::shownPage() const {
    return pages_->currentWidget();
}

void PreviewPanel::apply(const std::string& path, const PreviewContent& content) {
    path_ = path;
    setWindowTitle(content.name);
    if (!content.image.isNull()) {
        image_->setPixmap(QPixmap::fromImage(content.image));
        pages_->setCurrentWidget(image_);
    } else if (content.text) {
        text_->setPlainText(*content.text + (content.truncated ? "\n…" : ""));
        pages_->setCurrentWidget(text_);
    } else {
        QString lines = content.name + "\n" + content.type;
        if (content.size) {
            lines += "\n" + QString::fromStdString(byteString(*content.size));
        }
        details_->setText(lines + "\n" + content.modified);
        pages_->setCurrentWidget(details_);
    }
    QWidget::show();
    raise();
    activateWindow();
    emit shown();
}

} // namespace kestrune

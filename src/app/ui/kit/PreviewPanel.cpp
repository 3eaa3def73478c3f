/*
 * Shows one file at a time in a window with a page each for pictures, texts and details. `show`
 * numbers the request and starts the reader; `awaitPreview` waits without blocking the event loop,
 * and `apply` then fills and raises the matching page. Until a result is accepted, the window, its
 * title and `path_` stay untouched.
 */
#include "app/ui/kit/PreviewPanel.h"

#include "app/platform/BackgroundWork.h"
#include "app/platform/Translated.h"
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

// The panel may be destroyed while the file is read, and `apply` captures it as a plain pointer,
// so the QPointer is checked after the wait. Arguments come by value because the coroutine
// outlives the call that started it.
QCoro::Task<> awaitPreview(QPointer<PreviewPanel> panel, QFuture<PreviewContent> reading,
                           std::function<void(const PreviewContent&)> apply) {
    const PreviewContent content = co_await reading;
    if (panel) {
        apply(content);
    }
}

// The picture fitted to the page, never enlarged, fitted again as the window is resized; the
// page asks for no size of its own, so a large picture cannot grow the window.
class FittedImage final : public QLabel {
public:
    FittedImage() {
        setAlignment(Qt::AlignCenter);
        // Without this the pixmap's size would act as the label's size hint and push on the
        // window.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        setMinimumSize(1, 1);
    }

    void setImage(QImage image) {
        image_ = std::move(image);
        fit();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        fit();
    }

private:
    void fit() {
        if (image_.isNull()) {
            setPixmap({});
            return;
        }
        const qreal ratio = devicePixelRatioF();
        // Fitting is done in device pixels: a 640 by 480 label at ratio 2 has room for 1280 by
        // 960. Each fit starts from `image_`, not the last pixmap, so enlarging the window brings
        // detail back.
        const QSize room = (QSizeF(size()) * ratio).toSize();
        QPixmap fitted = QPixmap::fromImage(
            image_.width() <= room.width() && image_.height() <= room.height()
                ? image_
                : image_.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        // Tells the label how dense the pixmap is; otherwise 1280 pixels at ratio 2 would take
        // 1280 units of width instead of 640.
        fitted.setDevicePixelRatio(ratio);
        setPixmap(fitted);
    }

    QImage image_;
};

} // namespace

// The image and details labels start without a parent; adding them to the stack gives it
// ownership.
PreviewPanel::PreviewPanel(Reader reader, QWidget* parent)
    : QWidget(parent, Qt::Window), reader_(std::move(reader)), pages_(new QStackedWidget(this)),
      image_(new FittedImage), details_(new QLabel) {
    if (!reader_) {
        reader_ = [](std::string path) {
            // The work owns its copy of the path, since it may run after `show` has returned.
            return BackgroundWork::runOnFolders(
                [path = std::move(path)] { return readPreviewContent(path); });
        };
    }
    setWindowTitle(translated("Preview"));
    resize(640, 480);
    details_->setAlignment(Qt::AlignCenter);
    details_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pages_->addWidget(image_);
    pages_->addWidget(details_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages_);
}

void PreviewPanel::show(const std::string& path) {
    // Two quick calls get 1 and 2; when the first result arrives `generation_` is 2, so it is
    // dropped whichever read ends first. A later call for a missing path also overrides an earlier
    // one.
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
        // The cast holds because `image_` is set only in the constructor, to a FittedImage.
        static_cast<FittedImage*>(image_)->setImage(content.image);
        pages_->setCurrentWidget(image_);
    } else if (content.text) {
        // Made at the first text shown: the panel is made at the program's start, and a text
        // editor costs that first turn its document's layout.
        if (!text_) {
            text_ = new QPlainTextEdit;
            text_->setReadOnly(true);
            pages_->addWidget(text_);
        }
        text_->setPlainText(*content.text + (content.truncated ? "\n…" : ""));
        pages_->setCurrentWidget(text_);
    } else {
        QString lines = content.name + "\n" + content.type;
        // A folder has no size, so its details take three lines instead of four.
        if (content.size) {
            lines += "\n" + QString::fromStdString(byteString(*content.size));
        }
        details_->setText(lines + "\n" + content.modified);
        pages_->setCurrentWidget(details_);
    }
    // Named with its class because `show(path)` hides the inherited `show()`. Raising and
    // activating also bring forward a window that was already open behind others.
    QWidget::show();
    raise();
    activateWindow();
    emit shown();
}

} // namespace kestrune

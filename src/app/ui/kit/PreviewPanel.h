#pragma once

#include "app/ui/kit/PreviewContent.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QFuture>

class QLabel;
class QPlainTextEdit;
class QStackedWidget;

namespace kestrune {

// The one non-modal preview window. show() reads the file off the main thread; a path with no
// item leaves the window and its path as they were; of several quick calls the last one wins.
class PreviewPanel final : public QWidget {
    Q_OBJECT

public:
    using Reader = std::function<QFuture<PreviewContent>(std::string path)>;

    // `reader` defaults to readPreviewContent on the background pool.
    explicit PreviewPanel(Reader reader = {}, QWidget* parent = nullptr);

    void show(const std::string& path);
    // The item shown, none before the first preview.
    const std::optional<std::string>& path() const { return path_; }
    int itemCount() const { return path_ ? 1 : 0; }
    // The page on show: the picture, the text or the file's details.
    QWidget* shownPage() const;
    QLabel* imagePage() const { return image_; }
    // None before the first text is shown.
    QPlainTextEdit* textPage() const { return text_; }
    QLabel* detailsPage() const { return details_; }

signals:
    void shown();

private:
    void apply(const std::string& path, const PreviewContent& content);

    Reader reader_;
    std::optional<std::string> path_;
    std::uint64_t generation_ = 0;
    QStackedWidget* pages_;
    QLabel* image_;
    QPlainTextEdit* text_ = nullptr;
    QLabel* details_;
};

} // namespace kestrune

#pragma once

#include "app/platform/Icons.h"
#include "app/ui/kit/PathActions.h"

#include <QFuture>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

class CompactToolbarButton;

// The three path buttons of an inspector. On every path change the buttons that need the item
// disable at once; a check off the main thread enables them, and only for the path it was asked
// about while that path is still shown. Narrower than their titles, the buttons show their
// symbols alone, each title then its tooltip.
class InspectorPathActions final : public QWidget {
    Q_OBJECT

public:
    using ExistenceCheck = std::function<QFuture<bool>(std::string path)>;

    // `exists` defaults to a file-system check (directories count) on the background pool.
    InspectorPathActions(PathActionServices services, ExistenceCheck exists = {},
                         QWidget* parent = nullptr, const Icons& icons = standardIcons());

    void setPath(std::string path);
    const std::string& path() const { return path_; }
    const std::optional<std::string>& availablePath() const { return availablePath_; }

    CompactToolbarButton* revealButton() const { return reveal_; }
    CompactToolbarButton* previewButton() const { return preview_; }
    CompactToolbarButton* copyButton() const { return copy_; }
    // Whether the buttons show their symbols alone at the present width.
    bool isCompact() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void availabilityChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showTitles(bool shown);
    void setAvailablePath(std::optional<std::string> path);

    PathActionServices services_;
    ExistenceCheck exists_;
    std::string path_;
    std::optional<std::string> availablePath_;
    std::uint64_t generation_ = 0;
    CompactToolbarButton* reveal_;
    CompactToolbarButton* preview_;
    CompactToolbarButton* copy_;
    std::vector<QString> titles_;
    QSize titledSize_;
    QSize compactSize_;
};

} // namespace kestrune

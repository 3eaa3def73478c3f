#pragma once

#include "app/platform/Icons.h"
#include "app/ui/kit/PathActions.h"
#include "core/memory/MemoryRecord.h"

#include <QWidget>

#include <unicode/timezone.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace kestrune {

class ClipboardActionButtons;
class InspectorPathActions;
class MemoryHistory;

// The labelled facts the inspector shows for a record, in order: "Recorded time" always, the
// others when their value is there. `fullWidth` fields put their caption above the value.
struct MemoryInspectorField {
    std::string title;
    std::string value;
    bool fullWidth = false;
    bool operator==(const MemoryInspectorField&) const = default;
};
std::vector<MemoryInspectorField> memoryInspectorFields(const MemoryRecord& record,
                                                        const icu::TimeZone& zone);

// Foreground time as whole minutes and seconds, "2m 5s"; no hours unit.
std::string foregroundTime(double seconds);

// A clip's text preview shows at most this many lines, wrapped lines counted.
inline constexpr int previewLines = 30;

// The first `lines` lines of a text, at most `characters` characters of them (more than 30 lines
// of the pane hold, so that only the widget's own cut at its width shows); a text that was cut
// ends in "…".
std::string previewText(const std::string& text, int lines = previewLines,
                        std::size_t characters = 8000);

// The inspector pane of one memory record. It keeps no copy of the record: at each change of the
// archive it looks the id up again and shows what it finds, or "No longer retained" once the
// record is gone. It never closes itself.
class MemoryInspector final : public QWidget {
    Q_OBJECT

public:
    // `services`: the path actions; absent, a path shows without them.
    MemoryInspector(MemoryHistory& memory, std::string id, std::function<void()> close,
                    std::optional<PathActionServices> services, QWidget* parent = nullptr,
                    const Icons& icons = standardIcons());

    const std::string& id() const { return id_; }
    // The record shown, none while the placeholder is.
    const std::optional<MemoryRecord>& shown() const { return shown_; }
    QWidget* content() const { return content_; }
    QLabel* kindLabel() const { return kind_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* imagePreview() const { return image_; }
    QLabel* textPreview() const { return text_; }
    // Says that a clip's content file is missing; null otherwise.
    QLabel* contentMissing() const { return missing_; }
    InspectorPathActions* pathActions() const { return pathActions_; }
    ClipboardActionButtons* clipboardActions() const { return clipboardActions_; }
    QToolButton* closeButton() const { return close_; }

    static constexpr int imageHeight = 200;
    static constexpr int imageWidth = 640;

private:
    void refresh();
    // The record's scrolling pane, in its steps from top to bottom: the header with the kind and
    // the close button; the title and the previews of what was copied; the labelled facts with
    // the actions on them.
    void build(const MemoryRecord& record);
    void addHeader(const MemoryRecord& record, QWidget& body, QVBoxLayout& stack);
    void addContent(const MemoryRecord& record, QWidget& body, QVBoxLayout& stack);
    void addImagePreview(const MemoryRecord& record, QWidget& body, QVBoxLayout& stack);
    void addFacts(const MemoryRecord& record, QWidget& body, QVBoxLayout& stack);

    MemoryHistory& memory_;
    std::string id_;
    std::function<void()> closeAction_;
    std::optional<PathActionServices> services_;
    const Icons& icons_;
    std::optional<MemoryRecord> shown_;
    bool placeholder_ = false;
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
    QLabel* kind_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* image_ = nullptr;
    QLabel* text_ = nullptr;
    QLabel* missing_ = nullptr;
    InspectorPathActions* pathActions_ = nullptr;
    ClipboardActionButtons* clipboardActions_ = nullptr;
    QToolButton* close_ = nullptr;
};

} // namespace kestrune

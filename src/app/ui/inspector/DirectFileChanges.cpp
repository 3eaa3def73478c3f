#include "app/ui/inspector/DirectFileChanges.h"

#include "app/platform/Translated.h"
#include "app/ui/kit/AdaptiveTint.h"
#include "app/ui/kit/InspectorField.h"
#include "app/ui/kit/TabularDigits.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/kit/ToolTips.h"
#include "app/ui/kit/Typography.h"
#include "core/journal/ByteCountFormat.h"
#include "core/platform/Checked.h"
#include "core/platform/Text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrune {

namespace {

using Node = FolderInspectionNode;

// One changed file, pointing into the two groups: a folder of many files copies none of them.
struct ChangedFile {
    const std::string* id;
    const std::string* name;
    std::int64_t before;
    std::int64_t after;

    std::int64_t change() const { return Checked::sub(after, before); }
};

const Node& nodeOf(const Node& file) {
    return file;
}
const Node& nodeOf(const Node* file) {
    return *file;
}

// Walks the two groups' files side by side in path order and keeps the changed ones; a file on
// one side only has 0 bytes on the other (both groups list every file), and a file without a
// size is left out. False, with nothing kept, when a side is not in strictly ascending path order
// (a path twice included), which the walk needs.
template <typename Files>
bool walkChanged(const Files& earlier, const Files& later, std::vector<ChangedFile>& changed) {
    const auto add = [&](const Node& file, std::optional<std::int64_t> old,
                         std::optional<std::int64_t> now) {
        if (old && now && *old != *now) {
            changed.push_back({&file.path, &file.name, *old, *now});
        }
    };
    std::size_t i = 0;
    std::size_t j = 0;
    const std::string* lastEarlier = nullptr;
    const std::string* lastLater = nullptr;
    while (i < earlier.size() || j < later.size()) {
        const Node* old = i < earlier.size() ? &nodeOf(earlier[i]) : nullptr;
        const Node* now = j < later.size() ? &nodeOf(later[j]) : nullptr;
        const int order = !old ? 1 : !now ? -1 : old->path.compare(now->path);
        if (order <= 0) {
            if (lastEarlier && *lastEarlier >= old->path) {
                changed.clear();
                return false;
            }
            lastEarlier = &old->path;
            ++i;
        }
        if (order >= 0) {
            if (lastLater && *lastLater >= now->path) {
                changed.clear();
                return false;
            }
            lastLater = &now->path;
            ++j;
        }
        if (order < 0) {
            add(*old, old->bytes, 0);
        } else if (order > 0) {
            add(*now, 0, now->bytes);
        } else {
            add(*now, old->bytes, now->bytes);
        }
    }
    return true;
}

// A group's files in path order, the first file of a path only, as in the inspection's rows.
std::vector<const Node*> inPathOrder(const std::vector<Node>& files) {
    std::vector<const Node*> ordered;
    ordered.reserve(files.size());
    for (const Node& file : files) {
        ordered.push_back(&file);
    }
    std::ranges::stable_sort(ordered, {},
                             [](const Node* file) -> const std::string& { return file->path; });
    const auto repeated = std::ranges::unique(
        ordered, [](const Node* a, const Node* b) { return a->path == b->path; });
    ordered.erase(repeated.begin(), repeated.end());
    return ordered;
}

// The changed files of two complete groups. Groups are recorded from maps, so their files come
// in path order and one walk finds the changes; groups in another order are put in it first.
std::vector<ChangedFile> changedFiles(const Node& before, const Node& after) {
    static const std::vector<Node> none;
    const std::vector<Node>& earlier = before.children ? *before.children : none;
    const std::vector<Node>& later = after.children ? *after.children : none;
    std::vector<ChangedFile> changed;
    if (!walkChanged(earlier, later, changed)) {
        walkChanged(inPathOrder(earlier), inPathOrder(later), changed);
    }
    return changed;
}

// The order of the inspection's rows: the larger change, the larger later size, the name in the
// file browser's order, the path.
bool precedes(const ChangedFile& a, const ChangedFile& b) {
    if (const std::int64_t x = Checked::abs(a.change()), y = Checked::abs(b.change()); x != y) {
        return x > y;
    }
    if (a.after != b.after) {
        return a.after > b.after;
    }
    if (const int order = Text::localizedStandardCompare(*a.name, *b.name); order != 0) {
        return order < 0;
    }
    return *a.id < *b.id;
}

// The changed files of two recorded file-size maps, in one walk over both: a file on one side
// only has 0 bytes on the other. Each file's identity is its name, the folder being the same.
std::vector<ChangedFile> changedFiles(const FileSizes& earlier, const FileSizes& later) {
    std::vector<ChangedFile> changed;
    auto old = earlier.begin();
    auto now = later.begin();
    while (old != earlier.end() || now != later.end()) {
        const int order = old == earlier.end() ? 1
                          : now == later.end() ? -1
                                               : old->first.compare(now->first);
        if (order < 0) {
            changed.push_back({&old->first, &old->first, old->second, 0});
            ++old;
        } else if (order > 0) {
            changed.push_back({&now->first, &now->first, 0, now->second});
            ++now;
        } else {
            if (old->second != now->second) {
                changed.push_back({&now->first, &now->first, old->second, now->second});
            }
            ++old;
            ++now;
        }
    }
    return changed;
}

// Orders the first `shown` changed files and sums the rest; `idOf` gives a listed file's id.
template <typename IdOf>
void listChanges(std::vector<ChangedFile> changed, DirectFileChangeList& list, IdOf idOf) {
    // Unchanged files are dropped before ordering, and only the listed ones are ordered.
    const std::size_t listed = std::min(changed.size(), DirectFileChangeList::shown);
    std::partial_sort(changed.begin(), changed.begin() + static_cast<std::ptrdiff_t>(listed),
                      changed.end(), precedes);
    for (std::size_t i = 0; i < listed; ++i) {
        const ChangedFile& file = changed[i];
        list.rows.push_back(
            {idOf(file), *file.name, file.change(),
             // TRANSLATORS: {name} is a file's name; {before} and {after} its sizes, as "1.2 MB".
             fillIn(translate("{name}\n{before} → {after}"), {{"name", *file.name},
                                                              {"before", byteString(file.before)},
                                                              {"after", byteString(file.after)}})});
    }
    const auto rest =
        std::ranges::subrange(changed.begin() + static_cast<std::ptrdiff_t>(listed), changed.end());
    list.restCount = static_cast<std::int64_t>(rest.size());
    list.restNet = Checked::sum(rest, [](const ChangedFile& file) { return file.change(); });
}

// Whether a recorded folder size lists the size of every file directly in it, as its inspection
// tree's direct-files group would.
bool recordsEveryDirectFile(const FolderSize& folder) {
    return folder.directFileSizes && (!folder.breakdown.empty() || folder.bytes == 0);
}

} // namespace

DirectFileChangeList DirectFileChangeList::make(FolderInspectionNodeRef before,
                                                FolderInspectionNodeRef after) {
    DirectFileChangeList list;
    list.available = before && after && before->childrenComplete && after->childrenComplete;
    if (list.available) {
        listChanges(changedFiles(*before, *after), list,
                    [](const ChangedFile& file) { return *file.id; });
    }
    return list;
}

DirectFileChangeList DirectFileChangeList::make(const FolderSize& before, const FolderSize& after) {
    DirectFileChangeList list;
    list.available = recordsEveryDirectFile(before) && recordsEveryDirectFile(after);
    if (list.available) {
        listChanges(changedFiles(**before.directFileSizes, **after.directFileSizes), list,
                    [&](const ChangedFile& file) { return after.path + "/" + *file.name; });
    }
    return list;
}

std::optional<std::string> DirectFileChangeList::summary() const {
    if (restCount == 0) {
        return std::nullopt;
    }
    // The English keeps one form for every count, as it always read.
    // TRANSLATORS: {count} is a number of files; {change} their net size change, as "+1.2 MB".
    return fillIn(translatePlural("{count} other changed files: {change} net",
                                  "{count} other changed files: {change} net",
                                  static_cast<unsigned long long>(restCount)),
                  {{"count", std::to_string(restCount)}, {"change", signedBytes(restNet)}});
}

std::optional<FolderInspectionNode> directFileGroup(const FolderSize& folder) {
    FolderInspectionNode tree = FolderInspectionNode::recorded(folder);
    if (!tree.children) {
        return std::nullopt;
    }
    for (FolderInspectionNode& child : *tree.children) {
        if (child.isFileGroup) {
            return std::move(child);
        }
    }
    return std::nullopt;
}

namespace {

QLabel* secondaryLabel(const QString& text, QWidget* parent) {
    QLabel* label = plainLabel(text, Typography::secondary(), parent);
    tint(*label, QPalette::WindowText, Theme::secondaryText);
    return label;
}

// One line of plain text, cut in the middle to the width it is given.
class MiddleElidedLabel final : public QWidget {
public:
    MiddleElidedLabel(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
        setFont(Typography::secondary());
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setMinimumWidth(1);
    }

    QString text() const { return text_; }
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text_), metrics.height()};
    }
    QSize minimumSizeHint() const override { return {1, QFontMetrics(font()).height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setLayoutDirection(layoutDirection());
        const QFontMetrics metrics(font());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         metrics.elidedText(text_, Qt::ElideMiddle, width()));
    }

private:
    QString text_;
};

} // namespace

DirectFileChanges::DirectFileChanges(FolderInspectionNodeRef before, FolderInspectionNodeRef after,
                                     QWidget* parent)
    : DirectFileChanges(DirectFileChangeList::make(before, after), parent) {}

DirectFileChanges::DirectFileChanges(const DirectFileChangeList& list, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    if (!list.available) {
        column->addWidget(secondaryLabel(
            translated("File changes unavailable: individual file sizes weren’t recorded for "
                       "both observations."),
            this));
        return;
    }
    QFont heading = Typography::secondary();
    heading.setWeight(QFont::DemiBold);
    column->addWidget(plainLabel(translated("Largest File Changes"), heading, this));
    for (const DirectFileChangeList::Row& row : list.rows) {
        auto* line = new QWidget(this);
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        const QString fullName = QString::fromStdString(row.name);
        auto* name = new MiddleElidedLabel(fullName, line);
        layout->addWidget(name, 1, Qt::AlignTop);
        layout->addSpacing(4);
        auto* change = plainLabel(QString::fromStdString(signedBytes(row.change)),
                                  tabularDigits(Typography::secondary()), line);
        change->setWordWrap(false);
        tint(*change, QPalette::WindowText, Theme::sizeChange(row.change));
        layout->addWidget(change, 0, Qt::AlignTop);
        setPlainToolTip(*line, QString::fromStdString(row.toolTip));
        line->setAccessibleName(QString::fromStdString(
            // TRANSLATORS: {name} is a file's name; {change} its size change, as "+1.2 MB".
            fillIn(translate("{name}, {change}"),
                   {{"name", row.name}, {"change", signedBytes(row.change)}})));
        column->addWidget(line);
    }
    if (auto summary = list.summary()) {
        column->addWidget(secondaryLabel(QString::fromStdString(*summary), this));
    }
}

} // namespace kestrune

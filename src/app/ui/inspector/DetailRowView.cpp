/*
 * Turns the inspector's row descriptions into Qt widgets. A switch on the row's kind picks the
 * widget, and the kinds that hold further rows go back through the same list-adding function, so
 * nesting can be of any depth. One context is handed down unchanged through that recursion, and
 * its shared set of opened keys lets a rebuilt group start as the person left it. Widgets take
 * copies of a row's texts but keep its raw folder pointers, so rows may be temporary while the
 * folders must outlive the widgets.
 */
#include "app/ui/inspector/DetailRowView.h"

#include "app/platform/Translated.h"
#include "app/ui/inspector/DirectFileChanges.h"
#include "app/ui/inspector/StorageChangeDetail.h"
#include "app/ui/kit/ActionButton.h"
#include "app/ui/kit/AdaptiveTint.h"
#include "app/ui/kit/DisclosureGroup.h"
#include "app/ui/kit/Divider.h"
#include "app/ui/kit/InspectorField.h"
#include "app/ui/kit/InspectorNote.h"
#include "app/ui/kit/PaintedText.h"
#include "app/ui/kit/TabularDigits.h"
#include "app/ui/kit/Theme.h"
#include "app/ui/kit/ToolTips.h"
#include "app/ui/kit/Typography.h"
#include "core/journal/ByteCountFormat.h"
#include "core/journal/FolderSize.h"
#include "core/platform/Checked.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrune {

namespace {

// The bytes are read as UTF-8, which is what QString::fromStdString expects.
QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// Hands the label back so that it can be tinted inside an addWidget call.
QLabel* tinted(QLabel* label, Adaptive colour) {
    tint(*label, QPalette::WindowText, colour);
    return label;
}

// A group that starts open when the person opened it before in this inspector.
DisclosureGroup* rememberedGroup(const QString& title, const std::string& key,
                                 const DetailRowContext& context,
                                 DisclosureGroup::ContentMaker content, QWidget* parent) {
    auto* group = new DisclosureGroup(title, std::move(content), parent);
    group->setProperty(groupKeyProperty, QString::fromStdString(key));
    // The set is dereferenced unchecked, so a context must carry one, as a default-made context
    // does.
    if (context.opened->contains(key)) {
        group->setExpanded(true);
    }
    // The closure holds its own share of the set, so a toggle can still be recorded after the
    // context is gone. Collapsing erases the key, so a group closed by hand starts closed next
    // time.
    QObject::connect(group, &DisclosureGroup::expandedChanged, group,
                     [opened = context.opened, key](bool expanded) {
                         if (expanded) {
                             opened->insert(key);
                         } else {
                             opened->erase(key);
                         }
                     });
    return group;
}

QWidget* coverageGroup(const DetailRow& row, const DetailRowContext& context, QWidget* parent) {
    // Copied out of the row because the content maker keeps it and may run after the row is gone.
    const QString text = qs(row.value);
    // The prefix "a." gives the key "a.coverage". Two coverage rows under one prefix would share
    // one remembered state.
    DisclosureGroup* group = rememberedGroup(
        qs(row.title), context.keyPrefix + "coverage", context,
        [text](QWidget* group) {
            // The note's own font and colour are the group's: 11 px in the secondary colour.
            auto* content = new QWidget(group);
            auto* layout = new QVBoxLayout(content);
            layout->setContentsMargins(0, 6, 0, 0);
            layout->addWidget(new NoteText(text, content));
            return content;
        },
        parent);
    // The coverage label's own look; other groups keep the font of what holds them.
    group->toggle()->setFont(Typography::font(11, QFont::DemiBold));
    // The toggle is a button, so its text takes the ButtonText role, not the WindowText role that
    // the labels use.
    tint(*group->toggle(), QPalette::ButtonText, Theme::secondaryText);
    return group;
}

QWidget* contributionBlock(const DetailRow& row, const DetailRowContext& context, QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);

    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    QLabel* name = plainLabel(qs(row.title), Typography::body(), block);
    // At most two lines; the full name is the help text.
    name->setMaximumHeight(2 * name->fontMetrics().lineSpacing());
    setPlainToolTip(*name, qs(row.title));
    // Stretch 1 against the amount's 0 gives the name all the spare width.
    head->addWidget(name, 1, Qt::AlignTop);
    // Comes on top of the layout's spacing of 8, so name and amount stand 12 px apart.
    head->addSpacing(4);
    // Later minus earlier, so growth is positive: 300 to 500 bytes gives 200, and 500 to 300 gives
    // -200. The same number sets both the text and the colour.
    const std::int64_t change = Checked::sub(row.after, row.before);
    QFont semibold = Typography::body();
    semibold.setWeight(QFont::DemiBold);
    QLabel* delta = plainLabel(qs(signedBytes(change)), tabularDigits(semibold), block);
    delta->setWordWrap(false);
    tinted(delta, Theme::sizeChange(change));
    head->addWidget(delta, 0, Qt::AlignTop);
    column->addLayout(head);

    // TRANSLATORS: {before} and {after} are sizes, as "1.2 GB".
    const std::string sizes =
        fillIn(translate("{before} → {after}"),
               {{"before", byteString(row.before)}, {"after", byteString(row.after)}});
    column->addWidget(tinted(plainLabel(qs(sizes), tabularDigits(Typography::body()), block),
                             Theme::secondaryText));

    // Only an entry that points at both folders gets the group; for other children the block ends
    // with the sizes.
    if (row.folderBefore && row.folderAfter) {
        const FolderSize* before = row.folderBefore;
        const FolderSize* after = row.folderAfter;
        // The key is fixed within a prefix, so remembering works per block only while one entry of
        // the block carries folders.
        auto* group = rememberedGroup(
            translated("File Changes"), context.keyPrefix + "files", context,
            [before, after](QWidget* parent) {
                // The two folders are compared when the group asks for its content, so both must
                // still exist then.
                auto* files =
                    new DirectFileChanges(DirectFileChangeList::make(*before, *after), parent);
                files->setContentsMargins(12, 4, 0, 0);
                return files;
            },
            block);
        group->toggle()->setFont(Typography::body());
        column->addWidget(group);
    }
    return block;
}

// The net change is read straight from `after`, not worked out as a difference: an `after` of -50
// shows as a loss of 50 bytes, and `before` is ignored.
QWidget* remainderLine(const DetailRow& row, QWidget* parent) {
    auto* line = new QWidget(parent);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(plainLabel(qs(row.title), Typography::body(), line));
    layout->addStretch(1);
    QLabel* value = plainLabel(qs(signedBytes(row.after)), tabularDigits(Typography::body()), line);
    value->setWordWrap(false);
    layout->addWidget(tinted(value, Theme::sizeChange(row.after)));
    return line;
}

// The inner rows get the same key prefix as the stack itself, so their groups share its key space.
QWidget* stack(const DetailRow& row, const DetailRowContext& context, QWidget* parent) {
    auto* stacked = new QWidget(parent);
    auto* column = new QVBoxLayout(stacked);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    addDetailRows(*column, row.rows, context, stacked);
    return stacked;
}

// Both folder pointers must be set, since they are dereferenced here without a check.
QWidget* storageChange(const DetailRow& row, const DetailRowContext& context, QWidget* parent) {
    auto* detail = new QWidget(parent);
    auto* column = new QVBoxLayout(detail);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    // The row list is a temporary that is gone after this statement. The widgets can outlive it
    // because they hold copies of the texts and pointers to the folders, not to the rows.
    addDetailRows(*column,
                  storageChangeRows(*row.folderBefore, *row.folderAfter,
                                    static_cast<bool>(context.inspectFolder)),
                  context, detail);
    return detail;
}

} // namespace

// The switch has no default, so a compiler can warn when a new kind lacks a case.
QWidget* detailRowWidget(const DetailRow& row, const DetailRowContext& context, QWidget* parent) {
    switch (row.kind) {
    case DetailRow::Kind::field:
        return new InspectorField(qs(row.title), qs(row.value), row.fullWidth, parent);
    case DetailRow::Kind::note:
        return new PaintedText(qs(row.value), Typography::secondary(), Theme::secondaryText,
                               parent);
    case DetailRow::Kind::secondaryText:
        return new PaintedText(qs(row.value), Typography::body(), Theme::secondaryText, parent);
    case DetailRow::Kind::text:
        return new PaintedText(qs(row.value), Typography::body(), std::nullopt, parent);
    case DetailRow::Kind::heading:
        return new PaintedText(qs(row.value), Typography::heading(), std::nullopt, parent);
    case DetailRow::Kind::divider:
        return dividerLine(QFrame::HLine, parent);
    case DetailRow::Kind::inspectorNote:
        return new InspectorNote(qs(row.title), qs(row.value), parent);
    case DetailRow::Kind::coverage:
        return coverageGroup(row, context, parent);
    case DetailRow::Kind::sizeComparison:
        return new StorageSizeComparison(row.before, row.after, parent);
    case DetailRow::Kind::storageChange:
        return storageChange(row, context, parent);
    case DetailRow::Kind::inspectButton: {
        auto* button = new ActionButton(qs(row.title), parent);
        // Without icons in the context the standard set is used.
        button->setSymbol("folder", context.icons ? *context.icons : standardIcons());
        const FolderSize* before = row.folderBefore;
        const FolderSize* after = row.folderAfter;
        // Captures copies of the function and the two pointers, not the context, which is only a
        // reference and may be gone by the time of a click.
        QObject::connect(button, &ActionButton::clicked, button,
                         [action = context.inspectFolder, before, after] {
                             // Calling an empty std::function would throw, so without an inspector
                             // a click does nothing.
                             if (action) {
                                 action(*before, *after);
                             }
                         });
        return button;
    }
    case DetailRow::Kind::contribution:
        return contributionBlock(row, context, parent);
    case DetailRow::Kind::remainder:
        return remainderLine(row, parent);
    case DetailRow::Kind::stack:
        return stack(row, context, parent);
    }
    // Reached only by a value outside the enumeration; an empty widget keeps the result non-null
    // for the callers that add it to a layout.
    return new QWidget(parent);
}

void addDetailRows(QLayout& layout, std::span<const DetailRow> rows,
                   const DetailRowContext& context, QWidget* parent) {
    // Null for a layout that is not a box, such as a grid; every row is then added the plain way.
    auto* box = qobject_cast<QBoxLayout*>(&layout);
    for (const DetailRow& row : rows) {
        QWidget* widget = detailRowWidget(row, context, parent);
        const bool button = row.kind == DetailRow::Kind::inspectButton;
        if (box && button) {
            // With an alignment the button keeps its preferred width; without one it could be
            // stretched across the column.
            box->addWidget(widget, 0, Qt::AlignLeft);
        } else {
            layout.addWidget(widget);
        }
    }
}

void addDetailRows(QLayout& layout, const DetailRows& rows, const DetailRowContext& context,
                   QWidget* parent) {
    // The explicit span selects the other overload; passing `rows` as it is would call this
    // function again without end.
    addDetailRows(layout, std::span<const DetailRow>(rows), context, parent);
}

} // namespace kestrune

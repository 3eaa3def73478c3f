/*
 * Lays out the sheet for naming a fresh capture and keeps it in step with the model. The
 * constructor makes all the widgets once, hidden parts included, and connects the buttons to the
 * model's tasks. The model's signals and each edit of the name lead to refresh, which works out
 * every visible part again from the model's flags, its draft and its error, so the order in which
 * signals arrive does not matter. A change of draft goes through draftChanged first, which also
 * decides whether the name field takes the focus.
 */
#include "app/ui/menubar/SaveSnapshotView.h"

#include "app/model/AppModel.h"
#include "app/platform/Translated.h"
#include "app/ui/kit/Formats.h"
#include "app/ui/kit/Sheet.h"
#include "app/ui/kit/SheetKeys.h"
#include "app/ui/kit/SheetParts.h"
#include "app/ui/kit/SymbolView.h"
#include "app/ui/kit/Typography.h"
#include "app/ui/menubar/CountList.h"
#include "core/platform/Text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrune {

namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// The identifier is copied out as text, so it can still be compared after the model has replaced
// or dropped the draft. No draft gives nullopt.
std::optional<std::string> draftID(const AppModel& model) {
    const auto& draft = model.snapshotDraft();
    return draft ? std::optional(draft->id.text()) : std::nullopt;
}

} // namespace

// draftID_ starts with the draft the model already holds, so draftChanged counts a draft as fresh
// when its identifier differs from that one.
SaveSnapshotView::SaveSnapshotView(AppModel& model, Sheet& sheet)
    : QWidget(&sheet), model_(model), draftID_(draftID(model)) {
    QVBoxLayout* column = SheetParts::column(*this, 600, 28, 20);
    column->addWidget(
        SheetParts::title("camera.viewfinder", translated("Save a snapshot"), Theme::accent, this));
    column->addWidget(SheetParts::text(
        translated("Capture your computer now and give this moment a name. Select the saved "
                   "snapshot later to see what changed. Only metadata is saved; your files "
                   "are not backed up."),
        Theme::secondaryText, this));

    preparing_ = SheetParts::progress(translated("Capturing a fresh observation…"),
                                      Theme::sectionHeading, 16, this);
    column->addWidget(preparing_);

    draft_ = new QWidget(this);
    QVBoxLayout* draftColumn = SheetParts::stack(*draft_, 20);
    auto* summary = new QVBoxLayout;
    summary->setSpacing(8);
    auto* capturedRow = new QHBoxLayout;
    capturedRow->addWidget(
        new SymbolView("checkmark.circle.fill", 16, Theme::applications, draft_));
    captured_ = SheetParts::text(QString(), Theme::applications, draft_);
    capturedRow->addWidget(captured_, 1);
    summary->addLayout(capturedRow);
    counts_ = SheetParts::text(QString(), Typography::secondary(), Theme::secondaryText, draft_);
    summary->addWidget(counts_);
    coverageNote_ = SheetParts::text(
        translated("Some locations could not be fully observed. This snapshot preserves "
                   "those coverage limits."),
        Typography::secondary(), Theme::secondaryText, draft_);
    summary->addWidget(coverageNote_);
    draftColumn->addLayout(summary);
    name_ = new QLineEdit(draft_);
    name_->setPlaceholderText(translated("e.g. Before installing GIMP"));
    // The placeholder is no name: assistive tools read it only while the field is empty.
    name_->setAccessibleName(translated("Snapshot name"));
    draftColumn->addWidget(name_);
    column->addWidget(draft_);

    // errorText_ is filled in by this call: it is the label inside the problem row that refresh
    // writes the message to.
    error_ = SheetParts::problem(Theme::storage, errorText_, this);
    column->addWidget(error_);

    retry_ = SheetParts::actionButton(QString(), this);
    column->addWidget(retry_, 0, Qt::AlignLeft);

    QHBoxLayout* buttons = SheetParts::commands(*this);
    buttons->addStretch(1);
    cancel_ = SheetParts::button(translated("Cancel"), this);
    save_ = SheetParts::actionButton(QString(), this);
    save_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);

    connect(cancel_, &QPushButton::clicked, this, [this] { model_.cancelSavedSnapshot(); });
    // A QCoro task starts at once and runs on when its local handle goes, so the press returns
    // without waiting. The sheet learns the outcome from the model's signals.
    connect(save_, &QPushButton::clicked, this, [this] {
        // The model trims, checks and cuts the name; on success it closes the sheet.
        QCoro::Task<bool> saving = model_.saveNamedSnapshot(name_->text().toStdString());
    });
    connect(retry_, &QPushButton::clicked, this,
            [this] { QCoro::Task<> preparing = model_.prepareSnapshotDraft(); });
    // Save depends on the typed name as well as on the model, so each edit has to set the buttons
    // again.
    connect(name_, &QLineEdit::textChanged, this, &SaveSnapshotView::refresh);
    for (auto signal : {&AppModel::isPreparingSnapshotChanged, &AppModel::snapshotErrorChanged,
                        &AppModel::isSavingChanged}) {
        connect(&model_, signal, this, &SaveSnapshotView::refresh);
    }
    connect(&model_, &AppModel::snapshotDraftChanged, this, &SaveSnapshotView::draftChanged);
    // The condition is false during a save, the same time in which refresh keeps Cancel and Save
    // disabled.
    new SheetKeys(sheet, *this, cancel_, save_, [this] { return !model_.isSaving(); });
    // The widgets were made without state, some without words; this first call gives them both.
    refresh();
}

// A draft is fresh when there is one and its identifier differs from the last seen. From none to A
// moves the focus, a second signal for A does not, and neither does A being dropped. The
// comparison has to come before draftID_ is overwritten, and refresh before setFocus, so that the
// field's part of the sheet can be on show by then.
void SaveSnapshotView::draftChanged() {
    std::optional<std::string> id = draftID(model_);
    const bool fresh = id && id != draftID_;
    draftID_ = std::move(id);
    refresh();
    if (fresh) {
        name_->setFocus(Qt::OtherFocusReason);
    }
}

void SaveSnapshotView::refresh() {
    const bool preparing = model_.isPreparingSnapshot();
    const bool saving = model_.isSaving();
    const auto& draft = model_.snapshotDraft();
    preparing_->setVisible(preparing);
    draft_->setVisible(!preparing && draft.has_value());
    // Without a draft the labels keep their old texts, which do no harm because their parent
    // draft_ is hidden.
    if (draft) {
        // TRANSLATORS: {date} is a date and time, as "Dec 17, 2026, 9:41 AM".
        captured_->setText(qt(fillIn(translate("Captured {date}"),
                                     {{"date", Formats::abbreviatedDateTime(draft->timestamp)}})));
        const std::size_t apps = draft->applications.size();
        const std::size_t items = draft->backgroundItems.size();
        const std::size_t folders = draft->folders.size();
        counts_->setText(countList(
            {// TRANSLATORS: {count} is a number of applications.
             fillIn(translatePlural("{count} app", "{count} apps", apps),
                    {{"count", std::to_string(apps)}}),
             // TRANSLATORS: {count} is a number of background items.
             fillIn(translatePlural("{count} background item", "{count} background items", items),
                    {{"count", std::to_string(items)}}),
             // TRANSLATORS: {count} is a number of folders whose sizes were measured.
             fillIn(translatePlural("{count} measured folder", "{count} measured folders", folders),
                    {{"count", std::to_string(folders)}})}));
        coverageNote_->setVisible(!draft->coverage.issues.empty());
    }
    // The error is shown independently of the draft, so a message can stand beside a capture that
    // is still there to be saved.
    const auto& error = model_.snapshotError();
    error_->setVisible(error.has_value());
    errorText_->setText(error ? qt(*error) : QString());
    retry_->setVisible(!preparing);
    retry_->setText(draft ? translated("Capture Again") : translated("Try Again"));
    retry_->setEnabled(!saving);
    cancel_->setEnabled(!saving);
    save_->setText(saving ? translated("Saving…") : translated("Save Snapshot"));
    // The name is tested as trimmed: three spaces leave Save disabled, " a " enables it once a
    // draft is there and nothing is running.
    save_->setEnabled(!saving && !preparing && draft.has_value() &&
                      !Text::trimmed(name_->text().toStdString()).empty());
}

// isVisibleTo leaves out labels in hidden parts, yet works before the sheet itself is on screen.
// findChildren follows the order in which the widgets were made, so the first two texts are the
// title and the explanation, which mid(2) drops. A label added above them in the constructor would
// shift that count.
QStringList SaveSnapshotView::shownTexts() const {
    QStringList texts;
    for (const QLabel* label : findChildren<QLabel*>()) {
        if (label->isVisibleTo(this) && !label->text().isEmpty()) {
            texts << label->text();
        }
    }
    return texts.mid(2);
}

} // namespace kestrune

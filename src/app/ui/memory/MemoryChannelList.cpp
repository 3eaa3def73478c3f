/*
 * Shows the session and one block of labels per recording channel, and keeps them current. The
 * constructor makes the labels empty, as many blocks as there are channels at that moment; refresh
 * then fills them, first directly and later on each `changed` signal of the history. A label
 * without text is hidden, and texts() reads back the ones that are not.
 */
#include "app/ui/memory/MemoryChannelList.h"

#include "app/model/MemoryHistory.h"
#include "app/ui/kit/SheetParts.h"
#include "core/platform/Translate.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kestrune {

namespace {

// Sets a label's text and shows it only while it has one; an unchanged text is left alone.
void showText(QLabel& label, const std::optional<std::string>& text) {
    const QString shown = QString::fromStdString(text.value_or(""));
    if (label.text() != shown) {
        label.setText(shown);
    }
    label.setVisible(text.has_value());
}

} // namespace

MemoryChannelList::MemoryChannelList(const MemoryHistory& memory, QWidget* parent)
    : QWidget(parent), memory_(memory) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    session_ = SheetParts::plain(QString(), font(), this);
    column->addWidget(session_);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(2);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
    const std::size_t channels = memory_.channels().size();
    for (std::size_t i = 0; i < channels; ++i) {
        const int line = static_cast<int>(i) * 3;
        Row row{SheetParts::plain(QString(), font(), this),
                SheetParts::text(QString(), font(), Theme::secondaryText, this),
                SheetParts::text(QString(), font(), Theme::secondaryText, this),
                SheetParts::text(QString(), font(), Theme::secondaryText, this)};
        row.title->setWordWrap(false);
        grid->addWidget(row.title, line, 0, Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(row.state, line, 1, Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(row.reason, line + 1, 0, 1, 2);
        grid->addWidget(row.shortfall, line + 2, 0, 1, 2);
        rows_.push_back(row);
    }
    // Connected with this widget as the receiver, so Qt drops the connection when the widget is
    // destroyed.
    connect(&memory_, &MemoryHistory::changed, this, &MemoryChannelList::refresh);
    refresh();
}

void MemoryChannelList::refresh() {
    const std::optional<DesktopSession> session = memory_.session();
    showText(*session_, session ? std::optional(session->title()) : std::nullopt);
    const std::vector<MemoryChannelAccount> channels = memory_.channels();
    // The rows are fixed at construction; the second bound keeps the index valid should the
    // history report fewer channels.
    for (std::size_t i = 0; i < rows_.size() && i < channels.size(); ++i) {
        const MemoryChannelAccount& channel = channels[i];
        showText(*rows_[i].title, channel.title);
        showText(*rows_[i].state,
                 translate(
                     std::string(channel.recorded ? channelRecorded : channelNotRecorded).c_str()));
        showText(*rows_[i].reason, channel.reason);
        showText(*rows_[i].shortfall, channel.shortfall);
    }
}

QStringList MemoryChannelList::texts() const {
    QStringList shown;
    // isHidden() asks for the label's own state; isVisible() would also be false while a parent is
    // not shown, and the list would read as empty.
    if (!session_->isHidden()) {
        shown << session_->text();
    }
    for (const Row& row : rows_) {
        for (const QLabel* label : {row.title, row.state, row.reason, row.shortfall}) {
            if (!label->isHidden()) {
                shown << label->text();
            }
        }
    }
    return shown;
}

} // namespace kestrune

/*
 * Gathers what the About window tells and lays it out. findReadme picks a path, aboutFacts joins
 * it with the version and the data folder, aboutLines turns the facts into a flat list, and
 * makeAboutWindow makes one label for each line. The last two are tied together by position: the
 * window knows headings and paths by their index in the list.
 */
#include "app/ui/scenes/AboutKestrune.h"

#include "app/platform/Translated.h"
#include "app/ui/kit/SheetParts.h"
#include "app/ui/kit/Typography.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace kestrune {

// The first path that exists wins, so the compressed installed README goes before the plain one,
// and both before the one in the sources. The macros are string literals joined to the file names
// when compiling.
std::optional<std::string> findReadme(const std::function<bool(const std::string& path)>& exists) {
    std::vector<const char*> candidates{KESTRUNE_DOC_FOLDER "/README.md.gz",
                                        KESTRUNE_DOC_FOLDER "/README.md"};
#ifdef KESTRUNE_SOURCE_FOLDER
    candidates.push_back(KESTRUNE_SOURCE_FOLDER "/README.md");
#endif
    for (const char* path : candidates) {
        if (exists(path)) {
            return std::string(path);
        }
    }
    return std::nullopt;
}

bool readmeBesideSourcesKnown() {
#ifdef KESTRUNE_SOURCE_FOLDER
    return true;
#else
    return false;
#endif
}

AboutFacts aboutFacts(std::string dataFolder, std::optional<std::string> readme) {
    return {KESTRUNE_VERSION, std::move(dataFolder), std::move(readme)};
}

std::vector<std::string> aboutLines(const AboutFacts& facts) {
    std::vector<std::string> lines{
        // TRANSLATORS: {version} is the program's version, as "1.4.2".
        fillIn(translate("Version {version}"), {{"version", facts.version}}),
        translate("Data folder"), facts.dataFolder};
    if (facts.readme) {
        lines.insert(lines.end(), {"README", *facts.readme});
    }
    return lines;
}

// The window has no parent and is returned hidden, for the caller to show. It deletes itself when
// closed, so a plain pointer to it must not be used after that.
QWidget* makeAboutWindow(const AboutFacts& facts) {
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName("about");
    window->setWindowTitle(translated("About Kestrune"));
    QVBoxLayout* column = SheetParts::column(*window, 420, 24, 8);
    column->addWidget(
        SheetParts::title("", translated("About Kestrune"), Theme::sectionHeading, window));
    const std::vector<std::string> lines = aboutLines(facts);
    // Index 0 is the version, 1 the heading "Data folder", 2 its path, 3 the heading "README" and
    // 4 its path. Without a README the list ends at 2. A line added to aboutLines moves these
    // numbers.
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const QString text = QString::fromStdString(lines[index]);
        // The labels are headings; the paths under them are selectable, to be copied.
        const bool path = index == 2 || index == 4;
        QLabel* line = SheetParts::plain(
            text, index == 1 || index == 3 ? Typography::heading() : Typography::body(), window);
        if (path) {
            line->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        }
        column->addWidget(line);
    }
    QHBoxLayout* buttons = SheetParts::commands(*window);
    buttons->addStretch(1);
    QPushButton* close = SheetParts::actionButton(translated("Close"), window);
    buttons->addWidget(close);
    QObject::connect(close, &QPushButton::clicked, window, &QWidget::close);
    auto* closing = new QAction(translated("Close"), window);
    closing->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape)});
    QObject::connect(closing, &QAction::triggered, window, &QWidget::close);
    // The shortcuts work because the action belongs to the window; it has no menu row.
    window->addAction(closing);
    return window;
}

} // namespace kestrune

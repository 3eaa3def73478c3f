#include "core/activity/ActivityTitle.h"
#include "core/history/InstallationRuns.h"
#include "core/journal/ByteCountFormat.h"
#include "core/journal/DiffEngine.h"
#include "core/journal/Event.h"
#include "core/journal/ShownTitles.h"
#include "core/journal/StorageBreakdown.h"
#include "core/platform/Checked.h"
#include "core/platform/Text.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

// The display texts look at the first change only: it is the one the event was made for.
namespace kestrune {

namespace {

constexpr std::string_view addedSuffix = ": new background item";
constexpr std::size_t addedSuffixCharacters = 21;

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Keeps whatever precedes the phrase as the producer wrote it, and capitalises the phrase.
std::string backgroundAddedTitle(const std::string& stored, NameForm names) {
    if (!endsWith(Text::lowercased(stored), addedSuffix)) {
        return "New Background Item";
    }
    const std::size_t characters = Text::graphemeCount(stored);
    const std::size_t kept =
        characters > addedSuffixCharacters ? characters - addedSuffixCharacters : 0;
    return shownName(Text::graphemePrefix(stored, kept), names) + ": New Background Item";
}

std::string folderTitle(const FolderSize& before, const FolderSize& after, NameForm names) {
    if (after.isTrash()) {
        if (after.itemCount == 0 && before.itemCount.has_value() && *before.itemCount > 0) {
            return "Trash Is Now Empty";
        }
        return before.bytes < after.bytes ? "Trash Grew in Size" : "Trash Shrank in Size";
    }
    if (DiffEngine::isContentsChange(before, after)) {
        return shownName(after.name, names) + " Contents Changed";
    }
    return shownName(after.name, names) + (before.bytes < after.bytes ? " Grew" : " Shrank") +
           " in Size";
}

std::string titleForChange(const Change& change, const std::string& stored, NameForm names) {
    const auto name = [names](std::string_view text) { return shownName(text, names); };
    return std::visit(
        [&](const auto& c) -> std::string {
            using Case = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<Case, Change::MetadataChanged>) {
                return name(stored);
            } else if constexpr (std::is_same_v<Case, Change::OperatingSystemChanged>) {
                return "Linux Changed";
            } else if constexpr (std::is_same_v<Case, Change::ApplicationInstalled>) {
                return name(c.application.name) + " Installed";
            } else if constexpr (std::is_same_v<Case, Change::ApplicationRemoved>) {
                return name(c.application.name) + " Removed";
            } else if constexpr (std::is_same_v<Case, Change::ApplicationUpdated>) {
                return name(c.after.name) + " Updated";
            } else if constexpr (std::is_same_v<Case, Change::BackgroundAdded>) {
                return backgroundAddedTitle(stored, names);
            } else if constexpr (std::is_same_v<Case, Change::BackgroundRemoved>) {
                return "Background Item Removed";
            } else if constexpr (std::is_same_v<Case, Change::BackgroundChanged>) {
                return "Background Item Changed";
            } else if constexpr (std::is_same_v<Case, Change::FolderSizeChanged>) {
                return folderTitle(c.before, c.after, names);
            } else if constexpr (std::is_same_v<Case, Change::FreeDiskSpaceChanged>) {
                return c.after < c.before ? "Less Space Available" : "Space Freed Up";
            } else {
                static_assert(std::is_same_v<Case, Change::TrashBecameEmpty>);
                return "Trash Is Now Empty";
            }
        },
        change.payload);
}

} // namespace

std::string displayTitle(const Event& event, NameForm names) {
    if (event.systemActivity) {
        return activityTitle(*event.systemActivity, names);
    }
    if (const auto& record = event.installationRecord) {
        if (record->aptRun) {
            return installationRunTitle(*record, event.foldedInstallations, names);
        }
        return shownName(record->name, names) + " Installation Recorded";
    }
    if (event.changes.empty()) {
        return shownName(event.title, names);
    }
    return titleForChange(event.changes.front(), event.title, names);
}

std::string displaySubtitle(const Event& event, NameForm names) {
    const Change::FreeDiskSpaceChanged* freeSpace =
        event.changes.empty() ? nullptr : event.changes.front().as<Change::FreeDiskSpaceChanged>();
    if (!freeSpace) {
        return shownName(event.subtitle, names);
    }
    std::string text;
    if (event.volumeContext) {
        text = shownName(event.volumeContext->name, names) + " · ";
    }
    const std::int64_t change = Checked::abs(Checked::sub(freeSpace->after, freeSpace->before));
    text += byteString(change);
    text += freeSpace->after < freeSpace->before ? " decrease" : " increase";
    text += " in free space · ";
    text += byteString(freeSpace->after);
    text += " remaining";
    return text;
}

std::string Event::displayTitle() const {
    return kestrune::displayTitle(*this, NameForm::plain);
}

std::string Event::displaySubtitle() const {
    return kestrune::displaySubtitle(*this, NameForm::plain);
}

} // namespace kestrune

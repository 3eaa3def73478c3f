#include "app/access/FolderAccess.h"

#include "app/platform/BackgroundWork.h"
#include "app/platform/FilePanels.h"
#include "app/platform/FolderProbe.h"
#include "core/platform/Paths.h"
#include "core/platform/Translate.h"
#include "core/platform/TrashFolder.h"

#include <QCoroFuture>
#include <QPointer>

namespace kestrune {
namespace {

bool isTrash(const std::string& path) {
    return Paths::isTrashFolder(path);
}

OpenPanelRequest folderPanel(std::optional<FolderPurpose> purpose,
                             const std::optional<std::string>& suggested) {
    OpenPanelRequest request;
    request.choose = OpenPanelRequest::Choose::folders;
    if (!suggested) {
        request.allowsMultiple = true;
        request.title = translate("Choose Folders to Monitor");
        request.prompt = translate("Allow Selected Folders");
        request.message = translate("Ctrl-click to select multiple folders.");
        // Else the panel would open wherever it was used last.
        request.directory =
            purpose == FolderPurpose::applications ? "/usr/share/applications" : Paths::home();
        return request;
    }
    const std::string target = Paths::standardized(*suggested);
    request.directory = *suggested;
    request.validate = [target](const std::string& chosen) {
        return FolderAccess::recommendedSelectionRefusal(target, chosen);
    };
    if (isTrash(*suggested)) {
        // The XDG Trash lies in a hidden folder; the panel may open anywhere around it.
        const std::string name = Paths::lastComponent(target);
        request.showsHidden = true;
        request.title = translate("Allow Trash Access");
        request.prompt = translate("Allow Trash");
        // TRANSLATORS: {name} is the Trash folder's name, as "Trash".
        const std::string select = translate("Select {name}. Hidden folders are shown.");
        request.message = fillIn(select, {{"name", name}});
        request.accessoryText = fillIn(
            // TRANSLATORS: {name} is the Trash folder's name, {parent} the folder that holds it,
            // {path} its whole path. "Directory" is the file panel's own field.
            translate("If the panel opens another folder, select {name} in {parent}.\nOr type "
                      "{path} in the Directory field."),
            {{"name", name}, {"parent", Paths::parent(target)}, {"path", target}});
    } else {
        request.title = translate("Allow Folder Access");
        request.prompt = translate("Allow Access");
        request.message = translate("Kestrune will read this folder to observe changes.");
    }
    return request;
}

// What opening and bookmarking the chosen folders gave, worked out off the main thread.
struct Bookmarked {
    std::vector<std::pair<std::string, Bytes>> folders;
    std::optional<std::string> failure;
};

Bookmarked bookmark(const std::vector<std::string>& paths, const BookmarkOperations& operations) {
    Bookmarked result;
    std::set<std::string> handled;
    for (const std::string& path : paths) {
        const std::string standard = Paths::standardized(path);
        if (!handled.insert(standard).second) {
            continue;
        }
        const bool started = operations.start(path);
        try {
            result.folders.emplace_back(standard, operations.create(path));
        } catch (const std::exception& error) {
            if (started) {
                operations.stop(path);
            }
            result.failure = error.what();
            return result;
        }
        if (started) {
            operations.stop(path);
        }
    }
    return result;
}

} // namespace

std::optional<std::string> FolderAccess::recommendedSelectionRefusal(const std::string& target,
                                                                     const std::string& chosen) {
    if (Paths::standardized(chosen) == target) {
        return std::nullopt;
    }
    if (isTrash(target)) {
        // TRANSLATORS: {name} is the folder's name, as "Trash"; {path} its whole path.
        return fillIn(translate("Select the {name} folder, not another folder. Hidden folders are "
                                "visible. You can also type {path} in the Directory field."),
                      {{"name", Paths::lastComponent(target)}, {"path", target}});
    }
    // TRANSLATORS: {path} is a folder's path.
    return fillIn(translate("Select {path} to approve this recommended folder."),
                  {{"path", target}});
}

QCoro::Task<bool> FolderAccess::choose(FilePanels& panels, std::optional<FolderPurpose> purpose,
                                       std::optional<std::string> suggested) {
    QPointer<FolderAccess> self(this);
    QCoro::Task<std::vector<std::string>> panel = panels.choose(folderPanel(purpose, suggested));
    const std::vector<std::string> chosen = co_await panel;
    if (!self || chosen.empty()) {
        co_return false;
    }
    if (suggested && Paths::standardized(chosen.front()) != Paths::standardized(*suggested)) {
        // TRANSLATORS: {path} is the recommended folder's path.
        setMessage(fillIn(translate("Please select {path}, or deselect that folder from setup. No "
                                    "access was saved for the different folder."),
                          {{"path", *suggested}}));
        co_return false;
    }
    try {
        QCoro::Task<> adding = add(chosen, [purpose](const std::string& path) {
            return purpose ? std::set<FolderPurpose>{*purpose}
                           : FolderGrant::suggestedPurposes(path);
        });
        co_await adding;
    } catch (const std::exception& error) {
        if (self) {
            // TRANSLATORS: {reason} is the system's explanation of the failure.
            setMessage(fillIn(translate("Couldn’t remember the selected folders. No new folders "
                                        "were saved. {reason}"),
                              {{"reason", error.what()}}));
        }
        co_return false;
    }
    // The user has just chosen these folders: say at once whether they can be read, rather than
    // leaving them unchecked until the next check or capture.
    const FolderProbe* probe = &probe_;
    QFuture<std::map<std::string, int>> probing = BackgroundWork::runOnFolders([probe, chosen] {
        std::map<std::string, int> errors;
        for (const std::string& path : chosen) {
            errors.try_emplace(Paths::standardized(path), probe->openError(path));
        }
        return errors;
    });
    const std::map<std::string, int> errors = co_await probing;
    if (!self) {
        co_return true;
    }
    std::map<std::string, std::string> failures = accessFailures_;
    for (const auto& [path, error] : errors) {
        setStatus(path, error == 0 ? AccessStatus::readable : AccessStatus::unavailable);
        if (error == 0) {
            failures.erase(path);
        } else {
            failures[path] = directoryAccessFailureText(error);
        }
    }
    setAccessFailures(std::move(failures));
    co_return true;
}

QCoro::Task<> FolderAccess::add(std::vector<std::string> paths, PurposesOf purposes) {
    if (paths.empty()) {
        co_return;
    }
    QPointer<FolderAccess> self(this);
    QFuture<Bookmarked> opening = BackgroundWork::runOnFolders(
        [paths, operations = operations_] { return bookmark(paths, operations); });
    const Bookmarked bookmarked = co_await opening;
    if (bookmarked.failure) {
        throw Error(*bookmarked.failure);
    }
    if (!self) {
        co_return;
    }
    // Read after the wait: the grants may have changed while the folders were opened.
    std::vector<FolderGrant> grants = grants_;
    for (const auto& [path, bookmark] : bookmarked.folders) {
        const std::set<FolderPurpose> wanted = purposes(path);
        auto existing = std::find_if(grants.begin(), grants.end(),
                                     [&](const FolderGrant& grant) { return grant.path == path; });
        if (existing != grants.end()) {
            existing->bookmark = bookmark;
            existing->purposes.insert(wanted.begin(), wanted.end());
            existing->availablePurposes.insert(wanted.begin(), wanted.end());
            continue;
        }
        FolderGrant grant{.id = Uuid::random(),
                          .purposes = wanted,
                          .availablePurposes = wanted,
                          .path = path,
                          .bookmark = bookmark};
        grant.availablePurposes.insert(FolderPurpose::storage);
        grants.push_back(std::move(grant));
    }
    // Folders chosen again replace a stored list that could not be read.
    persist(std::move(grants), true);
    setMessage(std::nullopt);
}

} // namespace kestrune

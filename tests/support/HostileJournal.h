#pragma once

#include "core/journal/Journal.h"
#include "core/journal/SampleJournal.h"
#include "core/platform/Checked.h"

#include <string>
#include <utility>

namespace kestrune {

// Texts as unkind as outside data gets: one word wider than any pane, a version of 200 digits,
// markup, a line break, bidirectional controls that reorder a name, a shortcut marker, format
// specifiers.
namespace Hostile {

inline const std::string longWord = std::string(300, 'n');
inline const std::string longVersion = std::string(200, '9');
inline const std::string markup = "<b>bold</b> & <img src=x>";
inline const std::string reordered = "a\u202Eevil.txt";
inline const std::string names[] = {markup, "line one\nline two", reordered, "&Shortcut",
                                    "%s %n %@"};

inline Event event(std::string id, Date at, EventCategory category, std::string title) {
    Event made;
    made.id = std::move(id);
    made.timestamp = at;
    made.intervalStart = at.addingSeconds(-1800);
    made.title = std::move(title);
    made.category = category;
    return made;
}

// An application installed whose name is one long word, with a long version and path.
inline Event longApplication(Date at) {
    Application application;
    application.bundleID = "org.example." + longWord;
    application.name = longWord;
    application.version = longVersion;
    application.path = "/opt/" + longWord + "/" + longWord + ".desktop";
    Event made =
        event("hostile-application", at, EventCategory::applications, longWord + " Installed");
    made.path = application.path;
    made.identifier = application.bundleID;
    made.changes = {Change::applicationInstalled(application)};
    return made;
}

// An application updated whose name reorders itself where its controls are obeyed.
inline Event reorderedApplication(Date at) {
    Application before;
    before.bundleID = "org.example.reordered";
    before.name = reordered;
    before.version = "1.0";
    before.path = "/usr/share/applications/" + reordered + ".desktop";
    Application after = before;
    after.version = "8:6.9.11.60+dfsg";
    Event made =
        event("hostile-reordered", at, EventCategory::applications, reordered + " Updated");
    made.path = before.path;
    made.changes = {Change::applicationUpdated(before, after)};
    return made;
}

// A folder that grew, its child folders named with every hostile text, at the byte limits.
inline Event folder(Date at) {
    std::map<std::string, std::int64_t> before;
    std::map<std::string, std::int64_t> after;
    for (const std::string& name : names) {
        before[name] = 1024;
        after[name] = Checked::maximum / 8;
    }
    before[longWord] = 0;
    after[longWord] = 5'000'000'000;
    const std::string path = "/home/ada/" + longWord;
    Event made = event("hostile-folder", at, EventCategory::storage, markup + " Grew");
    made.path = path;
    made.changes = {
        Change::folderSizeChanged(FolderSize::make(path, longWord, 1024 * 6, before),
                                  FolderSize::make(path, longWord, Checked::maximum, after))};
    return made;
}

// A background item whose identifier and program are hostile.
inline Event backgroundItem(Date at) {
    BackgroundItem item =
        BackgroundItem::make(reordered + ".service", "/etc/systemd/system/" + longWord + ".service",
                             BackgroundItem::Kind::daemon, "/usr/bin/" + markup);
    item.safeSettings = {{{"Description", "line one\nline two"}, {"ExecStart", "%s %n %@"}}};
    Event made = event("hostile-background", at, EventCategory::background,
                       "&Shortcut " + reordered + " Added");
    made.path = item.path;
    made.identifier = item.identifier;
    made.changes = {Change::backgroundAdded(item)};
    return made;
}

} // namespace Hostile

// The sample history of `now` with the hostile events of the last hour added: what the layout
// checks and the screenshots of every view are made on.
inline Journal hostileJournal(Date now) {
    Journal journal = Demo::journal(now);
    journal.events.push_back(Hostile::longApplication(now.addingSeconds(-3000)));
    journal.events.push_back(Hostile::reorderedApplication(now.addingSeconds(-2400)));
    journal.events.push_back(Hostile::folder(now.addingSeconds(-1800)));
    journal.events.push_back(Hostile::backgroundItem(now.addingSeconds(-1200)));
    return journal;
}

} // namespace kestrune

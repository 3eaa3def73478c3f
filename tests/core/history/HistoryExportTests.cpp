/*
 * Checks the CSV and JSON export of history events, from the exact bytes of a whole file down to
 * single cells and the cleaned object of one event. Most tests start from one sample event, change
 * the fields that matter, and compare either the text returned by data() or the output of the
 * event cleaner alone. A flag passed along the whole path decides whether private values stay.
 * When it is off, their own fields are removed and their occurrences in the event's other texts
 * become "[Excluded]". The last tests use very short private values to show that this replacement
 * leaves dates, enumeration values and digests intact.
 */
#include "core/history/HistoryExport.h"

#include "core/history/ExportEventCleaner.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <cmath>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// The parse result is dereferenced without a check, so a literal passed here must be one the
// parser accepts.
Date at(std::string_view iso) {
    return *parseIso8601(iso);
}

// UTF-8 byte order mark, expected at the start of the CSV file even when it holds no events.
// Spreadsheet programs use it to recognise the encoding.
const std::string bom = "\xEF\xBB\xBF";
// The ten column names as one line without its line ending, which the tests add as "\r\n". The raw
// strings need the ~ delimiter because "(UTC)" followed by a quote would end a plain raw string.
const std::string header = R"~("Observed At (UTC)","Interval Start (UTC)","Category","Title",)~"
                           R"~("Details","Path","Identifier","Importance","Mode",)~"
                           R"~("Structured Details (JSON)")~";

// The path stands both in its own field and inside the subtitle, so a test can see the field
// removed and the text rewritten. Category and importance are not set here, and the exact tests
// expect them to come out as "Applications" and "prominent".
Event nimbus() {
    Event event;
    event.id = "event-1";
    event.timestamp = at("2025-03-04T10:20:30Z");
    event.intervalStart = at("2025-03-04T09:20:30Z");
    event.title = "Nimbus Installed";
    event.subtitle = "Version 2.1 in /Applications/Nimbus.app";
    event.path = "/Applications/Nimbus.app";
    event.identifier = "NimbusEditor";
    event.symbol = "app.badge";
    return event;
}

// The export date is fixed so that "exportedAt" in the JSON can be compared exactly.
HistoryExport exportOf(std::vector<Event> events, std::string mode = "Timeline") {
    return HistoryExport{std::move(events), std::move(mode), at("2025-03-05T08:00:00Z")};
}

// The cleaned object of one event, as column 10 of the CSV file holds it.
std::string cleaned(const Event& event, bool includePrivateDetails = false) {
    // Each call uses a new cleaner, so no private value can carry over from an earlier call. The
    // explicit std::string makes the result own its text, which lets it outlive the local cleaner.
    ExportEventCleaner cleaner(includePrivateDetails);
    cleaner.clean(event);
    return std::string(cleaner.json());
}

// One request is exported with both privacy settings and compared as a whole, so a change in
// quoting, key order, column order or line endings fails here.
TEST(HistoryExportTests, CsvOfTheWorkedExampleIsExact) {
    const HistoryExport request = exportOf({nimbus()});
    // The tenth column is compact JSON inside a quoted cell, so its quotes are doubled: "path" is
    // written as ""path"". Its keys are in alphabetical order, and an empty change list is still
    // written as []. The sample's id and symbol do not appear.
    EXPECT_EQ(
        request.data(HistoryExport::Format::csv, true),
        bom + header + "\r\n" +
            R"("2025-03-04T10:20:30Z","2025-03-04T09:20:30Z","Applications","Nimbus Installed",)"
            R"("Version 2.1 in /Applications/Nimbus.app","/Applications/Nimbus.app",)"
            R"("NimbusEditor","prominent","Timeline","{""category"":""Applications"",)"
            R"(""changes"":[],""identifier"":""NimbusEditor"",""importance"":""prominent"",)"
            R"(""intervalStart"":""2025-03-04T09:20:30Z"",""path"":""/Applications/Nimbus.app"",)"
            R"(""subtitle"":""Version 2.1 in /Applications/Nimbus.app"",)"
            R"(""timestamp"":""2025-03-04T10:20:30Z"",""title"":""Nimbus Installed""}")"
            "\r\n");
    // Without private details the path cell is empty but stays in place, so the row keeps ten
    // columns, while the JSON drops the path key altogether. The subtitle is rewritten in the
    // Details cell and in the JSON alike. The identifier is kept.
    EXPECT_EQ(
        request.data(HistoryExport::Format::csv, false),
        bom + header + "\r\n" +
            R"("2025-03-04T10:20:30Z","2025-03-04T09:20:30Z","Applications","Nimbus Installed",)"
            R"("Version 2.1 in [Excluded]","","NimbusEditor","prominent","Timeline",)"
            R"("{""category"":""Applications"",""changes"":[],""identifier"":""NimbusEditor"",)"
            R"(""importance"":""prominent"",""intervalStart"":""2025-03-04T09:20:30Z"",)"
            R"(""subtitle"":""Version 2.1 in [Excluded]"",""timestamp"":""2025-03-04T10:20:30Z"",)"
            R"(""title"":""Nimbus Installed""}")"
            "\r\n");
}

// Fixes the layout of the JSON file: two spaces for each level, a space on both sides of the
// colon, sorted keys at both levels, an empty array on one line, and no line break after the last
// brace.
TEST(HistoryExportTests, JsonOfTheWorkedExampleIsExact) {
    const std::string expected = R"({
  "events" : [
    {
      "category" : "Applications",
      "changes" : [],
      "identifier" : "NimbusEditor",
      "importance" : "prominent",
      "intervalStart" : "2025-03-04T09:20:30Z",
      "subtitle" : "Version 2.1 in [Excluded]",
      "timestamp" : "2025-03-04T10:20:30Z",
      "title" : "Nimbus Installed"
    }
  ],
  "exportedAt" : "2025-03-05T08:00:00Z",
  "includesPrivateDetails" : false,
  "limitations" : "Observed history may be incomplete. Events before installation are partial. Observation intervals are not exact change times. State comparisons show endpoint differences, not every intervening event. This export is not a restorable backup.",
  "mode" : "Timeline",
  "schemaVersion" : 1
})";
    EXPECT_EQ(exportOf({nimbus()}).data(HistoryExport::Format::json, false), expected);
}

// An export without events is still a complete file in both formats, not an empty string or an
// error.
TEST(HistoryExportTests, EmptyExportIsHeaderOnlyOrAnEmptyEventList) {
    const HistoryExport request = exportOf({}, "Compare States");
    EXPECT_EQ(request.data(HistoryExport::Format::csv, false), bom + header + "\r\n");
    const std::string json = request.data(HistoryExport::Format::json, true);
    // The event list closes on the same line when it is empty. Only the start, the end and two
    // members are compared, since the previous test already covers the full text.
    EXPECT_TRUE(json.starts_with("{\n  \"events\" : [],\n  \"exportedAt\" : "));
    EXPECT_NE(json.find("\"includesPrivateDetails\" : true"), std::string::npos);
    EXPECT_NE(json.find("\"mode\" : \"Compare States\""), std::string::npos);
    EXPECT_TRUE(json.ends_with("\"schemaVersion\" : 1\n}"));
}

TEST(HistoryExportTests, EveryEventIsOneLineAndTheModeRepeats) {
    Event second = nimbus();
    // The subtitle holds a line break, a comma and quotes, the three things that would split a CSV
    // row if the cell were not quoted.
    second.title = "Second";
    second.subtitle = "line one\nline two, with \"quotes\"";
    const std::string csv =
        exportOf({nimbus(), second}, "Compare States").data(HistoryExport::Format::csv, true);
    // The line break stays as a single "\n" inside the cell and is not turned into "\r\n". The
    // text ends in a quote, so the cell ends in three: two for the doubled quote and one that
    // closes the cell.
    EXPECT_NE(csv.find(R"("Second","line one)"
                       "\n"
                       R"(line two, with ""quotes""")"),
              std::string::npos);
    // Counts the mode cell together with the commas around it, which ties the match to a middle
    // column. Each search resumes one character after the last hit. Two events must give two
    // cells, because the mode belongs to the export and is repeated in each row.
    std::size_t modes = 0;
    for (std::size_t i = csv.find(R"(,"Compare States",)"); i != std::string::npos;
         i = csv.find(R"(,"Compare States",)", i + 1)) {
        ++modes;
    }
    EXPECT_EQ(modes, 2u);
    // Events keep the order in which they were given, and the slashes of the sample's path are
    // written plainly, not as "\/".
    const std::string json = exportOf({nimbus(), second}).data(HistoryExport::Format::json, true);
    EXPECT_LT(json.find("Nimbus Installed"), json.find("\"Second\""));
    EXPECT_EQ(json.find("\\/"), std::string::npos);
}

// The cases show two reasons for the apostrophe: the first character after leading spaces is =, +,
// - or @, or the text begins with a tab, a line break or a NUL. A no-break space counts as a
// leading space too. Spaces alone, a formula sign further in ("a=1") and a leading quote add
// nothing.
TEST(HistoryExportTests, CellsGetAnApostropheWhenASpreadsheetCouldReadAFormula) {
    struct Case {
        // The input text, and below it the full expected cell with its outer quotes.
        std::string value;
        std::string cell;
    };
    // The two cases with a NUL pass their length explicitly, because a string built from a plain
    // literal would stop at that byte. For example, quote, apostrophe, NUL, x and quote make the
    // length 5.
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"", "\"\""},
        {" =1+1", "\"' =1+1\""},
        {"=SUM(A1)", "\"'=SUM(A1)\""},
        {"+1", "\"'+1\""},
        {"-1", "\"'-1\""},
        {"@cmd", "\"'@cmd\""},
        {"\t", "\"'\t\""},
        {"\tx", "\"'\tx\""},
        {"\rx", "\"'\rx\""},
        {"\nx", "\"'\nx\""},
        {"   ", "\"   \""},
        {"\xC2\xA0=1", "\"'\xC2\xA0=1\""},
        {std::string("\0x", 2), std::string("\"'\0x\"", 5)},
        {std::string("\0 =1", 4), std::string("\"'\0 =1\"", 7)},
        {"a=1", "\"a=1\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"=1\"", "\"\"\"=1\"\"\""},
        {"one\r\ntwo, three", "\"one\r\ntwo, three\""},
        {"{\"a\":1}", "\"{\"\"a\"\":1}\""},
    };
    for (const Case& c : cases) {
        std::string cell;
        // The function appends to its first argument, so each case starts with an empty string to
        // hold just the one cell.
        appendCsvCell(cell, c.value);
        EXPECT_EQ(cell, c.cell) << c.value;
    }
}

// The raw values are case sensitive: a lower-case spelling gives no format at all instead of
// falling back to one.
TEST(HistoryExportTests, FormatRawValuesAreExact) {
    EXPECT_EQ(fromRaw<HistoryExport::Format>("CSV"), HistoryExport::Format::csv);
    EXPECT_EQ(fromRaw<HistoryExport::Format>("JSON"), HistoryExport::Format::json);
    EXPECT_EQ(fromRaw<HistoryExport::Format>("json"), std::nullopt);
    EXPECT_EQ(fromRaw<HistoryExport::Format>("csv"), std::nullopt);
    // The order of the list is fixed as well, with CSV first.
    EXPECT_EQ(allHistoryExportFormats[0], HistoryExport::Format::csv);
}

// JSON has no way to write infinity, so the duration cannot be encoded. The bad event comes after
// a good one, which shows that the whole export throws and does not return a partial file or skip
// the event.
TEST(HistoryExportTests, FailuresOfTheEncodingAreThrown) {
    Event event = nimbus();
    event.memory = MemoryRecord::make(MemoryRecord::Kind::appUsage, event.timestamp, "Editor");
    event.memory->duration = std::numeric_limits<double>::infinity();
    EXPECT_THROW(exportOf({nimbus(), event}).data(HistoryExport::Format::json, false),
                 EncodingError);
}

// --- privacy cleaning --------------------------------------------------------------------------

Event wifiEvent(const std::string& network) {
    Event event = nimbus();
    // The sample's path is removed so that the network name is the private value to watch. It is
    // placed both in the Wi-Fi context, where it counts as private, and in the title, where it has
    // to be replaced.
    event.path.reset();
    event.category = EventCategory::networking;
    event.title = "Joined " + network;
    event.subtitle = "Wi-Fi";
    SystemActivity activity =
        SystemActivity::make(Uuid::random(), event.timestamp, SystemActivity::Kind::wifiChanged);
    WiFiContext context;
    context.networkName = network;
    context.band = "5 GHz";
    activity.wifiContext = context;
    event.systemActivity = activity;
    return event;
}

// Follows one private value through both settings: its own member disappears, and the title that
// mentions it is rewritten.
TEST(HistoryExportTests, WifiNetworkNameIsExcludedFromTitleAndRemoved) {
    const HistoryExport request = exportOf({wifiEvent("Home Net")});
    const std::string csv = request.data(HistoryExport::Format::csv, false);
    EXPECT_NE(csv.find(R"("Networking","Joined [Excluded]","Wi-Fi")"), std::string::npos);
    // The row holds the title twice, in its own column and in the JSON of the last column, so this
    // search covers both. The next check shows that the member's key goes too, not just its value.
    EXPECT_EQ(csv.find("Home Net"), std::string::npos);
    EXPECT_EQ(csv.find("networkName"), std::string::npos);
    const std::string withPrivate = request.data(HistoryExport::Format::json, true);
    EXPECT_NE(withPrivate.find("\"networkName\" : \"Home Net\""), std::string::npos);
    EXPECT_NE(withPrivate.find("\"title\" : \"Joined Home Net\""), std::string::npos);
}

TEST(HistoryExportTests, IdAndSymbolAreDroppedAtEveryDepthInBothSettings) {
    Event event = wifiEvent("Net");
    // With the activity, the memory and the installation record all filled, one search of the text
    // covers the event and its nested records.
    event.memory = MemoryRecord::make(MemoryRecord::Kind::clipboard, event.timestamp, "Copied");
    event.installationRecord =
        InstallationRecord{"tool", "1.0", event.timestamp, "package_source_apt", event.timestamp};
    // Dropping these two members does not depend on the privacy setting, so both values of the
    // flag must give the same result.
    for (const bool includePrivateDetails : {true, false}) {
        const std::string json = cleaned(event, includePrivateDetails);
        EXPECT_EQ(json.find("\"id\""), std::string::npos) << json;
        EXPECT_EQ(json.find("\"symbol\""), std::string::npos) << json;
        // Makes sure the nested record is still written. Otherwise the checks above could pass
        // just because it was missing.
        EXPECT_NE(json.find("\"systemActivity\""), std::string::npos);
    }
}

TEST(HistoryExportTests, WithPrivateDetailsEveryTextIsKept) {
    // The name "a" also occurs in the path and the title set here, so a replacement made by
    // mistake would show at once.
    Event event = wifiEvent("a");
    event.path = "/home/someone/a";
    const std::string json = cleaned(event, true);
    EXPECT_NE(json.find(R"("path":"/home/someone/a")"), std::string::npos);
    EXPECT_NE(json.find(R"("networkName":"a")"), std::string::npos);
    EXPECT_NE(json.find(R"("title":"Joined a")"), std::string::npos);
    EXPECT_EQ(json.find("[Excluded]"), std::string::npos);
}

// Map keys can hold private text as well. The key is rewritten and the entry with its size is
// kept, so the breakdown stays complete.
TEST(HistoryExportTests, SizeBreakdownKeyedByAPrivatePathKeepsItsEntries) {
    Event event = nimbus();
    event.category = EventCategory::storage;
    event.path = "/srv/data";
    event.subtitle = "Grew";
    FolderSize before =
        FolderSize::make("/srv/data", "data", 10, {{"/srv/data/logs", 4}, {"b", 6}});
    // The second state is a copy with new sizes: 14 + 6 = 20, against 4 + 6 = 10 before. The value
    // 14 in the expected text therefore identifies the later state.
    FolderSize after = before;
    after.bytes = 20;
    after.breakdown = {{"/srv/data/logs", 14}, {"b", 6}};
    // The keys of this map are file names, and the whole member is expected to be gone.
    after.directFileSizes = FileSizes{{"notes.txt", 3}};
    event.changes = {Change::folderSizeChanged(before, after)};
    const std::string json = cleaned(event);
    // Only the part of the key equal to the private path "/srv/data" is replaced, so
    // "/srv/data/logs" becomes "[Excluded]/logs", while "b" does not contain it and stays.
    EXPECT_NE(json.find(R"("breakdown":{"[Excluded]/logs":14,"b":6})"), std::string::npos) << json;
    EXPECT_EQ(json.find("/srv/data"), std::string::npos);
    EXPECT_EQ(json.find("directFileSizes"), std::string::npos);
    EXPECT_EQ(json.find("notes.txt"), std::string::npos);
    // The folder's name is also the last part of the private path, yet it is kept: the path is
    // matched as a whole, not by its parts.
    EXPECT_NE(json.find(R"("name":"data")"), std::string::npos);
}

TEST(HistoryExportTests, LongestPrivateValueWinsAndReplacementsAreNotScannedAgain) {
    Event event = nimbus();
    event.category = EventCategory::files;
    // With no path on the event itself, the private values come from the memory record: its title,
    // path, text and source URL.
    event.path.reset();
    MemoryRecord memory = MemoryRecord::make(MemoryRecord::Kind::fileOpened, event.timestamp,
                                             "plan.txt", "/Volumes/Work/plan.txt");
    memory.text = "draft";
    memory.sourceURL = "https://example.com/plan.txt";
    event.memory = memory;
    event.title = "plan.txt";
    // The file name "plan.txt" is the end of both longer values. Had it been replaced first, the
    // text would read "/Volumes/Work/[Excluded]" and still show the folder.
    event.subtitle = "Opened /Volumes/Work/plan.txt from https://example.com/plan.txt";
    const std::string json = cleaned(event);
    EXPECT_NE(json.find(R"("subtitle":"Opened [Excluded] from [Excluded]")"), std::string::npos)
        << json;
    EXPECT_NE(json.find(R"("title":"[Excluded]")"), std::string::npos);
    EXPECT_EQ(json.find("plan.txt"), std::string::npos);
    // The record's own private members are removed with their keys, not left behind with
    // "[Excluded]" as a value.
    for (const char* gone : {"\"text\"", "\"sourceURL\"", "\"path\"", "draft"}) {
        EXPECT_EQ(json.find(gone), std::string::npos) << gone;
    }
    // The memory record keeps its kind and times.
    EXPECT_NE(json.find(R"("kind":"fileOpened")"), std::string::npos);
    EXPECT_NE(json.find(R"("timestamp":"2025-03-04T10:20:30Z")"), std::string::npos);

    // A later, shorter value never rewrites an earlier replacement: "e" is in "[Excluded]".
    Event devices = nimbus();
    devices.path = "Work";
    devices.volumeContext = VolumeContext{.name = "e"};
    // "Work e" must give two plain replacements. A second pass for "e" over the finished text
    // would turn the first one into "[Exclud[Excluded]d]".
    devices.subtitle = "Work e";
    EXPECT_NE(cleaned(devices).find(R"("subtitle":"[Excluded] [Excluded]")"), std::string::npos);
}

// Private values are gathered for each event alone. The event with the path comes first, so
// anything left over from it would show up in the second row.
TEST(HistoryExportTests, PrivateValuesOfOneEventDoNotTouchAnother) {
    Event other = nimbus();
    other.path.reset();
    other.subtitle = "Mentions /Applications/Nimbus.app";
    const std::string csv = exportOf({nimbus(), other}).data(HistoryExport::Format::csv, false);
    EXPECT_NE(csv.find(R"("Mentions /Applications/Nimbus.app")"), std::string::npos);
    EXPECT_NE(csv.find(R"("Version 2.1 in [Excluded]")"), std::string::npos);
}

TEST(HistoryExportTests, ShortPrivateValuesRewriteTextsButNotNamesDatesOrCategories) {
    // A one-letter device name and the thermal record's "Mac".
    Event bluetooth = wifiEvent("x");
    // Removing the Wi-Fi context means "x" is no longer a private value, which leaves the device
    // name "a" as the short one under test.
    bluetooth.systemActivity->wifiContext.reset();
    bluetooth.systemActivity->kind = SystemActivity::Kind::bluetoothChanged;
    bluetooth.systemActivity->bluetoothChange = BluetoothConnectionChange::make("a", true);
    bluetooth.category = EventCategory::applications;
    bluetooth.title = "a Connected as a pad";
    const std::string json = cleaned(bluetooth);
    // Matches inside words count too: "as" becomes "[Excluded]s" and "pad" becomes "p[Excluded]d".
    EXPECT_NE(json.find(R"("title":"[Excluded] Connected [Excluded]s [Excluded] p[Excluded]d")"),
              std::string::npos)
        << json;
    // The value "Applications" and the key "category" both contain "a" and stay whole. Fixed
    // member names are not rewritten, unlike the path keys of a size breakdown.
    EXPECT_NE(json.find(R"("category":"Applications")"), std::string::npos);
    EXPECT_NE(json.find(R"("category":)"), std::string::npos);
    // The device name is removed, so the connection state is all that remains of this object.
    EXPECT_NE(json.find(R"("bluetoothChange":{"connected":true})"), std::string::npos);

    Event thermal = wifiEvent("x");
    thermal.systemActivity->wifiContext.reset();
    thermal.systemActivity->kind = SystemActivity::Kind::thermalChanged;
    EnvironmentActivity environment =
        EnvironmentActivity::make("Mac", std::nullopt, std::nullopt, "serious");
    environment.previousState = "nominal";
    environment.elevatedSince = at("2025-03-04T10:00:00Z");
    thermal.systemActivity->environmentActivity = environment;
    thermal.category = EventCategory::system;
    thermal.title = "Mac Running Hot";
    const std::string csv = exportOf({thermal}).data(HistoryExport::Format::csv, false);
    // The category cell contains the private value "Mac" and is kept, while the same word in the
    // title next to it is replaced.
    EXPECT_NE(csv.find(R"("Mac Activity","[Excluded] Running Hot")"), std::string::npos) << csv;
    EXPECT_NE(csv.find(R"(""state"":""serious"")"), std::string::npos);
}

// One event of every kind the journal, the activity and memory recorders and the installation
// import make, each fully filled.
std::vector<Event> eventsOfEveryKind() {
    const Date t = at("2025-03-04T10:20:30Z");
    const Date earlier = at("2025-02-01T08:00:00Z");
    std::vector<Event> events;
    // Each event starts from the sample, and fill runs last, so it can override the category and
    // importance set here or replace the event completely.
    auto add = [&](EventCategory category, auto fill) {
        Event event = nimbus();
        event.category = category;
        event.importance = Importance::routine;
        fill(event);
        events.push_back(std::move(event));
    };
    const Application app{"com.example.editor",       "Editor", "2.1", "210",
                          "/Applications/Editor.app", earlier};
    Application older = app;
    older.version = "2.0";
    add(EventCategory::applications, [&](Event& e) {
        e.changes = {Change::applicationInstalled(app), Change::applicationUpdated(older, app),
                     Change::applicationRemoved(older)};
        StorageMeasurementRecord size;
        size.item = StorageMeasurementItem::application(app);
        size.breakdown = std::map<std::string, std::int64_t>{{"Contents", 5}};
        size.measuredAt = earlier;
        size.attemptedAt = t;
        size.bytes = 5;
        e.applicationSizeAfter = size;
        e.removedApplicationSize = size;
    });
    BackgroundItem item = BackgroundItem::make("com.example.agent", "/etc/agent.plist",
                                               BackgroundItem::Kind::daemon, "/usr/bin/agent");
    // The digests contain "2", "a" and "e", the short private values used by the test below, so a
    // replacement inside them would be noticed.
    item.definitionFingerprints =
        std::map<std::string, std::string>{{"Program", "2a5e9f00c0ffee"}, {"RunAtLoad", "a2e0"}};
    item.association = "Possible association based on bundle identifier";
    add(EventCategory::background, [&](Event& e) {
        e.changes = {Change::backgroundAdded(item), Change::backgroundChanged(item, item),
                     Change::backgroundRemoved(item)};
    });
    FolderSize folder = FolderSize::make("/srv/data", "data", 10, {{"logs", 10}}, earlier, true);
    add(EventCategory::storage, [&](Event& e) {
        e.changes = {Change::folderSizeChanged(folder, folder), Change::freeDiskSpaceChanged(1, 2),
                     Change::trashBecameEmpty("/home/u/.Trash", 3)};
        e.volumeContext = VolumeContext{.name = "Data", .fileSystem = "ext4"};
    });
    add(EventCategory::system, [&](Event& e) {
        ObservedMetadata metadata = ObservedMetadata::make(ObservedMetadata::Kind::configuration,
                                                           "/etc/hosts", "hosts", "ae20");
        e.changes = {Change::metadataChanged(std::nullopt, metadata),
                     Change::operatingSystemChanged({"6.1.0", "6.1.0-18"}, {"6.1.2", "6.1.2-1"})};
        e.observationGap = ObservationGap{earlier, t, true};
    });
    // Wraps add for events that carry a system activity. The record is filled before it is copied
    // into the event, because later changes to it would not reach the copy.
    auto activity = [&](SystemActivity::Kind kind, auto fill) {
        add(EventCategory::networking, [&](Event& e) {
            SystemActivity record = SystemActivity::make(Uuid::random(), t, kind);
            fill(record);
            e.systemActivity = record;
        });
    };
    activity(SystemActivity::Kind::wifiChanged, [](SystemActivity& a) {
        WiFiContext wifi;
        wifi.networkName = "Cafe";
        wifi.security = "wpa2Personal";
        a.wifiContext = wifi;
        a.previousWiFi = wifi;
    });
    activity(SystemActivity::Kind::bluetoothChanged, [&](SystemActivity& a) {
        a.bluetoothChange = BluetoothConnectionChange::make("Keyboard", false, "keyboard",
                                                            ObservedSession::make(earlier, t));
    });
    activity(SystemActivity::Kind::networkChanged, [](SystemActivity& a) {
        using State = NetworkConnectionState;
        a.networkChange = NetworkConnectionChange{
            State::make(State::Availability::available, {State::Interface::wifi}),
            State::make(State::Availability::unavailable, {State::Interface::ethernet})};
    });
    activity(SystemActivity::Kind::volumeChanged, [](SystemActivity& a) {
        EnvironmentActivity volume = EnvironmentActivity::make("Backup", "/media/backup", true);
        volume.volume = VolumeContext{.name = "Backup"};
        a.environmentActivity = volume;
    });
    activity(SystemActivity::Kind::thermalChanged, [&](SystemActivity& a) {
        EnvironmentActivity thermal =
            EnvironmentActivity::make("Mac", std::nullopt, std::nullopt, "serious");
        thermal.previousState = "fair";
        thermal.elevatedSince = earlier;
        a.environmentActivity = thermal;
    });
    activity(SystemActivity::Kind::batteryChanged, [&](SystemActivity& a) {
        BatteryActivity battery;
        battery.kind = BatteryActivity::Kind::switchedToBattery;
        battery.session = ObservedSession::make(earlier, t);
        a.batteryActivity = battery;
        a.observedSession = ObservedSession::make(earlier, t);
    });
    add(EventCategory::downloads, [&](Event& e) {
        MemoryRecord memory = MemoryRecord::make(MemoryRecord::Kind::downloaded, t, "report.pdf",
                                                 "/home/u/report.pdf", "Browser", "org.browser");
        memory.sourceURL = "https://example.com/report.pdf";
        memory.lastOpened = earlier;
        memory.contentType = "com.adobe.pdf";
        e.memory = memory;
    });
    add(EventCategory::applications, [&](Event& e) {
        // Assigns a whole new event, so nothing from the sample or from add remains in this one.
        e = InstallationRecord{"editor", "2.1", earlier, "package_source_apt", t}.event();
    });
    return events;
}

// Collects, from an event object, the compact text of every member whose value is a date, an
// enumeration or a digest, with the member's name.
void keptTexts(simdjson::dom::element value, std::vector<std::string>& found) {
    // Members are chosen by name alone, at whatever depth they occur. The set is built once and
    // its views point to literals, which live as long as the program.
    static const std::set<std::string_view> kept = {"timestamp",
                                                    "intervalStart",
                                                    "modified",
                                                    "measuredAt",
                                                    "attemptedAt",
                                                    "observedAt",
                                                    "startedAt",
                                                    "endedAt",
                                                    "elevatedSince",
                                                    "start",
                                                    "end",
                                                    "recordedAt",
                                                    "importedAt",
                                                    "lastOpened",
                                                    "category",
                                                    "importance",
                                                    "kind",
                                                    "availability",
                                                    "interfaces",
                                                    "state",
                                                    "previousState",
                                                    "association",
                                                    "definitionFingerprints"};
    if (value.is_object()) {
        for (const auto member : simdjson::dom::object(value)) {
            // A listed member is stored whole, with key and value, and is not searched further;
            // other members are followed down through objects and arrays. Minifying gives the same
            // compact form as the cleaned text, so an entry such as "kind":"wifiChanged" can be
            // looked up there as a plain substring.
            if (kept.contains(member.key)) {
                found.push_back("\"" + std::string(member.key) +
                                "\":" + simdjson::minify(member.value));
            } else {
                keptTexts(member.value, found);
            }
        }
    } else if (value.is_array()) {
        for (const auto element : simdjson::dom::array(value)) {
            keptTexts(element, found);
        }
    }
}

TEST(HistoryExportTests, DatesEnumerationsAndDigestsSurviveShortPrivateValuesInEveryKind) {
    // Taken by value because the loop body overwrites fields of the event.
    for (Event event : eventsOfEveryKind()) {
        // Private values that occur in every date ("2") and in many raw values ("a", "e").
        event.path = "2";
        event.volumeContext = VolumeContext{.name = "a"};
        event.subtitle = "2 a e";
        // With a memory record, the short values are "2" from the path, "a" from the volume and
        // "e" from the memory title. Without one, the volume's name is changed to "e", so just "2"
        // and "e" are set.
        if (event.memory) {
            event.memory->title = "e";
        } else {
            event.identifier = "e";
            event.volumeContext->name = "e";
            event.path = "2";
        }
        // The text with private details serves as the reference, since nothing in it is replaced.
        // Each listed member found there must appear unchanged in the cleaned text.
        const std::string original = cleaned(event, true);
        const std::string json = cleaned(event);
        // The parser owns the memory behind the parsed elements, so it has to live until keptTexts
        // has copied the texts into strings.
        simdjson::dom::parser parser;
        std::vector<std::string> texts;
        keptTexts(parser.parse(original), texts);
        // Guards the loop below, which would pass without checking anything if no member had been
        // collected.
        EXPECT_GE(texts.size(), 3u) << original;
        for (const std::string& text : texts) {
            EXPECT_NE(json.find(text), std::string::npos) << text << "\nin " << json;
        }
        // Shows that cleaning really took place: the subtitle made of the short values must have
        // changed.
        EXPECT_EQ(json.find("\"subtitle\":\"2 a e\""), std::string::npos) << json;
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

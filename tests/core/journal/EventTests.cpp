/*
 * Checks how an event is written to JSON and read back, how strict the reading is, and what makes
 * two events equal. The helpers build an event with no optional part, one with its optional parts
 * filled, and a minimal JSON text in which one piece can be added, dropped or replaced. The filled
 * event serves the round trip, the comparison and the test that writes one event over another, so
 * a new optional field has to be set there for these tests to notice it.
 */
#include "core/journal/Event.h"

#include "core/platform/Uuid.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// One time has a fraction and one is whole, which shows both ways a number is written. A test
// below spells out the exact JSON of this event, so a changed value here needs the same change
// there.
Event bareEvent() {
    Event event;
    event.id = "e1";
    event.timestamp = Date(1000.5);
    event.intervalStart = Date(900);
    event.title = "Title";
    event.subtitle = "Subtitle";
    event.category = EventCategory::background;
    event.importance = Importance::routine;
    event.symbol = "gearshape";
    return event;
}

// Everything but the path and the size is fixed, so two calls with the same arguments give equal
// records; the comparison of two filled events depends on it.
StorageMeasurementRecord measurement(const std::string& path, std::int64_t bytes) {
    StorageMeasurementRecord record;
    record.item.edit().path = path;
    record.item.edit().name = "Tool";
    record.item.edit().identifier = "com.example.tool";
    record.item.edit().version = "1.0";
    record.item.edit().build = "7";
    record.bytes = bytes;
    record.measuredAt = Date(800);
    record.attempts = 1;
    return record;
}

// Observed a second after it happened.
MemoryRecord memoryRecord(std::string id, MemoryRecord::Kind kind, double at, std::string title) {
    MemoryRecord record;
    record.id = std::move(id);
    record.kind = kind;
    record.timestamp = Date(at);
    record.title = std::move(title);
    record.observedAt = Date(at + 1);
    return record;
}

Event fullEvent() {
    Event event = bareEvent();
    Application app;
    app.bundleID = "com.example.tool";
    app.name = "Tool";
    app.version = "1.0";
    app.build = "7";
    app.path = "/Applications/Tool.app";
    // Two different changes, so that reversing them gives a different list.
    event.changes = {Change::applicationInstalled(app), Change::freeDiskSpaceChanged(10, 5)};
    event.path = "/Applications/Tool.app";
    event.identifier = "com.example.tool";
    event.appID = "com.example.tool";
    event.applicationSizeBefore = measurement("/Applications/Tool.app", 100);
    event.applicationSizeAfter = measurement("/Applications/Tool.app", 200);
    VolumeContext volume;
    volume.name = "Data";
    volume.capacity = 500000000000;
    // Set to false, not left out: the comparison below tells a false from an absent value.
    volume.readOnly = false;
    event.volumeContext = volume;
    event.removedApplicationSize = measurement("/Applications/Old.app", 300);
    event.installationRecord =
        InstallationRecord{"Tool", "1.0", Date(700), "package_source_other", Date(710)};
    SystemActivity activity;
    // A fixed id, since a fresh one would make two filled events unequal. The text has to stay a
    // well-formed UUID because the result is dereferenced unchecked.
    activity.id = *Uuid::parse("6B1F3C52-0A8E-4C57-B1D2-0F3E4A5B6C7D");
    activity.timestamp = Date(950);
    activity.kind = SystemActivity::Kind::lowPowerModeChanged;
    activity.lowPowerModeEnabled = true;
    event.systemActivity = activity;
    ObservationGap gap;
    gap.start = Date(100);
    gap.end = Date(900);
    event.observationGap = gap;
    MemoryRecord memory = memoryRecord("m1", MemoryRecord::Kind::clipboard, 990, "Copied text");
    memory.text = "hello";
    event.memory = memory;
    return event;
}

// A list that shows many memory records writes each one's event over the last one's.
TEST(EventTests, MemoryRecordEventWrittenOverAnotherKeepsNothingOfIt) {
    // The two records fill different fields: this one a path and a time of last opening, the other
    // an app, a payload and a text. Whatever stays behind from one shows up in the other.
    MemoryRecord opened = memoryRecord("f1", MemoryRecord::Kind::fileOpened, 1200, "Report.pdf");
    opened.path = "/home/a/Report.pdf";
    opened.lastOpened = Date(1100);
    MemoryRecord copied = memoryRecord("c1", MemoryRecord::Kind::clipboard, 1300, "Copied image");
    copied.appID = "org.example.viewer";
    copied.payload = Bytes{0x89, 0x50};
    copied.text = "alt text";
    // An empty event, a filled one and the events of both records; with two records to write, that
    // makes eight pairs, among them each record over its own event.
    const Event befores[] = {Event(), fullEvent(), opened.event(), copied.event()};
    for (const MemoryRecord* record : {&opened, &copied}) {
        Event expected = record->event();
        // Writing over an event leaves the subtitle empty, where event() may fill it. The old
        // subtitle must be gone as well, not merely left alone.
        expected.subtitle.clear();
        for (const Event& before : befores) {
            // A fresh copy for each pair, because the record is written into the event in place.
            Event written = before;
            record->writeEvent(written);
            EXPECT_EQ(written, expected) << record->id << " over " << before.id;
        }
    }
}

TEST(EventTests, RoundTripKeepsEveryEmbeddedRecord) {
    const Event event = fullEvent();
    const std::string json = encodeJson(event);
    const Event decoded = decodeJson<Event>(json);
    EXPECT_EQ(decoded, event);
    // Writing the decoded event again must give the same bytes, which also covers the order of
    // keys and the form of numbers.
    EXPECT_EQ(encodeJson(decoded), json);
    // A field that writing, reading and comparing all passed over would get through the two checks
    // above, so the text itself is searched too.
    for (const char* key :
         {"\"changes\":[{", "\"path\":", "\"identifier\":", "\"appID\":",
          "\"applicationSizeBefore\":{", "\"applicationSizeAfter\":{", "\"volumeContext\":{",
          "\"removedApplicationSize\":{", "\"installationRecord\":{", "\"systemActivity\":{",
          "\"observationGap\":{", "\"memory\":{"}) {
        EXPECT_NE(json.find(key), std::string::npos) << key;
    }
}

TEST(EventTests, AbsentOptionalsAreLeftOutAndStayAbsent) {
    const Event event = bareEvent();
    const std::string json = encodeJson(event);
    // Compares the whole text: the order of the keys, 900 without a decimal point, and the empty
    // list of changes, which is written although absent optionals are not.
    EXPECT_EQ(json, R"({"id":"e1","timestamp":1000.5,"intervalStart":900,"title":"Title",)"
                    R"("subtitle":"Subtitle","category":"Background items",)"
                    R"("importance":"routine","changes":[],"symbol":"gearshape"})");
    EXPECT_EQ(decodeJson<Event>(json), event);
}

// A valid minimal event with `insert` placed before its closing brace.
std::string minimalWith(const std::string& insert) {
    // An insert has to bring its own leading comma, as in ,"path":null, because the last key is
    // not followed by one.
    return R"({"id":"e","timestamp":1,"intervalStart":1,"title":"t","subtitle":"s",)"
           R"("category":"Storage","importance":"prominent","changes":[],"symbol":"x")" +
           insert + "}";
}

// The minimal event without one of its keys, or with it replaced.
std::string minimalReplacing(const std::string& from, const std::string& to) {
    std::string json = minimalWith("");
    // Replaces the first place only. If the piece is not found, replace throws out_of_range, so a
    // mistyped piece fails the test instead of passing the minimal event on unchanged.
    json.replace(json.find(from), from.size(), to);
    return json;
}

TEST(EventTests, DecodingIsStrictAboutRequiredKeysAndRawValues) {
    struct Case {
        const char* situation;
        std::string json;
    };
    // A dropped key takes one comma with it, the one before it for the last key and the one after
    // it for the others. Otherwise the text would be broken JSON and would fail for that reason,
    // not for the missing key. A mistake inside an embedded record must fail the whole event.
    const Case failing[] = {
        {"no symbol", minimalReplacing(R"(,"symbol":"x")", "")},
        {"no intervalStart", minimalReplacing(R"("intervalStart":1,)", "")},
        {"no changes", minimalReplacing(R"("changes":[],)", "")},
        {"null title", minimalReplacing(R"("title":"t")", R"("title":null)")},
        {"lower-case category", minimalReplacing(R"("Storage")", R"("background items")")},
        {"title-case category", minimalReplacing(R"("Storage")", R"("Background Items")")},
        {"capitalised importance", minimalReplacing(R"("prominent")", R"("Prominent")")},
        {"timestamp as text", minimalReplacing(R"("timestamp":1)", R"("timestamp":"1")")},
        {"bad change", minimalReplacing(R"("changes":[])", R"("changes":[{"nope":{}}])")},
        {"memory without pinned",
         minimalWith(R"(,"memory":{"id":"m","kind":"clipboard","timestamp":1,"title":"t",)"
                     R"("observedAt":1})")},
        {"installation without importedAt",
         minimalWith(R"(,"installationRecord":{"name":"n","version":"v","recordedAt":1,)"
                     R"("packageSource":"p"})")},
        {"gap of wrong type", minimalWith(R"(,"observationGap":[])")},
    };
    for (const Case& c : failing) {
        // Only a DecodingError counts. A failed case does not stop the loop, and its situation
        // names it in the output.
        EXPECT_THROW(decodeJson<Event>(c.json), DecodingError) << c.situation;
    }
}

TEST(EventTests, NullOptionalsAndUnknownKeysAreAccepted) {
    struct Case {
        std::string json;
        EventCategory category;
    };
    // The first three change only the category; the last gives nulls for optional parts and a key
    // that the event does not know.
    const Case cases[] = {
        {minimalReplacing(R"("Storage")", R"("Background items")"), EventCategory::background},
        {minimalReplacing(R"("Storage")", R"("Mac Activity")"), EventCategory::system},
        {minimalReplacing(R"("Storage")", R"("Recent Files")"), EventCategory::files},
        {minimalWith(R"(,"path":null,"memory":null,"systemActivity":null,"future":{"a":1})"),
         EventCategory::storage},
    };
    for (const Case& c : cases) {
        const Event event = decodeJson<Event>(c.json);
        EXPECT_EQ(event.category, c.category) << c.json;
        // Holds for a key that is missing, as in the first three, and for one that is null, as in
        // the last.
        EXPECT_FALSE(event.path.has_value());
        EXPECT_FALSE(event.memory.has_value());
        // A null is read as absent, so it must not come back when the event is written again.
        EXPECT_EQ(encodeJson(event).find("null"), std::string::npos);
    }
}

TEST(EventTests, SystemCategoryIsShownAsSystemActivityButStoredAsBefore) {
    EXPECT_EQ(displayName(EventCategory::system), "System Activity");
    // The shown name can change freely, but this raw value is what reading accepts. With another
    // one, events already stored under it could no longer be read.
    EXPECT_EQ(toRaw(EventCategory::system), "Mac Activity");
    EXPECT_EQ(displayName(EventCategory::files), "Recent Files");
    EXPECT_EQ(displayName(EventCategory::background), "Background items");
}

TEST(EventTests, EqualityComparesEveryFieldAndChangeOrder) {
    const Event event = fullEvent();
    // The second event is built anew, so equality has to come from the values.
    EXPECT_EQ(event, fullEvent());

    Event otherSubtitle = event;
    otherSubtitle.subtitle = "Other";
    EXPECT_NE(event, otherSubtitle);

    Event reordered = event;
    // The same changes in another order make a different event.
    std::reverse(reordered.changes.begin(), reordered.changes.end());
    EXPECT_NE(event, reordered);

    Event otherMemory = event;
    // Reaches into an embedded record: comparing only whether both events have one would miss
    // this.
    otherMemory.memory->pinned = true;
    EXPECT_NE(event, otherMemory);

    Event otherVolume = event;
    // From false to absent, which must count as a difference.
    otherVolume.volumeContext->readOnly.reset();
    EXPECT_NE(event, otherVolume);

    Event noGap = event;
    noGap.observationGap.reset();
    EXPECT_NE(event, noGap);
}

TEST(EventTests, CategoriesAndImportancesReadOnlyTheirExactRawValues) {
    // A new category has to be counted here. The assertion stops the test on a wrong size, before
    // the first and last elements are read.
    ASSERT_EQ(allEventCategories.size(), 8u);
    EXPECT_EQ(allEventCategories.front(), EventCategory::applications);
    EXPECT_EQ(allEventCategories.back(), EventCategory::clipboard);
    for (const EventCategory category : allEventCategories) {
        // Two categories sharing one raw value would fail here, since only one of them could come
        // back.
        EXPECT_EQ(fromRaw<EventCategory>(toRaw(category)), category);
    }
    EXPECT_EQ(toRaw(EventCategory::background), "Background items");
    // A trailing space is not trimmed. An unknown value gives nullopt, with no category to fall
    // back on.
    EXPECT_EQ(fromRaw<EventCategory>("Applications "), std::nullopt);
    EXPECT_EQ(fromRaw<Importance>("routine"), Importance::routine);
    EXPECT_EQ(fromRaw<Importance>("Routine"), std::nullopt);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

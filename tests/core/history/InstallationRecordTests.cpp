#include "core/history/InstallationRecord.h"

#include "core/journal/Event.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// 2024-04-05T12:34:56Z
constexpr double recordedUnix = 1712320496;

InstallationRecord exampleTool() {
    return InstallationRecord{.name = "Example Tool",
                              .version = "2.1",
                              .recordedAt = Date::fromUnix(recordedUnix),
                              .packageSource = "package_source_other",
                              .importedAt = Date(734100000.5)};
}

TEST(InstallationRecordTests, IdentityHashesTheCompactEscapedJsonArray) {
    struct Case {
        InstallationRecord record;
        // sha256 of the expected text, computed apart with sha256sum.
        const char* hashedText;
        const char* digest;
    };
    const Case cases[] = {
        {exampleTool(), R"(["Example Tool","2.1","1712320496.0","package_source_other"])",
         "e14a18e43d641bb6225b003b6e75e5efd7fcb63017d773fd5466355a8cf206b7"},
        {{"Safari/Tools", "1.0", Date::fromUnix(recordedUnix + 0.25), "package_source_apple",
          Date(0)},
         R"(["Safari\/Tools","1.0","1712320496.25","package_source_apple"])",
         "a4c4134a73ff4e202f836939da9ddd8a1a6832a31831bb546e016a90eb91ee22"},
        {{"Aplicación", "", Date::fromUnix(recordedUnix), "", Date(0)},
         R"(["Aplicación","","1712320496.0",""])",
         "e1512b90e2f4934115424531862bca308a24adbe09926b957e5d0b229af3ac28"},
        {{"a\"b\\c\nd\te", "x", Date::fromUnix(0.5), "p", Date(0)},
         R"(["a\"b\\c\nd\te","x","0.5","p"])",
         "0a43d132c6bc99e3b1690e871adfad2b4b803b9c6867707020f890b9ee75bc67"},
    };
    for (const Case& c : cases) {
        const std::string id = c.record.id();
        EXPECT_EQ(id, std::string("installation-") + c.digest) << c.hashedText;
        EXPECT_EQ(id.size(), 77u);
    }
}

TEST(InstallationRecordTests, ImportTimeKeepsIdentityButBreaksEquality) {
    const InstallationRecord record = exampleTool();
    InstallationRecord reimported = record;
    reimported.importedAt = Date(900000000);
    EXPECT_EQ(reimported.id(), record.id());
    EXPECT_NE(reimported, record);
}

TEST(InstallationRecordTests, RoundTripKeepsEveryFieldAndTheIdentity) {
    InstallationRecord record = exampleTool();
    record.recordedAt = Date(734013296.123456789);
    const std::string json = encodeJson(record);
    EXPECT_EQ(json, R"({"name":"Example Tool","version":"2.1","recordedAt":734013296.1234568,)"
                    R"("packageSource":"package_source_other","importedAt":734100000.5})");
    const auto decoded = decodeJson<InstallationRecord>(json);
    EXPECT_EQ(decoded, record);
    EXPECT_EQ(decoded.id(), record.id());
}

TEST(InstallationRecordTests, WhatARunSaysIsKeptAfterTheFiveKeysAndLeavesTheIdentity) {
    InstallationRecord record = exampleTool();
    record.aptRun = Date(734013000);
    record.requested = false;
    record.previousVersion = "1:2.0";
    record.application = true;
    const std::string json = encodeJson(record);
    // A reader that knows only the five keys reads the record as before (unknown keys skipped).
    EXPECT_EQ(json, R"({"name":"Example Tool","version":"2.1","recordedAt":734013296,)"
                    R"("packageSource":"package_source_other","importedAt":734100000.5,)"
                    R"("aptRun":734013000,"requested":false,"previousVersion":"1:2.0",)"
                    R"("application":true})");
    EXPECT_EQ(decodeJson<InstallationRecord>(json), record);
    EXPECT_EQ(record.id(), exampleTool().id());
}

TEST(InstallationRecordTests, DecodingNeedsAllFiveKeysAndIgnoresOthers) {
    struct Case {
        const char* situation;
        const char* json;
    };
    const Case failing[] = {
        {"no importedAt", R"({"name":"n","version":"v","recordedAt":1,"packageSource":"p"})"},
        {"no version", R"({"name":"n","recordedAt":1,"packageSource":"p","importedAt":2})"},
        {"null name",
         R"({"name":null,"version":"v","recordedAt":1,"packageSource":"p","importedAt":2})"},
        {"date as text",
         R"({"name":"n","version":"v","recordedAt":"1","packageSource":"p","importedAt":2})"},
        {"version as number",
         R"({"name":"n","version":2,"recordedAt":1,"packageSource":"p","importedAt":2})"},
    };
    for (const Case& c : failing) {
        EXPECT_THROW(decodeJson<InstallationRecord>(c.json), DecodingError) << c.situation;
    }
    const auto record = decodeJson<InstallationRecord>(
        R"({"id":"x","name":"n","version":"v","recordedAt":1,"packageSource":"p","importedAt":2})");
    EXPECT_EQ(record, (InstallationRecord{"n", "v", Date(1), "p", Date(2)}));
}

TEST(InstallationRecordTests, MaintenanceRecordsAreRoutineByCaseSensitivePrefix) {
    struct Case {
        const char* name;
        bool routine;
    };
    const Case cases[] = {
        {"XProtectPlistConfigData", true},
        {"MRTConfigData", true},
        {"Gatekeeper Configuration Data", true},
        {"Core Services Application Configuration Data", true},
        {"xprotectplistconfigdata", false},
        {"Apple XProtect", false},
        {"Example Tool", false},
    };
    for (const Case& c : cases) {
        InstallationRecord record = exampleTool();
        record.name = c.name;
        EXPECT_EQ(record.isRoutine(), c.routine) << c.name;
    }
}

TEST(InstallationRecordTests, UnattendedUpgradesAndDependenciesAreRoutine) {
    struct Case {
        const char* packageSource;
        bool routine;
    };
    const Case cases[] = {
        {"package_source_unattended", true}, {"package_source_apt_automatic", true},
        {"package_source_apt", false},       {"package_source_dpkg", false},
        {"package_source_other", false},
    };
    for (const Case& c : cases) {
        InstallationRecord record = exampleTool();
        record.packageSource = c.packageSource;
        EXPECT_EQ(record.isRoutine(), c.routine) << c.packageSource;
    }
}

TEST(InstallationRecordTests, SourceDescriptionMatchesExactly) {
    struct Case {
        const char* packageSource;
        const char* description;
    };
    const Case cases[] = {
        {"package_source_apple", "Apple"},
        {"package_source_other", "Other installer"},
        {"package_source_apt", "APT"},
        {"package_source_apt_automatic", "APT (dependency)"},
        {"package_source_unattended", "Unattended upgrades"},
        {"package_source_dpkg", "dpkg"},
        {"PACKAGE_SOURCE_APPLE", "Not recorded"},
        {"package_source_APT", "Not recorded"},
        {"", "Not recorded"},
    };
    for (const Case& c : cases) {
        InstallationRecord record = exampleTool();
        record.packageSource = c.packageSource;
        EXPECT_EQ(record.sourceDescription(), c.description);
    }
}

TEST(InstallationRecordTests, EventShowsTheRecordAtItsRecordingTime) {
    const InstallationRecord record = exampleTool();
    const Event event = record.event();
    EXPECT_EQ(event.id, record.id());
    EXPECT_EQ(event.timestamp, record.recordedAt);
    EXPECT_EQ(event.intervalStart, record.recordedAt);
    EXPECT_EQ(event.title, "Example Tool Installation Recorded");
    EXPECT_EQ(event.subtitle, "Version 2.1");
    EXPECT_EQ(event.category, EventCategory::applications);
    EXPECT_EQ(event.importance, Importance::prominent);
    EXPECT_EQ(event.symbol, "clock.badge.checkmark");
    EXPECT_EQ(event.installationRecord, record);
    EXPECT_TRUE(event.changes.empty());
    EXPECT_FALSE(event.path || event.identifier || event.appID || event.applicationSizeBefore ||
                 event.applicationSizeAfter || event.removedApplicationSize ||
                 event.volumeContext || event.systemActivity || event.observationGap ||
                 event.memory);

    struct Case {
        const char* name;
        const char* version;
        const char* subtitle;
        Importance importance;
    };
    const Case cases[] = {
        {"Example Tool", "", "Version not recorded", Importance::prominent},
        {"Example Tool", " ", "Version  ", Importance::prominent},
        {"XProtectPayloads", "151", "Version 151", Importance::routine},
        // A Debian epoch is left out, as package tools show versions.
        {"clang-14", "1:14.0.6-12", "Version 14.0.6-12", Importance::prominent},
        {"odd", "1:", "Version 1:", Importance::prominent},
    };
    for (const Case& c : cases) {
        InstallationRecord variant = record;
        variant.name = c.name;
        variant.version = c.version;
        EXPECT_EQ(variant.event().subtitle, c.subtitle);
        EXPECT_EQ(variant.event().importance, c.importance);
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

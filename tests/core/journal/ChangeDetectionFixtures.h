/*
 * Builds small valid records with predictable paths and identifiers, so that a test states just
 * the fields it cares about. The application and agent builders place their records below the same
 * roots that the snapshot builder marks as covered, which lets a comparison report them without
 * further setup. A separate fixture pins the locale for tests that read formatted text.
 */
#pragma once

// Small records for the change-detection tests. Snapshots see "/Applications" and
// "/Library/LaunchAgents" completely unless a test says otherwise.
#include "core/journal/Snapshot.h"
#include "core/platform/Text.h"
#include "core/platform/Uuid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace kestrune::fixtures {

inline constexpr const char* applicationsRoot = "/Applications";
inline constexpr const char* agentsRoot = "/Library/LaunchAgents";

// An empty bundleID asks for the default, so app("Tool") gets "com.example.Tool" and the path
// "/Applications/Tool.app".
inline Application app(const std::string& name, const std::string& version = "1.0",
                       const std::string& build = "1", const std::string& bundleID = "") {
    Application application;
    application.bundleID = bundleID.empty() ? "com.example." + name : bundleID;
    application.name = name;
    application.version = version;
    application.build = build;
    application.path = std::string(applicationsRoot) + "/" + name + ".app";
    return application;
}

inline BackgroundItem agent(const std::string& identifier,
                            std::optional<std::string> program = std::nullopt) {
    BackgroundItem item;
    item.identifier = identifier;
    item.path = std::string(agentsRoot) + "/" + identifier + ".plist";
    item.program = std::move(program);
    // A fingerprint is present from the start because items without one on either side cannot have
    // their definitions compared.
    item.definitionFingerprints = std::map<std::string, std::string>{{"RunAtLoad", "aa"}};
    return item;
}

inline FolderSize folder(const std::string& path, std::int64_t bytes,
                         std::map<std::string, std::int64_t> breakdown = {}) {
    FolderSize size;
    size.path = path;
    // The name is the last path component, "Downloads" for "/home/me/Downloads"; a path without a
    // slash is its own name.
    const auto slash = path.find_last_of('/');
    size.name = slash == std::string::npos ? path : path.substr(slash + 1);
    size.bytes = bytes;
    size.breakdown = std::move(breakdown);
    return size;
}

// The text must be a valid UUID, since the parse result is dereferenced without a check.
inline Uuid uuid(const char* text) {
    return *Uuid::parse(text);
}

inline Snapshot snapshot(const char* id, double timestamp) {
    Snapshot s;
    s.id = uuid(id);
    s.timestamp = Date(timestamp);
    s.coverage.applicationRoots = {applicationsRoot};
    s.coverage.backgroundRoots = {agentsRoot};
    return s;
}

inline constexpr const char* fromID = "00000000-0000-4000-8000-00000000000A";
inline constexpr const char* toID = "00000000-0000-4000-8000-00000000000B";

// Byte counts are formatted in the locale: these tests read them in American English.
class EnglishLocale : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved here and restored in TearDown, as the locale outlives the test.
        saved_ = Text::locale();
        Text::setLocale("en_US");
    }
    void TearDown() override { Text::setLocale(saved_); }

private:
    std::string saved_;
};

} // namespace kestrune::fixtures

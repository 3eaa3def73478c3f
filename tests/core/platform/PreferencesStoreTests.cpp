#include "core/platform/PreferencesStore.h"

#include "core/platform/JsonReader.h"
#include "support/FaultyFiles.h"
#include "support/FileChecks.h"
#include "support/FixtureTree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrune {
namespace {

PreferenceValues everyKind() {
    return {
        {"bool", {true}},
        {"integer", {std::int64_t{-7}}},
        {"double", {0.1}},
        {"text", {std::string("caf\xC3\xA9")}},
        {"data", {bytesOf("[{}]")}},
        {"date", {Date(12.5)}},
        {"list", {PreferenceValue::List{{std::string("/a")}, {false}}}},
        {"dictionary", {PreferenceValue::Dictionary{{"nested", {std::int64_t{1}}}}}},
    };
}

TEST(PreferencesFile, EveryKindReadsBackAsItself) {
    const PreferenceValues values = everyKind();
    const std::string json = PreferencesFile::encode(values);
    EXPECT_EQ(json.substr(0, 30), "{\"bool\":{\"bool\":true},\"data\":{");
    EXPECT_EQ(PreferencesFile::decode(json), values);
}

TEST(PreferencesFile, RefusesAnythingButKnownKindsOfOneValue) {
    const char* cases[] = {
        "[]",
        "{\"a\":true}",
        "{\"a\":{}}",
        "{\"a\":{\"bool\":true,\"text\":\"x\"}}",
        "{\"a\":{\"colour\":\"red\"}}",
        "{\"a\":{\"integer\":1.5}}",
        "{\"a\":{\"data\":\"%%\"}}",
        "{\"a\":{\"list\":[true]}}",
        "{\"a\":{\"bool\":true}",
    };
    for (const char* json : cases) {
        EXPECT_THROW(PreferencesFile::decode(json), DecodingError) << json;
    }
}

class PreferencesStoreTest : public ::testing::Test {
protected:
    std::string path() const { return tree.path("Kestrune/preferences.json"); }
    FixtureTree tree;
};

TEST_F(PreferencesStoreTest, AMissingFileGivesNoValuesAndNoIssue) {
    PreferencesStore store(path());
    const auto loaded = store.load();
    EXPECT_TRUE(loaded.values.empty());
    EXPECT_EQ(loaded.issue, std::nullopt);
}

TEST_F(PreferencesStoreTest, UnreadableFilesAreSetAsideUnderFreeNames) {
    tree.file("Kestrune/preferences.unreadable.json", "first");
    tree.file("Kestrune/preferences.json", "second");
    PreferencesStore store(path());
    const auto loaded = store.load();
    EXPECT_TRUE(loaded.values.empty());
    ASSERT_TRUE(loaded.issue);
    EXPECT_NE(loaded.issue->find("preferences.unreadable-2.json"), std::string::npos);
    EXPECT_EQ(contents(tree.path("Kestrune/preferences.unreadable.json")), "first");
    EXPECT_EQ(contents(tree.path("Kestrune/preferences.unreadable-2.json")), "second");
    EXPECT_NO_THROW(store.save({{"a", {true}}}));
}

TEST_F(PreferencesStoreTest, AFileThatCanBeNeitherReadNorSetAsideIsNeverOverwritten) {
    tree.file("Kestrune/preferences.json", "{broken");
    FaultyFiles files;
    files.failCall("renameNoReplace", 1, EROFS);
    PreferencesStore store(path(), files);
    EXPECT_TRUE(store.load().issue);
    EXPECT_THROW(store.save({{"a", {true}}}), PreferencesStore::RefusedError);
    EXPECT_EQ(contents(path()), "{broken");

    files.failPath("open", "preferences.json", EACCES);
    tree.file("Kestrune/preferences.json", "{}");
    EXPECT_TRUE(store.load().issue);
    EXPECT_THROW(store.save({}), PreferencesStore::RefusedError);

    files.clearFaults();
    EXPECT_EQ(store.load().issue, std::nullopt);
    EXPECT_NO_THROW(store.save({{"a", {true}}}));
}

// Passes every call to the real file system and kills the process right after the nth one.
class KillingFiles final : public FileSystem {
public:
    explicit KillingFiles(int killAfter) : killAfter_(killAfter) {}

    int open(const std::string& path, int flags, unsigned mode) override {
        return counted(real_.open(path, flags, mode));
    }
    std::size_t read(int fd, void* buffer, std::size_t size) override {
        return counted(real_.read(fd, buffer, size));
    }
    std::size_t write(int fd, const void* data, std::size_t size) override {
        return counted(real_.write(fd, data, size));
    }
    void fsync(int fd) override { counted((real_.fsync(fd), 0)); }
    void close(int fd) override { counted((real_.close(fd), 0)); }
    void fchmod(int fd, unsigned mode) override { counted((real_.fchmod(fd, mode), 0)); }
    FileStatus fstat(int fd) override { return counted(real_.fstat(fd)); }
    std::optional<FileStatus> status(const std::string& path, bool followLinks) override {
        return counted(real_.status(path, followLinks));
    }
    void rename(const std::string& from, const std::string& to) override {
        counted((real_.rename(from, to), 0));
    }
    void renameNoReplace(const std::string& from, const std::string& to) override {
        counted((real_.renameNoReplace(from, to), 0));
    }
    void unlink(const std::string& path) override { counted((real_.unlink(path), 0)); }
    void mkdir(const std::string& path, unsigned mode) override {
        counted((real_.mkdir(path, mode), 0));
    }
    void rmdir(const std::string& path) override { counted((real_.rmdir(path), 0)); }
    void chmod(const std::string& path, unsigned mode) override {
        counted((real_.chmod(path, mode), 0));
    }
    std::vector<std::string> list(const std::string& path) override {
        return counted(real_.list(path));
    }
    void syncFolder(const std::string& path) override { counted((real_.syncFolder(path), 0)); }

private:
    template <class T> T counted(T result) {
        if (++calls_ == killAfter_) {
            ::kill(::getpid(), SIGKILL);
        }
        return result;
    }

    FileSystem& real_ = FileSystem::real();
    const int killAfter_;
    int calls_ = 0;
};

// A save killed after each of its file-system calls: the file holds the old values or the new
// ones, and the next load removes what the killed save left behind.
TEST_F(PreferencesStoreTest, ASaveKilledAtAnyPointLeavesOneCompleteVersion) {
    const PreferenceValues before{{"a", {std::int64_t{1}}}};
    const PreferenceValues after = everyKind();
    for (int killAfter = 1; killAfter < 100; ++killAfter) {
        SCOPED_TRACE(killAfter);
        Files::removeTree(tree.path("Kestrune"));
        PreferencesStore(path()).save(before);

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            KillingFiles killing(killAfter);
            PreferencesStore(path(), killing).save(after);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const bool completed = WIFEXITED(status) && WEXITSTATUS(status) == 0;

        const auto loaded = PreferencesStore(path()).load();
        EXPECT_EQ(loaded.issue, std::nullopt);
        EXPECT_TRUE(loaded.values == before || loaded.values == after);
        EXPECT_EQ(FileSystem::real().list(tree.path("Kestrune")),
                  std::vector<std::string>{"preferences.json"});
        if (completed) {
            EXPECT_EQ(loaded.values, after);
            return;
        }
    }
    FAIL() << "the save never completed";
}

} // namespace
} // namespace kestrune

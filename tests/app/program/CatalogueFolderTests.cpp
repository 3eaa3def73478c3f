#include "app/program/CatalogueFolder.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

TEST(CatalogueFolderTest, TestsChooseThenTheBuildsOwnProgramsThenTheInstall) {
    struct Case {
        CatalogueFolders folders;
        const char* expected;
    };
    const Case cases[] = {
        // A test's folder, wherever the program is.
        {{"/tmp/t/locale", "/b/build/src/app/kestrune", "/b/build", "/usr/share/locale"},
         "/tmp/t/locale"},
        // A program of the build, or a test program anywhere below it, reads the build's.
        {{std::nullopt, "/b/build/src/app/kestrune", "/b/build", "/usr/share/locale"},
         "/b/build/locale"},
        {{std::nullopt, "/b/build/tests/smoke/kestrune_smoke_test", "/b/build/", "/usr/share/locale"},
         "/b/build/locale"},
        // A folder whose name only begins with the build's, and an installed program.
        {{std::nullopt, "/b/build-old/src/app/kestrune", "/b/build", "/usr/share/locale"},
         "/usr/share/locale"},
        {{std::nullopt, "/b/build/../elsewhere/kestrune", "/b/build", "/usr/share/locale"},
         "/usr/share/locale"},
        {{std::nullopt, "/usr/bin/kestrune", "/b/build", "/usr/share/locale"}, "/usr/share/locale"},
        // The package's build knows no build folder; an unknown program path is not the build's.
        {{std::nullopt, "/b/build/src/app/kestrune", std::nullopt, "/usr/share/locale"},
         "/usr/share/locale"},
        {{std::nullopt, "", "/b/build", "/usr/share/locale"}, "/usr/share/locale"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooseCatalogueFolder(c.folders), c.expected) << c.folders.program;
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

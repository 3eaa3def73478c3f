/*
 * Checks which command lines are answered at once and which start the program. An answer carries
 * an exit code with the text for stdout and for stderr, while an empty optional means that the
 * program should run. Each test walks a table of argument lists through one helper that puts the
 * program's name in front: help and version first, then rejected arguments, then an empty line and
 * Qt's own options.
 */
#include "app/program/CommandLine.h"

#include <gtest/gtest.h>

#include <regex>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

// The list is taken by value, so the name can be prepended without changing the case table. The
// name fills the place of argv[0]: {"-x"} is passed on as {"kestrune", "-x"}.
std::optional<CommandLineAnswer> answer(QStringList arguments) {
    arguments.prepend("kestrune");
    return answerCommandLine(arguments);
}

TEST(CommandLineTest, HelpAndVersionAnswerOnStdoutAndEndWithZero) {
    // The release, or a build after it: "+git<yyyymmdd>.<short hash>".
    const std::regex version(R"(Kestrune [0-9]+\.[0-9]+\.[0-9]+(\+git[0-9]{8}\.[0-9a-f]+)?\n)");
    // Help wins when both are asked for, and a Qt option with its value ahead of "--version" is
    // passed over rather than rejected.
    const struct {
        QStringList arguments;
        bool help;
    } cases[] = {
        {{"--help"}, true},      {{"-h"}, true},          {{"-help"}, true},
        {{"--version"}, false},  {{"-v"}, false},         {{"-platform", "xcb", "--version"}, false},
        {{"--help", "--version"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const std::optional<CommandLineAnswer> answered = answer(c.arguments);
        ASSERT_TRUE(answered);
        EXPECT_EQ(answered->exitCode, 0);
        EXPECT_EQ(answered->error, "");
        if (c.help) {
            // Searching backwards from position 0 can only match at the start, so this is a prefix
            // test: text before "Usage" gives npos and fails.
            EXPECT_EQ(answered->output.rfind("Usage: kestrune [options]\n", 0), 0u);
            EXPECT_NE(answered->output.find("\n  -h, --help     Show this help and exit.\n"),
                      std::string::npos)
                << answered->output;
            EXPECT_NE(answered->output.find("\n  -v, --version  Show the version and exit.\n"),
                      std::string::npos);
            EXPECT_NE(answered->output.find("kestrune(1)"), std::string::npos);
            // Qt's options are mentioned, not listed one by one.
            EXPECT_EQ(answered->output.find("--platform"), std::string::npos);
        } else {
            EXPECT_TRUE(std::regex_match(answered->output, version)) << answered->output;
        }
    }
}

TEST(CommandLineTest, WhatNobodyKnowsEndsWithTwoAndAShortMessage) {
    // An unknown option outranks help, so "--help --frobnicate" ends with 2. After "--" nothing is
    // read as an option, which makes "--help" there an unexpected argument.
    const struct {
        QStringList arguments;
        const char* firstLine;
    } cases[] = {
        {{"--frobnicate"}, "kestrune: Unknown option 'frobnicate'.\n"},
        {{"-x"}, "kestrune: Unknown option 'x'.\n"},
        {{"--help", "--frobnicate"}, "kestrune: Unknown option 'frobnicate'.\n"},
        {{"-platform"}, "kestrune: Missing value after '-platform'.\n"},
        {{"--version=2"}, "kestrune: Unexpected value after '--version'.\n"},
        {{"notes.txt"}, "kestrune: Unexpected argument 'notes.txt'.\n"},
        {{"--", "--help"}, "kestrune: Unexpected argument '--help'.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const std::optional<CommandLineAnswer> answered = answer(c.arguments);
        ASSERT_TRUE(answered);
        EXPECT_EQ(answered->exitCode, 2);
        EXPECT_EQ(answered->output, "");
        // The whole of stderr is compared, so each case gives exactly two lines: its own and the
        // hint.
        EXPECT_EQ(answered->error,
                  std::string(c.firstLine) + "Try 'kestrune --help' for more information.\n");
    }
}

TEST(CommandLineTest, NoArgumentsAndQtsOwnOptionsRunTheProgram) {
    // Qt's options pass with one dash or two, and with the value as the next argument or joined by
    // "=".
    const QStringList cases[] = {
        {},
        {"-platform", "offscreen"},
        {"--platform", "xcb"},
        {"-style=Fusion"},
        {"-style", "Fusion", "-reverse"},
        {"-session", "10d8a3c6e1000173042600000012340000_1"},
        {"-qwindowgeometry", "800x600+10+10", "-qwindowtitle", "History"},
        {"-display", ":1", "-name", "kestrune", "-sync"},
        {"-qmljsdebugger=port:3768"},
    };
    for (const QStringList& arguments : cases) {
        EXPECT_FALSE(answer(arguments)) << arguments.join(' ').toStdString();
    }
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune

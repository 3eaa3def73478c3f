#pragma once

#include <QStringList>

#include <optional>
#include <string>

namespace kestrune {

// What the command line asks for, read before anything of the program starts: `--help` and
// `--version` are answered there and the process ends with 0; an option that neither the program
// nor Qt knows, or an argument, ends it with 2 and a short message on stderr. Qt's own options
// (-platform, -style, -session, ...) stay in the arguments for QApplication.
struct CommandLineAnswer {
    int exitCode = 0;
    // What goes to stdout.
    std::string output;
    // What goes to stderr.
    std::string error;
};

// Nothing when the program should run. `arguments` begins with the program itself.
std::optional<CommandLineAnswer> answerCommandLine(const QStringList& arguments);

// The arguments as the locale encodes them, as Qt reads them.
QStringList commandLineArguments(int argc, char** argv);

} // namespace kestrune

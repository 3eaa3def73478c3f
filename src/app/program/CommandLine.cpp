#include "app/program/CommandLine.h"

#include "app/platform/Translated.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <algorithm>

namespace kestrune {

namespace {

struct QtOption {
    const char* name;
    bool takesValue;
};

// The options QGuiApplication, QApplication and the X11 platform take out of the arguments
// themselves; accepted here unseen, so that a session manager's -session and a user's -platform
// or -style keep working.
constexpr QtOption qtOptions[] = {
    {"platform", true},   {"platformpluginpath", true}, {"platformtheme", true},
    {"plugin", true},     {"qwindowgeometry", true},    {"qwindowicon", true},
    {"qwindowtitle", true}, {"session", true},          {"style", true},
    {"stylesheet", true}, {"qmljsdebugger", true},      {"display", true},
    {"geometry", true},   {"name", true},               {"visual", true},
    {"reverse", false},   {"widgetcount", false},       {"sync", false},
    {"nograb", false},    {"dograb", false},            {"testability", false},
};

CommandLineAnswer usageError(const QString& what) {
    return {.exitCode = 2,
            .error = "kestrune: " + what.toStdString() + "\n" +
                     translate("Try 'kestrune --help' for more information.") + "\n"};
}

// The options shown, one a line: "  -h, --help" and the description in a column after the longest.
std::string optionLines(const QList<QCommandLineOption>& options) {
    const auto spelled = [](const QCommandLineOption& option) {
        QStringList names;
        for (const QString& name : option.names()) {
            names << (name.size() == 1 ? "-" : "--") + name;
        }
        return names.join(", ");
    };
    qsizetype width = 0;
    for (const QCommandLineOption& option : options) {
        width = std::max(width, spelled(option).size());
    }
    std::string lines;
    for (const QCommandLineOption& option : options) {
        lines += "  " + spelled(option).leftJustified(width + 2).toStdString() +
                 option.description().toStdString() + "\n";
    }
    return lines;
}

} // namespace

std::optional<CommandLineAnswer> answerCommandLine(const QStringList& arguments) {
    const QCommandLineOption help({"h", "help"}, translated("Show this help and exit."));
    const QCommandLineOption version({"v", "version"}, translated("Show the version and exit."));
    QCommandLineParser parser;
    // Qt's options are single-dash words: -platform is one option, not -p -l -a ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(help);
    parser.addOption(version);
    for (const QtOption& qt : qtOptions) {
        QCommandLineOption option(QString::fromLatin1(qt.name));
        if (qt.takesValue) {
            option.setValueName("value");
        }
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    if (!parser.parse(arguments)) {
        return usageError(parser.errorText());
    }
    if (parser.isSet(help)) {
        return CommandLineAnswer{
            .output =
                translate("Usage: kestrune [options]") + "\n" +
                translate("Record how this computer changes over time and keep that history on "
                          "it.") +
                "\n\n" + translate("Options:") + "\n" + optionLines({help, version}) + "\n" +
                // TRANSLATORS: -platform, -style and -session are option names, kept as written.
                translate("Qt's own options, such as -platform, -style and -session, are handed "
                          "to Qt.") +
                "\n" +
                // TRANSLATORS: kestrune(1) is the manual page's name; keep the line break.
                translate("Its files, the bus methods a shortcut can call and the environment it "
                          "reads:\nsee kestrune(1).") +
                "\n"};
    }
    if (parser.isSet(version)) {
        return CommandLineAnswer{.output = "Kestrune " KESTRUNE_VERSION "\n"};
    }
    if (!parser.positionalArguments().isEmpty()) {
        const std::string argument = parser.positionalArguments().constFirst().toStdString();
        return usageError(QString::fromStdString(
            // TRANSLATORS: {argument} is what was typed on the command line.
            fillIn(translate("Unexpected argument '{argument}'."), {{"argument", argument}})));
    }
    return std::nullopt;
}

QStringList commandLineArguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

} // namespace kestrune

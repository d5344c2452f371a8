#include "app/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <optional>

namespace sayvane {

namespace {

using Activation = KeyEventSource::Activation;

struct TriggerOption {
    const char* name;
    Activation activation;
};
constexpr TriggerOption kTriggers[] = {
    {"press", Activation::press},
    {"release", Activation::release},
    {"toggle", Activation::toggle},
    {"cancel", Activation::cancel},
};

// Options QGuiApplication reads itself, with a value, and the one without.
constexpr const char* kQtValueOptions[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                           "style",    "stylesheet",         "session",       "display",
                                           "name",     "qwindowgeometry",    "qwindowtitle",  "qwindowicon"};
constexpr const char* kQtFlagOptions[] = {"reverse"};

void describe(QCommandLineParser& parser)
{
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        CommandLine::tr("Push-to-talk dictation: hold the dictation key, speak, and the text is typed where you are "
                        "writing. Without options, Sayvane starts (or, when it already runs, opens its Settings)."));
    parser.addOption({{QStringLiteral("h"), QStringLiteral("help")}, CommandLine::tr("Show this help and exit.")});
    parser.addOption({QStringLiteral("version"), CommandLine::tr("Show the version and exit.")});
    parser.addOption(
        {QStringLiteral("check"), CommandLine::tr("Say what dictation needs on this desktop, and whether it has it.")});
    parser.addOption(
        {QStringLiteral("press"), CommandLine::tr("Tell the running Sayvane that the dictation key went down.")});
    parser.addOption(
        {QStringLiteral("release"), CommandLine::tr("Tell the running Sayvane that the dictation key went up.")});
    parser.addOption({QStringLiteral("toggle"),
                      CommandLine::tr("Start a dictation in the running Sayvane, or end the one running.")});
    parser.addOption(
        {QStringLiteral("cancel"), CommandLine::tr("Cancel the running Sayvane's dictation, as Escape does.")});
    for (const char* name : kQtValueOptions) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : kQtFlagOptions) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

}  // namespace

CommandLine::Parsed CommandLine::parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    describe(parser);
    Parsed parsed;
    if (!parser.parse(arguments)) {
        parsed.action = Action::usageError;
        parsed.error = parser.errorText();
        return parsed;
    }
    if (!parser.positionalArguments().isEmpty()) {
        parsed.action = Action::usageError;
        parsed.error = tr("Unexpected argument “%1”.").arg(parser.positionalArguments().first());
        return parsed;
    }
    parsed.qtPlatformGiven = parser.isSet(QStringLiteral("platform"));
    if (parser.isSet(QStringLiteral("help"))) {
        parsed.action = Action::help;
        return parsed;
    }

    QStringList chosen;
    if (parser.isSet(QStringLiteral("version"))) {
        chosen << QStringLiteral("--version");
        parsed.action = Action::version;
    }
    if (parser.isSet(QStringLiteral("check"))) {
        chosen << QStringLiteral("--check");
        parsed.action = Action::check;
    }
    for (const TriggerOption& trigger : kTriggers) {
        if (parser.isSet(QString::fromLatin1(trigger.name))) {
            chosen << QStringLiteral("--") + QString::fromLatin1(trigger.name);
            parsed.action = Action::trigger;
            parsed.activation = trigger.activation;
        }
    }
    if (chosen.size() > 1) {
        parsed.action = Action::usageError;
        parsed.error = tr("Choose one of %1.").arg(chosen.join(QStringLiteral(", ")));
    }
    return parsed;
}

QString CommandLine::usage()
{
    QCommandLineParser parser;
    describe(parser);
    return parser.helpText().trimmed();
}

}  // namespace sayvane

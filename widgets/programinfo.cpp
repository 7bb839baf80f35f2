#include "programinfo.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace
{
// The options the application object and the platform plugins take out of the command line
// themselves: the parser knows them so as not to refuse them, and leaves them to Qt.
struct QtOption
{
    const char* name;
    bool takesValue;
    // What --help-all says of it.
    const char* help;
};
constexpr QtOption QtOptions[] = {{"platform", true, "The platform plugin: xcb, wayland, offscreen, ..."},
                                  {"platformpluginpath", true, "The folder of the platform plugins."},
                                  {"platformtheme", true, "The platform theme."},
                                  {"plugin", true, "An additional plugin to load."},
                                  {"qwindowgeometry", true, "The first window's geometry, WIDTHxHEIGHT+X+Y."},
                                  {"qwindowicon", true, "The window icon."},
                                  {"qwindowtitle", true, "The first window's title."},
                                  {"geometry", true, "The same as -qwindowgeometry (X11)."},
                                  {"title", true, "The same as -qwindowtitle (X11)."},
                                  {"icon", true, "The same as -qwindowicon (X11)."},
                                  {"display", true, "The X display to use."},
                                  {"name", true, "The application name for X resources."},
                                  {"visual", true, "The X visual to use."},
                                  {"session", true, "The session to restore."},
                                  {"style", true, "The widget style: fusion, windows, ..."},
                                  {"stylesheet", true, "A style sheet file."},
                                  {"qmljsdebugger", true, "QML debugger settings."},
                                  {"reverse", false, "Right-to-left layout."},
                                  {"widgetcount", false, "Prints the number of widgets left at the end."},
                                  {"nograb", false, "Never grabs the mouse or keyboard (X11)."},
                                  {"dograb", false, "Grabs even under a debugger (X11)."},
                                  {"sync", false, "Synchronous X calls, for debugging (X11)."},
                                  {"testability", false, "Loads the testability plugin."},
                                  {"cmap", false, "A private colour map (X11)."}};

// --help-all: the text of --help and then the options that Qt takes itself.
QString helpAllText(const QCommandLineParser& parser)
{
    QString text = parser.helpText() + QStringLiteral("\nQt options (taken by Qt itself):\n");
    for (const QtOption& option : QtOptions)
    {
        const QString name = QStringLiteral("  -") + QLatin1String(option.name) +
                             (option.takesValue ? QStringLiteral(" <value>") : QString());
        text += name.leftJustified(30) + QLatin1Char(' ') + QLatin1String(option.help) + QLatin1Char('\n');
    }
    return text;
}

// The platform asked for (-platform, else QT_QPA_PLATFORM) opens a display: X11 or Wayland, which
// are also what Qt picks when nothing is asked for.
bool platformNeedsDisplay(const QCommandLineParser& parser)
{
    const QString asked = parser.isSet(QStringLiteral("platform")) ? parser.value(QStringLiteral("platform"))
                                                                   : qEnvironmentVariable("QT_QPA_PLATFORM");
    // "wayland;xcb" tries each; "xcb:option" carries the plugin's options.
    for (const QString& entry : asked.split(QLatin1Char(';'), Qt::SkipEmptyParts))
    {
        const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed();
        if (name != QLatin1String("xcb") && !name.startsWith(QLatin1String("wayland")))
            return false;
    }
    return true;
}

bool displayNamed(const QCommandLineParser& parser)
{
    return parser.isSet(QStringLiteral("display")) || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

QString noDisplayText(const QString& program)
{
    return QStringLiteral(
               "%1: для работы нужен графический дисплей (X11 или Wayland), а открыть его не удалось.\n"
               "%1 needs a graphical display (X11 or Wayland) and could not open one.\n")
        .arg(program);
}

QString platformFailedText(const QString& program)
{
    return QStringLiteral("%1: графическая платформа не запустилась.\n"
                          "%1: the graphical platform could not start.\n")
        .arg(program);
}

// What the program says if Qt's platform still fails (a display that is named but not there, a
// platform that cannot start), in place of Qt's abort with its advice to reinstall.
QString& platformFailure()
{
    static QString text;
    return text;
}

QtMessageHandler& previousHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

void platformFailureHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg && message.contains(QLatin1String("platform plugin")))
    {
        std::fputs(platformFailure().toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        // Nothing is built yet that an orderly end would have to take down.
        std::_Exit(1);
    }
    previousHandler()(type, context, message);
}

// The argument as typed for an option the parser names without its dashes.
QString typed(const QStringList& arguments, const QString& name)
{
    for (const QString& argument : arguments.mid(1))
        for (const QString& form : {QStringLiteral("-") + name, QStringLiteral("--") + name})
            if (argument == form || argument.startsWith(form + QLatin1Char('=')))
                return argument;
    return name;
}

QString refusal(const QCommandLineParser& parser, const QStringList& arguments)
{
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty())
    {
        const QString option = typed(arguments, unknown.first());
        return QStringLiteral("Неизвестный параметр «%1» / unknown option '%1'").arg(option);
    }
    // The parser takes the next argument as the value whatever it is: only the last one can lack it.
    const QString last = arguments.size() > 1 ? arguments.last() : QString();
    if (last.startsWith(QLatin1Char('-')) && !last.contains(QLatin1Char('=')))
    {
        QString name = last;
        while (name.startsWith(QLatin1Char('-')))
            name.remove(0, 1);
        for (const QtOption& option : QtOptions)
            if (option.takesValue && name == QLatin1String(option.name))
                return QStringLiteral("Нет значения у параметра «%1» / missing value after '%1'").arg(last);
    }
    return QStringLiteral("Ошибка в командной строке / %1").arg(parser.errorText());
}
} // namespace

int answerCommandLine(int argc, char** argv, QCommandLineParser& parser, const QString& program,
                      const QString& version)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Qt's one-dash words (-platform, -reverse) must not read as runs of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    for (const QtOption& qt : QtOptions)
    {
        QCommandLineOption option(QString::fromLatin1(qt.name), QString(),
                                  qt.takesValue ? QStringLiteral("value") : QString());
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    const bool parsed = parser.parse(arguments);
    const bool answers = !parsed || parser.isSet(versionOption) || parser.isSet(help) ||
                         parser.isSet(QStringLiteral("help-all"));
    const bool displayMissing = platformNeedsDisplay(parser) && !displayNamed(parser);
    if (!answers && !displayMissing)
    {
        platformFailure() =
            platformNeedsDisplay(parser) ? noDisplayText(program) : platformFailedText(program);
        previousHandler() = qInstallMessageHandler(platformFailureHandler);
        return -1;
    }
    // A core application object needs neither a platform plugin nor a display; it gives the
    // parser the program's name and the output the system's encoding.
    QCoreApplication application(argc, argv);
    if (!parsed)
    {
        std::fprintf(stderr, "%s: %s\n\n%s", program.toLocal8Bit().constData(),
                     refusal(parser, arguments).toLocal8Bit().constData(),
                     parser.helpText().toLocal8Bit().constData());
        return 2;
    }
    if (parser.isSet(versionOption))
    {
        std::printf("%s %s\n", program.toLocal8Bit().constData(), version.toLocal8Bit().constData());
        return 0;
    }
    if (answers)
    {
        const QString text =
            parser.isSet(QStringLiteral("help-all")) ? helpAllText(parser) : parser.helpText();
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return 0;
    }
    std::fputs(noDisplayText(program).toLocal8Bit().constData(), stderr);
    return 1;
}
